// Standing up: rolled from any lying pose, turned upright, held still through the wake-up
// animation; pushes and block hits send it back to the pushed state.
#include <gtest/gtest.h>

#include "support/game_core_fixture.h"

namespace {

using test::Fighter;
using test::GameCoreTest;
using test::MakeFighter;

class GameCoreStandUp : public GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        tall = MakeFighter(world.engine, "Tall", {0, 0, -20});
        GiveBlocks(tall, 1);
    }
    // A knocked-down fighter lying in `pose` (Euler angles) with its capsule on the floor.
    Fighter Lying(eng::Vec3 at, eng::Vec3 pose) { return Lying(at, eng::Quat::Euler(pose)); }
    Fighter Lying(eng::Vec3 at, eng::Quat q) {
        Fighter f = MakeFighter(world.engine, "Victim", at);
        f.character->LetMove();
        f.physics->Push(tall.character, {});
        const eng::Vec3 centre{at.x, 0.31f, at.z};
        f.transform().SetPositionAndRotation(centre - q * eng::Vec3(0, 0.6f, 0), q);
        return f;
    }
    // The same, already standing up (its first step comes with the next frame).
    Fighter StandingUp(eng::Vec3 at, eng::Vec3 pose) { return StandingUp(at, eng::Quat::Euler(pose)); }
    Fighter StandingUp(eng::Vec3 at, eng::Quat pose) {
        Fighter f = Lying(at, pose);
        f.physics->SetActivity(game::Activity::StandUp);
        return f;
    }
    static bool Waking(const Fighter& f) {
        auto* s = f.StateAs<game::StandUpState>();
        return s && s->wakingUp;
    }
    Fighter tall;
};

TEST_F(GameCoreStandUp, FromAnyLyingPoseItEndsUprightWithinASecondOrTwo) {
    const eng::Vec3 poses[] = {
        {90, 0, 0},    // on its back, face up: the target pose
        {-90, 0, 0},   // face down
        {0, 0, 90},    // on its left side (right axis up)
        {0, 0, -90},   // on its right side
        {60, 0, 30},   {120, 0, -45}, {-30, 0, 100},
    };
    const float yaws[] = {0, 90, 200, 315};
    float x = 0;
    for (const eng::Vec3& pose : poses) {
        for (float yaw : yaws) {
            Fighter f = Lying({x, 0, 0}, {pose.x, yaw, pose.z});
            x += 3;
            const std::string what = "pose " + std::to_string(pose.x) + "/" + std::to_string(pose.z) + " yaw " +
                                     std::to_string(yaw);
            ASSERT_TRUE(world.RunUntil([&] { return Waking(f); }, 100)) << what;
            EXPECT_GT(f.transform().Up().y, 0.999f) << what;
            EXPECT_TRUE(f.character->knockedDown());
            EXPECT_FALSE(f.Bool(game::StandUpState::jerkingHash));
            EXPECT_TRUE(f.Bool(game::StandUpState::wakeUpHash));
            EXPECT_EQ(f.body->Constraints(), eng::Constraints::FreezeRotationX | eng::Constraints::FreezeRotationZ);

            const eng::Vec3 held = f.Position();
            world.RunFrames(20);  // the wake-up animation plays: it stays put and upright
            EXPECT_NEAR(f.Position().x, held.x, 1e-3f);
            EXPECT_NEAR(f.Position().z, held.z, 1e-3f);
            EXPECT_GT(f.transform().Up().y, 0.999f);

            f.events->WakeUpAnimationFinished();
            EXPECT_TRUE(f.In<game::MoveState>()) << what;
            EXPECT_FALSE(f.character->knockedDown());
        }
    }
}

TEST_F(GameCoreStandUp, TheUprightTurnPutsTheCharacterAtTheWakeUpHeight) {
    // A few degrees of roll about the body's long axis away from the target pose, to either
    // side (the right axis up turns about lb, down about rb), at several headings: the turn
    // stands it exactly upright and keeps the heading it lay with.
    const float rolls[] = {3, 4.5f, -3, -4.5f};
    const float yaws[] = {0, 30, 135, 250};
    float x = 0;
    for (float roll : rolls) {
        for (float yaw : yaws) {
            const eng::Quat pose = eng::Quat::Euler(90, yaw, 0) * eng::Quat::AngleAxis(roll, eng::Vec3::Up());
            Fighter f = StandingUp({x, 0, 0}, pose);
            x += 3;
            world.RunFrames(1);
            const std::string what = "roll " + std::to_string(roll) + " yaw " + std::to_string(yaw);
            ASSERT_TRUE(Waking(f)) << what;
            // The turn is made in the step; the body then drops back from 0.1 towards the floor.
            EXPECT_GT(f.transform().Up().y, 0.9999f) << what;
            EXPECT_NEAR(eng::Angle(f.Forward(), eng::Quat::Euler(0, yaw, 0).Forward()), 0.0f, 0.5f) << what;
            EXPECT_NEAR(f.Position().y, 0.1f, 0.02f) << what;
        }
    }
}

TEST_F(GameCoreStandUp, OnlyASmallEnoughTiltIsTurnedUprightAtOnce) {
    const float limit = settings->wakeUpManualRotationAngle;
    const struct {
        float tilt;
        bool turned;
    } cases[] = {{limit - 0.1f, true}, {0.0f, true}, {limit + 0.1f, false}, {30.0f, false}};
    float x = 0;
    for (const auto& c : cases) {
        Fighter f = StandingUp({x, 0, 0}, {90 - c.tilt, 0, 0});
        x += 3;
        world.RunFrames(1);
        EXPECT_EQ(Waking(f), c.turned) << "tilt " << c.tilt;
    }
}

