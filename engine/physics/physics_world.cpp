#include "engine/physics/physics_world.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>

#include "engine/assets/project.h"
#include "engine/core/engine.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace eng {

namespace {

constexpr float kStep = 0.02f;
constexpr float kTouching = 0.01f;  // a manifold point at most this far apart counts as touching
constexpr float kGravity = -9.81f;
constexpr float kTeleportDistance = 1.0f;  // a kinematic body moving further in one step jumps

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Friction combines by average.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}

struct TargetMotion : btMotionState {
    btTransform target = btTransform::getIdentity();
    void getWorldTransform(btTransform& t) const override { t = target; }
    void setWorldTransform(const btTransform&) override {}
};

float ShapeVolume(const Collider& c) {
    Vec3 h = c.WorldHalfExtents();
    switch (c.GetShape()) {
        case Collider::Shape::Box: return 8.0f * h.x * h.y * h.z;
        case Collider::Shape::Sphere: return 4.18879f * h.x * h.x * h.x;
        case Collider::Shape::Capsule: {
            float r = h.x, cyl = std::max(0.0f, 2.0f * h.y - 2.0f * r);
            return kPi * r * r * cyl + 4.18879f * r * r * r;
        }
    }
    return 0.0f;
}

}  // namespace

// ---------------------------------------------------------------- records

struct PhysicsWorld::Rec {
    enum Kind { Body = 0, Static = 1, Trigger = 2 };
    Kind kind = Static;
    std::unique_ptr<btCollisionObject> co;
    btRigidBody* rb = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<Collider*> children;  // index = compound child index; null once gone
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
    const RigidBody* carrier = nullptr;  // the nearest body above this rec's body object
    std::unique_ptr<TargetMotion> motion;

    bool StaticLike() const { return kind == Static || (kind == Trigger && !body); }
    Collider* Child(int index) const {
        if (index < 0 || index >= int(children.size())) return children.size() == 1 ? children[0] : nullptr;
        return children[size_t(index)];
    }
};

struct PhysicsWorld::PairState {
    uint64_t a = 0, b = 0;  // collider ids, a < b
    Ref<Collider> ca, cb;
    Ref<SceneObject> bodyObjA, bodyObjB;
    Ref<RigidBody> bodyA, bodyB;
    std::vector<ContactPoint> points;  // as seen by a (normals towards a)
    bool asleep = false;
};

struct PhysicsWorld::TriggerState {
    uint64_t a = 0, b = 0;  // collider ids, a < b
    Ref<Collider> solid, trigger;
    Ref<SceneObject> solidBodyObj, triggerBodyObj;
};

// Bullet asks our pairing rule at every narrowphase pass, so hierarchy and layer changes act
// at once on pairs that already overlap.
class PhysicsWorld::Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* c, PhysicsWorld& w) : btCollisionDispatcher(c), world_(w) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!btCollisionDispatcher::needsCollision(a, b)) return false;
        auto* ra = static_cast<const Rec*>(a->getUserPointer());
        auto* rb = static_cast<const Rec*>(b->getUserPointer());
        return ra && rb && world_.PairAllowed(*ra, *rb);
    }
    bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override {
        return btCollisionDispatcher::needsResponse(a, b);
    }

private:
    PhysicsWorld& world_;
};

// Broadphase filter: only what cannot change while a pair overlaps (both static, both
// triggers); everything else is decided per pass by the dispatcher.
class PhysicsWorld::Filter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!a || !b) return true;  // query probes
        auto* ra = static_cast<const Rec*>(a->getUserPointer());
        auto* rb = static_cast<const Rec*>(b->getUserPointer());
        if (!ra || !rb) return true;
        if (ra->StaticLike() && rb->StaticLike()) return false;
        if (ra->kind == Rec::Trigger && rb->kind == Rec::Trigger) return false;
        return true;
    }
};

// ---------------------------------------------------------------- world

PhysicsWorld::PhysicsWorld(Engine& engine, const Project& project) : engine_(engine), project_(project), matrix_(project) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<Dispatcher>(config_.get(), *this);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    world_->setGravity(btVector3(0, kGravity, 0));
    filter_ = std::make_unique<Filter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    gCalculateCombinedFrictionCallback = &AverageFriction;
    const Project& p = project_;
    defaultFriction_ = float(p.SettingNumber("physics.defaultFriction", 0.6));
    defaultRestitution_ = float(p.SettingNumber("physics.defaultRestitution", 0.0));
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& r : recs_) RemoveFromWorld(*r);
    for (RigidBody* b : bodies_) b->bt_ = nullptr;
    for (Collider* c : colliders_) c->attachedBody_ = nullptr;
    recs_.clear();
    world_.reset();
}

