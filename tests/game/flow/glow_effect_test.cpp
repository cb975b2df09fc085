// The glow: every collider that enters the glow's trigger volume sets the "Glow" trigger, two in
// one frame twice, and the animator plays the glow from it.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/flow/glow_effect.h"
#include "support/harness.h"
#include "support/physics_fixture.h"
#include "support/temp_dir.h"

namespace {

using eng::Vec3;

// Checks that a trigger volume sets the glow trigger on its animator once per collider that
// enters. MakeGlow builds the volume with the glow component and, on request, an animator and a
// probe; Body places a box, sphere or capsule in the scene; frames are then run so that physics
// reports the entries. The probe must be added after the glow, because it reads and clears what
// the glow has just set. Tests that wait for the animator to light up leave the probe out, as its
// reset would take the trigger away.
std::shared_ptr<eng::AnimatorController> GlowController() {
    static const eng::Json j = eng::Json::parse(R"({
        "parameters": [ { "name": "Glow", "type": "trigger" } ],
        "states": [ { "name": "Dark" }, { "name": "Lit", "loop": false, "clip": { "length": 0.5 } } ],
        "transitions": [ { "from": "Dark", "to": "Lit", "conditions": [ { "parameter": "Glow" } ] },
                         { "from": "Lit", "to": "Dark", "exitTime": 1 } ] })");
    eng::ReadContext ctx("test glow controller", nullptr);
    return eng::AnimatorController::Parse(j, ctx, "TestGlow");
}

// Sits after the glow on its object and hears the same entries right after it: each time it
// reads the trigger's latch and clears it, so every set the glow made is counted.
class GlowSetProbe : public eng::Component {
public:
    eng::Animator* animator = nullptr;
    std::vector<std::string> setFor;  // the entering objects whose entry found the trigger set
    int entries = 0;
    void OnTriggerEnter(eng::Collider& other) override {
        // Counted before the animator is looked at, so a glow without an animator still shows that
        // the entry arrived.
        ++entries;
        if (!animator || !animator->GetBool(game::GlowEffect::glowHash)) return;
        setFor.push_back(other.object().Name());
        // Cleared so that the next entry in the same frame must find a new set. Left standing, one
        // set for the first of two bodies would also be credited to the second.
        animator->ResetTrigger(game::GlowEffect::glowHash);
    }
};

// A static trigger volume at the origin with the glow, its animator and, when asked, the probe.
struct Glow {
    eng::SceneObject* object = nullptr;
    game::GlowEffect* glow = nullptr;
    eng::Animator* animator = nullptr;
    GlowSetProbe* probe = nullptr;
};

Glow MakeGlow(eng::Engine& e, bool withAnimator, bool withProbe) {
    Glow g;
    g.object = e.CreateObject("Glow");
    // Kept inactive until the controller, the volume and the references are in place, so nothing
    // starts half set up.
    g.object->SetActive(false);
    auto* box = g.object->AddComponent<eng::BoxCollider>();
    box->isTrigger = true;
    box->size = {2, 2, 2};
    if (withAnimator) {
        g.animator = g.object->AddComponent<eng::Animator>();
        g.animator->controller = GlowController();
    }
    g.glow = g.object->AddComponent<game::GlowEffect>();
    g.glow->glowAnimator = g.animator;
    if (withProbe) {
        g.probe = g.object->AddComponent<GlowSetProbe>();
        g.probe->animator = g.animator;
    }
    g.object->SetActive(true);
    return g;
}

enum class Kind { Box, Sphere, Capsule };

// A body of some shape and tag at `at`.
eng::RigidBody* Body(eng::Engine& e, const char* name, Kind kind, const char* tag, Vec3 at) {
    eng::RigidBody* b = nullptr;
    switch (kind) {
        case Kind::Box: b = test::BoxBody(e, name, at, {0.4f, 0.4f, 0.4f}); break;
        case Kind::Sphere: b = test::SphereBody(e, name, at, 0.2f); break;
        case Kind::Capsule: {
            auto* o = e.CreateObject(name);
            o->SetActive(false);
            o->transform().SetPosition(at);
            auto* c = o->AddComponent<eng::CapsuleCollider>();
            c->radius = 0.2f;
            c->height = 0.8f;
            b = o->AddComponent<eng::RigidBody>();
            o->SetActive(true);
            break;
        }
    }
    b->object().SetTag(tag);
    return b;
}

class GameFlowGlowEffect : public ::testing::Test {
protected:
    // A frame lasts one fixed step, so counting frames counts physics steps.
    GameFlowGlowEffect() : world("", double(eng::Time::FixedDelta())) {}
    test::World world;
};

