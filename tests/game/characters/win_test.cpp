// A win: at once from idle or move, carried through kicks, pushes and stand-ups until a
// celebration is built, and the continue that takes a winner back into play.
#include <gtest/gtest.h>

#include "support/game_core_fixture.h"

namespace {

using test::Fighter;
using test::GameCoreTest;
using test::MakeFighter;

class GameCoreWin : public GameCoreTest {
protected:
    Fighter Tall() {
        Fighter f = MakeFighter(world.engine, "Tall", {0, 0, -30});
        GiveBlocks(f, 2);
        return f;
    }
};

TEST_F(GameCoreWin, IdleAndMovingCharactersCelebrateAtOnce) {
    Fighter idle = MakeFighter(world.engine, "Idle", {0, 0, 0});
    Fighter moving = MakeFighter(world.engine, "Moving", {3, 0, 0});
    moving.character->LetMove();
    for (const Fighter* f : {&idle, &moving}) {
        f->character->SetWinner();
        EXPECT_TRUE(f->In<game::CelebrateState>());
        EXPECT_FALSE(f->physics->isWinner);
        EXPECT_EQ(f->body->Constraints(), eng::Constraints::FreezeAll);
        EXPECT_FALSE(f->Bool(game::CelebrateState::movingHash));
        EXPECT_TRUE(f->Bool(game::CelebrateState::danceHash));
    }
}

TEST_F(GameCoreWin, APendingWinSurvivesEveryTransitionUntilACelebrationIsBuilt) {
    Fighter tall = Tall();
    Fighter small = MakeFighter(world.engine, "Small", {6, 0, -30});

    // Kick: the win waits for the end of the clip.
    Fighter kicker = MakeFighter(world.engine, "Kicker", {0, 0, 0});
    kicker.physics->kickTarget = std::make_shared<game::DirectionKickTarget>(eng::Vec3{}, eng::Vec3{0, 0, -1});
    kicker.physics->SetActivity(game::Activity::Kick);
    kicker.character->SetWinner();
    EXPECT_TRUE(kicker.In<game::KickState>());
    EXPECT_TRUE(kicker.physics->isWinner);
    kicker.events->KickAnimationFinished();
    EXPECT_TRUE(kicker.In<game::CelebrateState>());
    EXPECT_FALSE(kicker.physics->isWinner);

    // A kick entered while the win is pending ends in the celebration too.
    Fighter late = MakeFighter(world.engine, "Late", {3, 0, 0});
    late.physics->isWinner = true;
    late.physics->kickTarget = std::make_shared<game::DirectionKickTarget>(eng::Vec3{}, eng::Vec3{0, 0, -1});
    late.physics->SetActivity(game::Activity::Kick);
    late.events->KickAnimationFinished();
    EXPECT_TRUE(late.In<game::CelebrateState>());

    // Pushed while standing: celebrates once the slide ends.
    Fighter slid = MakeFighter(world.engine, "Slid", {6, 0, 0});
    slid.character->LetMove();
    slid.physics->Push(small.character, {0, 0, -3});
    slid.character->SetWinner();
    ASSERT_TRUE(world.RunUntil([&] { return !slid.In<game::PushedState>(); }, 300));
    EXPECT_TRUE(slid.In<game::CelebrateState>());

    // Knocked down: pushed, stand-up, wake-up, and only then the celebration.
    Fighter downed = MakeFighter(world.engine, "Downed", {9, 0, 0});
    downed.character->LetMove();
    downed.physics->Push(tall.character, {0, 0, -3});
    downed.character->SetWinner();
    ASSERT_TRUE(world.RunUntil(
        [&] {
            auto* s = downed.StateAs<game::StandUpState>();
            return s && s->wakingUp;
        },
        400));
    EXPECT_TRUE(downed.physics->isWinner);
    downed.events->WakeUpAnimationFinished();
    EXPECT_TRUE(downed.In<game::CelebrateState>());
    EXPECT_FALSE(downed.physics->isWinner);
}

TEST_F(GameCoreWin, AContinueBeforeTheCelebrationOnlyClearsThePendingWin) {
    Fighter kicker = MakeFighter(world.engine, "Kicker", {0, 0, 0});
    kicker.physics->kickTarget = std::make_shared<game::DirectionKickTarget>(eng::Vec3{}, eng::Vec3{0, 0, -1});
    kicker.physics->SetActivity(game::Activity::Kick);
    kicker.character->SetWinner();
    kicker.character->ContinueAfterWin();
    EXPECT_FALSE(kicker.physics->isWinner);
    kicker.events->KickAnimationFinished();  // the kick had already chosen to celebrate
    ASSERT_TRUE(kicker.In<game::CelebrateState>());
    EXPECT_FALSE(kicker.StateAs<game::CelebrateState>()->continueRequested);
}

TEST_F(GameCoreWin, TheDanceStopsAtTheEndOfTheClipAfterAContinue) {
    Fighter f = MakeFighter(world.engine, "Winner", {0, 0, 0});
    f.character->LetMove();
    f.character->SetWinner();
    ASSERT_TRUE(f.In<game::CelebrateState>());

    f.events->WinAnimationFinished();  // no continue yet: the dance goes on
    EXPECT_TRUE(f.In<game::CelebrateState>());

    // Declared the winner again while dancing: ignored, and a continue then only clears it.
    f.character->SetWinner();
    EXPECT_TRUE(f.physics->isWinner);
    f.character->ContinueAfterWin();
    EXPECT_FALSE(f.physics->isWinner);
    f.events->WinAnimationFinished();
    EXPECT_TRUE(f.In<game::CelebrateState>());

    // The real continue: at the next end of the clip, back to moving.
    f.character->ContinueAfterWin();
    EXPECT_TRUE(f.In<game::CelebrateState>());
    f.events->WinAnimationFinished();
    EXPECT_TRUE(f.In<game::MoveState>());
    EXPECT_FALSE(f.Bool(game::CelebrateState::winnerHash));
    EXPECT_FALSE(f.Bool(game::CelebrateState::danceHash));
    EXPECT_TRUE(f.Bool(game::CelebrateState::movingHash));
}

TEST_F(GameCoreWin, APushOnACelebratingCharacterOnlyReachesTheAttacker) {
    Fighter f = MakeFighter(world.engine, "Winner", {0, 0, 0});
    Fighter kicker = MakeFighter<test::ProbeBot>(world.engine, "Kicker", {0, 0, 2});
    f.character->SetWinner();
    f.physics->Push(kicker.character, {0, 0, -10});
    world.RunFrames(10);
    EXPECT_TRUE(f.In<game::CelebrateState>());
    EXPECT_EQ(static_cast<test::ProbeBot*>(kicker.character)->kicksLanded, 1);
    EXPECT_NEAR(f.Position().z, 0.0f, 1e-3f);
}

}  // namespace
