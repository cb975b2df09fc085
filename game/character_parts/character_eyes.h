// Finds the other characters near a character: a sphere overlap on the layer "Character",
// optionally only inside the field of view (which looks along minus the forward axis). Sits
// on the character's root object.
#pragma once

#include <array>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"

namespace game {

class CharacterEyes : public eng::Component {
public:
    static constexpr int kMaxTargets = 100;

    eng::Ref<eng::SceneObject> origin;         // set in the scene: centre of every search
    eng::Ref<eng::SceneObject> selfTransform;  // own object, taken at creation
    std::array<eng::Collider*, kMaxTargets> targets{};  // overlap buffer, reused by every search

    // Every other character within the radius, no view test; one entry per collider found.
    std::vector<eng::SceneObject*> FindAllTargetInsideFieldOfView(float radius);
    // One of them at random, or null.
    eng::SceneObject* FindTargetAround(float radius);
    // One character within the radius and inside the field of view at random, or null.
    eng::SceneObject* FindTargetInsideFieldOfView(float radius);

    // The characters' root objects within the radius, in the overlap test's order, own
    // character skipped; with ignoreFieldOfView false only those in view.
    std::vector<eng::SceneObject*> FindTargets(float radius, bool ignoreFieldOfView);
    // characterFieldOfView is the whole opening angle, centred on the facing.
    bool InFieldOfView(const eng::SceneObject* target) const;
    // A uniformly drawn entry of FindTargets, or null.
    eng::SceneObject* PickRandomTarget(float radius, bool ignoreFieldOfView);

    void OnCreate() override;

    static void Describe(eng::Fields<CharacterEyes>& f) { f.Field("origin", &CharacterEyes::origin); }
};

}  // namespace game