PhysicsWorld* PhysicsWorld::Current() {
    Engine* e = Engine::Current();
    return e ? e->System<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::SetDefaults(float friction, float restitution) {
    defaultFriction_ = friction;
    defaultRestitution_ = restitution;
    membershipDirty_ = true;
    for (RigidBody* b : bodies_) b->rebuild_ = true;
}

bool PhysicsWorld::PairAllowed(const Rec& a, const Rec& b) const {
    if (&a == &b) return false;
    if (a.StaticLike() && b.StaticLike()) return false;
    if (a.kind == Rec::Trigger && b.kind == Rec::Trigger) return false;
    if (a.body && a.body == b.body) return false;
    if (!CollisionMatrix::Meet(a.layerBits, a.collideBits, b.layerBits, b.collideBits)) return false;
    if (a.bodyObject && b.bodyObject) {
        if (a.bodyObject->transform().IsChildOf(b.bodyObject->transform())) return false;
        if (b.bodyObject->transform().IsChildOf(a.bodyObject->transform())) return false;
        // Nor do two bodies carried by the same body (the blocks of one stack).
        if (a.carrier && a.carrier == b.carrier) return false;
    }
    return true;
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::Register(Collider* c) {
    if (!c) return;
    if (c->id_ == 0) c->id_ = nextColliderId_++;
    if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end()) colliders_.push_back(c);
    membershipDirty_ = true;
}

void PhysicsWorld::Unregister(Collider* c) {
    if (!c) return;
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
    c->attachedBody_ = nullptr;
    auto it = colliderRec_.find(c);
    if (it != colliderRec_.end()) {
        Rec* r = it->second;
        colliderRec_.erase(it);
        if (r->kind == Rec::Body) {
            for (auto& child : r->children)
                if (child == c) child = nullptr;
            if (r->body) r->body->rebuild_ = true;
        } else {
            RemoveRec(r);
        }
    }
    membershipDirty_ = true;
}

void PhysicsWorld::Register(RigidBody* b) {
    if (!b) return;
    if (std::find(bodies_.begin(), bodies_.end(), b) == bodies_.end()) bodies_.push_back(b);
    b->rebuild_ = true;
    membershipDirty_ = true;
}

void PhysicsWorld::Unregister(RigidBody* b) {
    if (!b) return;
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), b), bodies_.end());
    auto it = bodyRec_.find(b);
    if (it != bodyRec_.end()) RemoveRec(it->second);
    b->bt_ = nullptr;
    b->dv_ = b->dw_ = b->torque_ = b->angularImpulse_ = Vec3{};
    b->pendingVelocity_ = b->pendingAngular_ = Vec3{};
    b->moveRotation_.reset();
    membershipDirty_ = true;
}

void PhysicsWorld::BodyChanged(RigidBody* b) {
    if (!b) return;
    b->rebuild_ = true;
    membershipDirty_ = true;
}

void PhysicsWorld::HierarchyChanged(SceneObject&) { membershipDirty_ = true; }

PhysicsWorld::Rec* PhysicsWorld::MakeRec(int kind) {
    recs_.push_back(std::make_unique<Rec>());
    Rec* r = recs_.back().get();
    r->kind = static_cast<Rec::Kind>(kind);
    r->compound = std::make_unique<btCompoundShape>(true, 1);
    return r;
}

void PhysicsWorld::RemoveRec(Rec* r) {
    RemoveFromWorld(*r);
    for (auto it = colliderRec_.begin(); it != colliderRec_.end();)
        it = it->second == r ? colliderRec_.erase(it) : std::next(it);
    if (r->body) {
        auto b = bodyRec_.find(r->body);
        if (b != bodyRec_.end() && b->second == r) {
            bodyRec_.erase(b);
            r->body->bt_ = nullptr;
        }
    }
    recs_.erase(std::remove_if(recs_.begin(), recs_.end(), [r](const std::unique_ptr<Rec>& p) { return p.get() == r; }),
                recs_.end());
}

