/*
 * Holds a body's settings and queued motion and hands them to the physics world. Setters that need
 * a rebuild go through Changed, force and torque calls only add to accumulators, and velocity
 * writes reach the Bullet body at once if it is dynamic or wait in the pending members otherwise.
 */
#include "engine/physics/rigid_body.h"

#include <btBulletDynamicsCommon.h>

#include "engine/core/engine.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/physics_world.h"

namespace eng {

namespace {
// Null when the object is in no engine, so callers must test the result.
PhysicsWorld* WorldOf(const Component& c) {
    Engine* e = c.object().World();
    return e ? e->System<PhysicsWorld>() : nullptr;
}
// Clears the world-axis components whose freeze bit is set. With only FreezePositionY in the mask,
// a linear (1, 2, 3) becomes (1, 0, 3).
Vec3 ZeroFrozen(Vec3 v, int mask, bool angular) {
    int bx = angular ? Constraints::FreezeRotationX : Constraints::FreezePositionX;
    int by = angular ? Constraints::FreezeRotationY : Constraints::FreezePositionY;
    int bz = angular ? Constraints::FreezeRotationZ : Constraints::FreezePositionZ;
    return {mask & bx ? 0.0f : v.x, mask & by ? 0.0f : v.y, mask & bz ? 0.0f : v.z};
}
}  // namespace

void RigidBody::Describe(Fields<RigidBody>& f) {
    f.Property("mass", &RigidBody::Mass, &RigidBody::SetMass)
        .Field("drag", &RigidBody::drag)
        .Field("angularDrag", &RigidBody::angularDrag)
        .Property("useGravity", &RigidBody::UsesGravity, &RigidBody::SetUseGravity)
        .Property("isKinematic", &RigidBody::IsKinematic, &RigidBody::SetKinematic)
        .Property("constraints", &RigidBody::Constraints, &RigidBody::SetConstraints)
        .Field("neverSleep", &RigidBody::neverSleep)
        .Field("continuous", &RigidBody::continuous)
        .Field("overrideCenterOfMass", &RigidBody::overrideCenterOfMass)
        .Field("centerOfMass", &RigidBody::centerOfMass);
}
ENG_COMPONENT(RigidBody);

void RigidBody::OnEnable() {
    if (auto* w = WorldOf(*this)) w->Register(this);
}

void RigidBody::OnDisable() {
    if (auto* w = WorldOf(*this)) w->Unregister(this);
}

void RigidBody::Changed() {
    // Before creation a setter only stores its value and notifies nobody.
    if (!IsCreated()) return;
    if (auto* w = WorldOf(*this)) w->BodyChanged(this);
}

void RigidBody::SetMass(float m) {
    if (m == mass_) return;
    mass_ = m;
    Changed();
}

void RigidBody::SetUseGravity(bool g) {
    if (g == useGravity_) return;
    useGravity_ = g;
    Changed();
}

void RigidBody::SetKinematic(bool k) {
    if (k == isKinematic_) return;
    isKinematic_ = k;
    Changed();
}

void RigidBody::SetConstraints(int mask) {
    // Stray bits go first, so they cannot make an equal mask look changed.
    mask &= Constraints::FreezeAll;
    if (mask == constraints_) return;
    // Must be read before constraints_ is overwritten, because IsFollower is computed from it.
    // Entering or leaving the fully frozen state takes the rebuild path below.
    bool wasFollower = IsFollower();
    constraints_ = mask;
    if (bt_ && !bt_->isStaticOrKinematicObject() && wasFollower == IsFollower()) {
        // Plain axis changes act at once.
        bt_->setLinearFactor(LinearFactor(mask));
        bt_->setAngularFactor(AngularFactor(mask));
        // Bullet's factors limit later changes only; speed already present on a newly frozen axis
        // would carry on without this.
        bt_->setLinearVelocity(ToBt(ZeroFrozen(FromBt(bt_->getLinearVelocity()), mask, false)));
        bt_->setAngularVelocity(ToBt(ZeroFrozen(FromBt(bt_->getAngularVelocity()), mask, true)));
        return;
    }
    Changed();
}

bool RigidBody::IsSleeping() const { return bt_ && !bt_->isActive(); }

void RigidBody::WakeUp() {
    if (bt_) bt_->activate(true);
}

Vec3 RigidBody::Velocity() const {
    if (!bt_) return pendingVelocity_;
    return FromBt(bt_->getLinearVelocity());
}

void RigidBody::SetVelocity(Vec3 v) {
    if (isKinematic_ || IsFollower()) return;
    v = ZeroFrozen(v, constraints_, false);
    // After a switch to dynamic, the Bullet body can still be kinematic until it is rebuilt, so
    // the value is queued.
    if (!bt_ || bt_->isStaticOrKinematicObject()) {
        pendingVelocity_ = v;
        return;
    }
    bt_->setLinearVelocity(ToBt(v));
    // Setting a velocity does not wake a sleeping Bullet body, which would otherwise stay where it
    // is.
    bt_->activate(true);
}

Vec3 RigidBody::AngularVelocity() const {
    if (!bt_) return pendingAngular_;
    return FromBt(bt_->getAngularVelocity());
}

void RigidBody::SetAngularVelocity(Vec3 w) {
    if (isKinematic_ || IsFollower()) return;
    w = ZeroFrozen(w, constraints_, true);
    if (!bt_ || bt_->isStaticOrKinematicObject()) {
        pendingAngular_ = w;
        return;
    }
    bt_->setAngularVelocity(ToBt(w));
    bt_->activate(true);
}

void RigidBody::AddForce(Vec3 f, ForceMode mode) {
    if (isKinematic_) return;
    float m = mass_ > 0 ? mass_ : 1e-6f;
    // With mass 2, a fixed step of 0.02 and f = 10, dv_ grows by 0.1 for Force, 5 for Impulse, 10
    // for VelocityChange and 0.2 for Acceleration.
    switch (mode) {
        case ForceMode::Force: dv_ += f * (Time::FixedDelta() / m); break;
        case ForceMode::Impulse: dv_ += f / m; break;
        case ForceMode::VelocityChange: dv_ += f; break;
        case ForceMode::Acceleration: dv_ += f * Time::FixedDelta(); break;
    }
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
    if (isKinematic_) return;
    // Torques and angular impulses are stored undivided, since converting them needs the inertia,
    // which varies with orientation. The other two modes are independent of inertia and go
    // straight into dw_.
    switch (mode) {
        case ForceMode::Force: torque_ += torque; break;
        case ForceMode::Impulse: angularImpulse_ += torque; break;
        case ForceMode::VelocityChange: dw_ += torque; break;
        case ForceMode::Acceleration: dw_ += torque * Time::FixedDelta(); break;
    }
}

void RigidBody::AddForceAtPosition(Vec3 f, Vec3 worldPosition, ForceMode mode) {
    AddForce(f, mode);
    AddTorque(Cross(worldPosition - WorldCenterOfMass(), f), mode == ForceMode::Impulse ? ForceMode::Impulse : ForceMode::Force);
}

// A second call before the step replaces the first.
void RigidBody::MoveRotation(Quat q) { moveRotation_ = q; }

Vec3 RigidBody::WorldCenterOfMass() const {
    if (bt_) return FromBt(bt_->getCenterOfMassPosition());
    auto* w = WorldOf(*this);
    // Without a world the offset is zero and the result is the object's position.
    Vec3 com = w ? w->CenterOfMassLocal(this) : Vec3{};
    return object().transform().Position() + object().transform().Rotation() * com;
}

}  // namespace eng
