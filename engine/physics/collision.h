// What contact and trigger hooks and queries report.
#pragma once

#include <span>

#include "engine/core/math.h"

namespace eng {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
    Vec3 point;
    Vec3 normal;     // from the other object towards the receiver
    float distance;  // negative when penetrating
};

struct Collision {
    Collider* collider = nullptr;          // the receiver's collider in this pair
    Collider* otherCollider = nullptr;
    SceneObject* otherObject = nullptr;      // the object carrying otherCollider
    SceneObject* otherBodyObject = nullptr;  // the other body's object, or otherObject
    RigidBody* otherBody = nullptr;          // null for a static collider
    std::span<const ContactPoint> contacts;  // deepest first; empty for End
};

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Collider* collider = nullptr;
};

// Force modes by number.
enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

// Freeze bits of RigidBody::Constraints().
namespace Constraints {
constexpr int None = 0;
constexpr int FreezePositionX = 2;
constexpr int FreezePositionY = 4;
constexpr int FreezePositionZ = 8;
constexpr int FreezeRotationX = 16;
constexpr int FreezeRotationY = 32;
constexpr int FreezeRotationZ = 64;
constexpr int FreezePosition = 14;
constexpr int FreezeRotation = 112;
constexpr int FreezeAll = 126;
}  // namespace Constraints

}  // namespace eng
