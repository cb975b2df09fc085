// Box, sphere and capsule colliders. A collider belongs to the nearest RigidBody on its own
// object or an ancestor; without one it is static.
#pragma once

#include <cstdint>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class RigidBody;
class PhysicsWorld;

class Collider : public Component {
public:
    enum class Shape { Box, Sphere, Capsule };

    bool isTrigger = false;
    Vec3 center{};
    float friction = -1;     // below 0: the project's default
    float restitution = -1;  // below 0: the project's default

    virtual Shape GetShape() const = 0;
    // Called after changing a shape field or the trigger flag from code.
    void MarkChanged();

    // The body this collider belongs to, or null when static (valid while in the world).
    RigidBody* AttachedBody() const { return attachedBody_; }
    uint64_t Id() const { return id_; }
    int LayerOf() const;
    // World-space bounds of the shape (approximate for rotated shapes).
    void WorldBounds(Vec3& min, Vec3& max) const;
    // Shape half extents in world units along the collider's own axes.
    Vec3 WorldHalfExtents() const;

    static void Describe(Fields<Collider>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    uint64_t id_ = 0;
    RigidBody* attachedBody_ = nullptr;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
    Shape GetShape() const override { return Shape::Box; }
    static void Describe(Fields<BoxCollider>& f);
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    Shape GetShape() const override { return Shape::Sphere; }
    static void Describe(Fields<SphereCollider>& f);
};

// Y-up capsule; height is the total height, caps included.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    Shape GetShape() const override { return Shape::Capsule; }
    static void Describe(Fields<CapsuleCollider>& f);
};

}  // namespace eng
