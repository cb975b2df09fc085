// A dynamic or kinematic body. Forces are accumulated and applied in the next step; velocity
// writes act at once. Drag is ours: v ← v·max(0, 1 − drag·dt).
#pragma once

#include <optional>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/collision.h"

class btRigidBody;

namespace eng {

class PhysicsWorld;

class RigidBody : public Component {
public:
    // Fields as written in scene data. Mass, gravity, kinematic and constraints are there too,
    // read through their setters: a change to them rebuilds the body in the world.
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool neverSleep = false;
    bool continuous = false;
    bool overrideCenterOfMass = false;
    Vec3 centerOfMass{};  // in the body object's local frame, when overridden

    static void Describe(Fields<RigidBody>& f);

    float Mass() const { return mass_; }
    void SetMass(float m);
    void SetDrag(float d) { drag = d; }
    void SetAngularDrag(float d) { angularDrag = d; }
    bool UsesGravity() const { return useGravity_; }
    void SetUseGravity(bool g);
    bool IsKinematic() const { return isKinematic_; }
    void SetKinematic(bool k);
    int Constraints() const { return constraints_; }
    // Freeze bits, see Constraints; others are dropped.
    void SetConstraints(int mask);
    // All six bits frozen: the body follows its transform.
    bool IsFollower() const { return (constraints_ & Constraints::FreezeAll) == Constraints::FreezeAll; }

    Vec3 Velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 AngularVelocity() const;  // radians per second
    void SetAngularVelocity(Vec3 w);

    void AddForce(Vec3 f, ForceMode mode = ForceMode::Force);
    void AddForce(Vec3 f, int mode) { AddForce(f, static_cast<ForceMode>(mode)); }
    // Force mode 0 at a world position: the same linear part plus (p − centre of mass) × F.
    void AddForceAtPosition(Vec3 f, Vec3 worldPosition, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // The body's orientation becomes q about the object's pivot before the next Bullet step.
    void MoveRotation(Quat q);
    void WakeUp();
    bool IsSleeping() const;
    // World centre of mass.
    Vec3 WorldCenterOfMass() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    void Changed();  // a change that needs the body rebuilt in the world

    float mass_ = 1.0f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    int constraints_ = 0;
    btRigidBody* bt_ = nullptr;
    // Pending work for the next step.
    Vec3 dv_{}, dw_{};        // accumulated velocity changes (linear, angular)
    Vec3 torque_{};           // accumulated torque, mode 0
    Vec3 angularImpulse_{};   // accumulated torque, mode 1
    std::optional<Quat> moveRotation_;
    Vec3 pendingVelocity_{}, pendingAngular_{};  // before the body joins the world
    bool rebuild_ = true;
};

}  // namespace eng
