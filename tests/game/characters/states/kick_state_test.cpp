// The two kicks: turning to the target, the end of the clip, pushes that end a kick, the bottom
// kick's aim and key-frame push, and targets that leave the level.
#include <gtest/gtest.h>

#include "support/game_core_fixture.h"

namespace {

using test::Fighter;
using test::GameCoreTest;
using test::MakeFighter;

class GameCoreKick : public GameCoreTest {
protected:
    // A fighter standing at `at` that starts kicking `target` now, as the move state would.
    Fighter Kicker(eng::Vec3 at, float yaw, std::shared_ptr<game::KickTarget> target) {
        Fighter f = MakeFighter<test::ProbeBot>(world.engine, "Kicker", at, yaw);
        const bool bottom = target->IsKnockedDown();
        f.physics->kickTarget = std::move(target);
        f.physics->SetActivity(bottom ? game::Activity::BottomKick : game::Activity::Kick);
        return f;
    }
    static test::ProbeBot& Probe(const Fighter& f) { return *static_cast<test::ProbeBot*>(f.character); }
    // A rival lying knocked down at `at`.
    Fighter Downed(eng::Vec3 at) {
        Fighter f = MakeFighter(world.engine, "Downed", at);
        Fighter tall = MakeFighter(world.engine, "Tall", at + eng::Vec3(0, 0, -30));
        GiveBlocks(tall, 1);
        f.character->LetMove();
        f.physics->Push(tall.character, {});
        return f;
    }
};

TEST_F(GameCoreKick, TheKickerStandsTurnsToItsTargetAndGoesOnAtTheEndOfTheClip) {
    Fighter rival = MakeFighter(world.engine, "Rival", {3, 0, 0});
    Fighter kicker = Kicker({0, 0, 0}, 0, std::make_shared<game::CharacterKickTarget>(rival.physics));
    ASSERT_TRUE(kicker.In<game::KickState>());
    EXPECT_TRUE(kicker.Bool(game::KickState::kickHash));
    EXPECT_EQ(Probe(kicker).kickStarts, 1);
    kicker.body->SetVelocity({0, 0, -2});  // it stands while it kicks
    world.RunFrames(1);
    // Facing the rival: minus the forward axis points at it.
    EXPECT_NEAR(eng::Angle(-kicker.Forward(), rival.Position() - kicker.Position()), 0.0f, 0.1f);
    EXPECT_LT(eng::Vec3(kicker.body->Velocity().x, 0, kicker.body->Velocity().z).Magnitude(), 0.05f);

    // The rival moves: the kicker follows it.
    rival.transform().SetPosition({0, 0, 3});
    world.RunFrames(2);
    EXPECT_NEAR(eng::Angle(-kicker.Forward(), rival.Position() - kicker.Position()), 0.0f, 0.1f);

    kicker.events->KickAnimationFinished();
    EXPECT_TRUE(kicker.In<game::MoveState>());
    EXPECT_EQ(kicker.physics->kickTarget, nullptr);
}

TEST_F(GameCoreKick, FacingTurnTable) {
    struct Case {
        eng::Vec3 target;  // relative to the kicker, in its own frame (forward axis +Z)
        float yawTurn;     // how far its yaw turns
        float yawBefore = 0;
    };
    const Case cases[] = {
        {{0, 0, -2}, 0},    // straight in front: no turn
        {{0, 0, 2}, -180},  // straight behind: a = 180, cy = 0, yaw - 180
        {{2, 0, 0}, -90},
        {{-2, 0, 0}, 90},
        {{2, 0, -2}, -45},
        // The same from other headings, across the wrap of the yaw at 0 and 360.
        {{2, 0, 0}, -90, 30},
        {{-2, 0, 0}, 90, 300},
        {{-2, 0, -2}, 45, 340},
        {{0, 0, 2}, -180, 200},
    };
    float x = 0;
    for (const Case& c : cases) {
        const eng::Vec3 at{x, 0, 0};
        x += 6;
        const eng::Vec3 offset = eng::Quat::Euler(0, c.yawBefore, 0) * (c.target * 0.5f);
        Fighter kicker = Kicker(at, c.yawBefore, std::make_shared<game::DirectionKickTarget>(at + offset, offset));
        world.RunFrames(1);
        ASSERT_TRUE(kicker.In<game::KickState>());
        EXPECT_NEAR(eng::Angle(kicker.Forward(), eng::Quat::Euler(0, c.yawBefore + c.yawTurn, 0).Forward()), 0.0f, 0.1f)
            << c.target.x << "," << c.target.y << "," << c.target.z << " from yaw " << c.yawBefore;
        EXPECT_NEAR(eng::Angle(-kicker.Forward(), offset), 0.0f, 0.1f);  // it faces the point
    }
}

TEST_F(GameCoreKick, AnyPushEndsAKickAndAFencePushTakesTheCreditAway) {
    Fighter earlier = MakeFighter(world.engine, "Earlier", {5, 0, 5});
    Fighter kicker = Kicker({0, 0, 0}, 0, std::make_shared<game::DirectionKickTarget>(eng::Vec3{}, eng::Vec3{0, 0, -1}));
    kicker.physics->lastAttacker = earlier.character;
    kicker.physics->Push(nullptr, {1, 0, 0});
    EXPECT_TRUE(kicker.In<game::PushedState>());
    EXPECT_EQ(kicker.physics->lastAttacker, nullptr);
    EXPECT_EQ(kicker.physics->kickTarget, nullptr);
    EXPECT_EQ(kicker.physics->pushForce, eng::Vec3(1, 0, 0));
    EXPECT_EQ(kicker.events->OnKickAnimationFinished.Count(), 0);
}

TEST_F(GameCoreKick, TheBottomKickAimsOnceOnlyBeyondItsAngle) {
    struct Case {
        float bearing;  // degrees from the kicker's facing direction to the target's origin
        bool turns;
    };
    const float limit = settings->maxBottomKickWithoutAimingAngle;
    const Case cases[] = {{0, false}, {limit - 1, false}, {limit + 1, true}, {120, true}, {-90, true}};
    float x = 0;
    for (const Case& c : cases) {
        const eng::Vec3 at{x, 0, 0};
        x += 8;
        // The facing direction is -Z; turn it by the bearing about up to find the target's origin.
        const eng::Vec3 toTarget = eng::Quat::AngleAxis(c.bearing, eng::Vec3::Up()) * eng::Vec3(0, 0, -2);
        Fighter rival = Downed(at + toTarget - eng::Vec3(0, 0.6f, 0));
        rival.physics->origin->transform().SetPosition(at + toTarget);  // its origin, level with the kicker's root
        Fighter kicker = Kicker(at, 0, std::make_shared<game::CharacterKickTarget>(rival.physics));
        ASSERT_TRUE(kicker.In<game::BottomKickState>());
        EXPECT_FALSE(kicker.Bool(game::BottomKickState::bottomKickHash));  // nothing before its first step
        EXPECT_EQ(Probe(kicker).kickStarts, 0);
        world.RunFrames(1);  // aim, trigger, and the turn lands with this step
        EXPECT_TRUE(kicker.Bool(game::BottomKickState::bottomKickHash));
        EXPECT_EQ(Probe(kicker).kickStarts, 1);
        EXPECT_EQ(kicker.body->Constraints(), eng::Constraints::FreezeRotationX | eng::Constraints::FreezeRotationZ);
        const float facingError = eng::Angle(-kicker.Forward(), toTarget);
        if (c.turns) EXPECT_NEAR(facingError, 0.0f, 0.2f) << c.bearing;
        else EXPECT_NEAR(eng::Angle(kicker.Forward(), {0, 0, 1}), 0.0f, 0.05f) << c.bearing;
        // Aimed once: moving the target afterwards turns nobody.
        const eng::Vec3 before = kicker.Forward();
        rival.physics->origin->transform().SetPosition(at + eng::Vec3(5, 0, 5));
        world.RunFrames(3);
        EXPECT_NEAR(eng::Angle(kicker.Forward(), before), 0.0f, 0.05f);
        EXPECT_TRUE(kicker.body->Velocity().IsZero() || kicker.body->Velocity().Magnitude() < 0.25f);
    }
}

TEST_F(GameCoreKick, TheBottomKickPushesAtItsKeyFrameWithTheHeadingOfThatMoment) {
    struct Case {
        float kickerYawAtKeyFrame;
        float basePower;
    };
    const Case cases[] = {{0, 9}, {90, 9}, {45, 20}, {0, 0}};
    float x = 0;
    for (const Case& c : cases) {
        const eng::Vec3 at{x, 0, 0};
        x += 8;
        Fighter rival = Downed(at + eng::Vec3(0, 0, -1));
        Fighter kicker = Kicker(at, 0, std::make_shared<game::CharacterKickTarget>(rival.physics));
        kicker.character->baseKickPower = c.basePower;
        world.RunFrames(1);
        ASSERT_TRUE(kicker.In<game::BottomKickState>());
        kicker.transform().SetRotation(eng::Quat::Euler(0, c.kickerYawAtKeyFrame, 0));
        rival.physics->pushForce = {};

        kicker.events->BottomKickAnimationAchievedKeyFrame();
        const eng::Vec3 f = kicker.Forward();
        const float k = kicker.character->kickForce();
        EXPECT_EQ(rival.physics->pushForce, eng::Vec3(-f.x * k, settings->bottomKickUpForce, -f.z * k));
        EXPECT_EQ(rival.physics->lastAttacker, kicker.character);
        EXPECT_EQ(Probe(kicker).kicksLanded, 1);
        EXPECT_TRUE(kicker.In<game::BottomKickState>());  // runs on to the end of the clip

        kicker.events->KickAnimationFinished();
        EXPECT_TRUE(kicker.In<game::MoveState>());
        EXPECT_EQ(kicker.physics->kickTarget, nullptr);
    }
}

TEST_F(GameCoreKick, APushBeforeTheBottomKicksFirstStepEndsItUnstarted) {
    Fighter rival = Downed({0, 0, -1});
    Fighter kicker = Kicker({0, 0, 0}, 0, std::make_shared<game::CharacterKickTarget>(rival.physics));
    Fighter other = MakeFighter(world.engine, "Other", {4, 0, 4});
    ASSERT_TRUE(kicker.In<game::BottomKickState>());
    kicker.physics->Push(other.character, {0, 0, 2});
    EXPECT_TRUE(kicker.In<game::PushedState>());
    EXPECT_FALSE(kicker.Bool(game::BottomKickState::bottomKickHash));
    EXPECT_EQ(Probe(kicker).kickStarts, 0);
    EXPECT_EQ(kicker.events->OnBottomKickAnimationAchievedKeyFrame.Count(), 0);
    EXPECT_EQ(kicker.physics->lastAttacker, other.character);
}

TEST_F(GameCoreKick, ARivalThatLeavesTheLevelMidKickIsTreatedAsGone) {
    // Ordinary kick: the kicker keeps its heading and ends the kick as usual.
    Fighter rival = MakeFighter(world.engine, "Rival", {3, 0, 5});
    Fighter kicker = Kicker({0, 0, 5}, 0, std::make_shared<game::CharacterKickTarget>(rival.physics));
    world.RunFrames(3);
    const eng::Vec3 heading = kicker.Forward();
    rival.character->RemoveFromLevel();
    world.RunFrames(3);
    EXPECT_TRUE(kicker.physics->kickTarget->IsGoneOrIs(nullptr));
    EXPECT_NEAR(eng::Angle(kicker.Forward(), heading), 0.0f, 0.05f);
    kicker.events->KickAnimationFinished();
    EXPECT_TRUE(kicker.In<game::MoveState>());

    // Bottom kick: the key frame finds nobody to push.
    Fighter lying = Downed({10, 0, -1});
    Fighter bottom = Kicker({10, 0, 0}, 0, std::make_shared<game::CharacterKickTarget>(lying.physics));
    world.RunFrames(1);
    ASSERT_TRUE(bottom.In<game::BottomKickState>());
    lying.character->RemoveFromLevel();
    world.RunFrames(1);
    bottom.events->BottomKickAnimationAchievedKeyFrame();
    EXPECT_EQ(Probe(bottom).kicksLanded, 0);
    bottom.events->KickAnimationFinished();
    EXPECT_TRUE(bottom.In<game::MoveState>());

    // A target removed before the bottom kick's first step: no aim, the kick still plays.
    Fighter lying2 = Downed({20, 0, -1});
    Fighter early = Kicker({20, 0, 0}, 60, std::make_shared<game::CharacterKickTarget>(lying2.physics));
    lying2.character->RemoveFromLevel();
    world.RunFrames(2);
    EXPECT_TRUE(early.Bool(game::BottomKickState::bottomKickHash));
    EXPECT_NEAR(eng::Angle(early.Forward(), eng::Quat::Euler(0, 60, 0).Forward()), 0.0f, 0.05f);
}

TEST_F(GameCoreKick, KickTargetsReadTheirRivalLive) {
    Fighter rival = MakeFighter(world.engine, "Rival", {2, 0, 0});
    Fighter other = MakeFighter(world.engine, "Other", {-2, 0, 0});
    Fighter tall = MakeFighter(world.engine, "Tall", {6, 0, 6});
    GiveBlocks(tall, 1);
    auto target = std::make_shared<game::CharacterKickTarget>(rival.physics);
    EXPECT_FALSE(target->IsKnockedDown());
    EXPECT_FALSE(target->IsGoneOrIs(other.root));
    EXPECT_TRUE(target->IsGoneOrIs(rival.root));
    EXPECT_EQ(target->GetOriginPosition(), rival.physics->originPosition());

    rival.character->LetMove();
    rival.physics->Push(tall.character, {});
    EXPECT_TRUE(target->IsKnockedDown());
    rival.transform().SetPosition({3, 0, 1});
    EXPECT_EQ(target->GetPosition(), eng::Vec3(3, 0, 1));

    rival.character->RemoveFromLevel();
    EXPECT_TRUE(target->IsGoneOrIs(other.root));
    EXPECT_FALSE(target->IsKnockedDown());

    const game::DirectionKickTarget point({1, 0, 2}, {0, 0, -1});
    EXPECT_EQ(point.GetPosition(), eng::Vec3(1, 0, 0));
    EXPECT_EQ(point.GetOriginPosition(), eng::Vec3(1, 0, 0));
    EXPECT_FALSE(point.IsGoneOrIs(other.root));
    EXPECT_FALSE(point.IsGoneOrIs(nullptr));
    EXPECT_EQ(game::DirectionKickTarget({0, 0, 0}, {3, 0, 4}).point(), eng::Vec3(6, 0, 8));  // not normalised
}

}  // namespace
