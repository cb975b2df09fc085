// Idle and move: the turn, the drive along the old heading, the speed cap, entry steps and
// the kick finder's answer.
#include <cmath>

#include <gtest/gtest.h>

#include "support/game_core_fixture.h"

namespace {

using test::Fighter;
using test::GameCoreTest;
using test::MakeFighter;

class GameCoreMove : public GameCoreTest {};

// Drops the vertical part, so that settling on the floor doesn't count towards pace or heading.
eng::Vec3 Flat(eng::Vec3 v) { return {v.x, 0, v.z}; }

TEST_F(GameCoreMove, TurnsItsForwardAxisOntoTheDirectionInOneStep) {
    struct Case {
        float yaw;
        eng::Vec3 direction;
        // The absolute yaw after the turn, not the change: from 90, steering to (0,0,1) must end
        // at 0.
        float newYaw;
    };
    // Forward (0,0,1) steered to (1,0,0): angle 90, cross (0,-1,0), so yaw 0 - (-90) = 90.
    const Case cases[] = {
        {0, {1, 0, 0}, 90}, {0, {-1, 0, 0}, -90}, {90, {0, 0, 1}, 0}, {30, {0, 0, -1}, 180}, {0, {2, 0, 2}, 45},
    };
    float x = 0;
    for (const Case& c : cases) {
        Fighter f = MakeFighter(world.engine, "Bot", {x, 0, 0}, c.yaw);
        x += 4;
        f.character->LetMove();
        f.input->direction = c.direction;
        world.RunFrames(1);  // the first frame's step runs before the input is read
        EXPECT_NEAR(eng::Angle(f.Forward(), eng::Quat::Euler(0, c.yaw, 0).Forward()), 0.0f, 0.1f);
        world.RunFrames(1);
        // The heading is checked twice, against the yaw from the table and against the raw
        // direction. {2, 0, 2} isn't unit length, but only its angle counts: both give 45 degrees.
        const eng::Vec3 want = eng::Quat::Euler(0, c.newYaw, 0).Forward();
        EXPECT_NEAR(eng::Angle(f.Forward(), want), 0.0f, 0.05f) << "yaw " << c.yaw;
        EXPECT_NEAR(eng::Angle(f.Forward(), c.direction), 0.0f, 0.05f);
        EXPECT_NEAR(f.Forward().y, 0.0f, 1e-4f);
    }
}

// The body runs opposite to its forward axis. Frame 1 only reads the input, frame 2 turns the body
// but still pushes with the heading it had before the turn, and frame 3 is the first to drive
// along -X.
TEST_F(GameCoreMove, TheStepThatTurnsStillDrivesAlongTheOldHeading) {
    Fighter f = MakeFighter(world.engine, "Bot", {0, 0, 0});  // forward +Z: runs towards -Z
    f.character->LetMove();
    f.input->direction = {1, 0, 0};
    world.RunFrames(1);
    world.RunFrames(1);  // turn to +X, drive still along -Z
    EXPECT_LT(f.body->Velocity().z, -0.5f);
    EXPECT_NEAR(f.body->Velocity().x, 0.0f, 0.02f);
    world.RunFrames(1);  // now along -X
    EXPECT_LT(f.body->Velocity().x, -0.5f);
}

TEST_F(GameCoreMove, WithoutSteeringItKeepsItsHeadingAndRunsAtTheCalibratedPace) {
    Fighter f = MakeFighter(world.engine, "Bot", {0, 0, 0}, 90);  // runs towards -X
    f.character->LetMove();
    world.RunFrames(60);
    f.input->direction = {0, 0, -1};
    // Two frames are the minimum: the first reads the direction after its step has run, the second
    // turns.
    world.RunFrames(2);
    f.input->direction = {};  // zero again: no steering, keep the new heading
    // Long enough for the earlier run towards -X to fade, since the velocity must lie within 2
    // degrees of the new course, +Z.
    world.RunFrames(60);
    EXPECT_NEAR(eng::Angle(f.Forward(), {0, 0, -1}), 0.0f, 0.05f);
    const eng::Vec3 v = Flat(f.body->Velocity());
    EXPECT_NEAR(eng::Angle(v, {0, 0, 1}), 0.0f, 2.0f);
    EXPECT_NEAR(v.Magnitude(), 2.79f, 0.3f);
    EXPECT_TRUE(f.In<game::MoveState>());
}

// The speed is limited at the start of a step and the drive is added afterwards, so a reading
// taken between frames may exceed maxSpeed. That is why the limit is checked on the probe's value.
TEST_F(GameCoreMove, TheCapActsOnTheVelocityCarriedIntoEachStep) {
    Fighter f = MakeFighter(world.engine, "Bot", {0, 0, 0});
    auto* probe = f.root->AddComponent<test::StepProbe>();
    probe->body = f.body;
    f.character->LetMove();
    world.RunFrames(100);
    EXPECT_LE(probe->fastest, f.physics->maxSpeed + 1e-4f);
    EXPECT_GT(f.body->Velocity().Magnitude(), 2.0f);  // the drive is integrated after the cap
}

TEST_F(GameCoreMove, EntryClearsInputAndKnockDownAndMarksBothFeet) {
    Fighter f = MakeFighter(world.engine, "Bot", {0, 0, 0});
    int steps = 0;
    f.events->OnLeftLegStep.SubscribeFn([&] { ++steps; });
    f.events->OnRightLegStep.SubscribeFn([&] { ++steps; });
    // Cleared first, so that the constraints found below can only come from entering the state. No
    // frame runs before those checks.
    f.body->SetConstraints(0);
    f.character->LetMove();
    EXPECT_EQ(f.input->clears, 1);
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(f.Bool(game::MoveState::movingHash));
    EXPECT_EQ(f.body->Constraints(), game::MoveState::kConstraints);
    EXPECT_TRUE(f.character->isMoveAllowed);

    // Knocked down by a taller rival, then sent back to moving: no longer down.
    Fighter tall = MakeFighter(world.engine, "Tall", {3, 0, 0});
    // One block makes Tall 2 high against 1, which just meets the at-least-twice rule. At 3 units
    // apart the distance rule (0.75 between bots) would not knock anyone down.
    GiveBlocks(tall, 1);
    f.physics->Push(tall.character, {0, 0, 1});
    ASSERT_TRUE(f.character->knockedDown());
    f.physics->SetActivity(game::Activity::Move);
    EXPECT_FALSE(f.character->knockedDown());
    EXPECT_EQ(f.input->clears, 2);
}

TEST_F(GameCoreMove, AFoundTargetStartsTheMatchingKick) {
    Fighter standing = MakeFighter(world.engine, "Standing", {0, 0, 3});
    Fighter lying = MakeFighter(world.engine, "Lying", {3, 0, 3});
    Fighter tall = MakeFighter(world.engine, "Tall", {6, 0, 3});
    GiveBlocks(tall, 1);
    // An idle character passes a push on to the attacker without falling, so it has to be moving
    // first.
    lying.character->LetMove();
    // A zero push is enough, as heights decide the knock-down, not force. The victim stays down
    // while it stands up, until the wake-up animation ends, so the second case still finds it
    // down.
    lying.physics->Push(tall.character, {});  // knocked down
    ASSERT_TRUE(lying.physics->knockedDown());

    struct Case {
        std::shared_ptr<game::KickTarget> target;
        const char* activity;
    };
    // A character target gives the low kick only if that character is down; a bare direction has
    // nobody to check and gives the normal one.
    const Case cases[] = {
        {std::make_shared<game::CharacterKickTarget>(standing.physics), "Kick"},
        {std::make_shared<game::CharacterKickTarget>(lying.physics), "BottomKick"},
        {std::make_shared<game::DirectionKickTarget>(eng::Vec3{0, 0, 0}, eng::Vec3{0, 0, -1}), "Kick"},
    };
    float x = -6;
    for (const Case& c : cases) {
        Fighter kicker = MakeFighter<test::ProbeBot>(world.engine, "Kicker", {x, 0, -3});
        x -= 3;
        kicker.character->LetMove();
        kicker.kick->next = c.target;
        world.RunFrames(1);
        EXPECT_STREQ(test::ActivityName(*kicker.physics), c.activity);
        EXPECT_EQ(kicker.physics->kickTarget, c.target);
    }
}

TEST_F(GameCoreMove, TheFinderIsAskedEveryFrameAndANullAnswerOverwritesTheOldTarget) {
    Fighter f = MakeFighter(world.engine, "Bot", {0, 0, 0});
    f.character->LetMove();
    // A leftover target that would allow a kick: if the null answer were skipped instead of
    // stored, it would still be there after the frames.
    f.physics->kickTarget = std::make_shared<game::DirectionKickTarget>(eng::Vec3{}, eng::Vec3{0, 0, 1});
    world.RunFrames(3);
    EXPECT_EQ(f.kick->asked, 3);
    EXPECT_EQ(f.physics->kickTarget, nullptr);
    EXPECT_TRUE(f.In<game::MoveState>());
}

TEST_F(GameCoreMove, IdleHoldsStillAndAKickOnlyReachesTheAttacker) {
    Fighter idle = MakeFighter(world.engine, "Idle", {0, 0, 0});
    Fighter kicker = MakeFighter<test::ProbeBot>(world.engine, "Kicker", {0, 0, 2});
    world.RunFrames(1);
    // Strong enough to show in the velocity and position checks if idle let it through.
    idle.physics->Push(kicker.character, {0, 0, -10});
    idle.body->SetVelocity({3, 0, 0});  // whatever a contact gives it is cancelled next step
    world.RunFrames(1);
    EXPECT_TRUE(idle.In<game::IdleState>());
    EXPECT_EQ(static_cast<test::ProbeBot*>(kicker.character)->kicksLanded, 1);
    EXPECT_NEAR(idle.body->Velocity().Magnitude(), 0.0f, 0.25f);
    world.RunFrames(5);
    EXPECT_NEAR(idle.Position().x, 0.0f, 0.02f);
    EXPECT_NEAR(idle.Position().z, 0.0f, 0.02f);
}

}  // namespace