RigidBody* PhysicsWorld::BodyFor(const Collider* c) const {
    for (const Transform* t = &c->object().transform(); t; t = t->Parent()) {
        for (const auto& comp : t->object().Components()) {
            auto* b = dynamic_cast<RigidBody*>(comp.get());
            if (b && bodyRec_.count(b)) return b;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- building

void PhysicsWorld::BuildShapes(Rec& r) {
    while (r.compound->getNumChildShapes() > 0) r.compound->removeChildShapeByIndex(r.compound->getNumChildShapes() - 1);
    r.shapes.clear();
    r.childPoses.clear();
    r.hasOffObjectChildren = false;
    r.placeholderShape = false;
    r.layerBits = 0;

    const Transform& frame = r.object->transform();
    const Vec3 framePos = frame.Position();
    const Quat frameRotInv = frame.Rotation().Inverse();
    std::vector<float> volumes;
    for (Collider* c : r.children) {
        if (!c) continue;
        const Transform& ct = c->object().transform();
        Vec3 scale = Abs(ct.LossyScale());
        std::unique_ptr<btCollisionShape> shape;
        switch (c->GetShape()) {
            case Collider::Shape::Box: {
                auto* box = static_cast<BoxCollider*>(c);
                Vec3 h = Abs(Scale(box->size, scale)) * 0.5f;
                h = {std::max(h.x, 1e-4f), std::max(h.y, 1e-4f), std::max(h.z, 1e-4f)};
                shape = std::make_unique<btBoxShape>(ToBt(h));
                shape->setMargin(std::min({0.04f, h.x * 0.5f, h.y * 0.5f, h.z * 0.5f}));
                break;
            }
            case Collider::Shape::Sphere: {
                auto* s = static_cast<SphereCollider*>(c);
                float rad = std::max(1e-4f, std::fabs(s->radius) * std::max({scale.x, scale.y, scale.z}));
                shape = std::make_unique<btSphereShape>(rad);
                break;
            }
            case Collider::Shape::Capsule: {
                auto* cap = static_cast<CapsuleCollider*>(c);
                float rad = std::max(1e-4f, std::fabs(cap->radius) * std::max(scale.x, scale.z));
                float h = std::fabs(cap->height) * scale.y;
                shape = std::make_unique<btCapsuleShape>(rad, std::max(0.0f, h - 2.0f * rad));
                break;
            }
        }
        Rec::ChildPose pose;
        pose.position = frameRotInv * (ct.TransformPoint(c->center) - framePos);
        pose.rotation = (frameRotInv * ct.Rotation()).Normalized();
        pose.scale = scale;
        if (&c->object() != r.object) r.hasOffObjectChildren = true;
        r.childPoses.push_back(pose);
        r.shapes.push_back(std::move(shape));
        volumes.push_back(ShapeVolume(*c));
        r.layerBits |= LayerBit(c->LayerOf());
    }
    if (r.layerBits == 0) r.layerBits = LayerBit(r.object->Layer());
    r.collideBits = matrix_.CollideBits(r.layerBits);

    // Centre of mass: the volume-weighted centroid of the colliders unless the body sets one.
    r.com = Vec3{};
    if (r.kind == Rec::Body) {
        if (r.body->overrideCenterOfMass) {
            r.com = r.body->centerOfMass;
        } else {
            float total = 0;
            Vec3 sum{};
            for (size_t i = 0; i < r.childPoses.size(); ++i) {
                sum += r.childPoses[i].position * volumes[i];
                total += volumes[i];
            }
            if (total > 0) r.com = sum / total;
        }
    } else if (r.childPoses.size() == 1) {
        r.com = r.childPoses[0].position;  // a static or trigger sits at its collider's centre
    }
    for (size_t i = 0; i < r.shapes.size(); ++i)
        r.compound->addChildShape(MakeTransform(r.childPoses[i].position - r.com, r.childPoses[i].rotation),
                                  r.shapes[i].get());
    if (r.shapes.empty()) {
        // A body without colliders still moves; it touches nothing.
        r.shapes.push_back(std::make_unique<btSphereShape>(0.01f));
        r.compound->addChildShape(btTransform::getIdentity(), r.shapes.back().get());
        r.placeholderShape = true;
    }
    r.compound->recalculateLocalAabb();
    // A lone collider centred on the rec goes to Bullet as it is: Bullet tests compound
    // children against exact bounds, so a compound drops the contact of shapes that merely
    // touch (a capsule standing on a floor would lose it every few dozen steps).
    const bool direct = r.shapes.size() == 1 && !r.placeholderShape && !r.hasOffObjectChildren &&
                        (r.childPoses[0].position - r.com).IsZero() && r.childPoses[0].rotation == Quat::Identity();
    btCollisionShape* top = direct ? r.shapes[0].get() : static_cast<btCollisionShape*>(r.compound.get());

    if (r.kind == Rec::Body) {
        // Inertia: each collider's own, mass shared by volume, moved to the centre of mass.
        float m = std::max(r.body->mass, 1e-6f);
        float total = 0;
        for (float v : volumes) total += v;
        btVector3 inertia(0, 0, 0);
        if (r.placeholderShape || total <= 0) {
            inertia = btVector3(m, m, m) * 0.1f;
        } else {
            for (size_t i = 0; i < volumes.size(); ++i) {
                float mi = m * volumes[i] / total;
                btVector3 li(0, 0, 0);
                r.shapes[i]->calculateLocalInertia(mi, li);
                Vec3 d = r.childPoses[i].position - r.com;
                float d2 = d.SqrMagnitude();
                inertia += li + btVector3(mi * (d2 - d.x * d.x), mi * (d2 - d.y * d.y), mi * (d2 - d.z * d.z));
            }
        }
        r.invInertiaLocal = btVector3(inertia.x() > 0 ? 1 / inertia.x() : 0, inertia.y() > 0 ? 1 / inertia.y() : 0,
                                      inertia.z() > 0 ? 1 / inertia.z() : 0);
        if (!r.co) {
            btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, top, inertia);
            info.m_linearDamping = 0;
            info.m_angularDamping = 0;
            auto rb = std::make_unique<btRigidBody>(info);
            r.rb = rb.get();
            r.co = std::move(rb);
        } else {
            r.rb->setCollisionShape(top);
        }
        r.rb->setMassProps(m, inertia);
    } else if (!r.co) {
        r.co = std::make_unique<btCollisionObject>();
        r.co->setCollisionShape(top);
    } else {
        r.co->setCollisionShape(top);
    }
    r.co->setUserPointer(&r);
    r.lastScale = r.object->transform().LossyScale();
}

void PhysicsWorld::ConfigureBody(Rec& r) {
    Collider* first = nullptr;
    for (Collider* c : r.children)
        if (c) {
            first = c;
            break;
        }
    float friction = first && first->friction >= 0 ? first->friction : defaultFriction_;
    float restitution = first && first->restitution >= 0 ? first->restitution : defaultRestitution_;
    r.co->setFriction(friction);
    r.co->setRestitution(restitution);
    int flags = r.co->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (r.kind == Rec::Trigger) {
        r.co->setCollisionFlags(flags | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                (r.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
        r.co->setActivationState(DISABLE_DEACTIVATION);
        return;
    }
    if (r.kind == Rec::Static) {
        r.co->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        return;
    }
    RigidBody& b = *r.body;
    r.follower = b.IsFollower();
    r.kinematic = b.isKinematic || r.follower;
    if (r.placeholderShape) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (r.kinematic) {
        r.rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        r.rb->setMassProps(0, btVector3(0, 0, 0));
        if (!r.motion) r.motion = std::make_unique<TargetMotion>();
        r.rb->setMotionState(r.motion.get());
        r.rb->setActivationState(DISABLE_DEACTIVATION);
        r.rb->setLinearFactor(btVector3(1, 1, 1));
        r.rb->setAngularFactor(btVector3(1, 1, 1));
    } else {
        r.rb->setCollisionFlags(flags);
        r.rb->setMotionState(nullptr);
        float m = std::max(b.mass, 1e-6f);
        btVector3 inertia(r.invInertiaLocal.x() > 0 ? 1 / r.invInertiaLocal.x() : 0,
                          r.invInertiaLocal.y() > 0 ? 1 / r.invInertiaLocal.y() : 0,
                          r.invInertiaLocal.z() > 0 ? 1 / r.invInertiaLocal.z() : 0);
        r.rb->setMassProps(m, inertia);
        r.rb->setLinearFactor(LinearFactor(b.constraints));
        r.rb->setAngularFactor(AngularFactor(b.constraints));
        r.rb->forceActivationState(b.neverSleep ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        r.rb->setDeactivationTime(0);
        if (b.continuous) {
            float smallest = 1e9f;
            for (Collider* c : r.children)
                if (c) {
                    Vec3 h = c->WorldHalfExtents();
                    smallest = std::min({smallest, h.x, h.y, h.z});
                }
            if (smallest > 1e8f) smallest = 0.05f;
            r.rb->setCcdMotionThreshold(smallest * 0.5f);
            r.rb->setCcdSweptSphereRadius(smallest * 0.8f);
        } else {
            r.rb->setCcdMotionThreshold(0);
            r.rb->setCcdSweptSphereRadius(0);
        }
        r.rb->setDamping(0, 0);
        r.rb->updateInertiaTensor();
    }
}

void PhysicsWorld::AddToWorld(Rec& r) {
    if (r.inWorld) return;
    if (r.kind == Rec::Body) {
        world_->addRigidBody(r.rb, -1, -1);
        bool gravity = !r.kinematic && r.body->useGravity;
        r.rb->setFlags(gravity ? (r.rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (r.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY));
        r.rb->setGravity(gravity ? btVector3(0, kGravity, 0) : btVector3(0, 0, 0));
    } else {
        world_->addCollisionObject(r.co.get(), -1, -1);
    }
    r.inWorld = true;
}

void PhysicsWorld::RemoveFromWorld(Rec& r) {
    if (!r.inWorld || !r.co) return;
    if (r.kind == Rec::Body) world_->removeRigidBody(r.rb);
    else world_->removeCollisionObject(r.co.get());
    r.inWorld = false;
}

// Puts the Bullet object at the object's pose (teleport keeps a dynamic body's velocity).
void PhysicsWorld::PlaceFromObject(Rec& r, bool teleport) {
    const Transform& t = r.object->transform();
    Vec3 p = t.Position();
    Quat q = t.Rotation();
    btTransform bt = MakeTransform(p + q * r.com, q);
    if (r.kind == Rec::Body && r.kinematic) {
        r.motion->target = bt;
        r.rb->setWorldTransform(bt);
        if (teleport) r.rb->setInterpolationWorldTransform(bt);
    } else {
        r.co->setWorldTransform(bt);
        if (teleport || r.kind != Rec::Body) r.co->setInterpolationWorldTransform(bt);
        if (r.kind == Rec::Body) {
            r.rb->updateInertiaTensor();
            r.rb->activate(true);
        }
    }
    aabbsStale_ = true;  // the step refreshes every bound; queries before it do so themselves
    r.lastStamp = t.ChangeStamp();
}

void PhysicsWorld::RebuildMembership() {
    membershipDirty_ = false;
    for (RigidBody* b : bodies_) {
        if (bodyRec_.count(b)) continue;
        Rec* r = MakeRec(Rec::Body);
        r->body = b;
        r->object = &b->object();
        r->bodyObject = r->object;
        bodyRec_[b] = r;
        b->rebuild_ = true;
    }
    std::sort(colliders_.begin(), colliders_.end(), [](const Collider* a, const Collider* b) { return a->id_ < b->id_; });
    std::unordered_map<Rec*, std::vector<Collider*>> wanted;
    for (Collider* c : colliders_) {
        RigidBody* b = BodyFor(c);
        c->attachedBody_ = b;
        auto it = colliderRec_.find(c);
        Rec* current = it == colliderRec_.end() ? nullptr : it->second;
        if (c->isTrigger || !b) {
            Rec::Kind kind = c->isTrigger ? Rec::Trigger : Rec::Static;
            if (current && current->kind == kind && current->body == b) continue;
            if (current && current->kind != Rec::Body) RemoveRec(current);
            else if (current) {
                for (auto& child : current->children)
                    if (child == c) child = nullptr;
                if (current->body) current->body->rebuild_ = true;
                colliderRec_.erase(c);
            }
            Rec* r = MakeRec(kind);
            r->children = {c};
            r->object = &c->object();
            r->body = b;
            r->bodyObject = b ? &b->object() : nullptr;
            BuildShapes(*r);
            ConfigureBody(*r);
            PlaceFromObject(*r, true);
            AddToWorld(*r);
            colliderRec_[c] = r;
        } else {
            Rec* br = bodyRec_[b];
            if (current && current != br) {
                if (current->kind != Rec::Body) RemoveRec(current);
                else {
                    for (auto& child : current->children)
                        if (child == c) child = nullptr;
                    if (current->body) current->body->rebuild_ = true;
                }
            }
            colliderRec_[c] = br;
            wanted[br].push_back(c);
        }
    }
    for (auto& [b, r] : bodyRec_) {
        auto& want = wanted[r];
        bool same = want.size() == r->children.size() && std::equal(want.begin(), want.end(), r->children.begin());
        if (same && !b->rebuild_ && r->inWorld) continue;
        bool wasIn = r->inWorld;
        bool wasFollower = r->follower;
        Vec3 v{}, w{};
        if (wasIn && !r->kinematic) {
            v = FromBt(r->rb->getLinearVelocity());
            w = FromBt(r->rb->getAngularVelocity());
        } else if (!wasIn) {
            v = b->pendingVelocity_;
            w = b->pendingAngular_;
        }
        RemoveFromWorld(*r);
        r->children = want;
        BuildShapes(*r);
        ConfigureBody(*r);
        PlaceFromObject(*r, true);
        AddToWorld(*r);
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
    for (auto& owned : recs_) {
        Rec& r = *owned;
        r.carrier = nullptr;
        if (!r.bodyObject) continue;
        const Transform* start = r.kind == Rec::Body ? r.bodyObject->transform().Parent() : &r.bodyObject->transform();
        if (r.kind == Rec::Trigger) start = r.bodyObject->transform().Parent();
        for (const Transform* t = start; t && !r.carrier; t = t->Parent())
            for (const auto& comp : t->object().Components())
                if (auto* body = dynamic_cast<const RigidBody*>(comp.get()); body && bodyRec_.count(body)) {
                    r.carrier = body;
                    break;
                }
    }
}

// ---------------------------------------------------------------- step

void PhysicsWorld::PhysicsSync() {
    if (membershipDirty_) RebuildMembership();
    SyncPoses();
}

void PhysicsWorld::SyncPoses() {
    for (auto& owned : recs_) {
        Rec& r = *owned;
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
                Vec3 pos = frameRotInv * (ct.TransformPoint(c->center) - framePos);
                Quat rot = (frameRotInv * ct.Rotation()).Normalized();
                auto& old = r.childPoses[i];
                if (pos == old.position && rot == old.rotation) continue;
                old.position = pos;
                old.rotation = rot;
                r.compound->updateChildTransform(int(i), MakeTransform(pos - r.com, rot), false);
                moved = true;
            }
            if (moved) {
                r.compound->recalculateLocalAabb();
                aabbsStale_ = true;
            }
        }
        if (r.kind == Rec::Body) {
            RigidBody& b = *r.body;
            if (b.moveRotation_) {
                Quat q = b.moveRotation_->Normalized();
                b.moveRotation_.reset();
                if (r.kinematic) {
                    r.object->transform().SetRotation(q);
                } else {
                    const btTransform& cur = r.rb->getWorldTransform();
                    Quat oldRot = FromBt(cur.getRotation());
                    Vec3 pivot = FromBt(cur.getOrigin()) - oldRot * r.com;
                    if (t.ChangeStamp() != r.lastStamp) pivot = t.Position();  // teleported as well
                    btTransform bt = MakeTransform(pivot + q * r.com, q);
                    r.rb->setWorldTransform(bt);
                    r.rb->setInterpolationWorldTransform(bt);
                    r.rb->updateInertiaTensor();
                    r.rb->activate(true);
                    aabbsStale_ = true;
                    r.lastStamp = t.ChangeStamp();
                    continue;
                }
            }
        }
        if (t.ChangeStamp() == r.lastStamp) continue;
        if (r.kind != Rec::Body && !(t.LossyScale() == r.lastScale)) {
            RemoveFromWorld(r);
            BuildShapes(r);
            ConfigureBody(r);
            AddToWorld(r);
        }
        // A kinematic body moved by its transform keeps its last pose as the start of the step,
        // so Bullet gives it the velocity of that move and it pushes what it meets. A jump of
        // more than kTeleportDistance in one step is a teleport and carries no speed.
        bool teleport = true;
        if (r.kind == Rec::Body && r.kinematic) {
            Vec3 from = FromBt(r.rb->getInterpolationWorldTransform().getOrigin());
            Vec3 to = t.Position() + t.Rotation() * r.com;
            teleport = (to - from).SqrMagnitude() > kTeleportDistance * kTeleportDistance;
        }
        PlaceFromObject(r, teleport);
    }
}

void PhysicsWorld::ApplyForcesAndDrag() {
    for (RigidBody* b : bodies_) {
        auto it = bodyRec_.find(b);
        if (it == bodyRec_.end()) continue;
        Rec& r = *it->second;
        if (!r.inWorld || r.kinematic) {
            b->dv_ = b->dw_ = b->torque_ = b->angularImpulse_ = Vec3{};
            continue;
        }
        btRigidBody* rb = r.rb;
        bool pushed = !b->dv_.IsZero() || !b->dw_.IsZero() || !b->torque_.IsZero() || !b->angularImpulse_.IsZero();
        if (pushed) rb->activate(true);
        if (!rb->isActive() && !pushed) continue;
        const btVector3 lf = rb->getLinearFactor(), af = rb->getAngularFactor();
        Vec3 v = FromBt(rb->getLinearVelocity()) + b->dv_;
        Vec3 angular = b->torque_ * kStep + b->angularImpulse_;
        Vec3 w = FromBt(rb->getAngularVelocity()) + b->dw_ + FromBt(rb->getInvInertiaTensorWorld() * ToBt(angular));
        v = Frozen(v, lf) * std::max(0.0f, 1.0f - b->drag * kStep);
        w = Frozen(w, af) * std::max(0.0f, 1.0f - b->angularDrag * kStep);
        rb->setLinearVelocity(ToBt(v));
        rb->setAngularVelocity(ToBt(w));
        b->dv_ = b->dw_ = b->torque_ = b->angularImpulse_ = Vec3{};
    }
}

void PhysicsWorld::WriteBack() {
    for (auto& owned : recs_) {
        Rec& r = *owned;
        if (r.kind != Rec::Body || !r.inWorld || r.kinematic || !r.rb->isActive()) continue;
        const btTransform& bt = r.rb->getWorldTransform();
        Quat q = FromBt(bt.getRotation()).Normalized();
        Vec3 pivot = FromBt(bt.getOrigin()) - q * r.com;
        Transform& t = r.object->transform();
        t.SetPositionAndRotation(pivot, q);
        r.lastStamp = t.ChangeStamp();
    }
}

void PhysicsWorld::PhysicsSimulate() {
    ApplyForcesAndDrag();
    world_->stepSimulation(kStep, 0, kStep);
    aabbsStale_ = false;
    ++steps_;
    WriteBack();
    CollectAndDispatchContacts();
}

// ---------------------------------------------------------------- contacts

namespace {

using HookFn = void (Component::*)(const Collision&);

// Calls a contact hook on the enabled components of the receiver's body object and then, if
// different, of the collider's own object, re-checking each receiver before the call.
template <class Fn>
void DeliverTo(const Ref<SceneObject>& bodyObj, const Ref<Collider>& collider, Fn&& call) {
    SceneObject* objs[2] = {bodyObj.get(), nullptr};
    if (Collider* c = collider.get()) {
        if (&c->object() != objs[0]) objs[1] = &c->object();
        if (!objs[0]) {
            objs[0] = &c->object();
            objs[1] = nullptr;
        }
    }
    for (SceneObject* o : objs) {
        if (!o) continue;
        Ref<SceneObject> keep(o);
        for (size_t i = 0; i < o->Components().size(); ++i) {
            if (!keep || !o->ActiveInHierarchy()) break;
            Component* comp = o->Components()[i].get();
            if (!comp->IsAlive() || !comp->Enabled() || !comp->IsCreated()) continue;
            call(*comp);
        }
    }
}

void InvokeContact(Component& c, HookFn hook, const Collision& col, const char* entry) {
    try {
        (c.*hook)(col);
    } catch (const std::exception& e) {
        Engine::ReportFailure(&c, entry, e.what());
    } catch (...) {
        Engine::ReportFailure(&c, entry, "unknown exception");
    }
}

void InvokeTrigger(Component& c, Collider& other) {
    try {
        c.OnTriggerEnter(other);
    } catch (const std::exception& e) {
        Engine::ReportFailure(&c, "OnTriggerEnter", e.what());
    } catch (...) {
        Engine::ReportFailure(&c, "OnTriggerEnter", "unknown exception");
    }
}

}  // namespace

void PhysicsWorld::CollectAndDispatchContacts() {
    std::vector<PairState>& now = pairsScratch_;
    std::vector<TriggerState>& trig = triggersScratch_;
    now.clear();
    trig.clear();

    const int manifolds = dispatcher_->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* pm = dispatcher_->getManifoldByIndexInternal(m);
        const int n = pm->getNumContacts();
        if (n == 0) continue;
        auto* r0 = static_cast<Rec*>(pm->getBody0()->getUserPointer());
        auto* r1 = static_cast<Rec*>(pm->getBody1()->getUserPointer());
        if (!r0 || !r1 || !r0->inWorld || !r1->inWorld) continue;
        if (!PairAllowed(*r0, *r1)) {
            pm->clearManifold();  // a pair that stopped qualifying keeps no stale points
            continue;
        }
        const bool asleep = (r0->StaticLike() || !pm->getBody0()->isActive()) &&
                            (r1->StaticLike() || !pm->getBody1()->isActive());
        const bool trigger = r0->kind == Rec::Trigger || r1->kind == Rec::Trigger;
        const size_t firstOfManifold = trigger ? trig.size() : now.size();
        for (int i = 0; i < n; ++i) {
            const btManifoldPoint& cp = pm->getContactPoint(i);
            if (cp.getDistance() > kTouching) continue;
            Collider* c0 = r0->Child(cp.m_index0);
            Collider* c1 = r1->Child(cp.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (!matrix_.Collide(c0->LayerOf(), c1->LayerOf())) continue;
            const uint64_t a = std::min(c0->id_, c1->id_), b = std::max(c0->id_, c1->id_);
            if (trigger) {
                // Pairs are unique per manifold; look back only over this manifold's entries.
                bool seen = false;
                for (size_t k = firstOfManifold; k < trig.size() && !seen; ++k) seen = trig[k].a == a && trig[k].b == b;
                if (seen) continue;
                const bool firstIsTrigger = r0->kind == Rec::Trigger;
                Collider* solid = firstIsTrigger ? c1 : c0;
                Collider* trg = firstIsTrigger ? c0 : c1;
                Rec* sr = firstIsTrigger ? r1 : r0;
                Rec* tr = firstIsTrigger ? r0 : r1;
                TriggerState s;
                s.a = a;
                s.b = b;
                s.solid = solid;
                s.trigger = trg;
                s.solidBodyObj = sr->bodyObject ? Ref<SceneObject>(sr->bodyObject) : Ref<SceneObject>(&solid->object());
                s.triggerBodyObj = tr->bodyObject ? Ref<SceneObject>(tr->bodyObject) : Ref<SceneObject>(&trg->object());
                trig.push_back(std::move(s));
                continue;
            }
            const bool zeroIsA = c0->id_ < c1->id_;
            PairState* pair = nullptr;
            for (size_t k = firstOfManifold; k < now.size() && !pair; ++k)
                if (now[k].a == a && now[k].b == b) pair = &now[k];
            if (!pair) {
                PairState p;
                p.a = a;
                p.b = b;
                p.ca = zeroIsA ? c0 : c1;
                p.cb = zeroIsA ? c1 : c0;
                Rec* ra = zeroIsA ? r0 : r1;
                Rec* rbr = zeroIsA ? r1 : r0;
                p.bodyObjA = ra->bodyObject ? Ref<SceneObject>(ra->bodyObject) : Ref<SceneObject>(&p.ca->object());
                p.bodyObjB = rbr->bodyObject ? Ref<SceneObject>(rbr->bodyObject) : Ref<SceneObject>(&p.cb->object());
                p.bodyA = ra->kind == Rec::Body ? ra->body : nullptr;
                p.bodyB = rbr->kind == Rec::Body ? rbr->body : nullptr;
                p.asleep = asleep;
                now.push_back(std::move(p));
                pair = &now.back();
            }
            // m_normalWorldOnB points from body 1 towards body 0.
            Vec3 normal = FromBt(cp.m_normalWorldOnB);
            if (!zeroIsA) normal = -normal;
            Vec3 point = (FromBt(cp.getPositionWorldOnA()) + FromBt(cp.getPositionWorldOnB())) * 0.5f;
            pair->points.push_back({point, normal, cp.getDistance()});
        }
    }
    auto byKey = [](const auto& x, const auto& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };
    auto sameKey = [](const auto& x, const auto& y) { return x.a == y.a && x.b == y.b; };
    std::sort(now.begin(), now.end(), byKey);
    std::sort(trig.begin(), trig.end(), byKey);
    // Compound pairs can split one collider pair over several manifolds: merge them.
    for (size_t k = 1; k < now.size();) {
        if (sameKey(now[k - 1], now[k])) {
            now[k - 1].points.insert(now[k - 1].points.end(), now[k].points.begin(), now[k].points.end());
            now[k - 1].asleep = now[k - 1].asleep && now[k].asleep;
            now.erase(now.begin() + std::ptrdiff_t(k));
        } else {
            ++k;
        }
    }
    trig.erase(std::unique(trig.begin(), trig.end(), sameKey), trig.end());
    for (auto& p : now)
        std::sort(p.points.begin(), p.points.end(), [](const ContactPoint& x, const ContactPoint& y) { return x.distance < y.distance; });

    // Begin / stay / end by merging this step's pairs with the last step's.
    struct Event {
        int kind;  // 0 begin, 1 stay, 2 end
        const PairState* pair;
    };
    std::vector<Event> events;
    size_t i = 0, j = 0;
    while (i < now.size() || j < pairs_.size()) {
        if (j >= pairs_.size() || (i < now.size() && byKey(now[i], pairs_[j]))) {
            events.push_back({0, &now[i++]});
        } else if (i >= now.size() || byKey(pairs_[j], now[i])) {
            events.push_back({2, &pairs_[j++]});
        } else {
            if (!now[i].asleep) events.push_back({1, &now[i]});
            ++i;
            ++j;
        }
    }
    std::vector<const TriggerState*> entries;
    i = j = 0;
    while (i < trig.size()) {
        if (j >= triggers_.size() || byKey(trig[i], triggers_[j])) entries.push_back(&trig[i++]);
        else if (byKey(triggers_[j], trig[i])) ++j;
        else {
            ++i;
            ++j;
        }
    }

    std::vector<ContactPoint> flipped;
    for (const Event& e : events) {
        const PairState& p = *e.pair;
        HookFn hook = e.kind == 0 ? &Component::OnCollisionBegin : e.kind == 1 ? &Component::OnCollisionStay : &Component::OnCollisionEnd;
        const char* entry = e.kind == 0 ? "OnCollisionBegin" : e.kind == 1 ? "OnCollisionStay" : "OnCollisionEnd";
        std::span<const ContactPoint> forA, forB;
        if (e.kind != 2) {
            flipped = p.points;
            for (auto& c : flipped) c.normal = -c.normal;
            forA = p.points;
            forB = flipped;
        }
        for (int side = 0; side < 2; ++side) {
            const Ref<Collider>& self = side == 0 ? p.ca : p.cb;
            const Ref<Collider>& other = side == 0 ? p.cb : p.ca;
            // Begin and stay come from this step, so a partner destroyed earlier in this
            // dispatch is still readable memory; an end may name one that is long gone.
            const bool fresh = e.kind != 2;
            auto pick = [fresh](const auto& ref) { return fresh ? ref.RawUnchecked() : ref.get(); };
            Collision col;
            col.collider = self.get();
            col.otherCollider = pick(other);
            col.otherObject = col.otherCollider ? &col.otherCollider->object() : nullptr;
            col.otherBodyObject = side == 0 ? pick(p.bodyObjB) : pick(p.bodyObjA);
            if (!col.otherBodyObject) col.otherBodyObject = col.otherObject;
            col.otherBody = side == 0 ? pick(p.bodyB) : pick(p.bodyA);
            col.contacts = side == 0 ? forA : forB;
            if (!self) continue;
            DeliverTo(side == 0 ? p.bodyObjA : p.bodyObjB, self,
                      [&](Component& c) { InvokeContact(c, hook, col, entry); });
        }
    }
    for (const TriggerState* t : entries) {
        // The side with the lower collider id hears first.
        bool solidFirst = t->solid && t->trigger && t->solid->Id() < t->trigger->Id();
        for (int k = 0; k < 2; ++k) {
            bool solidSide = (k == 0) == solidFirst;
            Collider* other = solidSide ? t->trigger.get() : t->solid.get();
            if (!other || !(solidSide ? t->solid : t->trigger)) continue;
            DeliverTo(solidSide ? t->solidBodyObj : t->triggerBodyObj, solidSide ? t->solid : t->trigger,
                      [&](Component& c) {
                          if (Collider* o = solidSide ? t->trigger.get() : t->solid.get()) InvokeTrigger(c, *o);
                      });
        }
    }
    // Pairs whose collider left keep no state: they were ended above and start afresh.
    std::erase_if(now, [](const PairState& p) { return !p.ca || !p.cb; });
    std::erase_if(trig, [](const TriggerState& t) { return !t.solid || !t.trigger; });
    pairs_.swap(now);
    triggers_.swap(trig);
}

// ---------------------------------------------------------------- queries

namespace {

Collider* ChildOf(const PhysicsWorld::Rec* r, int index);

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe;
    uint32_t mask;
    std::vector<uint64_t>* ids;
    std::vector<Collider*>* found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* r = co ? static_cast<const PhysicsWorld::Rec*>(co->getUserPointer()) : nullptr;
        return r != nullptr;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override;
};

btScalar OverlapCallback::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                          const btCollisionObjectWrapper* w1, int, int index1) {
    if (cp.getDistance() > 0) return 0;
    bool probeFirst = w0->getCollisionObject() == probe;
    const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    int index = probeFirst ? index1 : index0;
    auto* r = static_cast<const PhysicsWorld::Rec*>(other->getUserPointer());
    Collider* c = ChildOf(r, index);
    if (!c || !(mask & LayerBit(c->LayerOf()))) return 0;
    if (std::find(ids->begin(), ids->end(), c->Id()) != ids->end()) return 0;
    ids->push_back(c->Id());
    found->push_back(c);
    return 0;
}

Collider* ChildOf(const PhysicsWorld::Rec* r, int index) { return r ? r->Child(index) : nullptr; }

}  // namespace

void PhysicsWorld::RefreshBoundsForQueries() {
    if (membershipDirty_) RebuildMembership();
    if (aabbsStale_) {
        world_->updateAabbs();
        aabbsStale_ = false;
    }
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::span<Collider*> buffer, uint32_t layerMask) {
    RefreshBoundsForQueries();
    if (radius <= 0 || buffer.empty()) return 0;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    queryIds_.clear();
    static thread_local std::vector<Collider*> found;
    found.clear();
    OverlapCallback cb;
    cb.probe = &probe;
    cb.mask = layerMask;
    cb.ids = &queryIds_;
    cb.found = &found;
    world_->contactTest(&probe, cb);
    std::sort(found.begin(), found.end(), [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); });
    int n = int(std::min(found.size(), buffer.size()));
    for (int k = 0; k < n; ++k) buffer[size_t(k)] = found[size_t(k)];
    return n;
}

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
    struct Hit {
        float fraction;
        Vec3 normal;
        Collider* collider;
    };
    uint32_t mask;
    std::vector<Hit> hits;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return co && co->getUserPointer();
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& ray, bool normalInWorldSpace) override {
        auto* r = static_cast<const PhysicsWorld::Rec*>(ray.m_collisionObject->getUserPointer());
        int index = ray.m_localShapeInfo ? ray.m_localShapeInfo->m_triangleIndex : 0;
        Collider* c = ChildOf(r, index);
        if (!c || !(mask & LayerBit(c->LayerOf()))) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? ray.m_hitNormalLocal
                                         : ray.m_collisionObject->getWorldTransform().getBasis() * ray.m_hitNormalLocal;
        hits.push_back({float(ray.m_hitFraction), FromBt(n), c});
        m_collisionObject = ray.m_collisionObject;
        return m_closestHitFraction;  // keep every hit; the nearest valid one is chosen after
    }
};

