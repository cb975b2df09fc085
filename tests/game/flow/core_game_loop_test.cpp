// The match loop: the crown rule, the HUD counts, the bots held weakly, the player's falls with
// and without a revive, and the last bot's fall, all through the real exit and results screen.
#include "game/flow/core_game_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/characters/kick_target.h"
#include "game/characters/states/celebrate_state.h"
#include "game/characters/states/kick_state.h"
#include "support/match_world.h"

namespace {

using test::Fighter;
using test::MatchTest;

class GameCoreGameLoop : public MatchTest {};

// Each row: fresh characters, the player first; heights, who wears the crown before, whether
// the player has fallen, and who must wear it after (-1: nobody, for a fallen player alone).
TEST_F(GameCoreGameLoop, TheCrownStaysWithItsHolderUntilSomeoneIsStrictlyTallerAndTheLastOneWins) {
    struct Row {
        const char* name;
        std::vector<int> heights;  // player, then the bots in list order
        int holder;                // -1: no crown shows
        bool playerFallen;
        int crowned;
        bool winner;  // the crowned one is declared the winner
    };
    const Row rows[] = {
        {"the holder keeps a tie", {2, 2, 2}, 2, false, 2, false},
        {"a strictly taller bot takes it", {2, 3, 2}, 2, false, 1, false},
        {"no holder: a tie goes to the player", {3, 3, 1}, -1, false, 0, false},
        {"no holder: ties among bots by list order", {1, 2, 2}, -1, false, 1, false},
        {"a holder out of the tallest: the player first", {2, 2, 1}, 2, false, 0, false},
        {"a holder out of the tallest: then the bots in order", {1, 2, 3, 3}, 1, false, 2, false},
        {"a fallen player loses the crown it held", {1, 2, 2}, 0, true, 1, false},
        {"the player alone wins", {2}, -1, false, 0, true},
        {"the last bot after the player's fall wins", {1, 1}, 0, true, 1, true},
        {"a fallen player alone wears nothing", {1}, 0, true, -1, false},
    };
    Build(0);
    eng::Engine& e = E();
    float z = 20;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        z += 10;
        std::vector<Fighter> fighters;
        fighters.push_back(test::MakeFighter<game::UserCharacter>(e, "User", {0, 0, z}, 0, blockTemplate));
        for (size_t i = 1; i < row.heights.size(); ++i)
            fighters.push_back(test::MakeFighter(e, "Bot", {4.0f * float(i), 0, z}, 0, blockTemplate));
        if (row.playerFallen) Fall(fighters[0]);
        loop->userCharacter = static_cast<game::UserCharacter*>(fighters[0].character);
        loop->bots.clear();
        for (size_t i = 0; i < fighters.size(); ++i) {
            Grow(fighters[i], row.heights[i] - 1);
            ASSERT_EQ(fighters[i].character->height(), row.heights[i]);
            fighters[i].character->ShowCrown(int(i) == row.holder);
            if (i > 0) loop->bots.emplace_back(static_cast<game::BotCharacter*>(fighters[i].character));
        }

        loop->UpdateCrowns();

        for (size_t i = 0; i < fighters.size(); ++i) {
            EXPECT_EQ(fighters[i].character->isCrownVisible(), int(i) == row.crowned) << "character " << i;
            EXPECT_EQ(fighters[i].In<game::CelebrateState>(), row.winner && int(i) == row.crowned) << "character " << i;
        }
    }
}

