/*
 * Keeps Bullet's world in step with the scene's colliders and rigid bodies. Most changes merely
 * set membershipDirty_ or a body's rebuild_ flag; the next PhysicsSync or query then regroups
 * colliders into records, one per body and one per lone static or trigger. PhysicsSync also
 * carries changed transforms into Bullet and has to run before PhysicsSimulate for the step to see
 * them. PhysicsSimulate applies gathered pushes, steps once, writes poses back to the transforms
 * and delivers contacts. Each record's lastStamp tells a transform moved from outside from one
 * that physics wrote itself.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <optional>
#include <btBulletDynamicsCommon.h>

#include "engine/assets/project.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/narrow.h"
#include "engine/physics/body_builder.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_delivery.h"
#include "engine/physics/contact_tracker.h"
#include "engine/physics/physics_record.h"
#include "engine/physics/rigid_body.h"

namespace eng {

namespace {

// Fifty steps make a second. Drag and torque are integrated with this same length, so it must
// match what stepSimulation is given.
constexpr float kStep = 0.02f;
constexpr float kTouching = 0.01f;  // a manifold point at most this far apart counts as touching
constexpr float kTeleportDistance = 1.0f;  // a kinematic body moving further in one step jumps

// Friction combines by average.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // Replaces Bullet's default, which multiplies: 0.6 against 0.2 gives 0.4 here instead of 0.12.
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}

}  // namespace

// ---------------------------------------------------------------- pairing

// Bullet asks our pairing rule at every narrowphase pass, so hierarchy and layer changes act
// at once on pairs that already overlap.
class PhysicsWorld::Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* c, PhysicsWorld& w) : btCollisionDispatcher(c), world_(w) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        // Bullet's own test goes first; it already turns down pairs in which both objects are
        // inactive, which spares the rule check for resting piles.
        if (!btCollisionDispatcher::needsCollision(a, b)) return false;
        auto* ra = static_cast<const PhysicsRecord*>(a->getUserPointer());
        auto* rb = static_cast<const PhysicsRecord*>(b->getUserPointer());
        // An object without a record is refused here, whereas the broadphase filter lets it
        // through.
        return ra && rb && world_.PairAllowed(*ra, *rb);
    }
    bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override {
        return btCollisionDispatcher::needsResponse(a, b);
    }

private:
    PhysicsWorld& world_;
};

// Broadphase filter: the pair rules in full, so Bullet never builds a pair of one stack. What
// the rules read changes only with a membership rebuild, which checks the pairs of every rec it
// touched again (RefilterPairs); the dispatcher keeps the same test for anything in between.
class PhysicsWorld::Filter : public btOverlapFilterCallback {
public:
    explicit Filter(const PhysicsWorld& w) : world_(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!a || !b) return true;  // query probes
        auto* ra = static_cast<const PhysicsRecord*>(a->getUserPointer());
        auto* rb = static_cast<const PhysicsRecord*>(b->getUserPointer());
        if (!ra || !rb) return true;
        return world_.PairAllowed(*ra, *rb);
    }

private:
    const PhysicsWorld& world_;
};

// ---------------------------------------------------------------- world

namespace {
// A friction or restitution from the project's settings: a value a float can't hold, or a
// negative one, is refused with the default kept, never cast.
float MaterialSetting(const Project& project, const char* key, float fallback) {
    const double value = project.SettingNumber(key, fallback);
    const std::optional<float> narrowed = NarrowToFloat(value);
    // Zero is accepted, so a project can ask for frictionless surfaces; -0.5 logs an error and
    // yields the fallback.
    if (!narrowed || *narrowed < 0.0f) {
        Log::Error("project settings: ", key, " is ", value, ", not a non-negative number a float holds; using ", fallback);
        return fallback;
    }
    return *narrowed;
}
}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine, const Project& project) : engine_(engine), project_(project), matrix_(project) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    // The world keeps bare pointers to the dispatcher, broadphase, solver and configuration, so
    // they are made before it and must outlive it. The dispatcher and the filter just store the
    // reference to this object while it is still being built.
    dispatcher_ = std::make_unique<Dispatcher>(config_.get(), *this);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    world_->setGravity(btVector3(0, BodyBuilder::kGravity, 0));
    filter_ = std::make_unique<Filter>(*this);
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // This is a global of Bullet, so it changes friction for any other Bullet world in the process
    // as well.
    gCalculateCombinedFrictionCallback = &AverageFriction;
    builder_ = std::make_unique<BodyBuilder>(*world_, matrix_);
    contacts_ = std::make_unique<ContactTracker>();
    // The builder is set directly: no body is registered yet, so there is nothing to flag as
    // SetDefaults does.
    builder_->SetDefaults(MaterialSetting(project_, "physics.defaultFriction", 0.6f),
                          MaterialSetting(project_, "physics.defaultRestitution", 0.0f));
}

// Objects leave Bullet while the world still exists, then the components' pointers into it are
// cleared, because the components are not owned here and may live on. Records, which own the
// Bullet objects, are freed after that.
PhysicsWorld::~PhysicsWorld() {
    for (auto& r : recs_) builder_->RemoveFromWorld(*r);
    for (RigidBody* b : bodies_) b->bt_ = nullptr;
    for (Collider* c : colliders_) c->attachedBody_ = nullptr;
    recs_.clear();
    // Reset by hand so the world goes before the broadphase, dispatcher and solver it points to,
    // whatever the order of the members.
    world_.reset();
}

PhysicsWorld* PhysicsWorld::Current() {
    Engine* e = Engine::Current();
    return e ? e->System<PhysicsWorld>() : nullptr;
}

float PhysicsWorld::DefaultFriction() const { return builder_->DefaultFriction(); }
float PhysicsWorld::DefaultRestitution() const { return builder_->DefaultRestitution(); }

// Changes nothing in Bullet at once: each registered body is flagged, and the next sync or query
// rebuilds it.
void PhysicsWorld::SetDefaults(float friction, float restitution) {
    builder_->SetDefaults(friction, restitution);
    membershipDirty_ = true;
    for (RigidBody* b : bodies_) b->rebuild_ = true;
}

// Gives the same answer with a and b swapped, so callers need not order them. The filter, the
// dispatcher, RefilterPairs and contact collection all share it, which keeps them in agreement.
bool PhysicsWorld::PairAllowed(const PhysicsRecord& a, const PhysicsRecord& b) const {
    if (&a == &b) return false;
    // A trigger without a body counts as static, so it does not pair with static colliders.
    if (a.StaticLike() && b.StaticLike()) return false;
    if (a.kind == RecordKind::Trigger && b.kind == RecordKind::Trigger) return false;
    // A trigger attached to a body has its own record but the same body pointer, so it does not
    // report the body it belongs to.
    if (a.body && a.body == b.body) return false;
    // These bits join the layers of all of a record's colliders, so passing means that some pair
    // of colliders may meet; contact collection checks the exact pair.
    if (!CollisionMatrix::Meet(a.layerBits, a.collideBits, b.layerBits, b.collideBits)) return false;
    if (a.bodyObject && b.bodyObject) {
        if (a.bodyObject == b.bodyObject) return false;
        // With different topmost bodies neither can carry the other, so the searches below are
        // skipped.
        if (a.familyRoot != b.familyRoot) return true;
        // A body never touches what it carries, however deep.
        auto above = [](const PhysicsRecord& r, const RigidBody* body) {
            return std::find(r.bodiesAbove.begin(), r.bodiesAbove.end(), body) != r.bodiesAbove.end();
        };
        // Take a cart carrying blocks A and B, with D on A. A and the cart are refused here, as
        // are D and the cart. A and B are refused below for sharing a carrier. D and B are
        // allowed: D's carrier is A, B's is the cart.
        if (above(b, a.body) || above(a, b.body)) return false;
        // Nor do two bodies carried by the same body (the blocks of one stack).
        if (a.Carrier() && a.Carrier() == b.Carrier()) return false;
    }
    return true;
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::Register(Collider* c) {
    if (!c) return;
    // Zero means not numbered yet. A collider registered again keeps its id, and with it its place
    // in sorted results and in compounds.
    if (c->id_ == 0) c->id_ = nextColliderId_++;
    if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end()) colliders_.push_back(c);
    membershipDirty_ = true;
}

// Acts at once and not at the next rebuild, so that no record or map still points to the collider
// when this returns.
void PhysicsWorld::Unregister(Collider* c) {
    if (!c) return;
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
    c->attachedBody_ = nullptr;
    auto it = colliderRec_.find(c);
    if (it != colliderRec_.end()) {
        PhysicsRecord* r = it->second;
        colliderRec_.erase(it);
        if (r->kind == RecordKind::Body) {
            // The slot is emptied, not erased, because positions must go on matching Bullet's
            // child indices until the rebuild. Taking B from A, B, C leaves A, null, C, and index
            // 2 still means C.
            for (auto& child : r->children)
                if (child == c) child = nullptr;
            if (r->body) r->body->rebuild_ = true;
        } else {
            // A static or trigger record holds a single collider, so it goes as a whole.
            RemoveRec(r);
        }
    }
    membershipDirty_ = true;
}

void PhysicsWorld::Register(RigidBody* b) {
    if (!b) return;
    // The order of this list is the order in which bodies enter Bullet. The record itself is made
    // by the next rebuild.
    if (std::find(bodies_.begin(), bodies_.end(), b) == bodies_.end()) bodies_.push_back(b);
    b->rebuild_ = true;
    membershipDirty_ = true;
}

void PhysicsWorld::Unregister(RigidBody* b) {
    if (!b) return;
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), b), bodies_.end());
    auto it = bodyRec_.find(b);
    // Removing the record also drops its colliders from colliderRec_, so the next rebuild gives
    // them a new home: a body further up, or static records of their own.
    if (it != bodyRec_.end()) RemoveRec(it->second);
    b->bt_ = nullptr;
    // Pushes and pending velocities are dropped so that they do not act if the body is registered
    // again later.
    b->dv_ = b->dw_ = b->torque_ = b->angularImpulse_ = Vec3{};
    b->pendingVelocity_ = b->pendingAngular_ = Vec3{};
    b->moveRotation_.reset();
    membershipDirty_ = true;
}

void PhysicsWorld::BodyChanged(RigidBody* b) {
    if (!b) return;
    // Several changes before the next sync or query share one rebuild.
    b->rebuild_ = true;
    membershipDirty_ = true;
}

// Which body a collider belongs to, and what carries a body, change only for the colliders
// and bodies under the moved object: a crown or a label changing hands leaves the world alone.
void PhysicsWorld::HierarchyChanged(SceneObject& object, Transform*) {
    // A rebuild is already due, so searching the subtree would tell nothing new.
    if (membershipDirty_) return;
    std::vector<const SceneObject*> stack{&object};
    // Walks the moved object and its descendants with an explicit stack and stops at the first
    // collider or body, since one is enough to need a rebuild.
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        for (const auto& c : o->Components())
            if (dynamic_cast<const Collider*>(c.get()) || dynamic_cast<const RigidBody*>(c.get())) {
                membershipDirty_ = true;
                return;
            }
        for (const Transform* child : o->transform().Children()) stack.push_back(&child->object());
    }
}

PhysicsRecord* PhysicsWorld::MakeRec(RecordKind kind) {
    // Records are held by unique_ptr, so the returned pointer, and those in the maps, stay valid
    // while recs_ grows.
    recs_.push_back(std::make_unique<PhysicsRecord>());
    PhysicsRecord* r = recs_.back().get();
    r->kind = kind;
    r->compound = std::make_unique<btCompoundShape>(true, 1);
    return r;
}

// Frees the record, so the caller's pointer is dead afterwards. The Bullet object has to leave the
// world first, or the world would keep a pointer to freed memory.
void PhysicsWorld::RemoveRec(PhysicsRecord* r) {
    builder_->RemoveFromWorld(*r);
    for (auto it = colliderRec_.begin(); it != colliderRec_.end();)
        it = it->second == r ? colliderRec_.erase(it) : std::next(it);
    if (r->body) {
        auto b = bodyRec_.find(r->body);
        // A trigger record also names a body without being that body's own record. Without this
        // comparison, removing such a trigger would cut the body off from its record and clear
        // bt_.
        if (b != bodyRec_.end() && b->second == r) {
            bodyRec_.erase(b);
            r->body->bt_ = nullptr;
        }
    }
    recs_.erase(std::remove_if(recs_.begin(), recs_.end(), [r](const std::unique_ptr<PhysicsRecord>& p) { return p.get() == r; }),
                recs_.end());
}

// The nearest registered body at or above an object. `known` starts with every body's object,
// so an object missing from it has no body; one rebuild asks this for every collider and every
// body's ancestors, and the answers found on the way are kept: a stack shares its carrier's.
void PhysicsWorld::StartBodyLookup(BodyLookup& known) const {
    known.clear();
    // Bodies without a record are left out, so a rebuild makes the missing records before calling
    // this. If one object has two bodies, emplace keeps the one registered first.
    for (RigidBody* b : bodies_)
        if (bodyRec_.count(b)) known.emplace(&b->object(), b);
}

// Climbs until it meets an object with a known answer. walked_ is scratch space shared by calls,
// so calls must not overlap even though the method is const.
RigidBody* PhysicsWorld::BodyAtOrAbove(const SceneObject* object, BodyLookup& known) const {
    walked_.clear();
    RigidBody* found = nullptr;
    for (const Transform* t = object ? &object->transform() : nullptr; t; t = t->Parent()) {
        const SceneObject* o = &t->object();
        if (auto it = known.find(o); it != known.end()) {
            found = it->second;
            break;
        }
        walked_.push_back(o);
    }
    // Stores the answer for each object passed, null included. After a climb from a hand through
    // an arm to a torso with a body, another object under the arm is settled one step up, and a
    // branch without a body is climbed once.
    for (const SceneObject* o : walked_) known.emplace(o, found);
    return found;
}

// Puts the Bullet object at the object's pose (teleport keeps a dynamic body's velocity).
void PhysicsWorld::PlaceFromObject(PhysicsRecord& r, bool teleport) {
    const Transform& t = r.object->transform();
    // Bullet's origin is the centre of mass, not the object's pivot. An unrotated object at (0, 1,
    // 0) with com (0, 0.5, 0) is placed at (0, 1.5, 0); WriteBack takes the same offset off again.
    PlaceAt(r, MakeTransform(t.Position() + t.Rotation() * r.com, t.Rotation()), teleport);
}

void PhysicsWorld::PlaceAt(PhysicsRecord& r, const btTransform& bt, bool teleport) {
    const Transform& t = r.object->transform();
    if (r.kind == RecordKind::Body && r.kinematic) {
        // Bullet reads the target through the motion state during the step and derives the body's
        // velocity from the way between the interpolation transform and this pose. A teleport
        // moves both, which leaves no distance and so no velocity.
        r.motion->target = bt;
        r.rb->setWorldTransform(bt);
        if (teleport) r.rb->setInterpolationWorldTransform(bt);
    } else {
        r.co->setWorldTransform(bt);
        if (teleport || r.kind != RecordKind::Body) r.co->setInterpolationWorldTransform(bt);
        if (r.kind == RecordKind::Body) {
            // The world inertia depends on the orientation, so it is worked out again before any
            // torque uses it. The body is woken because a sleeping one would not react to its new
            // place.
            r.rb->updateInertiaTensor();
            r.rb->activate(true);
        }
    }
    aabbsStale_ = true;  // the step refreshes every bound; queries before it do so themselves
    // Marks this transform state as handled, so SyncPoses does not apply it a second time.
    r.lastStamp = t.ChangeStamp();
}

// The passes depend on their order: bodies get records, colliders are assigned to them, changed
// bodies are rebuilt, and last the carriers are worked out and pairs checked again. Lone records
// whose kind and body still fit are left untouched.
void PhysicsWorld::RebuildMembership() {
    membershipDirty_ = false;
    for (RigidBody* b : bodies_) {
        if (bodyRec_.count(b)) continue;
        PhysicsRecord* r = MakeRec(RecordKind::Body);
        r->body = b;
        r->object = &b->object();
        r->bodyObject = r->object;
        bodyRec_[b] = r;
        // Needed for a body without colliders too: its empty child list already equals the empty
        // wanted list.
        b->rebuild_ = true;
    }
    // Sorted by id, the wanted lists come out in a steady order, so comparing them with children
    // shows real changes and not a different order of registration.
    std::sort(colliders_.begin(), colliders_.end(), [](const Collider* a, const Collider* b) { return a->id_ < b->id_; });
    for (auto& owned : recs_) owned->wanted.clear();
    BodyLookup& known = known_;
    StartBodyLookup(known);
    for (Collider* c : colliders_) {
        RigidBody* b = BodyAtOrAbove(&c->object(), known);
        c->attachedBody_ = b;
        auto it = colliderRec_.find(c);
        PhysicsRecord* current = it == colliderRec_.end() ? nullptr : it->second;
        if (c->isTrigger || !b) {
            RecordKind kind = c->isTrigger ? RecordKind::Trigger : RecordKind::Static;
            // A trigger moved from one body to another keeps its kind but not its body, so both
            // are compared.
            if (current && current->kind == kind && current->body == b) continue;
            if (current && current->kind != RecordKind::Body) RemoveRec(current);
            else if (current) {
                // The old body record loses one child; the slot is emptied so the other indices
                // hold until that body is rebuilt further down.
                for (auto& child : current->children)
                    if (child == c) child = nullptr;
                if (current->body) current->body->rebuild_ = true;
                colliderRec_.erase(c);
            }
            PhysicsRecord* r = MakeRec(kind);
            r->children = {c};
            r->object = &c->object();
            r->body = b;
            r->bodyObject = b ? &b->object() : nullptr;
            builder_->BuildShapes(*r);
            builder_->Configure(*r);
            // Placed before it is added, because Bullet takes an object's first bounds from its
            // transform when it enters the world.
            PlaceFromObject(*r, true);
            builder_->AddToWorld(*r);
            colliderRec_[c] = r;
        } else {
            PhysicsRecord* br = bodyRec_[b];
            // The collider comes from another record: a lone one is removed whole, while another
            // body's record gives up just this child.
            if (current && current != br) {
                if (current->kind != RecordKind::Body) RemoveRec(current);
                else {
                    for (auto& child : current->children)
                        if (child == c) child = nullptr;
                    if (current->body) current->body->rebuild_ = true;
                }
            }
            colliderRec_[c] = br;
            br->wanted.push_back(c);
        }
    }
    // Bodies re-enter Bullet in registration order: Bullet's results depend on the order of its
    // objects, and the order of a map keyed by addresses would change with the heap.
    for (RigidBody* b : bodies_) {
        PhysicsRecord* r = bodyRec_[b];
        auto& want = r->wanted;
        // wanted holds no nulls, so a slot emptied by a departed collider also makes the lists
        // differ and forces the rebuild.
        bool same = want.size() == r->children.size() && std::equal(want.begin(), want.end(), r->children.begin());
        if (same && !b->rebuild_ && r->inWorld) continue;
        bool wasIn = r->inWorld;
        bool wasFollower = r->follower;
        Vec3 v{}, w{};
        // Read before the rebuild, while r->kinematic still describes the body as it was. A
        // dynamic body keeps its speed, one new to Bullet starts with its pending velocities, and
        // one that was kinematic starts at rest.
        if (wasIn && !r->kinematic) {
            v = FromBt(r->rb->getLinearVelocity());
            w = FromBt(r->rb->getAngularVelocity());
        } else if (!wasIn) {
            v = b->pendingVelocity_;
            w = b->pendingAngular_;
        }
        builder_->RemoveFromWorld(*r);
        r->children = want;
        builder_->BuildShapes(*r);
        builder_->Configure(*r);
        PlaceFromObject(*r, true);
        builder_->AddToWorld(*r);
        // The Bullet body behind the record may be a new one after Configure, so the component's
        // pointer is set again.
        const_cast<RigidBody*>(b)->bt_ = r->rb;
        const_cast<RigidBody*>(b)->rebuild_ = false;
        if (!r->kinematic) {
            // Leaving the follower state starts at rest, before any impulse of this step.
            if (wasFollower) v = w = Vec3{};
            btVector3 lf = r->rb->getLinearFactor(), af = r->rb->getAngularFactor();
            r->rb->setLinearVelocity(ToBt(Frozen(v, lf)));
            r->rb->setAngularVelocity(ToBt(Frozen(w, af)));
        }
        const_cast<RigidBody*>(b)->pendingVelocity_ = const_cast<RigidBody*>(b)->pendingAngular_ = Vec3{};
    }
    // Carriers change only with the hierarchy, which marks the membership dirty.
    std::vector<PhysicsRecord*> refilter;
    std::vector<const RigidBody*> above;
    for (auto& owned : recs_) {
        PhysicsRecord& r = *owned;
        above.clear();
        const SceneObject* root = r.bodyObject;
        if (r.bodyObject) {
            // Hops from carrier to carrier: each lookup starts at the parent of the body found
            // before. A block on a tray on a cart gets tray, then cart, with the cart as root; a
            // body that nothing carries is its own root.
            for (const Transform* t = r.bodyObject->transform().Parent(); t;) {
                const RigidBody* body = BodyAtOrAbove(&t->object(), known);
                if (!body) break;
                above.push_back(body);
                root = &body->object();
                t = root->transform().Parent();
            }
        }
        // The root alone is not enough: a block moved from the tray straight onto the cart keeps
        // the cart as root but loses the tray.
        const bool moved = root != r.familyRoot || above != r.bodiesAbove;
        r.familyRoot = root;
        if (moved) r.bodiesAbove = above;
        // Rebuilt bodies entered Bullet above while still holding their old family, so pairs
        // decided at that moment need this second check as well.
        if (moved && r.inWorld) {
            r.refilter = true;
            refilter.push_back(&r);
        }
    }
    RefilterPairs(refilter);
}

// Bullet asks the filter only when a pair first overlaps, so a rec whose family changed while
// it overlapped others has its pairs checked again: ones the rules now refuse go, and ones they
// now allow (a block thrown off a stack beside its old neighbours) are made at once.
void PhysicsWorld::RefilterPairs(const std::vector<PhysicsRecord*>& recs) {
    if (recs.empty()) return;
    btOverlappingPairCache* cache = world_->getPairCache();
    auto recOf = [](const btBroadphaseProxy* p) -> PhysicsRecord* {
        auto* co = static_cast<const btCollisionObject*>(p->m_clientObject);
        return co ? static_cast<PhysicsRecord*>(co->getUserPointer()) : nullptr;
    };
    // Refused pairs are collected first, since removing one reorders the array being walked.
    std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> refused;
    btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        PhysicsRecord* r0 = recOf(pairs[i].m_pProxy0);
        PhysicsRecord* r1 = recOf(pairs[i].m_pProxy1);
        if (!r0 || !r1 || !(r0->refilter || r1->refilter)) continue;
        if (!PairAllowed(*r0, *r1)) refused.emplace_back(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
    }
    for (auto& [p0, p1] : refused) cache->removeOverlappingPair(p0, p1, dispatcher_.get());

    struct Overlaps : btBroadphaseAabbCallback {
        btOverlappingPairCache* cache = nullptr;
        btBroadphaseProxy* self = nullptr;
        bool process(const btBroadphaseProxy* other) override {
            // The cache asks the filter before it adds a pair and returns the existing one if it
            // is already there, so offering each overlap again makes no duplicates and lets no
            // refused pair in.
            if (other != self && other->m_clientObject) cache->addOverlappingPair(self, const_cast<btBroadphaseProxy*>(other));
            return true;
        }
    } overlaps;
    overlaps.cache = cache;
    for (PhysicsRecord* r : recs) {
        // Cleared now that the pair loop above, which reads the flag on both sides, is done.
        r->refilter = false;
        overlaps.self = r->co->getBroadphaseHandle();
        if (overlaps.self) broadphase_->aabbTest(overlaps.self->m_aabbMin, overlaps.self->m_aabbMax, overlaps);
    }
}

// ---------------------------------------------------------------- step

void PhysicsWorld::PhysicsSync() {
    // Goes first because SyncPoses relies on records and child indices that match the present
    // hierarchy.
    if (membershipDirty_) RebuildMembership();
    SyncPoses();
}

void PhysicsWorld::SyncPoses() {
    for (auto& owned : recs_) {
        PhysicsRecord& r = *owned;
        if (!r.inWorld) continue;
        const Transform& t = r.object->transform();
        // Colliders on moving children (animated parts) follow them inside the compound.
        if (r.hasOffObjectChildren) {
            const Vec3 framePos = t.Position();
            const Quat frameRotInv = t.Rotation().Inverse();
            bool moved = false;
            for (size_t i = 0; i < r.children.size(); ++i) {
                Collider* c = r.children[i];
                if (!c || &c->object() == r.object) continue;
                const Transform& ct = c->object().transform();
                // The collider's centre in the record's frame: with the frame at (2, 0, 0),
                // unrotated, a centre at (2, 3, 0) in the world becomes (0, 3, 0). Scale is
                // already contained in the transformed point.
                Vec3 pos = frameRotInv * (ct.TransformPoint(c->center) - framePos);
                Quat rot = (frameRotInv * ct.Rotation()).Normalized();
                auto& old = r.childPoses[i];
                if (pos == old.position && rot == old.rotation) continue;
                old.position = pos;
                old.rotation = rot;
                // The compound is built around the centre of mass, hence the subtraction. Passing
                // false puts off the bounds, which are recalculated once after all children.
                r.compound->updateChildTransform(int(i), MakeTransform(pos - r.com, rot), false);
                moved = true;
            }
            if (moved) {
                r.compound->recalculateLocalAabb();
                aabbsStale_ = true;
            }
        }
        if (r.kind == RecordKind::Body) {
            RigidBody& b = *r.body;
            if (b.moveRotation_) {
                Quat q = b.moveRotation_->Normalized();
                b.moveRotation_.reset();
                if (r.kinematic) {
                    // Turning the transform changes its stamp, so the code below treats this like
                    // any other kinematic move and Bullet derives the spin from it.
                    r.object->transform().SetRotation(q);
                } else {
                    const btTransform& cur = r.rb->getWorldTransform();
                    Quat oldRot = FromBt(cur.getRotation());
                    // The turn is about the object's pivot, so the centre of mass swings around
                    // it. With the pivot at the origin and com (0, 1, 0), a quarter turn about z
                    // takes Bullet's origin from (0, 1, 0) to (-1, 0, 0).
                    Vec3 pivot = FromBt(cur.getOrigin()) - oldRot * r.com;
                    if (t.ChangeStamp() != r.lastStamp) pivot = t.Position();  // teleported as well
                    btTransform bt = MakeTransform(pivot + q * r.com, q);
                    r.rb->setWorldTransform(bt);
                    r.rb->setInterpolationWorldTransform(bt);
                    r.rb->updateInertiaTensor();
                    r.rb->activate(true);
                    aabbsStale_ = true;
                    // The scene transform is not turned here; the body is awake now, so WriteBack
                    // does it after the step.
                    r.lastStamp = t.ChangeStamp();
                    continue;
                }
            }
        }
        if (t.ChangeStamp() == r.lastStamp) continue;
        // The scale is part of the built shape, so a static or trigger collider is built again
        // when it changes; a plain move needs just the placing below.
        if (r.kind != RecordKind::Body && !(t.LossyScale() == r.lastScale)) {
            builder_->RemoveFromWorld(r);
            builder_->BuildShapes(r);
            builder_->Configure(r);
            builder_->AddToWorld(r);
        }
        // A kinematic body moved by its transform keeps its last pose as the start of the step,
        // so Bullet gives it the velocity of that move and it pushes what it meets. A jump of
        // more than kTeleportDistance in one step is a teleport and carries no speed.
        const Quat q = t.Rotation();
        const Vec3 to = t.Position() + q * r.com;
        bool teleport = true;
        if (r.kind == RecordKind::Body && r.kinematic) {
            Vec3 from = FromBt(r.rb->getInterpolationWorldTransform().getOrigin());
            // Compares squares to avoid a root. A move of 0.8 in one step is a speed of 40 units
            // per second and pushes; a move of 1.2 is a jump.
            teleport = (to - from).SqrMagnitude() > kTeleportDistance * kTeleportDistance;
        }
        PlaceAt(r, MakeTransform(to, q), teleport);
    }
}

void PhysicsWorld::ApplyForcesAndDrag() {
    for (RigidBody* b : bodies_) {
        auto it = bodyRec_.find(b);
        if (it == bodyRec_.end()) continue;
        PhysicsRecord& r = *it->second;
        if (!r.inWorld || r.kinematic) {
            // Pushes on a kinematic body are thrown away, so they do not pile up and burst out
            // once it turns dynamic.
            b->dv_ = b->dw_ = b->torque_ = b->angularImpulse_ = Vec3{};
            continue;
        }
        btRigidBody* rb = r.rb;
        bool pushed = !b->dv_.IsZero() || !b->dw_.IsZero() || !b->torque_.IsZero() || !b->angularImpulse_.IsZero();
        if (pushed) rb->activate(true);
        // A sleeping body that nobody pushed is left alone, so this pass does not disturb its
        // rest.
        if (!rb->isActive() && !pushed) continue;
        const btVector3 lf = rb->getLinearFactor(), af = rb->getAngularFactor();
        Vec3 v = FromBt(rb->getLinearVelocity()) + b->dv_;
        // Torque acts for the length of the step while an angular impulse counts in full: a torque
        // of 5 adds 0.1. The inverse inertia then turns the sum into a change of spin, which dw_
        // already is.
        Vec3 angular = b->torque_ * kStep + b->angularImpulse_;
        Vec3 w = FromBt(rb->getAngularVelocity()) + b->dw_ + FromBt(rb->getInvInertiaTensorWorld() * ToBt(angular));
        // Drag 2 leaves 0.96 of the speed after a step. From drag 50 on the factor would reach
        // zero or below, and the limit stops the body instead of reversing it.
        v = Frozen(v, lf) * std::max(0.0f, 1.0f - b->drag * kStep);
        w = Frozen(w, af) * std::max(0.0f, 1.0f - b->angularDrag * kStep);
        rb->setLinearVelocity(ToBt(v));
        rb->setAngularVelocity(ToBt(w));
        // Each push acts in one step; the sums start again from zero.
        b->dv_ = b->dw_ = b->torque_ = b->angularImpulse_ = Vec3{};
    }
}

void PhysicsWorld::WriteBack() {
    for (auto& owned : recs_) {
        PhysicsRecord& r = *owned;
        // Kinematic bodies follow their transform, not the reverse, and a sleeping body has not
        // moved.
        if (r.kind != RecordKind::Body || !r.inWorld || r.kinematic || !r.rb->isActive()) continue;
        const btTransform& bt = r.rb->getWorldTransform();
        Quat q = FromBt(bt.getRotation()).Normalized();
        Vec3 pivot = FromBt(bt.getOrigin()) - q * r.com;
        Transform& t = r.object->transform();
        t.SetPositionAndRotation(pivot, q);
        // Without this the next SyncPoses would take physics' own write for a move from outside
        // and wake the body each step, so nothing would come to rest.
        r.lastStamp = t.ChangeStamp();
    }
}

void PhysicsWorld::PhysicsSimulate() {
    ApplyForcesAndDrag();
    // With zero substeps allowed, Bullet takes exactly one step of the given length and neither
    // saves up time nor interpolates.
    world_->stepSimulation(kStep, 0, kStep);
    aabbsStale_ = false;
    ++steps_;
    // Poses are written before contacts are delivered, so a handler that reads a transform sees
    // where the step left it.
    WriteBack();
    CollectAndDispatchContacts();
}

// ---------------------------------------------------------------- contacts

void PhysicsWorld::CollectAndDispatchContacts() {
    ContactTracker& tracker = *contacts_;
    tracker.BeginStep();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* pm = dispatcher_->getManifoldByIndexInternal(m);
        const int n = pm->getNumContacts();
        if (n == 0) continue;
        auto* r0 = static_cast<PhysicsRecord*>(pm->getBody0()->getUserPointer());
        auto* r1 = static_cast<PhysicsRecord*>(pm->getBody1()->getUserPointer());
        if (!r0 || !r1 || !r0->inWorld || !r1->inWorld) continue;
        if (!PairAllowed(*r0, *r1)) {
            pm->clearManifold();  // a pair that stopped qualifying keeps no stale points
            continue;
        }
        // A static side cannot keep a pair awake. A sleeping box on the floor counts as asleep;
        // the same box touched by a rolling ball does not.
        const bool asleep = (r0->StaticLike() || !pm->getBody0()->isActive()) &&
                            (r1->StaticLike() || !pm->getBody1()->isActive());
        const bool trigger = r0->kind == RecordKind::Trigger || r1->kind == RecordKind::Trigger;
        tracker.BeginManifold();
        for (int i = 0; i < n; ++i) {
            const btManifoldPoint& cp = pm->getContactPoint(i);
            // Bullet keeps points alive while the surfaces are a little apart; those beyond the
            // touching distance are not reported.
            if (cp.getDistance() > kTouching) continue;
            Collider* c0 = r0->Child(cp.m_index0);
            Collider* c1 = r1->Child(cp.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // The pair test used the joined layers of both records. A body with colliders on
            // layers 2 and 5 may pass because of layer 2, and its layer 5 collider still has to be
            // checked on its own.
            if (!matrix_.Collide(c0->LayerOf(), c1->LayerOf())) continue;
            // A trigger's side carries the object of its body but no body, even when it is
            // attached to one.
            const ContactSide s0{c0, c0->id_, r0->bodyObject, r0->kind == RecordKind::Body ? r0->body : nullptr};
            const ContactSide s1{c1, c1->id_, r1->bodyObject, r1->kind == RecordKind::Body ? r1->body : nullptr};
            if (trigger) {
                const bool firstIsTrigger = r0->kind == RecordKind::Trigger;
                // The tracker takes the visitor first and the trigger second. PairAllowed refuses
                // two triggers, so one side is sure to be the visitor.
                tracker.AddTrigger(firstIsTrigger ? s1 : s0, firstIsTrigger ? s0 : s1);
                continue;
            }
            // m_normalWorldOnB points from body 1 towards body 0.
            Vec3 point = (FromBt(cp.getPositionWorldOnA()) + FromBt(cp.getPositionWorldOnB())) * 0.5f;
            // The point handed over lies halfway between the two surfaces, which may overlap or
            // stand slightly apart.
            tracker.AddContact(s0, s1, {point, FromBt(cp.m_normalWorldOnB), cp.getDistance()}, asleep);
        }
    }
    tracker.Finish();
    // Delivery waits until the loop is over, so no manifold is being read while it runs; EndStep
    // comes after it, as delivery still needs the tracker's results.
    DeliverContacts(tracker);
    tracker.EndStep();
}

// ---------------------------------------------------------------- body data

Vec3 PhysicsWorld::CenterOfMassLocal(const RigidBody* b) const {
    // A body registered since the last rebuild has no record yet and gets zero. The value is in
    // the object's own rotation frame, without its position.
    auto it = bodyRec_.find(b);
    return it == bodyRec_.end() ? Vec3{} : it->second->com;
}

Vec3 PhysicsWorld::InverseInertiaApply(const RigidBody* b, Vec3 torque) const {
    auto it = bodyRec_.find(b);
    // Without a Bullet body the result is zero, so a torque has no effect instead of reaching a
    // null pointer.
    if (it == bodyRec_.end() || !it->second->rb) return Vec3{};
    return FromBt(it->second->rb->getInvInertiaTensorWorld() * ToBt(torque));
}

}  // namespace eng
