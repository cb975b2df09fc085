/*
 * Turns layer names into numbers and bit masks, and answers which layers collide, all from the
 * project's settings. Name lookups reach the project through the current physics world, while
 * CollisionMatrix asks the project it holds.
 */
#include "engine/physics/layers.h"

#include "engine/assets/project.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace eng {

uint32_t Layers::Mask(std::initializer_list<const char*> names) {
    std::vector<std::string> v;
    for (const char* n : names) v.emplace_back(n);
    return Mask(v);
}

uint32_t Layers::Mask(const std::vector<std::string>& names) {
    PhysicsWorld* world = PhysicsWorld::Current();
    uint32_t mask = 0;
    for (const auto& n : names) {
        // Without a current world each name counts as unknown, so the mask comes out 0 with a
        // warning per name. Layers 3 and 5 give 8 | 32 = 40.
        int l = world ? world->project().LayerIndex(n) : -1;
        if (l < 0) {
            Log::Warning("Layers.Mask: unknown layer '", n, "'");
            continue;
        }
        mask |= 1u << l;
    }
    return mask;
}

int Layers::NameToLayer(const std::string& name) {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world ? world->project().LayerIndex(name) : -1;
}

bool CollisionMatrix::Collide(int layerA, int layerB) const { return project_.LayersCollide(layerA, layerB); }

// The union over the given layers: if 0 collides only with 1, and 2 only with 3, bits 0b101 give
// 0b1010.
uint32_t CollisionMatrix::CollideBits(uint32_t layerBits) const {
    uint32_t out = 0;
    for (int l = 0; l < Project::kMaxLayers; ++l) {
        if (!(layerBits & (1u << l))) continue;
        for (int m = 0; m < Project::kMaxLayers; ++m)
            if (project_.LayersCollide(l, m)) out |= 1u << m;
    }
    return out;
}

}  // namespace eng
