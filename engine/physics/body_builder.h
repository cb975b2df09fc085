// Colliders and body settings turned into Bullet: a record's shapes and compound, its centre of
// mass and inertia, the collision object or rigid body, its flags and material, and its place in
// the Bullet world. A record is built again whenever its colliders or body settings change, so
// building is idempotent on a record that already holds Bullet objects. Physics sources only.
#pragma once

class btDiscreteDynamicsWorld;

namespace eng {

class CollisionMatrix;
struct PhysicsRecord;

class BodyBuilder {
public:
    static constexpr float kGravity = -9.81f;

    BodyBuilder(btDiscreteDynamicsWorld& world, const CollisionMatrix& matrix) : world_(world), matrix_(matrix) {}

    // The material of colliders that leave friction or restitution below 0.
    void SetDefaults(float friction, float restitution) {
        defaultFriction_ = friction;
        defaultRestitution_ = restitution;
    }
    float DefaultFriction() const { return defaultFriction_; }
    float DefaultRestitution() const { return defaultRestitution_; }

    // Shapes at the colliders' poses relative to the record's object, layers, centre of mass,
    // inertia, and the Bullet object on first use.
    void BuildShapes(PhysicsRecord& r) const;
    // Material, collision flags, and for a body its mass, frozen axes, sleeping and sweeps.
    void Configure(PhysicsRecord& r) const;
    // Joining sets a body's gravity: Bullet gives every added body the world's.
    void AddToWorld(PhysicsRecord& r);
    void RemoveFromWorld(PhysicsRecord& r);

private:
    btDiscreteDynamicsWorld& world_;
    const CollisionMatrix& matrix_;
    float defaultFriction_ = 0.6f;
    float defaultRestitution_ = 0.0f;
};

}  // namespace eng
