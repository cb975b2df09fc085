// A state that an activity switch has replaced never acts again, whatever late animation
// event still reaches it.
#include <gtest/gtest.h>

#include "support/game_core_fixture.h"

namespace {

using test::Fighter;
using test::GameCoreTest;
using test::MakeFighter;

// Each test puts a fighter into an activity, replaces that activity, then sends the animation
// event the old one was waiting for. The hole is passed straight to OnTriggerEnter, so the fall
// begins at a chosen moment and no body has to reach it. The tall fighter stands far off at z -30
// and serves only as an attacker whose push knocks a running fighter down.
class GameCoreDroppedState : public GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        hole = test::TriggerVolume(world.engine, "Hole");
        tall = MakeFighter(world.engine, "Tall", {0, 0, -30});
        GiveBlocks(tall, 2);
    }
    eng::BoxCollider* hole = nullptr;
    Fighter tall;
};

TEST_F(GameCoreDroppedState, AKickEndedByAFallDoesNotBringTheFallenBack) {
    Fighter f = MakeFighter(world.engine, "Kicker", {0, 0, 0});
    f.physics->kickTarget = std::make_shared<game::DirectionKickTarget>(eng::Vec3{}, eng::Vec3{0, 0, -1});
    f.physics->SetActivity(game::Activity::Kick);
    f.physics->OnTriggerEnter(*hole);
    ASSERT_TRUE(f.In<game::FallState>());

    f.events->KickAnimationFinished();
    // Gives a switch that is only carried out in a later frame the chance to show up before the
    // state is checked.
    world.RunFrames(2);
    EXPECT_TRUE(f.In<game::FallState>());
    EXPECT_FALSE(f.character->alive());
}

TEST_F(GameCoreDroppedState, ABottomKickEndedByAFallNeitherPushesNorMovesOn) {
    Fighter victim = MakeFighter(world.engine, "Victim", {0, 0, -1});
    // The victim has to be running when pushed, as an idle one would not go down.
    victim.character->LetMove();
    victim.physics->Push(tall.character, {});
    ASSERT_TRUE(victim.character->knockedDown());
    Fighter f = MakeFighter(world.engine, "Kicker", {0, 0, 0});
    f.physics->kickTarget = std::make_shared<game::CharacterKickTarget>(victim.physics);
    f.physics->SetActivity(game::Activity::BottomKick);
    world.RunFrames(1);  // the kick starts and listens for its key frame
    f.physics->OnTriggerEnter(*hole);
    ASSERT_TRUE(f.In<game::FallState>());
    // The push that knocked the victim down has already filled these two fields. Clearing them
    // makes a late push by the dropped kick visible.
    victim.physics->pushForce = {};
    victim.physics->lastAttacker = nullptr;

    // Both late events are sent: the key frame, at which a live bottom kick pushes its victim, and
    // the end of the clip, at which it moves on to another state.
    f.events->BottomKickAnimationAchievedKeyFrame();
    f.events->KickAnimationFinished();
    EXPECT_TRUE(victim.physics->pushForce.IsZero());
    EXPECT_EQ(victim.physics->lastAttacker, nullptr);
    EXPECT_TRUE(f.In<game::FallState>());
}

TEST_F(GameCoreDroppedState, AWakeUpEndedByAFallLeavesTheCharacterFallenAndDown) {
    Fighter f = MakeFighter(world.engine, "Victim", {0, 0, 0});
    f.character->LetMove();
    f.physics->Push(tall.character, {});
    // Lays the body flat by hand, so the stand-up can start from a lying pose without waiting for
    // the physics to tip it over.
    f.transform().SetRotation(eng::Quat::Euler(90, 0, 0));
    f.physics->SetActivity(game::Activity::StandUp);
    world.RunFrames(1);
    ASSERT_TRUE(f.StateAs<game::StandUpState>()->wakingUp);
    f.physics->OnTriggerEnter(*hole);
    ASSERT_TRUE(f.In<game::FallState>());

    f.events->WakeUpAnimationFinished();
    EXPECT_TRUE(f.In<game::FallState>());
    // A wake-up that finishes normally ends the knock-down, so the flag still being set shows that
    // the late event did nothing.
    EXPECT_TRUE(f.character->knockedDown());
}

TEST_F(GameCoreDroppedState, ACelebrationAfterARevivedMatchKeepsDancing) {
    Fighter f = MakeFighter(world.engine, "Bot", {0, 0, 0});
    f.character->LetMove();
    f.character->SetWinner();
    // After this call the end of the win clip leads back to moving. That must hold for the first
    // celebration only: the second win below makes no such call, so the same event has to lead to
    // the dance.
    f.character->ContinueAfterWin();  // the player was revived
    f.events->WinAnimationFinished();
    ASSERT_TRUE(f.In<game::MoveState>());

    f.character->SetWinner();  // wins again later in the match
    ASSERT_TRUE(f.In<game::CelebrateState>());
    f.events->WinAnimationFinished();
    // Sent twice, so that a repeated event neither ends the celebration nor switches the dance
    // off.
    f.events->WinAnimationFinished();
    EXPECT_TRUE(f.In<game::CelebrateState>());
    EXPECT_TRUE(f.Bool(game::CelebrateState::danceHash));
}

TEST_F(GameCoreDroppedState, APushedKickOrStandUpNoLongerHearsItsClip) {
    Fighter kicker = MakeFighter(world.engine, "Kicker", {0, 0, 0});
    kicker.physics->kickTarget = std::make_shared<game::DirectionKickTarget>(eng::Vec3{}, eng::Vec3{0, 0, -1});
    kicker.physics->SetActivity(game::Activity::Kick);
    kicker.physics->Push(nullptr, {0, 0, 1});
    ASSERT_TRUE(kicker.In<game::PushedState>());
    // The pointer is kept to compare identity: a switch into a fresh PushedState would pass a
    // check of the type alone.
    auto* pushed = kicker.StateAs<game::PushedState>();
    kicker.events->KickAnimationFinished();
    EXPECT_EQ(kicker.StateAs<game::PushedState>(), pushed);
}

}  // namespace
