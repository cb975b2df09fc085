/*
 * Keeps a second Bullet world in step with ours and times it. MirrorStepSystem drives it: Capture
 * walks our objects, has Add build a copy for a new one, refreshes the copies through CopyState
 * and drops those whose source is gone; then Step runs. FamilyOf numbers the families, Capture
 * stores the number as the copy's user index, and Filter reads it there. Copies share shapes and
 * records with our objects, so Step has to follow Capture while those are still alive.
 */
#include "bench/support/bullet_mirror.h"

#include <chrono>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "engine/core/transform.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_record.h"
#include "engine/physics/rigid_body.h"

namespace bench {

// Static and trigger pairs as ours, layers by the collision matrix, and nothing inside one
// family: the same pairs our world never builds, decided once when a pair first overlaps.
class BulletMirror::Filter : public btOverlapFilterCallback {
public:
    // The copies carry the same record pointers as our objects. A pair lacking a record on either
    // side is let through, and indexes of 0 or below never count as a match, so two bodies without
    // a family can still meet.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        auto* ra = a ? static_cast<const eng::PhysicsRecord*>(a->getUserPointer()) : nullptr;
        auto* rb = b ? static_cast<const eng::PhysicsRecord*>(b->getUserPointer()) : nullptr;
        if (!ra || !rb) return true;
        if (ra->StaticLike() && rb->StaticLike()) return false;
        if (ra->kind == eng::RecordKind::Trigger && rb->kind == eng::RecordKind::Trigger) return false;
        if (!eng::CollisionMatrix::Meet(ra->layerBits, ra->collideBits, rb->layerBits, rb->collideBits)) return false;
        return !(a->getUserIndex() > 0 && a->getUserIndex() == b->getUserIndex());
    }
};

BulletMirror::BulletMirror() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    filter_ = std::make_unique<Filter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
}

// copies_ is destroyed before world_, so the copies must leave the world while they still exist.
// Going backwards keeps the remaining indexes valid as the array shrinks.
BulletMirror::~BulletMirror() {
    for (int i = world_->getNumCollisionObjects() - 1; i >= 0; --i) world_->removeCollisionObject(world_->getCollisionObjectArray()[i]);
}

// The family of a body: the topmost object above it (itself included) that has a body.
int BulletMirror::FamilyOf(const btCollisionObject& source) {
    auto* rec = static_cast<const eng::PhysicsRecord*>(source.getUserPointer());
    if (!rec || !rec->bodyObject) return 0;
    const eng::SceneObject* root = rec->bodyObject;
    // The walk doesn't stop at parents without a body: a block under a bodiless holder under a
    // character with a body belongs to the character.
    for (const eng::Transform* t = root->transform().Parent(); t; t = t->Parent())
        if (t->object().GetComponent<eng::RigidBody>()) root = &t->object();
    // Ids start at 1 because 0 means no family. No entry is erased, so the size never repeats an
    // id, and a known root keeps the one it has.
    auto [it, added] = families_.emplace(root, int(families_.size()) + 1);
    return it->second;
}

void BulletMirror::Capture(btDiscreteDynamicsWorld& ours) {
    // This comes before any body joins, as Bullet gives a joining dynamic body the world's gravity
    // unless its flags forbid it.
    world_->setGravity(ours.getGravity());
    for (auto& [source, copy] : copies_) copy.seen = false;
    btCollisionObjectArray& objects = ours.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        auto it = copies_.find(objects[i]);
        if (it == copies_.end()) {
            Add(*objects[i]);
            it = copies_.find(objects[i]);
        }
        it->second.seen = true;
        CopyState(*objects[i], it->second);
        const int family = FamilyOf(*objects[i]);
        // A fresh copy still has Bullet's default index of -1, so it goes through this once as
        // well, even with family 0.
        if (family != it->second.object->getUserIndex()) {
            // Pairs are filtered when they first overlap: a body that changed family is checked
            // again as a plain Bullet user would, by leaving the broadphase and coming back.
            btCollisionObject* o = it->second.object.get();
            o->setUserIndex(family);
            // Leaving the world destroys the broadphase handle, so group and mask are read first.
            const int group = o->getBroadphaseHandle()->m_collisionFilterGroup;
            const int mask = o->getBroadphaseHandle()->m_collisionFilterMask;
            if (btRigidBody* body = btRigidBody::upcast(o)) {
                world_->removeRigidBody(body);
                world_->addRigidBody(body, group, mask);
            } else {
                world_->removeCollisionObject(o);
                world_->addCollisionObject(o, group, mask);
            }
        }
    }
    for (auto it = copies_.begin(); it != copies_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        world_->removeCollisionObject(it->second.object.get());
        it = copies_.erase(it);
    }
}

