// Characters built in code for the character-core tests: the calibrated body (docs/physics.md)
// with CharacterPhysics, a Character subclass, test input and kick finder, and the parts a
// character needs (model with animator and animation events, origin and body markers, kicking
// leg, block stack, name label, crown, eyes).
#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/world_text_label.h"
#include "game/arena/block.h"
#include "game/character_parts/character_animations_events.h"
#include "game/character_parts/character_blocks_stack.h"
#include "game/character_parts/character_name.h"
#include "game/character_parts/kick_leg.h"
#include "game/characters/activity_state.h"
#include "game/characters/bot_character.h"
#include "game/characters/character.h"
#include "game/characters/character_input.h"
#include "game/characters/character_kick.h"
#include "game/characters/character_physics.h"
#include "game/characters/kick_target.h"
#include "game/characters/states/bottom_kick_state.h"
#include "game/characters/states/celebrate_state.h"
#include "game/characters/states/fall_state.h"
#include "game/characters/states/idle_state.h"
#include "game/characters/states/kick_state.h"
#include "game/characters/states/move_state.h"
#include "game/characters/states/pushed_state.h"
#include "game/characters/states/stand_up_state.h"
#include "game/flow/game_settings.h"
#include "support/calibration_character.h"
#include "support/harness.h"
#include "support/physics_fixture.h"

namespace test {

// Steers with a fixed direction and counts the clears.
class TestInput final : public game::CharacterInput {
public:
    eng::Vec3 direction{};
    int clears = 0;
    eng::Vec3 movingDirection() override { return direction; }
    void Clear() override { ++clears; }
};

// Hands out `next` once, then nothing.
class TestKick final : public game::CharacterKick {
public:
    std::shared_ptr<game::KickTarget> next;
    int asked = 0;
    std::shared_ptr<game::KickTarget> FindTarget() override {
        ++asked;
        return std::exchange(next, nullptr);
    }
};

// The animator parameters the states write, on a controller with one still state, so that
// bools and trigger latches can be read back.
inline std::shared_ptr<eng::AnimatorController> FighterController() {
    static const eng::Json j = eng::Json::parse(R"({
        "parameters": [
            { "name": "Moving", "type": "bool" },
            { "name": "Jerking", "type": "bool" },
            { "name": "BrakingBack", "type": "bool" },
            { "name": "BrakingFront", "type": "bool" },
            { "name": "BrakingLeft", "type": "bool" },
            { "name": "BrakingRight", "type": "bool" },
            { "name": "Winner", "type": "bool", "default": true },
            { "name": "Dance", "type": "bool" },
            { "name": "SpeedFactor", "type": "float", "default": 1 },
            { "name": "Kick", "type": "trigger" },
            { "name": "BottomKick", "type": "trigger" },
            { "name": "WakeUp", "type": "trigger" }
        ],
        "states": [ { "name": "Pose" } ]
    })");
    eng::ReadContext ctx("test fighter controller", nullptr);
    return eng::AnimatorController::Parse(j, ctx, "TestFighter");
}

struct Fighter {
    eng::SceneObject* root = nullptr;
    eng::RigidBody* body = nullptr;
    game::Character* character = nullptr;
    game::CharacterPhysics* physics = nullptr;
    TestInput* input = nullptr;
    TestKick* kick = nullptr;
    eng::Animator* animator = nullptr;
    game::CharacterAnimationsEvents* events = nullptr;
    game::CharacterBlocksStack* stack = nullptr;
    eng::BoxCollider* leg = nullptr;
    eng::SceneObject* crown = nullptr;
    eng::SceneObject* label = nullptr;
    eng::SceneObject* eyes = nullptr;
    eng::SceneObject* trailL = nullptr;
    eng::SceneObject* trailR = nullptr;

    eng::Transform& transform() const { return root->transform(); }
    eng::Vec3 Position() const { return root->transform().Position(); }
    eng::Vec3 Forward() const { return root->transform().Forward(); }
    bool Bool(uint32_t id) const { return animator->GetBool(id); }
    template <class S> S* StateAs() const { return dynamic_cast<S*>(physics->state.get()); }
    template <class S> bool In() const { return StateAs<S>() != nullptr; }
};

// A bot that counts what its kicks report back.
class ProbeBot : public game::BotCharacter {
public:
    int kickStarts = 0;
    int kicksLanded = 0;
    void HandleKickStart() override { ++kickStarts; }
    void HandleKickAtVictim() override { ++kicksLanded; }
};

