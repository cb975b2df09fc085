/*
 * Builds Bullet collision objects from physics records, sets them up and moves them in and out of
 * the world. BuildShapes turns a record's colliders into shapes, a centre of mass and inertia, and
 * creates or updates the Bullet object. Configure then sets material, flags, mass and sleeping; it
 * needs the object and the stored inertia from BuildShapes. AddToWorld comes after both, since it
 * reads the kinematic flag that Configure sets. The record owns the shapes and the object, while
 * Bullet holds plain pointers to them.
 */
#include "engine/physics/body_builder.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>

#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_record.h"
#include "engine/physics/rigid_body.h"

namespace eng {

namespace {

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The result serves as a weight for sharing mass and finding the centroid. A box with half extents
// 1, 2, 3 gives 48.
float ShapeVolume(const Collider& c) {
    Vec3 h = c.WorldHalfExtents();
    switch (c.GetShape()) {
        case Collider::Shape::Box: return 8.0f * h.x * h.y * h.z;
        case Collider::Shape::Sphere: return 4.18879f * h.x * h.x * h.x;
        case Collider::Shape::Capsule: {
            // h.y includes the round caps, so the cylinder is what remains without them: radius
            // 0.5 and h.y 1 leave a length of 1, for a volume of about 1.31.
            float r = h.x, cyl = std::max(0.0f, 2.0f * h.y - 2.0f * r);
            return kPi * r * r * cyl + 4.18879f * r * r * r;
        }
    }
    return 0.0f;
}

}  // namespace

void BodyBuilder::BuildShapes(PhysicsRecord& r) const {
    while (r.compound->getNumChildShapes() > 0) r.compound->removeChildShapeByIndex(r.compound->getNumChildShapes() - 1);
    // The compound is emptied first because it points at these shapes without owning them. On a
    // rebuild r.co may also point at a shape freed here, so nothing may use it until
    // setCollisionShape below.
    r.shapes.clear();
    r.childPoses.clear();
    r.hasOffObjectChildren = false;
    r.placeholderShape = false;
    r.layerBits = 0;

    const Transform& frame = r.object->transform();
    const Vec3 framePos = frame.Position();
    // Child poses are taken relative to the object's position and rotation only. Bullet transforms
    // carry no scale, so scale goes into the shape sizes instead.
    const Quat frameRotInv = frame.Rotation().Inverse();
    // volumes, r.childPoses and r.shapes grow together, one entry per non-null collider, so they
    // share an index. That index need not match r.children, where nulls are skipped.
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
                // Gives a flat box some thickness: at scale 1, size (2, 0, 2) becomes half extents
                // (1, 0.0001, 1).
                h = {std::max(h.x, 1e-4f), std::max(h.y, 1e-4f), std::max(h.z, 1e-4f)};
                shape = std::make_unique<btBoxShape>(ToBt(h));
                // Bullet takes the margin out of the box's inner core, so it must stay below the
                // smallest half extent. A half extent of 0.02 gets a margin of 0.01 instead of
                // 0.04.
                shape->setMargin(std::min({0.04f, h.x * 0.5f, h.y * 0.5f, h.z * 0.5f}));
                break;
            }
            case Collider::Shape::Sphere: {
                auto* s = static_cast<SphereCollider*>(c);
                // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 3, 2)
                // becomes 1.5.
                float rad = std::max(1e-4f, std::fabs(s->radius) * std::max({scale.x, scale.y, scale.z}));
                shape = std::make_unique<btSphereShape>(rad);
                break;
            }
            case Collider::Shape::Capsule: {
                auto* cap = static_cast<CapsuleCollider*>(c);
                float rad = std::max(1e-4f, std::fabs(cap->radius) * std::max(scale.x, scale.z));
                float h = std::fabs(cap->height) * scale.y;
                // Bullet wants the distance between the cap centres, not the full height: height 2
                // with radius 0.5 passes 1. A capsule shorter than its two caps passes 0 and acts
                // as a sphere.
                shape = std::make_unique<btCapsuleShape>(rad, std::max(0.0f, h - 2.0f * rad));
                break;
            }
        }
        PhysicsRecord::ChildPose pose;
        pose.position = frameRotInv * (ct.TransformPoint(c->center) - framePos);
        pose.rotation = (frameRotInv * ct.Rotation()).Normalized();
        pose.scale = scale;
        if (&c->object() != r.object) r.hasOffObjectChildren = true;
        r.childPoses.push_back(pose);
        r.shapes.push_back(std::move(shape));
        volumes.push_back(ShapeVolume(*c));
        r.layerBits |= LayerBit(c->LayerOf());
    }
    // Without colliders the object's own layer is used, so the collision mask is still looked up
    // for a real layer.
    if (r.layerBits == 0) r.layerBits = LayerBit(r.object->Layer());
    r.collideBits = matrix_.CollideBits(r.layerBits);

    // Centre of mass: the volume-weighted centroid of the colliders unless the body sets one.
    r.com = Vec3{};
    if (r.kind == RecordKind::Body) {
        if (r.body->overrideCenterOfMass) {
            r.com = r.body->centerOfMass;
        } else {
            float total = 0;
            Vec3 sum{};
            for (size_t i = 0; i < r.childPoses.size(); ++i) {
                sum += r.childPoses[i].position * volumes[i];
                total += volumes[i];
            }
            // Volumes 1 at x = 0 and 3 at x = 4 put the centre at x = 3. With no volume at all it
            // stays at the object's origin.
            if (total > 0) r.com = sum / total;
        }
    } else if (r.childPoses.size() == 1) {
        r.com = r.childPoses[0].position;  // a static or trigger sits at its collider's centre
    }
    // Bullet treats a body's origin as its centre of mass, so children are shifted by r.com. Code
    // that converts between the object's pose and Bullet's must account for the same offset.
    for (size_t i = 0; i < r.shapes.size(); ++i)
        r.compound->addChildShape(MakeTransform(r.childPoses[i].position - r.com, r.childPoses[i].rotation),
                                  r.shapes[i].get());
    if (r.shapes.empty()) {
        // A body without colliders still moves; it touches nothing.
        r.shapes.push_back(std::make_unique<btSphereShape>(0.01f));
        r.compound->addChildShape(btTransform::getIdentity(), r.shapes.back().get());
        // The placeholder adds a shape but no child pose or volume. The flag is therefore tested
        // below before childPoses[0] is read.
        r.placeholderShape = true;
    }
    r.compound->recalculateLocalAabb();
    // A lone collider centred on the rec goes to Bullet as it is: Bullet tests compound
    // children against exact bounds, so a compound drops the contact of shapes that merely
    // touch (a capsule standing on a floor would lose it every few dozen steps).
    const bool direct = r.shapes.size() == 1 && !r.placeholderShape && !r.hasOffObjectChildren &&
                        (r.childPoses[0].position - r.com).IsZero() && r.childPoses[0].rotation == Quat::Identity();
    btCollisionShape* top = direct ? r.shapes[0].get() : static_cast<btCollisionShape*>(r.compound.get());

    if (r.kind == RecordKind::Body) {
        // Inertia: each collider's own, mass shared by volume, moved to the centre of mass.
        float m = std::max(r.body->Mass(), 1e-6f);
        float total = 0;
        for (float v : volumes) total += v;
        btVector3 inertia(0, 0, 0);
        if (r.placeholderShape || total <= 0) {
            // With no volume to share the mass by, a rough inertia stands in: mass 2 gives 0.2 on
            // each axis. Zero would not do, as Bullet takes it to mean the body cannot turn.
            inertia = btVector3(m, m, m) * 0.1f;
        } else {
            for (size_t i = 0; i < volumes.size(); ++i) {
                // Mass 10 over volumes 1 and 3 is split into 2.5 and 7.5.
                float mi = m * volumes[i] / total;
                btVector3 li(0, 0, 0);
                r.shapes[i]->calculateLocalInertia(mi, li);
                Vec3 d = r.childPoses[i].position - r.com;
                float d2 = d.SqrMagnitude();
                // The parallel axis rule: a mass of 2 at distance 3 along x adds nothing about x
                // and 18 about y and z. Only the diagonal terms are summed.
                inertia += li + btVector3(mi * (d2 - d.x * d.x), mi * (d2 - d.y * d.y), mi * (d2 - d.z * d.z));
            }
        }
        // Kept on the record because Configure zeroes the mass of a kinematic body and needs this
        // to restore the inertia when it becomes dynamic. Zero stays zero in both directions.
        r.invInertiaLocal = btVector3(inertia.x() > 0 ? 1 / inertia.x() : 0, inertia.y() > 0 ? 1 / inertia.y() : 0,
                                      inertia.z() > 0 ? 1 / inertia.z() : 0);
        // The object is created once and only gets a new shape on later builds, so pointers to it
        // stay valid. r.co owns it; r.rb is a typed view of the same object.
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
    // Leads from a Bullet object back to its record, so the record must not move in memory while
    // the object is in use.
    r.co->setUserPointer(&r);
    r.lastScale = r.object->transform().LossyScale();
}

