// The character body as the game sets it up: a capsule root with its pivot at the feet, the
// running drive, the kicking leg and the carried column. Shared by the calibration scene test
// and the physics benchmark so both use the same numbers (docs/physics.md lists them).
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace test {

// The calibrated character set-up.
struct CharacterTuning {
    float mass = 1.0f;
    float radius = 0.3f;
    float height = 1.2f;  // total, caps included; the capsule centre sits at height / 2
    float friction = 0.6f;
    float restitution = 0.0f;
    float drag = 2.0f;
    float angularDrag = 0.05f;
    int runConstraints = eng::Constraints::FreezeRotationX | eng::Constraints::FreezeRotationZ;  // 80

    // Running drive.
    float maxSpeed = 0.5f;
    float runAcceleration = 150.0f;
    float press = 39.24f;  // extra downward acceleration while running, on top of gravity

    // Kicks: impulses and the root-to-root distances that knock a rival down.
    float playerKick = 10.0f;
    float botKick = 9.0f;
    float kickPerBlock = 0.025f;  // +2.5 % of the kick per carried block
    float knockDownShort = 0.65f, knockDownMid = 0.75f, knockDownLong = 0.95f;

    // The kicking leg: a box trigger on a child of the root, in the root's frame (+Z forward).
    // Fully out, its front face is legReach from the root axis.
    eng::Vec3 legSize{0.16f, 0.16f, 0.40f};
    float legHeight = 0.45f;  // centre above the feet
    float legReach = 0.625f;  // front face, fully out
    float legTucked = 0.20f;  // front face at the start of the swing, inside the capsule
    float kickSwingSeconds = 0.10f;  // tucked to fully out at speed factor 1

    // Carried blocks: a column of boxes on the character's back, each frozen (126) so it follows.
    float blockSize = 0.4f;
    float blockGap = 0.02f;
    eng::Vec3 columnBase{0.0f, 1.0f, -0.45f};  // first block centre in the root's frame
};

inline const CharacterTuning& Tuning() {
    static const CharacterTuning t;
    return t;
}

// The game's running drive, done in the physics step: cap the carried velocity, then
// accelerate along the direction and press down.
class RunDrive : public eng::Component {
public:
    eng::RigidBody* body = nullptr;
    eng::Vec3 direction{};  // unit, horizontal; zero stands still
    float maxSpeed = Tuning().maxSpeed;
    float acceleration = Tuning().runAcceleration;
    float press = Tuning().press;

    void OnPhysicsStep() override {
        if (!body || direction.IsZero()) return;
        body->SetVelocity(eng::ClampMagnitude(body->Velocity(), maxSpeed));
        body->AddForce(direction * acceleration, eng::ForceMode::Acceleration);
        body->AddForce({0, -press, 0}, eng::ForceMode::Acceleration);
    }
};

struct Character {
    eng::SceneObject* root = nullptr;
    eng::RigidBody* body = nullptr;
    eng::CapsuleCollider* capsule = nullptr;
    RunDrive* drive = nullptr;

    eng::Vec3 Feet() const { return root->transform().Position(); }
    eng::Vec3 Flat() const {
        eng::Vec3 p = Feet();
        return {p.x, 0, p.z};
    }
};

// A character standing with its feet at `feet`, facing `facing` (horizontal), not running.
inline Character MakeCharacter(eng::Engine& e, const std::string& name, eng::Vec3 feet,
                               eng::Vec3 facing = eng::Vec3::Forward(), const CharacterTuning& t = Tuning()) {
    Character c;
    c.root = e.CreateObject(name);
    c.root->SetActive(false);
    c.root->transform().SetPositionAndRotation(feet, eng::Quat::LookRotation(facing));
    c.capsule = c.root->AddComponent<eng::CapsuleCollider>();
    c.capsule->radius = t.radius;
    c.capsule->height = t.height;
    c.capsule->center = {0, t.height * 0.5f, 0};
    c.capsule->friction = t.friction;
    c.capsule->restitution = t.restitution;
    c.body = c.root->AddComponent<eng::RigidBody>();
    c.body->SetMass(t.mass);
    c.body->drag = t.drag;
    c.body->angularDrag = t.angularDrag;
    c.body->SetConstraints(t.runConstraints);
    c.body->neverSleep = true;
    c.drive = c.root->AddComponent<RunDrive>();
    c.drive->body = c.body;
    c.root->SetActive(true);
    return c;
}

// The leg's local centre for a front face `reach` from the root axis.
inline eng::Vec3 LegCentre(float reach, const CharacterTuning& t = Tuning()) {
    return {0, t.legHeight, reach - t.legSize.z * 0.5f};
}

// The kicking leg's hit box, tucked; the kick swings it out (see KickSwing in the test).
inline eng::BoxCollider* AddLeg(eng::Engine& e, const Character& c, const CharacterTuning& t = Tuning()) {
    auto* leg = e.CreateObject(c.root->Name() + "Leg", c.root);
    leg->SetActive(false);
    leg->transform().SetLocalPosition(LegCentre(t.legTucked, t));
    auto* box = leg->AddComponent<eng::BoxCollider>();
    box->isTrigger = true;
    box->size = t.legSize;
    leg->SetActive(true);
    return box;
}

// A column of `count` carried blocks on the character's back.
inline std::vector<eng::RigidBody*> AddColumn(eng::Engine& e, const Character& c, int count,
                                              const CharacterTuning& t = Tuning()) {
    std::vector<eng::RigidBody*> blocks;
    for (int i = 0; i < count; ++i) {
        auto* b = e.CreateObject(c.root->Name() + "Block" + std::to_string(i), c.root);
        b->SetActive(false);
        b->transform().SetLocalPosition(t.columnBase + eng::Vec3(0, float(i) * (t.blockSize + t.blockGap), 0));
        b->AddComponent<eng::BoxCollider>()->size = {t.blockSize, t.blockSize, t.blockSize};
        auto* body = b->AddComponent<eng::RigidBody>();
        body->SetConstraints(eng::Constraints::FreezeAll);
        b->SetActive(true);
        blocks.push_back(body);
    }
    return blocks;
}

// The kick impulse of a kicker carrying `blocks` blocks.
inline float KickImpulse(float base, int blocks, const CharacterTuning& t = Tuning()) {
    return base * (1.0f + t.kickPerBlock * float(blocks));
}

}  // namespace test
