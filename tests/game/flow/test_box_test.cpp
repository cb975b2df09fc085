// The developer box on its own scene: D rolls it over its corners until it lies with its forward
// axis straight down and settles it there exactly; A stands it on its base about its centre; the
// roll pushes only a slow box, and a held D starts it once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/physics/rigid_body.h"
#include "engine/window/sdl_window.h"
#include "game/flow/test_box.h"
#include "support/expect_near.h"
#include "support/harness.h"

namespace {

// Lying on its back: the forward axis straight down, the up axis along world +Z.
const eng::Quat kOnItsBack = eng::Quat::Euler(90, 0, 0);

class DeveloperBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.engine.LoadSceneNow("PhysicsTest"));
        box = world.engine.FindFirst<game::Test>();
        ASSERT_TRUE(box);
        body = box->GetComponent<eng::RigidBody>();
        ASSERT_TRUE(body);
    }
    eng::Transform& T() { return box->transform(); }
    void Place(eng::Vec3 at, eng::Quat q) {
        T().SetPositionAndRotation(at, q);
        body->SetVelocity({});
        body->SetAngularVelocity({});
    }
    void Press(eng::Key key) {
        eng::RawInput e;
        e.type = eng::RawInput::Type::KeyDown;
        e.key = key;
        world.engine.System<eng::InputSystem>()->Push(e);
    }
    float Tilt() { return eng::Angle(T().Forward(), eng::Vec3::Down()); }

    test::LogCapture log;
    test::World world{ARENA_SOURCE_ASSETS};
    game::Test* box = nullptr;
    eng::RigidBody* body = nullptr;
};

TEST_F(DeveloperBox, TheSceneHoldsTheBoxWithItsFiveMarkersAndLoadsCleanly) {
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0);
    for (const auto* marker : {&box->lb, &box->rb, &box->lf, &box->rf, &box->origin}) {
        ASSERT_TRUE(*marker);
        EXPECT_EQ((*marker)->transform().Parent(), &T()) << (*marker)->Name();
    }
    EXPECT_FALSE(box->armed);
    // It starts lying on a side, so D has a roll to do.
    EXPECT_NEAR(Tilt(), 90.0f, 1.0f);
    EXPECT_NEAR(std::abs(T().Right().y), 1.0f, 1e-3f);
}

// Within the settle angle, D turns the box exactly onto its back at the next physics step and
// stops: rotation about X and Z frozen, no motion left, armed cleared in that same step.
TEST_F(DeveloperBox, DCloseToTheBackSettlesAtTheNextStepAndDisarms) {
    struct Case {
        float lean;  // degrees about the box's up axis, away from lying on its back; the sign picks the high side
        float yaw;
    };
    const Case cases[] = {{3.0f, 0.0f}, {-3.0f, 0.0f}, {4.5f, 130.0f}, {-4.5f, 250.0f}, {0.0f, 40.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("lean " + std::to_string(c.lean) + " yaw " + std::to_string(c.yaw));
        const eng::Quat q = eng::Quat::AngleAxis(c.yaw, eng::Vec3::Up()) *
                            eng::Quat::AngleAxis(c.lean, eng::Vec3::Forward()) * kOnItsBack;
        Place({0, 0.6f, 0}, q);
        body->SetConstraints(0);
        box->armed = false;
        body->SetVelocity({0.4f, 0, -0.3f});
        Press(eng::Key::D);
        world.RunFrames(1);
        ASSERT_TRUE(box->armed) << "D arms in the frame it goes down";
        EXPECT_NEAR(Tilt(), std::abs(c.lean), 0.5f) << "not turned before the next step";
        bool stepped = false;
        for (int frame = 0; frame < 3 && !stepped; ++frame) {
            world.RunFrames(1);
            stepped = world.engine.StepsThisFrame() > 0;
            if (!stepped) {
                EXPECT_TRUE(box->armed) << "no step yet, nothing changes";
            }
        }
        ASSERT_TRUE(stepped);
        EXPECT_FALSE(box->armed);
        EXPECT_LT(Tilt(), 0.05f) << "lies exactly on its back";
        EXPECT_EQ(body->Constraints(), eng::Constraints::FreezeRotationX | eng::Constraints::FreezeRotationZ);
        const eng::Vec3 v = body->Velocity();
        EXPECT_NEAR(v.x, 0.0f, 1e-4f);
        EXPECT_NEAR(v.z, 0.0f, 1e-4f);
        EXPECT_LT(body->AngularVelocity().Magnitude(), 1e-4f);
    }
}

// A box moving faster than the limit gets no push and stays armed; below it the push is there.
// Weightless and clear of the floor, so only the push could change its motion.
TEST_F(DeveloperBox, AFastBoxIsNotPushedAndStaysArmed) {
    struct Case {
        float squaredSpeed;
        bool pushed;
    };
    const Case cases[] = {{1.0f, true}, {1.55f, true}, {1.65f, false}, {4.0f, false}};
    const eng::Quat onItsRightSide = eng::Quat::Euler(0, 0, -90);
    for (const Case& c : cases) {
        SCOPED_TRACE("squared speed " + std::to_string(c.squaredSpeed));
        struct Motion {
            eng::Vec3 position, velocity, spin;
            eng::Quat rotation;
        };
        auto run = [&](bool armed) {
            Place({0, 3, 0}, onItsRightSide);
            body->SetUseGravity(false);
            body->SetVelocity({std::sqrt(c.squaredSpeed), 0, 0});
            box->armed = armed;
            world.RunFrames(12);
            EXPECT_EQ(box->armed, armed);
            return Motion{T().Position(), body->Velocity(), body->AngularVelocity(), T().Rotation()};
        };
        const Motion free = run(false);
        const Motion armed = run(true);
        const float spinGained = (armed.spin - free.spin).Magnitude();
        if (c.pushed) {
            EXPECT_GT(spinGained, 0.05f);
        } else {
            EXPECT_LT(spinGained, 1e-5f);
            test::ExpectNear(armed.velocity, free.velocity, 1e-5f, "velocity");
            test::ExpectNear(armed.position, free.position, 1e-5f, "position");
            EXPECT_LT(eng::Angle(armed.rotation, free.rotation), 1e-3f);
        }
    }
}

// A held D arms once: the window sends one press, then repeats and the release, and none of
// those arms the box again.
TEST_F(DeveloperBox, HoldingDArmsOnlyOnTheFrameItGoesDown) {
    const eng::WindowMetrics metrics{540, 960, 540, 960};
    auto send = [&](Uint32 type, bool repeat) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = SDLK_d;
        e.key.repeat = repeat ? 1 : 0;
        eng::RawInput r;
        if (eng::TranslateSdlEvent(e, metrics, r)) world.engine.System<eng::InputSystem>()->Push(r);
    };
    send(SDL_KEYDOWN, false);
    world.RunFrames(1);
    ASSERT_TRUE(box->armed);
    box->armed = false;
    for (int frame = 0; frame < 30; ++frame) {
        send(SDL_KEYDOWN, true);
        world.RunFrames(1);
        EXPECT_FALSE(box->armed) << "held, frame " << frame;
    }
    send(SDL_KEYUP, false);
    world.RunFrames(3);
    EXPECT_FALSE(box->armed) << "released";
}