TEST_F(GameCoreStandUp, TheRollingForceActsAtTheUpperSideWhileTheBodyIsSlow) {
    // lf is turned to point along the body's up axis (level while it lies), so the direction
    // of the push tells which anchor took it: rf pushes along forward, lf along up.
    struct Case {
        eng::Vec3 pose;
        eng::Vec3 velocity;
        int anchor;  // 0 none, 1 rf, 2 lf
    };
    const Case cases[] = {
        {{0, 0, 90}, {}, 1},            // right axis up
        {{0, 0, -90}, {}, 2},           // right axis down
        {{-90, 0, 0}, {}, 1},           // face down: right axis level
        {{0, 0, 90}, {0, 1, 0}, 1},     // squared speed exactly 1 still gets it
        {{0, 0, 90}, {0, 1.1f, 0}, 0},  // faster: nothing this step
    };
    float x = 0;
    for (const Case& c : cases) {
        Fighter f = StandingUp({x, 0, 0}, c.pose);
        x += 3;
        f.physics->lf->transform().SetLocalRotation(eng::Quat::Euler(-90, 0, 0));
        world.RunFrames(1);  // rests the body
        f.body->SetVelocity(c.velocity);
        f.body->SetAngularVelocity({});
        const eng::Vec3 forward = f.Forward(), up = f.transform().Up();
        world.RunFrames(1);
        const eng::Vec3 v = f.body->Velocity();
        const float alongForward = eng::Dot(v, forward), alongUp = eng::Dot(v, up);
        EXPECT_EQ(alongForward > 0.3f, c.anchor == 1) << "case " << &c - cases << ": " << alongForward;
        EXPECT_EQ(alongUp > 0.3f, c.anchor == 2) << "case " << &c - cases << ": " << alongUp;
    }
}

TEST_F(GameCoreStandUp, AKickDuringTheWakeUpSendsItBackDown) {
    Fighter f = StandingUp({0, 0, 0}, {90, 0, 0});
    Fighter kicker = MakeFighter<test::ProbeBot>(world.engine, "Kicker", {0, 0, 3});
    world.RunFrames(1);
    ASSERT_TRUE(Waking(f));
    f.physics->Push(kicker.character, {0, 0, -5});
    EXPECT_TRUE(f.In<game::PushedState>());
    EXPECT_TRUE(f.character->knockedDown());
    EXPECT_EQ(f.physics->lastAttacker, kicker.character);
    EXPECT_EQ(f.physics->pushForce, eng::Vec3(0, 0, -5));
    EXPECT_TRUE(f.Bool(game::PushedState::jerkingHash));
    EXPECT_EQ(f.body->Constraints(), eng::Constraints::None);
    EXPECT_EQ(static_cast<test::ProbeBot*>(kicker.character)->kicksLanded, 1);

    f.events->WakeUpAnimationFinished();  // the old wake-up no longer counts
    EXPECT_TRUE(f.In<game::PushedState>());
    EXPECT_TRUE(f.character->knockedDown());

    // A kicker no taller than the victim would not knock it down, but one lying on the floor
    // stays down and goes back to standing up once the slide is over.
    ASSERT_TRUE(world.RunUntil([&] { return !f.In<game::PushedState>(); }, 300));
    EXPECT_TRUE(f.In<game::StandUpState>());
    EXPECT_TRUE(f.character->knockedDown());
}

TEST_F(GameCoreStandUp, BlocksPushTheLyingBodyAtMostEverySecondFrame) {
    Fighter f = StandingUp({0, 0, 0}, {90, 0, 0});
    Fighter kicker = MakeFighter(world.engine, "Kicker", {0, 0, 3});
    f.physics->lastAttacker = kicker.character;
    game::Block* block = test::LooseBlock(world.engine, {5, 0, 5});
    world.RunFrames(10);
    const int64_t n = eng::Time::Frame();

    test::FakeContact hit(&block->object(), {0, 0, 1});
    f.physics->OnCollisionBegin(hit.collision);
    EXPECT_TRUE(f.In<game::PushedState>());
    EXPECT_EQ(f.physics->pushForce, eng::Vec3(0, 0, block->pushForce()));
    EXPECT_EQ(f.physics->lastAttacker, nullptr);  // the block takes the credit away
    EXPECT_EQ(f.physics->lastBlockHitFrame, n);

    // Back to standing up within the same frame: the next contacts wait for frame n + 2.
    f.physics->SetActivity(game::Activity::StandUp);
    f.physics->OnCollisionStay(hit.collision);
    EXPECT_TRUE(f.In<game::StandUpState>());
    world.RunFrames(1);
    f.physics->SetActivity(game::Activity::StandUp);
    f.physics->OnCollisionStay(hit.collision);
    EXPECT_TRUE(f.In<game::StandUpState>());
    world.RunFrames(1);
    f.physics->SetActivity(game::Activity::StandUp);
    f.physics->OnCollisionStay(hit.collision);
    EXPECT_TRUE(f.In<game::PushedState>());
    EXPECT_EQ(f.physics->lastBlockHitFrame, n + 2);
}

}  // namespace