// One contact report as the physics hands it to a component.
struct FakeContact {
    eng::ContactPoint point{};
    eng::Collision collision{};
    FakeContact(eng::SceneObject* other, eng::Vec3 normal) {
        point.normal = normal;
        collision.otherObject = other;
        collision.otherBodyObject = other;
        collision.contacts = std::span<const eng::ContactPoint>(&point, 1);
    }
    FakeContact(const FakeContact&) = delete;
    FakeContact& operator=(const FakeContact&) = delete;
};

// A static trigger volume with a tag, out of everyone's way unless placed.
inline eng::BoxCollider* TriggerVolume(eng::Engine& e, const char* tag, eng::Vec3 at = {100, 0, 100},
                                       eng::Vec3 size = {1, 1, 1}) {
    eng::SceneObject* o = e.CreateObject(std::string(tag) + "Volume");
    o->SetActive(false);
    o->SetTag(tag);
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<eng::BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    o->SetActive(true);
    return box;
}

// Records the body's speed in every physics step, after the components before it.
class StepProbe : public eng::Component {
public:
    eng::RigidBody* body = nullptr;
    eng::Vec3 last{};
    float fastest = 0;
    void OnPhysicsStep() override {
        last = body->Velocity();
        fastest = std::max(fastest, last.Magnitude());
    }
};

// Which activity the state object stands for.
inline const char* ActivityName(const game::CharacterPhysics& p) {
    const game::ActivityState* s = p.state.get();
    if (dynamic_cast<const game::IdleState*>(s)) return "Idle";
    if (dynamic_cast<const game::MoveState*>(s)) return "Move";
    if (dynamic_cast<const game::PushedState*>(s)) return "Pushed";
    if (dynamic_cast<const game::StandUpState*>(s)) return "StandUp";
    if (dynamic_cast<const game::KickState*>(s)) return "Kick";
    if (dynamic_cast<const game::BottomKickState*>(s)) return "BottomKick";
    if (dynamic_cast<const game::CelebrateState*>(s)) return "Celebrate";
    if (dynamic_cast<const game::FallState*>(s)) return "Fall";
    return "none";
}

inline eng::SceneObject* Marker(eng::Engine& e, const char* name, eng::SceneObject* parent, eng::Vec3 local,
                                eng::Quat rotation = eng::Quat::Identity()) {
    eng::SceneObject* o = e.CreateObject(name, parent);
    o->transform().SetLocalPose(local, rotation);
    return o;
}

// The calibration frame has the character facing +Z; ours faces minus the forward axis.
inline eng::Vec3 Flip(eng::Vec3 v) { return {v.x, v.y, -v.z}; }
// The leg's local centre for a front face `reach` ahead of the root axis, on the facing side.
inline eng::Vec3 LegAt(float reach) { return Flip(LegCentre(reach)); }

// A block template kept under an inactive holder: copies made from it are live blocks.
inline game::Block* BlockTemplate(eng::Engine& e) {
    eng::SceneObject* holder = e.CreateObject("Templates");
    holder->SetActive(false);
    eng::SceneObject* o = e.CreateObject("BlockTemplate", holder);
    o->SetTag("Block");
    o->transform().SetPosition({50, 0.2f, 50});
    e.CreateObject("Body", o);
    o->AddComponent<eng::BoxCollider>()->size = {0.4f, 0.4f, 0.4f};
    o->AddComponent<eng::RigidBody>();
    return o->AddComponent<game::Block>();
}

// A loose block lying at `at` (feet on the floor).
inline game::Block* LooseBlock(eng::Engine& e, eng::Vec3 at) {
    eng::SceneObject* o = e.CreateObject("Block");
    o->SetActive(false);
    o->SetTag("Block");
    o->transform().SetPosition(at + eng::Vec3(0, 0.2f, 0));
    e.CreateObject("Body", o);
    o->AddComponent<eng::BoxCollider>()->size = {0.4f, 0.4f, 0.4f};
    o->AddComponent<eng::RigidBody>();
    auto* block = o->AddComponent<game::Block>();
    o->SetActive(true);
    return block;
}