// A turns the box about its centre marker's right axis by the angle between its up axis and the
// world's, whether or not a roll is running, and logs that angle.
TEST_F(DeveloperBox, AStandsABoxLyingOnItsBackOnItsBaseAndLogsTheAngle) {
    struct Case {
        const char* what;
        eng::Quat pose;
        bool armed;
        eng::Vec3 upAfter;
    };
    const Case cases[] = {
        {"on its back", kOnItsBack, false, eng::Vec3::Up()},
        {"on its back, turned and armed", eng::Quat::AngleAxis(130, eng::Vec3::Up()) * kOnItsBack, true, eng::Vec3::Up()},
        // Lying on its right side the centre's right axis is vertical: A only turns it about it.
        {"on its right side", eng::Quat::Euler(0, 0, -90), false, eng::Vec3::Back()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place({0, 0.5f, 0}, c.pose);
        box->armed = c.armed;
        world.RunFrames(1);
        const eng::Vec3 centre = box->origin->transform().Position();
        const size_t logged = log.lines.size();
        Press(eng::Key::A);
        world.RunFrames(1);
        test::ExpectNear(T().Up(), c.upAfter, 2e-3f, "up axis");
        EXPECT_LT((box->origin->transform().Position() - centre).Magnitude(), 0.02f) << "turned about its centre";
        std::vector<std::string> infos;
        for (size_t i = logged; i < log.lines.size(); ++i)
            if (log.lines[i].level == eng::LogLevel::Info) infos.push_back(log.lines[i].text);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_NEAR(std::strtof(infos[0].c_str(), nullptr), 90.0f, 0.1f) << infos[0];
    }
}

// The scene as a developer uses it, keys from an input script: D rolls the box from its side
// onto its back, A stands it up, and it rests there.
TEST(DeveloperBoxScene, DThenAFromAScriptPutsTheTippedBoxBackOnItsBase) {
    test::LogCapture log;
    test::World world{ARENA_SOURCE_ASSETS};
    const int64_t pressD = 10, pressA = 200;
    const std::string text = "{\"frame\": " + std::to_string(pressD) + ", \"type\": \"key_down\", \"key\": \"D\"}\n" +
                             "{\"frame\": " + std::to_string(pressA) + ", \"type\": \"key_down\", \"key\": \"A\"}\n";
    std::vector<eng::InputSystem::Scripted> script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::Parse(text, "box.jsonl", script, error)) << error;
    world.engine.System<eng::InputSystem>()->SetScript(script);
    ASSERT_TRUE(world.engine.LoadSceneNow("PhysicsTest"));
    auto* box = world.engine.FindFirst<game::Test>();
    ASSERT_TRUE(box);
    auto* body = box->GetComponent<eng::RigidBody>();
    eng::Transform& t = box->transform();
    const eng::Vec3 start = t.Position();
    const eng::Vec3 startUp = t.Up();

    ASSERT_TRUE(world.RunUntil([&] { return eng::Time::Frame() >= pressA - 1; }, 400));
    EXPECT_FALSE(box->armed) << "the roll has ended before A";
    EXPECT_LT(eng::Angle(t.Forward(), eng::Vec3::Down()), 1.0f) << "on its back";
    EXPECT_GT(eng::Angle(t.Up(), eng::Vec3::Up()), 80.0f) << "not yet on its base";
    // Pushed level with its centre, it rolls over one edge without swinging round.
    EXPECT_LT(eng::Angle(t.Up(), startUp), 3.0f) << "rolled about its up axis only";

    ASSERT_TRUE(world.RunUntil([&] { return eng::Time::Frame() >= pressA + 60; }, 400));
    EXPECT_LT(eng::Angle(t.Up(), eng::Vec3::Up()), 3.0f) << "back on its base";
    EXPECT_LT(body->Velocity().Magnitude(), 0.05f) << "resting";
    EXPECT_LT(body->AngularVelocity().Magnitude(), 0.05f) << "resting";
    EXPECT_NEAR(t.Position().y, 0.5f, 0.02f) << "sitting on the floor";
    EXPECT_LT((t.Position() - start).Magnitude(), 1.5f) << "rolled over its edge, not sent across the floor";
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
}

}  // namespace