void BodyBuilder::Configure(PhysicsRecord& r) const {
    Collider* first = nullptr;
    for (Collider* c : r.children)
        if (c) {
            first = c;
            break;
        }
    // A negative value means the builder's default, while 0 is a real setting. Only the first
    // non-null collider counts, even when others carry different values.
    float friction = first && first->friction >= 0 ? first->friction : defaultFriction_;
    float restitution = first && first->restitution >= 0 ? first->restitution : defaultRestitution_;
    r.co->setFriction(friction);
    r.co->setRestitution(restitution);
    // Clears just the flags that are decided below, so a record can be configured again without
    // keeping an old role, and other flags survive.
    int flags = r.co->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (r.kind == RecordKind::Trigger) {
        r.co->setCollisionFlags(flags | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                (r.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
        // Bullet skips pairs in which both objects are inactive, so a trigger that never
        // deactivates still notices sleeping bodies.
        r.co->setActivationState(DISABLE_DEACTIVATION);
        return;
    }
    if (r.kind == RecordKind::Static) {
        r.co->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        // As Bullet does for its own static bodies: a static left "active" makes every sleeping
        // body resting on it a pair to test each step, so a floor of resting blocks never rests.
        r.co->setActivationState(ISLAND_SLEEPING);
        return;
    }
    RigidBody& b = *r.body;
    r.follower = b.IsFollower();
    // A follower is treated as kinematic whatever its own kinematic setting.
    r.kinematic = b.IsKinematic() || r.follower;
    // The placeholder sphere must not push anything, so its contacts get no response.
    if (r.placeholderShape) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (r.kinematic) {
        r.rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        r.rb->setMassProps(0, btVector3(0, 0, 0));
        // Bullet reads a kinematic body's pose from its motion state. The record owns that state
        // and reuses it; the dynamic branch detaches it so Bullet stops using it.
        if (!r.motion) r.motion = std::make_unique<TargetMotion>();
        r.rb->setMotionState(r.motion.get());
        r.rb->setActivationState(DISABLE_DEACTIVATION);
        r.rb->setLinearFactor(btVector3(1, 1, 1));
        r.rb->setAngularFactor(btVector3(1, 1, 1));
    } else {
        r.rb->setCollisionFlags(flags);
        r.rb->setMotionState(nullptr);
        float m = std::max(b.Mass(), 1e-6f);
        btVector3 inertia(r.invInertiaLocal.x() > 0 ? 1 / r.invInertiaLocal.x() : 0,
                          r.invInertiaLocal.y() > 0 ? 1 / r.invInertiaLocal.y() : 0,
                          r.invInertiaLocal.z() > 0 ? 1 / r.invInertiaLocal.z() : 0);
        r.rb->setMassProps(m, inertia);
        r.rb->setLinearFactor(LinearFactor(b.Constraints()));
        r.rb->setAngularFactor(AngularFactor(b.Constraints()));
        // Plain setActivationState has no effect on a body in DISABLE_DEACTIVATION, so one that
        // was kinematic before could never sleep again. Forcing the state gets it out.
        r.rb->forceActivationState(b.neverSleep ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        r.rb->setDeactivationTime(0);
        if (b.continuous) {
            float smallest = 1e9f;
            for (Collider* c : r.children)
                if (c) {
                    Vec3 h = c->WorldHalfExtents();
                    smallest = std::min({smallest, h.x, h.y, h.z});
                }
            // The start value doubles as a marker for no collider found, in which case a small
            // fixed size is used.
            if (smallest > 1e8f) smallest = 0.05f;
            // Continuous testing starts once a step moves the body further than this threshold. A
            // smallest half extent of 0.1 gives a threshold of 0.05 and a swept sphere of 0.08,
            // which is thinner than the body.
            r.rb->setCcdMotionThreshold(smallest * 0.5f);
            r.rb->setCcdSweptSphereRadius(smallest * 0.8f);
        } else {
            r.rb->setCcdMotionThreshold(0);
            r.rb->setCcdSweptSphereRadius(0);
        }
        r.rb->setDamping(0, 0);
        // The world-space inertia is derived from the local one, so it is refreshed after the mass
        // change above.
        r.rb->updateInertiaTensor();
    }
}

void BodyBuilder::AddToWorld(PhysicsRecord& r) {
    if (r.inWorld) return;
    if (r.kind == RecordKind::Body) {
        // Group and mask -1 have every bit set, so Bullet's own filter lets each pair through;
        // r.collideBits is not applied here.
        world_.addRigidBody(r.rb, -1, -1);
        bool gravity = !r.kinematic && r.body->UsesGravity();
        // Adding a body can give it the world's gravity, so its own is set afterwards. The flag
        // keeps the world from overwriting the zero on kinematic bodies and those that opt out.
        r.rb->setFlags(gravity ? (r.rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (r.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY));
        r.rb->setGravity(gravity ? btVector3(0, kGravity, 0) : btVector3(0, 0, 0));
    } else {
        world_.addCollisionObject(r.co.get(), -1, -1);
    }
    r.inWorld = true;
}

void BodyBuilder::RemoveFromWorld(PhysicsRecord& r) {
    // Does nothing for a record that is not in the world, so repeated calls are harmless. Remove a
    // record before destroying its object, because the world keeps a plain pointer to it.
    if (!r.inWorld || !r.co) return;
    if (r.kind == RecordKind::Body) world_.removeRigidBody(r.rb);
    else world_.removeCollisionObject(r.co.get());
    r.inWorld = false;
}

}  // namespace eng