// State is copied before the object joins because joining reads its shape, pose and flags. The
// source must already be in our world, since group and mask come from its broadphase handle.
// Bullet keeps raw pointers to the object and its motion state; both live on the heap, so moving
// the Copy into the map leaves them valid.
void BulletMirror::Add(btCollisionObject& source) {
    Copy copy;
    if (btRigidBody* body = btRigidBody::upcast(&source)) {
        copy.motion = std::make_unique<Kinematic>();
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, source.getCollisionShape());
        info.m_linearDamping = body->getLinearDamping();
        info.m_angularDamping = body->getAngularDamping();
        auto made = std::make_unique<btRigidBody>(info);
        btRigidBody* raw = made.get();
        copy.object = std::move(made);
        CopyState(source, copy);
        world_->addRigidBody(raw, source.getBroadphaseHandle()->m_collisionFilterGroup,
                             source.getBroadphaseHandle()->m_collisionFilterMask);
    } else {
        copy.object = std::make_unique<btCollisionObject>();
        CopyState(source, copy);
        world_->addCollisionObject(copy.object.get(), source.getBroadphaseHandle()->m_collisionFilterGroup,
                                   source.getBroadphaseHandle()->m_collisionFilterMask);
    }
    copies_.emplace(&source, std::move(copy));
}

void BulletMirror::CopyState(const btCollisionObject& from, Copy& to) {
    btCollisionObject& o = *to.object;
    if (o.getCollisionShape() != from.getCollisionShape()) o.setCollisionShape(const_cast<btCollisionShape*>(from.getCollisionShape()));
    o.setUserPointer(from.getUserPointer());
    o.setCollisionFlags(from.getCollisionFlags());
    o.setFriction(from.getFriction());
    o.setRestitution(from.getRestitution());
    o.setWorldTransform(from.getWorldTransform());
    o.setInterpolationWorldTransform(from.getInterpolationWorldTransform());
    o.setInterpolationLinearVelocity(from.getInterpolationLinearVelocity());
    o.setInterpolationAngularVelocity(from.getInterpolationAngularVelocity());
    o.setCcdMotionThreshold(from.getCcdMotionThreshold());
    o.setCcdSweptSphereRadius(from.getCcdSweptSphereRadius());
    // Plain setActivationState would refuse to leave the two disabled states.
    o.forceActivationState(from.getActivationState());
    o.setDeactivationTime(from.getDeactivationTime());
    const btRigidBody* src = btRigidBody::upcast(&from);
    btRigidBody* dst = btRigidBody::upcast(&o);
    if (!src || !dst) return;
    const btScalar invMass = src->getInvMass();
    const btVector3 invInertia = src->getInvInertiaDiagLocal();
    // Bullet stores inverse values while setMassProps takes plain ones: an inverse mass of 0.5
    // becomes 2, and 0 stays 0, which Bullet treats as infinite.
    auto inverse = [](btScalar v) { return v > 0 ? 1 / v : btScalar(0); };
    dst->setMassProps(inverse(invMass), btVector3(inverse(invInertia.x()), inverse(invInertia.y()), inverse(invInertia.z())));
    dst->setCollisionFlags(from.getCollisionFlags());  // a zero mass sets the static flag
    dst->setLinearFactor(src->getLinearFactor());
    dst->setAngularFactor(src->getAngularFactor());
    dst->setDamping(src->getLinearDamping(), src->getAngularDamping());
    dst->setFlags(src->getFlags());
    // Needs the mass set above, with which Bullet turns this acceleration into a force.
    dst->setGravity(src->getGravity());
    dst->setLinearVelocity(src->getLinearVelocity());
    dst->setAngularVelocity(src->getAngularVelocity());
    dst->updateInertiaTensor();
    // Bullet asks a kinematic body's motion state for its pose during the step, so our target is
    // held in the copy's own state. Setting that state also loads the target as the world
    // transform at once.
    if (const btMotionState* m = src->getMotionState()) {
        m->getWorldTransform(to.motion->target);
        dst->setMotionState(to.motion.get());
    } else {
        dst->setMotionState(nullptr);
    }
}

void MirrorStepSystem::PhysicsSimulate() {
    auto* world = eng::PhysicsWorld::Current();
    if (!times_.mirror || !world) return;
    using Clock = std::chrono::steady_clock;
    // A capture of 0.3 ms and a step of 1.2 ms add 1.5 ms to seconds and 1.2 ms to bareSeconds.
    auto t0 = Clock::now();
    times_.mirror->Capture(*world->Bullet());
    auto t1 = Clock::now();
    times_.mirror->Step(eng::kFixedStepMicros * 1e-6f);
    auto t2 = Clock::now();
    times_.seconds += std::chrono::duration<double>(t2 - t0).count();
    times_.bareSeconds += std::chrono::duration<double>(t2 - t1).count();
}

}  // namespace bench
