// Fences: their push strength from the settings, and the rotator's endless random sequence
// of timed turns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/random.h"
#include "game/arena/fence.h"
#include "game/arena/fence_rotator.h"
#include "support/game_player_world.h"

namespace {

TEST(GameArenaFence, PushForceIsTheSettingsValueForEveryFence) {
    struct Case {
        const char* settings;
        float expected;
    };
    const Case cases[] = {
        {"{}", 2.0f},
        {R"({"fencePushForce": 3.5})", 3.5f},
        {R"({"fencePushForce": 0})", 0.0f},
    };
    for (const Case& c : cases) {
        test::GameWorld w(c.settings);
        auto* a = w.E().CreateObject("FenceA")->AddComponent<game::Fence>();
        auto* b = w.E().CreateObject("FenceB")->AddComponent<game::Fence>();
        EXPECT_FLOAT_EQ(a->pushForce(), c.expected) << c.settings;
        EXPECT_FLOAT_EQ(b->pushForce(), c.expected) << c.settings;
    }
}

// A draw of entry `index` out of `count` from a scripted source.
uint32_t Pick(int index, int count) { return uint32_t(((uint64_t(index) << 32) + (1ull << 31)) / uint64_t(count)); }

// Frames of 0.1 s; the rotator's yaw is followed frame by frame as signed degrees.
class GameArenaFenceRotator : public ::testing::Test {
protected:
    GameArenaFenceRotator() : w("{}", 0.1) {}

    void Make(std::vector<game::RotationStep> steps) {
        fence = w.E().CreateObject("Fence");
        rotator = fence->AddComponent<game::FenceRotator>();
        rotator->rotationSteps = std::move(steps);
        lastYaw = 0.0f;
    }
    void Script(std::vector<uint32_t> values) {
        eng::Random::SetSource(std::make_unique<test::ScriptedRandom>(std::move(values)));
    }
    // Degrees turned in the next frame.
    float Frame() {
        w.Run();
        const float yaw = fence->transform().EulerAngles().y;
        const float turned = eng::DeltaAngle(lastYaw, yaw);
        lastYaw = yaw;
        return turned;
    }