TEST_F(GameFlowGlowEffect, EveryColliderEnteringTheVolumeSetsTheTrigger) {
    struct Entrant {
        const char* name;
        Kind kind;
        const char* tag;
    };
    struct Case {
        const char* what;
        std::vector<Entrant> bodies;  // all enter in the same physics step
    };
    const Case cases[] = {
        {"an untagged box", {{"Crate", Kind::Box, ""}}},
        {"a character and a block in one frame", {{"Runner", Kind::Capsule, "Character"}, {"Cube", Kind::Box, "Block"}}},
        {"three shapes of any tag in one frame",
         {{"Ball", Kind::Sphere, "Fence"}, {"Pill", Kind::Capsule, "Untagged"}, {"Brick", Kind::Box, "Water"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A world of its own for each case, so bodies from the case before are not in the volume.
        test::World w("", double(eng::Time::FixedDelta()));
        const Glow g = MakeGlow(w.engine, true, true);
        w.RunFrames(2);
        // Put into the volume together between two frames: the next step finds them all inside.
        float x = -0.6f;
        // The centres go to x -0.6, 0 and 0.6 in turn, inside the volume's -1 to 1. Gravity is off
        // so that the bodies stay there through the later frames.
        for (const Entrant& b : c.bodies) {
            Body(w.engine, b.name, b.kind, b.tag, {x, 0, 0})->SetUseGravity(false);
            x += 0.6f;
        }
        w.RunFrames(1);
        EXPECT_EQ(g.probe->entries, int(c.bodies.size())) << "every body entered in the same frame";
        std::vector<std::string> want;
        for (const Entrant& b : c.bodies) want.push_back(b.name);
        std::vector<std::string> got = g.probe->setFor;
        // The order of entries within one step is not part of the test, so both name lists are
        // sorted before comparing.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << "one set per entering collider";
        w.RunFrames(5);
        EXPECT_EQ(g.probe->entries, int(c.bodies.size())) << "staying inside is no new entry";
    }
}

TEST_F(GameFlowGlowEffect, TheAnimatorPlaysTheGlowAndWithoutOneNothingHappens) {
    const Glow lit = MakeGlow(world.engine, true, false);
    world.RunFrames(1);
    ASSERT_TRUE(lit.animator->IsInState("Dark"));
    // Declared ahead of both halves, so the cases without an animator must pass without a warning
    // or an error as well.
    test::LogCapture log;
    // Starts above the volume, whose top is at y 1, and moves down into it, so this entry comes
    // from motion and not from being placed inside.
    Body(world.engine, "Crate", Kind::Box, "Block", {0, 1.5f, 0})->SetVelocity({0, -3, 0});
    // The state is watched while frames run because Lit has a clip of half a second and then goes
    // back to Dark; a check after a fixed wait could miss it.
    EXPECT_TRUE(world.RunUntil([&] { return lit.animator->IsInState("Lit"); }, 60));

    // The same entry on a glow whose animator is missing, and on one whose animator is gone.
    for (bool animatorGone : {false, true}) {
        SCOPED_TRACE(animatorGone ? "animator gone" : "no animator");
        test::World w("", double(eng::Time::FixedDelta()));
        const Glow g = MakeGlow(w.engine, false, true);
        if (animatorGone) {
            eng::SceneObject* other = w.engine.CreateObject("OtherAnimator");
            // The glow refers to an animator on another object, which is destroyed before this
            // world runs a frame. The reference must then read as empty, as the check after the
            // entry shows, the same as when none was given.
            g.glow->glowAnimator = other->AddComponent<eng::Animator>();
            w.engine.Destroy(other);
        }
        w.RunFrames(2);
        Body(w.engine, "Crate", Kind::Box, "Block", {0, 0, 0})->SetUseGravity(false);
        w.RunFrames(2);
        EXPECT_EQ(g.probe->entries, 1) << "the entry reached the glow's object";
        EXPECT_FALSE(g.glow->glowAnimator);
    }
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0);
}

TEST_F(GameFlowGlowEffect, ALevelSceneNamesTheAnimatorThatGlows) {
    test::TempDir dir;
    dir.Write("project.json", R"({"layers": ["Default"]})");
    // This controller has no transition out of Lit, so the state stays once reached.
    dir.Write("animators/Glow.json", R"({
        "parameters": [ { "name": "Glow", "type": "trigger" } ],
        "states": [ { "name": "Dark" }, { "name": "Lit", "loop": false, "clip": { "length": 0.5 } } ],
        "transitions": [ { "from": "Dark", "to": "Lit", "conditions": [ { "parameter": "Glow" } ] } ] })");
    dir.Write("scenes/Level.json", R"({"objects": [
        {"name": "Lamp", "components": [{"type": "Animator", "fields": {"controller": "Glow"}}]},
        {"name": "GlowZone", "components": [
            {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 2]}},
            {"type": "GlowEffect", "fields": {"glowAnimator": "/Lamp"}}]}]})");
    // Placed before the world and the scene load, so warnings and errors logged while the scene is
    // read count too.
    test::LogCapture log;
    test::World w(dir.Path(), double(eng::Time::FixedDelta()));
    ASSERT_TRUE(w.engine.LoadSceneNow("Level"));
    auto* glow = w.engine.FindFirst<game::GlowEffect>();
    ASSERT_NE(glow, nullptr);
    eng::SceneObject* lamp = w.engine.FindByPath("/Lamp");
    ASSERT_NE(lamp, nullptr);
    // The path in the scene must lead to the Animator component on Lamp, although the glow sits on
    // GlowZone, which has no animator.
    ASSERT_EQ(glow->glowAnimator, lamp->GetComponent<eng::Animator>());
    w.RunFrames(2);
    EXPECT_TRUE(glow->glowAnimator->IsInState("Dark"));

    Body(w.engine, "Crate", Kind::Box, "", {0, 0, 0})->SetUseGravity(false);
    EXPECT_TRUE(w.RunUntil([&] { return glow->glowAnimator->IsInState("Lit"); }, 5));
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
}

}  // namespace