TEST_F(GameCoreGameLoop, RunSubscribesEveryoneAndAStackChangeShowsThePlayersBlocksAndMovesTheCrown) {
    Build(2);
    loop->Run();
    EXPECT_TRUE(user.character->isMoveAllowed);
    EXPECT_EQ(Alive(), "3/3");
    EXPECT_EQ(Shown(hud->victimsAmountLabel), "0");
    EXPECT_EQ(Shown(hud->blocksAmountLabel), "0");
    EXPECT_EQ(hudGroup->alpha, 1.0f);
    EXPECT_TRUE(hud->fightText->object().ActiveSelf());
    EXPECT_EQ(progress.calls, std::vector<std::string>{"start|00001_ARENA"});

    Grow(bots[1], 2);  // a bot's change shows the player's count, and the bot takes the crown
    EXPECT_EQ(Shown(hud->blocksAmountLabel), "0");
    EXPECT_TRUE(Crowned(bots[1]));
    Grow(user, 2);  // a tie: the holder keeps it
    EXPECT_EQ(Shown(hud->blocksAmountLabel), "2");
    EXPECT_TRUE(Crowned(bots[1]));
    EXPECT_FALSE(Crowned(user));
    Grow(user, 1);
    EXPECT_TRUE(Crowned(user));
    EXPECT_FALSE(Crowned(bots[1]));

    loop->Run();  // one match per scene: nothing is subscribed or reported twice
    EXPECT_EQ(progress.Count("start"), 1);
    Grow(bots[0], 4);
    EXPECT_TRUE(Crowned(bots[0]));
    EXPECT_EQ(hud->victimsAmountLabel->Text(), "0");
}

// A bot destroyed without a fall (a grave, a scene change) counts nowhere: not in the HUD, not
// for the crown, and not as a bot left in play, so the last live bot's fall wins the match.
TEST_F(GameCoreGameLoop, ABotThatIsGoneCountsNowhere) {
    Build(3);
    loop->Run();
    Grow(bots[2], 5);
    ASSERT_TRUE(Crowned(bots[2]));
    eng::Destroy(bots[2].root);
    world->RunFrames(1);
    ASSERT_EQ(loop->BotsInPlay(), 2);

    Fall(bots[0]);
    EXPECT_EQ(Alive(), "2/4");
    EXPECT_TRUE(Crowned(user)) << "a tie with no holder in play goes to the player";
    EXPECT_FALSE(exit->activated());
    Fall(bots[1]);
    EXPECT_EQ(Alive(), "1/4");
    EXPECT_TRUE(user.In<game::CelebrateState>());
    EXPECT_TRUE(exit->activated());
    EXPECT_TRUE(exit->won);
}

// The last bot's fall: the HUD's victims first, the player crowned and celebrating, then the
// win with the player's current blocks; a bot falling afterwards changes only the HUD.
TEST_F(GameCoreGameLoop, TheLastBotsFallWinsWithThePlayersBlocksAndLaterFallsOnlyUpdateTheHud) {
    Build(2);
    loop->Run();
    User()->IncreaseVictims(0);
    const int blocks = User()->height() - 1;
    ASSERT_GT(blocks, 0);
    Fall(bots[0]);
    EXPECT_EQ(Shown(hud->victimsAmountLabel), "1");
    EXPECT_EQ(Alive(), "2/3");
    EXPECT_FALSE(exit->activated());

    Fall(bots[1]);
    EXPECT_EQ(Alive(), "1/3");
    EXPECT_TRUE(Crowned(user));
    EXPECT_TRUE(user.In<game::CelebrateState>());
    EXPECT_TRUE(exit->activated());
    EXPECT_EQ(progress.calls.back(), "complete|00001_ARENA|Killed_1|1");
    EXPECT_EQ(Victories(), 1);

    RunSeconds(1.0 + 1.0 + 2.5 + 0.1);  // the wait, the logo, the pause before the panel
    EXPECT_EQ(resultsOpened, 1);
    EXPECT_EQ(hudGroup->alpha, 0.0f) << "the results opening hides the HUD";
    EXPECT_EQ(Shown(results->topLevel), "1");
    EXPECT_EQ(Shown(results->blocksAmount), std::to_string(blocks));
}

TEST_F(GameCoreGameLoop, AFallAfterTheExitHasStartedMakesNoSecondExit) {
    Build(3);
    loop->Run();
    exit->ExitLostGame(4, 0, 0, 1.0);
    Fall(bots[0]);
    Fall(bots[1]);
    Fall(bots[2]);
    EXPECT_EQ(Alive(), "1/4");
    EXPECT_TRUE(Crowned(user));
    EXPECT_EQ(progress.Count("complete"), 0);
    EXPECT_EQ(progress.Count("fail"), 1);
    EXPECT_EQ(stats.Count("level_finish"), 0);
    EXPECT_EQ(Victories(), 0);
}

}  // namespace

