// Layers by name and the layer collision matrix, both as the project declares them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace eng {

class Project;

// Layer masks by name, from the project's layer list.
class Layers {
public:
    // Bits of the named layers; an unknown name adds nothing and logs one warning.
    static uint32_t Mask(std::initializer_list<const char*> names);
    static uint32_t Mask(const std::vector<std::string>& names);
    static int NameToLayer(const std::string& name);  // -1 when unknown
    static constexpr uint32_t kAll = 0xFFFFFFFFu;
};

// An object's layer number as a mask bit; numbers beyond the mask wrap rather than vanish.
constexpr uint32_t LayerBit(int layer) { return 1u << (layer & 31); }

// Which layers touch which. The project is asked at each call rather than copied, so the world
// follows a matrix changed after it was made.
class CollisionMatrix {
public:
    explicit CollisionMatrix(const Project& project) : project_(project) {}

    bool Collide(int layerA, int layerB) const;
    // Every layer that collides with at least one of layerBits.
    uint32_t CollideBits(uint32_t layerBits) const;
    // Two shapes meet when each one's layers are among those the other collides with.
    static bool Meet(uint32_t layersA, uint32_t collideA, uint32_t layersB, uint32_t collideB) {
        return (layersA & collideB) && (layersB & collideA);
    }

private:
    const Project& project_;
};

}  // namespace eng