// A fighter of class C with its feet at `feet`, its forward axis turned `yaw` degrees from +Z
// (it faces the opposite way).
template <class C = game::BotCharacter>
Fighter MakeFighter(eng::Engine& e, const std::string& name, eng::Vec3 feet, float yaw = 0.0f,
                    game::Block* blockTemplate = nullptr) {
    const CharacterTuning& t = Tuning();
    Fighter f;
    f.root = e.CreateObject(name);
    f.root->SetActive(false);
    f.root->SetTag("Character");
    f.root->transform().SetPositionAndRotation(feet, eng::Quat::Euler(0, yaw, 0));

    eng::SceneObject* model = e.CreateObject("Model", f.root);  // first child: the animated model
    f.animator = model->AddComponent<eng::Animator>();
    f.animator->controller = FighterController();
    f.events = model->AddComponent<game::CharacterAnimationsEvents>();
    f.trailL = e.CreateObject("TrailL", model);
    f.trailR = e.CreateObject("TrailR", model);
    f.events->Trail_L = f.trailL;
    f.events->Trail_R = f.trailR;

    // origin is turned half round about up, so that its right axis is the body's left.
    eng::SceneObject* origin = Marker(e, "origin", f.root, {0, 0.6f, 0}, eng::Quat::Euler(0, 180, 0));
    eng::SceneObject* lb = Marker(e, "lb", f.root, {-0.2f, 0.6f, -0.1f});
    eng::SceneObject* rb = Marker(e, "rb", f.root, {0.2f, 0.6f, -0.1f});
    eng::SceneObject* lf = Marker(e, "lf", f.root, {-0.2f, 0.6f, 0.1f});
    eng::SceneObject* rf = Marker(e, "rf", f.root, {0.2f, 0.6f, 0.1f});

    eng::SceneObject* leg = Marker(e, "Leg", f.root, LegAt(t.legTucked));
    leg->SetTag("Leg");
    leg->AddComponent<game::kickLeg>();
    f.leg = leg->AddComponent<eng::BoxCollider>();
    f.leg->isTrigger = true;
    f.leg->size = t.legSize;

    eng::SceneObject* stackObject = Marker(e, "Stack", f.root, Flip(t.columnBase));
    f.stack = stackObject->AddComponent<game::CharacterBlocksStack>();
    f.stack->throwOrigin = Marker(e, "ThrowOrigin", stackObject, {0, 0.4f, 0});
    f.stack->blockPrefab = blockTemplate;

    f.label = Marker(e, "Name", f.root, {0, 1.4f, 0});
    f.label->AddComponent<eng::WorldTextLabel>();
    auto* name_ = f.label->AddComponent<game::CharacterName>();
    f.crown = Marker(e, "Crown", f.root, {0, 1.3f, 0});
    f.eyes = Marker(e, "Eyes", f.root, {0, 1.0f, 0});

    auto* capsule = f.root->AddComponent<eng::CapsuleCollider>();
    capsule->radius = t.radius;
    capsule->height = t.height;
    capsule->center = {0, t.height * 0.5f, 0};
    capsule->friction = t.friction;
    capsule->restitution = t.restitution;
    f.body = f.root->AddComponent<eng::RigidBody>();
    f.body->SetMass(t.mass);
    f.body->drag = t.drag;
    f.body->angularDrag = t.angularDrag;
    f.body->SetConstraints(t.runConstraints);
    f.body->neverSleep = true;
    f.input = f.root->AddComponent<TestInput>();
    f.kick = f.root->AddComponent<TestKick>();
    f.character = f.root->AddComponent<C>();
    f.character->characterName = name_;
    f.character->blocksStack = f.stack;
    f.character->crown = f.crown;
    f.character->characterEyes = f.eyes;
    f.physics = f.root->AddComponent<game::CharacterPhysics>();
    f.physics->animator = f.animator;
    f.physics->animationsEvents = f.events;
    f.physics->lb = lb;
    f.physics->rb = rb;
    f.physics->lf = lf;
    f.physics->rf = rf;
    f.physics->origin = origin;
    f.root->SetActive(true);
    return f;
}

// A fresh engine on the game's assets, one physics step per frame, and a fresh settings
// record that a test may change.
class GameCoreTest : public ::testing::Test {
protected:
    GameCoreTest() { game::GameSettings::ForgetInstance(); }
    ~GameCoreTest() override { game::GameSettings::ForgetInstance(); }

    void SetUp() override {
        settings = game::GameSettings::instance();
        ASSERT_NE(settings, nullptr);
        Floor(world.engine, {400, 1, 400});
    }

    // Gives `f` n carried blocks (shown at once).
    void GiveBlocks(const Fighter& f, int n) {
        for (int i = 0; i < n; ++i) LooseBlock(world.engine, {30.0f + float(i), 0, 30.0f})->SetOwner(f.character);
    }

    World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
    game::GameSettings* settings = nullptr;
};

}  // namespace test
