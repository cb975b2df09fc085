// What the physics world keeps per Bullet collision object: a body with all its colliders in
// one compound, or a lone static collider, or a lone trigger. Physics sources only.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Collider;
class RigidBody;
class SceneObject;

// A kinematic body's motion state: Bullet reads the pose we set as the end of its move and
// never writes one back.
struct TargetMotion : btMotionState {
    btTransform target = btTransform::getIdentity();
    void getWorldTransform(btTransform& t) const override { t = target; }
    void setWorldTransform(const btTransform&) override {}
};

enum class RecordKind { Body, Static, Trigger };

struct PhysicsRecord {
    RecordKind kind = RecordKind::Static;
    std::unique_ptr<btCollisionObject> co;
    btRigidBody* rb = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<Collider*> children;  // index = compound child index; null once gone
    std::vector<Collider*> wanted;    // a membership rebuild's scratch: the children it finds
    struct ChildPose {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    std::vector<ChildPose> childPoses;  // relative to the rec's frame, before the centre of mass
    bool hasOffObjectChildren = false;
    RigidBody* body = nullptr;
    SceneObject* object = nullptr;      // whose transform the Bullet object follows
    SceneObject* bodyObject = nullptr;  // for the hierarchy rule; null when static
    uint64_t lastStamp = ~uint64_t(0);
    Vec3 lastScale{1, 1, 1};
    Vec3 com{};
    btVector3 invInertiaLocal{0, 0, 0};
    bool inWorld = false;
    bool kinematic = false;
    bool follower = false;
    bool placeholderShape = false;
    uint32_t layerBits = 0;
    uint32_t collideBits = 0;
    // Every body above the body object, nearest first (the first is its carrier), and the object
    // of the topmost one (the body object itself when nothing carries it): recs of different
    // families always meet.
    std::vector<const RigidBody*> bodiesAbove;
    const SceneObject* familyRoot = nullptr;
    bool refilter = false;  // its broadphase pairs are checked again after a membership change
    std::unique_ptr<TargetMotion> motion;

    const RigidBody* Carrier() const { return bodiesAbove.empty() ? nullptr : bodiesAbove.front(); }
    bool StaticLike() const { return kind == RecordKind::Static || (kind == RecordKind::Trigger && !body); }
    // A lone shape goes to Bullet without its compound, so Bullet's child index says nothing.
    Collider* Child(int index) const {
        if (index < 0 || index >= int(children.size())) return children.size() == 1 ? children[0] : nullptr;
        return children[size_t(index)];
    }
};

}  // namespace eng