// True when the point lies inside the collider's shape.
bool ContainsPoint(btCollisionWorld* world, btCollisionObject* target, Vec3 p) {
    btSphereShape dot(1e-4f);
    btCollisionObject probe;
    probe.setCollisionShape(&dot);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(p)));
    struct Cb : btCollisionWorld::ContactResultCallback {
        bool inside = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (cp.getDistance() < -1e-4f) inside = true;
            return 0;
        }
    } cb;
    world->contactPairTest(&probe, target, cb);
    return cb.inside;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxLength, uint32_t layerMask) {
    RefreshBoundsForQueries();
    Vec3 dir = direction.Normalized();
    if (dir.IsZero() || !(maxLength > 0)) return std::nullopt;
    Vec3 end = origin + dir * maxLength;
    RayCallback cb;
    cb.mask = layerMask;
    world_->rayTest(ToBt(origin), ToBt(end), cb);
    std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.collider->Id() < b.collider->Id();
    });
    for (const auto& h : cb.hits) {
        if (h.fraction < 1e-5f) {
            auto it = colliderRec_.find(h.collider);
            if (it != colliderRec_.end() && ContainsPoint(world_.get(), it->second->co.get(), origin)) continue;
        }
        RaycastHit hit;
        hit.distance = h.fraction * maxLength;
        hit.point = origin + dir * hit.distance;
        hit.normal = h.normal.Normalized();
        hit.collider = h.collider;
        return hit;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- body data

Vec3 PhysicsWorld::CenterOfMassLocal(const RigidBody* b) const {
    auto it = bodyRec_.find(b);
    return it == bodyRec_.end() ? Vec3{} : it->second->com;
}

Vec3 PhysicsWorld::InverseInertiaApply(const RigidBody* b, Vec3 torque) const {
    auto it = bodyRec_.find(b);
    if (it == bodyRec_.end() || !it->second->rb) return Vec3{};
    return FromBt(it->second->rb->getInvInertiaTensorWorld() * ToBt(torque));
}

}  // namespace eng