namespace {

// The player's falls through the real revive flow, with a rewarded ad that loads and grants.
class GameCoreGameLoopRevive : public GameCoreGameLoop {
protected:
    void Start(int botCount) {
        EnableAds();
        Build(botCount);
        ASSERT_TRUE(AdsReady());
        loop->Run();
    }
    // Frames until the offer's content shows (the HUD hides then).
    void UntilOfferShows() {
        ASSERT_TRUE(world->RunUntil([&] { return reviveScreen->content->ActiveSelf(); }, 400));
        EXPECT_EQ(hudGroup->alpha, 0.0f) << "the offer showing hides the HUD";
    }
    // Accepts, then frames until the ad has granted the revive and the player is back.
    void AcceptUntilRespawned() {
        reviveScreen->Revive();
        ASSERT_TRUE(world->RunUntil([&] { return !revival->activated(); }, 600));
        ASSERT_TRUE(user.character->alive());
    }
    void ExpectLostAt(int place, int victims, int blocks) {
        EXPECT_EQ(progress.calls.back(),
                  "fail|00001_ARENA|Killed_" + std::to_string(victims) + "|" + std::to_string(place));
        EXPECT_FALSE(exit->won);
        RunSeconds(1.0 + 2.0 + 0.1);  // the lost delay, the pause before the panel
        EXPECT_EQ(resultsOpened, 1);
        EXPECT_EQ(Shown(results->topLevel), std::to_string(place));
        EXPECT_EQ(Shown(results->blocksAmount), std::to_string(blocks));
        EXPECT_EQ(Shown(results->killedAmount), std::to_string(victims));
    }
};

// Declined: the place and the blocks are those of the fall, the victims those of the answer.
TEST_F(GameCoreGameLoopRevive, ADeclinedReviveLosesAtThePlaceOfTheFall) {
    Start(2);
    Grow(user, 3);
    Fall(user);
    EXPECT_EQ(Alive(), "2/3");
    EXPECT_TRUE(revival->activated());
    EXPECT_FALSE(revival->available());
    EXPECT_FALSE(exit->activated());
    UntilOfferShows();

    User()->IncreaseVictims(0);
    Fall(bots[0]);  // during the offer: the HUD follows, the match waits
    EXPECT_EQ(Alive(), "1/3");
    EXPECT_FALSE(exit->activated());

    reviveScreen->NoThanksClicked();
    EXPECT_TRUE(exit->activated());
    ExpectLostAt(3, 1, 3);
}

// Accepted with one bot left: that bot was made the winner at the fall, and on the revive it
// plays on while the crown rule runs again; the player moves and the HUD is back. A second fall
// of the player is lost at once, with no second offer.
TEST_F(GameCoreGameLoopRevive, AnAcceptedRevivePlaysOnAndASecondFallIsLostAtOnce) {
    Start(1);
    Fall(user);
    EXPECT_TRUE(Crowned(bots[0]));
    EXPECT_TRUE(bots[0].In<game::CelebrateState>()) << "alone in play, so made the winner";
    UntilOfferShows();
    AcceptUntilRespawned();
    EXPECT_FALSE(user.character->isMoveAllowed && user.In<game::MoveState>()) << "idle until the revive is reported";

    RunSeconds(game::Revival::kFinishDelay + 0.05);
    EXPECT_TRUE(user.In<game::MoveState>());
    // It leaves the celebration at the end of its win clip.
    const auto* celebration = bots[0].StateAs<game::CelebrateState>();
    EXPECT_TRUE(!celebration || celebration->continueRequested) << "the bot was told to play on";
    EXPECT_TRUE(Crowned(bots[0])) << "the holder keeps a tie";
    EXPECT_FALSE(Crowned(user));
    EXPECT_EQ(Alive(), "2/2");
    EXPECT_EQ(hudGroup->alpha, 1.0f);
    EXPECT_FALSE(exit->activated());

    Grow(user, 2);
    Fall(user);
    EXPECT_TRUE(exit->activated()) << "lost inside the fall";
    EXPECT_EQ(reviveGroup->alpha, 0.0f);
    ExpectLostAt(2, 0, 2);
}

// The bot left alone while the player is out is made the winner once, however often the crown
// rule runs again; and when its win was still pending behind a kick, the dance the kick ends
// in is told to stop too. Either way it plays on after the revive, so the match can still end.
TEST_F(GameCoreGameLoopRevive, TheLoneWinnerPlaysOnAfterTheReviveHoweverItsWinWasDeclared) {
    for (bool kicking : {false, true}) {
        SCOPED_TRACE(kicking ? "made the winner during a kick" : "its stack changed while it danced");
        Start(1);
        if (kicking) {
            bots[0].character->LetMove();
            bots[0].physics->kickTarget = std::make_shared<game::DirectionKickTarget>(eng::Vec3{}, eng::Vec3{0, 0, -1});
            bots[0].physics->SetActivity(game::Activity::Kick);
        }
        Fall(user);
        if (!kicking) {
            ASSERT_TRUE(bots[0].In<game::CelebrateState>());
            Grow(bots[0], 2);  // the crown rule runs again with the bot alone
        }
        UntilOfferShows();
        AcceptUntilRespawned();
        RunSeconds(game::Revival::kFinishDelay + 0.05);
        ASSERT_TRUE(user.In<game::MoveState>());
        if (kicking) {
            EXPECT_TRUE(bots[0].In<game::KickState>());
            bots[0].events->KickAnimationFinished();  // the kick had chosen to celebrate
            world->RunFrames(2);
        }
        ASSERT_TRUE(bots[0].In<game::CelebrateState>());
        EXPECT_TRUE(bots[0].StateAs<game::CelebrateState>()->continueRequested) << "told to play on";
        bots[0].events->WinAnimationFinished();
        EXPECT_TRUE(bots[0].In<game::MoveState>()) << "still dancing while the player plays";
        EXPECT_FALSE(exit->activated());
        TearDownMatch();
    }
}

// The last bot leaves while the offer is open, when no fall may end the match: an accepted
// revive then wins it, a declined one loses it at the place of the player's fall.
TEST_F(GameCoreGameLoopRevive, TheLastBotFallingDuringTheOfferEndsTheMatchWithTheAnswer) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        Start(2);
        Fall(bots[0]);
        Fall(user);
        UntilOfferShows();
        Fall(bots[1]);
        EXPECT_FALSE(exit->activated());
        if (accept) {
            AcceptUntilRespawned();
            EXPECT_FALSE(exit->activated());
            RunSeconds(game::Revival::kFinishDelay + 0.05);
            EXPECT_TRUE(exit->activated());
            EXPECT_TRUE(exit->won);
            EXPECT_TRUE(Crowned(user));
            EXPECT_TRUE(user.In<game::CelebrateState>());
            EXPECT_EQ(Victories(), 1);
            EXPECT_EQ(progress.calls.back(), "complete|00001_ARENA|Killed_0|1");
        } else {
            reviveScreen->NoThanksClicked();
            ExpectLostAt(2, 0, 0);
            EXPECT_EQ(Victories(), 0);
        }
        TearDownMatch();
    }
}

// In the second between the respawn and done(true) the offer is over, so the last bot's fall
// wins at once; the late done(true) must then neither make the winner run nor bring the HUD
// back over the results.
TEST_F(GameCoreGameLoopRevive, ARevivedReportAfterTheMatchEndedIsIgnored) {
    Start(1);
    Fall(user);
    UntilOfferShows();
    AcceptUntilRespawned();
    Fall(bots[0]);
    EXPECT_TRUE(exit->activated());
    EXPECT_TRUE(exit->won);
    EXPECT_TRUE(user.In<game::CelebrateState>());

    RunSeconds(game::Revival::kFinishDelay + 0.05);
    EXPECT_TRUE(user.In<game::CelebrateState>());
    EXPECT_FALSE(user.character->isMoveAllowed && user.In<game::MoveState>());
    EXPECT_EQ(hudGroup->alpha, 0.0f);
    RunSeconds(3.0);
    EXPECT_EQ(resultsOpened, 1);
    EXPECT_EQ(progress.Count("complete"), 1);
    EXPECT_EQ(stats.Count("level_finish"), 1);
}

}  // namespace
