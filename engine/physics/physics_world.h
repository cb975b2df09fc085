// The physics world on Bullet: one Bullet object per body, static collider or trigger, our own
// force accumulators and drag, exactly one Bullet step per fixed step, and contact and trigger
// events diffed from the manifolds after each step. The world keeps who is registered and runs
// the step; BodyBuilder makes the Bullet objects, ContactTracker diffs the touches, and the
// queries live in physics_queries.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/math.h"
#include "engine/physics/collision.h"
#include "engine/physics/layers.h"

class btDiscreteDynamicsWorld;
class btTransform;
class btBroadphaseInterface;
class btCollisionConfiguration;
class btConstraintSolver;

namespace eng {

class BodyBuilder;
class Collider;
class ContactTracker;
class Engine;
class Project;
struct PhysicsRecord;
enum class RecordKind;
class RigidBody;
class SceneObject;

class PhysicsWorld : public EngineSystem {
public:
    // Layers, their collision matrix and the physics settings come from the project.
    PhysicsWorld(Engine& engine, const Project& project);
    ~PhysicsWorld() override;

    // The physics world of the current engine.
    static PhysicsWorld* Current();

    // Frame phases.
    void PhysicsSync() override;
    void PhysicsSimulate() override;
    void HierarchyChanged(SceneObject& object, Transform* formerParent) override;

    // Components join and leave as they become enabled-and-active or stop being so.
    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(RigidBody* b);
    void Unregister(RigidBody* b);
    void BodyChanged(RigidBody* b);

    // Colliders on the mask's layers whose shape overlaps the sphere (triggers included), each
    // once, ascending by collider id; at most buffer.size() are written. Returns the count.
    int OverlapSphere(Vec3 center, float radius, std::span<Collider*> buffer, uint32_t layerMask);
    // The nearest hit along the direction within maxLength; triggers included; a collider that
    // contains the origin is not hit.
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxLength, uint32_t layerMask);

    float DefaultFriction() const;
    float DefaultRestitution() const;
    void SetDefaults(float friction, float restitution);
    int64_t StepCount() const { return steps_; }
    const Project& project() const { return project_; }
    btDiscreteDynamicsWorld* Bullet() const { return world_.get(); }
    // Per-body data the component reads back.
    Vec3 CenterOfMassLocal(const RigidBody* b) const;
    Vec3 InverseInertiaApply(const RigidBody* b, Vec3 torque) const;  // I⁻¹·τ in world space

private:
    void RebuildMembership();
    void SyncPoses();
    void ApplyForcesAndDrag();
    void WriteBack();
    void CollectAndDispatchContacts();
    bool PairAllowed(const PhysicsRecord& a, const PhysicsRecord& b) const;
    void RefreshBoundsForQueries();
    void RefilterPairs(const std::vector<PhysicsRecord*>& recs);

    PhysicsRecord* MakeRec(RecordKind kind);
    void RemoveRec(PhysicsRecord* r);
    void PlaceFromObject(PhysicsRecord& r, bool teleport);
    void PlaceAt(PhysicsRecord& r, const btTransform& pose, bool teleport);
    using BodyLookup = std::unordered_map<const SceneObject*, RigidBody*>;
    void StartBodyLookup(BodyLookup& known) const;
    RigidBody* BodyAtOrAbove(const SceneObject* object, BodyLookup& known) const;

    class Dispatcher;
    class Filter;
    friend class Dispatcher;
    friend class Filter;

    Engine& engine_;
    const Project& project_;
    CollisionMatrix matrix_;
    std::unique_ptr<btCollisionConfiguration> config_;
    std::unique_ptr<Dispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<Filter> filter_;
    std::unique_ptr<BodyBuilder> builder_;

    std::vector<std::unique_ptr<PhysicsRecord>> recs_;
    std::unordered_map<const RigidBody*, PhysicsRecord*> bodyRec_;
    std::unordered_map<const Collider*, PhysicsRecord*> colliderRec_;
    std::vector<Collider*> colliders_;  // registered
    std::vector<RigidBody*> bodies_;    // registered
    bool membershipDirty_ = true;
    mutable std::vector<const SceneObject*> walked_;  // BodyAtOrAbove's scratch
    BodyLookup known_;                                // RebuildMembership's, kept for its buckets
    bool aabbsStale_ = false;
    uint64_t nextColliderId_ = 1;
    int64_t steps_ = 0;
    std::unique_ptr<ContactTracker> contacts_;
    std::vector<uint64_t> queryIds_;
};

// Queries on the current engine's physics world.
class Physics {
public:
    static int OverlapSphere(Vec3 center, float radius, std::span<Collider*> buffer, uint32_t layerMask) {
        auto* w = PhysicsWorld::Current();
        return w ? w->OverlapSphere(center, radius, buffer, layerMask) : 0;
    }
    static std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxLength, uint32_t layerMask) {
        auto* w = PhysicsWorld::Current();
        return w ? w->Raycast(origin, direction, maxLength, layerMask) : std::nullopt;
    }
};

}  // namespace eng