    test::GameWorld w;
    eng::SceneObject* fence = nullptr;
    game::FenceRotator* rotator = nullptr;
    float lastYaw = 0.0f;
};

TEST_F(GameArenaFenceRotator, TimelineOfDelaysAndTurns) {
    Make({{0.5f, 0.3f, 10.0f}, {0.2f, 0.2f, -20.0f}, {0.1f, 0.0f, 99.0f}});
    // First entry 0; then 0 again (redrawn), 1; then 2; then 0.
    Script({Pick(0, 3), Pick(0, 3), Pick(1, 3), Pick(2, 3), Pick(0, 3)});
    // Degrees per frame. A turn is made once at the frame its delay ends and again at that
    // frame's end, then once at the end of every frame while less than its duration has
    // passed: 0.3 s at 10 deg/s turns 1 + 1 + 1 + 1 degrees over three frames.
    const float expected[] = {
        0, 0, 0, 0, 0,       // frames 1-5: entry 0 waits 0.5 s from the start (frame 1)
        2, 1, 1,             // frames 6-8: entry 0 turns; at frame 9 0.3 s have passed
        0, 0,                // frames 9-10: entry 1 waits 0.2 s
        -4, -2,              // frames 11-12: entry 1 turns -20 deg/s for 0.2 s
        0,                   // frame 13: the turn ends; entry 2 waits 0.1 s
        0,                   // frame 14: entry 2 has no duration, turns nothing; entry 0 waits
        0, 0, 0, 0,          // frames 15-18
        2, 1, 1,             // frames 19-21: entry 0 again
    };
    int frame = 1;
    for (float e : expected) {
        EXPECT_NEAR(Frame(), e, 1e-3f) << "frame " << frame;
        ++frame;
    }
}

TEST_F(GameArenaFenceRotator, ElapsedTimeEqualToTheDurationEndsTheTurn) {
    // 0.2 s = exactly two frames of 0.1: the check at the start of the third frame's end fails.
    Make({{0.1f, 0.2f, 10.0f}, {5.0f, 1.0f, 0.0f}});
    Script({Pick(0, 2), Pick(1, 2)});
    float total = 0.0f;
    for (int i = 0; i < 10; ++i) total += Frame();
    EXPECT_NEAR(total, 3.0f, 1e-3f) << "two at the resume frame, one at the next frame's end";
}

// Every turn is the speed times that frame's length, so a rotation covers speed x duration
// whatever the frame rate, plus the one extra frame's worth turned right when the wait ends.
TEST(GameArenaFenceRotatorFrameRate, TurnedAngleFollowsGameTimeNotFrames) {
    for (double dt : {0.02, 0.05, 0.1}) {
        SCOPED_TRACE(dt);
        test::GameWorld w("{}", dt);
        eng::SceneObject* fence = w.E().CreateObject("Fence");
        auto* rotator = fence->AddComponent<game::FenceRotator>();
        rotator->rotationSteps = {{0.1f, 0.6f, 30.0f}, {100.0f, 1.0f, 0.0f}};
        eng::Random::SetSource(std::make_unique<test::ScriptedRandom>(std::vector<uint32_t>{Pick(0, 2), Pick(1, 2)}));
        w.Run(int(std::lround(2.0 / dt)));
        EXPECT_NEAR(fence->transform().EulerAngles().y, 30.0f * float(0.6 + dt), 1e-2f);
    }
}

TEST_F(GameArenaFenceRotator, TwoEntriesAlternateStrictly) {
    Make({{0.3f, 0.5f, 30.0f}, {0.2f, 0.4f, -15.0f}});  // seeded source
    std::vector<int> played;
    float turning = 0.0f;
    for (int i = 0; i < 400; ++i) {
        const float t = Frame();
        if (t != 0.0f && turning == 0.0f) played.push_back(t > 0 ? 0 : 1);
        turning = t;
    }
    ASSERT_GE(played.size(), 8u);
    for (size_t i = 1; i < played.size(); ++i) EXPECT_NE(played[i], played[i - 1]) << "rotation " << i;
}

TEST_F(GameArenaFenceRotator, SameEntryNeverPlaysTwiceInARow) {
    // Distinct speeds tell the entries apart; equal timing keeps the cycle regular.
    Make({{0.1f, 0.2f, 5.0f}, {0.1f, 0.2f, 10.0f}, {0.1f, 0.2f, -10.0f}, {0.1f, 0.2f, 20.0f}});
    std::vector<float> speeds;
    float turning = 0.0f;
    for (int i = 0; i < 1000; ++i) {
        const float t = Frame();
        if (t != 0.0f && turning == 0.0f) speeds.push_back(t / 0.2f);  // the double first turn
        turning = t;
    }
    ASSERT_GE(speeds.size(), 100u);
    std::vector<int> seen(4, 0);
    for (size_t i = 0; i < speeds.size(); ++i) {
        const float s = speeds[i];
        const int entry = std::fabs(s - 5) < 0.1f ? 0 : std::fabs(s - 10) < 0.1f ? 1 : std::fabs(s + 10) < 0.1f ? 2 : 3;
        ++seen[size_t(entry)];
        if (i > 0) {
            EXPECT_NE(s, speeds[i - 1]) << "rotation " << i;
        }
    }
    for (int e = 0; e < 4; ++e) EXPECT_GT(seen[size_t(e)], 10) << "entry " << e << " is drawn too";
}

TEST_F(GameArenaFenceRotator, TurnsAboutItsOwnUpAxis) {
    Make({{0.1f, 1.0f, 30.0f}, {100.0f, 1.0f, 0.0f}});
    fence->transform().SetRotation(eng::Quat::Euler(0, 0, 90));  // lying on its side
    const eng::Vec3 axis = fence->transform().Up();
    Script({Pick(0, 2), Pick(1, 2)});
    w.Run(20);
    const eng::Quat expected = eng::Quat::Euler(0, 0, 90) * eng::Quat::AngleAxis(33.0f, eng::Vec3::Up());
    EXPECT_EQ(fence->transform().Up(), axis) << "its own up axis stays put";
    EXPECT_LT(eng::Angle(fence->transform().Rotation(), expected), 0.01f);
}

TEST_F(GameArenaFenceRotator, ShortListsDoNotStall) {
    // One entry plays again and again; none turns nothing. Neither may hang the frame.
    Make({{0.2f, 0.2f, 10.0f}});
    float total = 0.0f;
    for (int i = 0; i < 40; ++i) total += Frame();  // 4 s: ten cycles of 0.4 s
    EXPECT_NEAR(total, 10 * 3.0f, 1e-2f);

    Make({});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Frame(), 0.0f);
}

TEST_F(GameArenaFenceRotator, ShortListsReportOnlyAnEmptyListOnce) {
    struct Case {
        const char* name;
        std::vector<game::RotationStep> steps;
        float turned;  // over 4 s
        int warnings;
    };
    const Case cases[] = {
        {"one entry repeats", {{0.2f, 0.2f, 10.0f}}, 30.0f, 0},
        {"a lone entry without duration", {{0.1f, 0.0f, 50.0f}}, 0.0f, 0},
        {"a lone entry without delay or duration", {{0.0f, 0.0f, 50.0f}}, 0.0f, 0},
        {"no entry", {}, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        Make(c.steps);
        float total = 0.0f;
        for (int i = 0; i < 40; ++i) total += Frame();
        EXPECT_NEAR(total, c.turned, 1e-2f);
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), c.warnings);
        eng::Destroy(fence);
        w.Run();
    }
}

}  // namespace
