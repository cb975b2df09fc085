/*
 * Ties a collider's active life to the physics world and works out its size in world units.
 * Enabling registers it, disabling unregisters it, and a change made from code does both in turn;
 * without an engine or physics system these do nothing. World bounds are built from the scaled
 * half extents.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"

namespace eng {

namespace {
PhysicsWorld* WorldOf(const Component& c) {
    Engine* e = c.object().World();
    return e ? e->System<PhysicsWorld>() : nullptr;
}
}  // namespace

void Collider::Describe(Fields<Collider>& f) {
    f.Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("friction", &Collider::friction)
        .Field("restitution", &Collider::restitution);
}
void BoxCollider::Describe(Fields<BoxCollider>& f) { f.Base<Collider>().Field("size", &BoxCollider::size); }
void SphereCollider::Describe(Fields<SphereCollider>& f) {
    f.Base<Collider>().Field("radius", &SphereCollider::radius);
}
void CapsuleCollider::Describe(Fields<CapsuleCollider>& f) {
    f.Base<Collider>().Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height);
}

ENG_COMPONENT(BoxCollider);
ENG_COMPONENT(SphereCollider);
ENG_COMPONENT(CapsuleCollider);

void Collider::OnEnable() {
    if (auto* w = WorldOf(*this)) w->Register(this);
}

void Collider::OnDisable() {
    if (auto* w = WorldOf(*this)) w->Unregister(this);
}

void Collider::MarkChanged() {
    // A collider that is not live yet is left alone, since OnEnable does its registering.
    if (!IsActiveAndEnabled() || !IsCreated()) return;
    if (auto* w = WorldOf(*this)) {
        w->Unregister(this);
        w->Register(this);
    }
}

int Collider::LayerOf() const { return object().Layer(); }

Vec3 Collider::WorldHalfExtents() const {
    Vec3 s = object().transform().LossyScale();
    // A mirrored object has a negative scale, which would turn the extents negative: size 2 at
    // scale -3 must give 3.
    s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    switch (GetShape()) {
        case Shape::Box: {
            Vec3 size = static_cast<const BoxCollider*>(this)->size;
            return {std::fabs(size.x) * s.x * 0.5f, std::fabs(size.y) * s.y * 0.5f, std::fabs(size.z) * s.z * 0.5f};
        }
        case Shape::Sphere: {
            // The largest axis scale keeps the sphere round: radius 0.5 at scale (1, 3, 2) gives
            // 1.5.
            float r = std::fabs(static_cast<const SphereCollider*>(this)->radius) * std::max({s.x, s.y, s.z});
            return {r, r, r};
        }
        case Shape::Capsule: {
            auto* c = static_cast<const CapsuleCollider*>(this);
            float r = std::fabs(c->radius) * std::max(s.x, s.z);
            // The half height never drops below the radius: height 2 and radius 0.5 at scale (4,
            // 1, 1) give r = 2, so 1 is raised to 2.
            float h = std::max(std::fabs(c->height) * s.y * 0.5f, r);
            return {r, h, r};
        }
    }
    return {};
}

void Collider::WorldBounds(Vec3& min, Vec3& max) const {
    const Transform& t = object().transform();
    Vec3 c = t.TransformPoint(center);
    Vec3 h = WorldHalfExtents();
    Quat q = t.Rotation();
    Vec3 ax = q * Vec3(h.x, 0, 0), ay = q * Vec3(0, h.y, 0), az = q * Vec3(0, 0, h.z);
    // Summing the absolute parts of the turned half axes encloses the turned box: half extents of
    // 1 turned 45 degrees about Y reach 0.707 + 0.707 = 1.414 along X.
    Vec3 e{std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
           std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
    min = c - e;
    max = c + e;
}

}  // namespace eng
