// The end of a match: only the first exit counts, what a win stores, the results after their
// delay (inside the call without one), and the level loaded once when the results close.
#include "game/flow/core_game_exit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/match_world.h"

namespace {

using test::MatchTest;

// Each test calls the exit directly instead of playing a match to its end, then runs time forward
// and reads what was left behind: the recorded progress and stats calls, the results labels and
// the active scene. Tests that need several matches build and tear down one per pass, and the
// counts are expected to start afresh each time.
class GameCoreGameExit : public MatchTest {
protected:
    // Both ends carry 2 victims and 3 blocks, so the place tells them apart: 1 after a win, the
    // passed 4 after a loss.
    void Exit(bool won) {
        if (won) exit->ExitWonGame(2, 3);
        else exit->ExitLostGame(4, 2, 3, 1.0);
    }
};

TEST_F(GameCoreGameExit, OnlyTheFirstExitOfAMatchHasAnyEffect) {
    struct Row {
        std::vector<bool> exits;  // true: won
    };
    const Row rows[] = {{{true, true}}, {{true, false}}, {{false, true}}, {{false, false}}};
    for (const Row& row : rows) {
        const bool won = row.exits.front();
        SCOPED_TRACE(won ? (row.exits.back() ? "won, won" : "won, lost") : (row.exits.back() ? "lost, won" : "lost, lost"));
        Build(1);
        for (bool w : row.exits) Exit(w);
        // Six seconds outlast the way to the results for either end, so a second exit's late
        // results would be counted too.
        RunSeconds(6);

        EXPECT_TRUE(exit->activated());
        EXPECT_EQ(exit->won, won);
        EXPECT_EQ(Victories(), won ? 1 : 0);
        EXPECT_EQ(stats.Count("level_finish"), won ? 1 : 0);
        EXPECT_EQ(progress.calls, std::vector<std::string>{won ? "complete|00001_ARENA|Killed_2|1"
                                                              : "fail|00001_ARENA|Killed_2|4"});
        EXPECT_EQ(resultsOpened, 1);
        EXPECT_EQ(Shown(results->topLevel), won ? "1" : "4");
        EXPECT_EQ(Shown(results->blocksAmount), "3");

        // The next load: the next level after a win, the same one after a loss.
        results->ContinueGame();
        world->RunFrames(1);
        EXPECT_EQ(E().ActiveSceneName(), won ? kSecondLevel : kFirstLevel);
        TearDownMatch();
    }
}

TEST_F(GameCoreGameExit, TheResultsWaitForTheDelayOrShowInsideTheCallWithoutOne) {
    for (double delay : {1.0, 0.0}) {
        SCOPED_TRACE(delay);
        Build(1);
        exit->ExitLostGame(2, 0, 1, delay);
        EXPECT_TRUE(exit->activated()) << "inside the call";
        // No frame has run since the call, so only work done inside it can pass here.
        if (delay == 0) {
            EXPECT_EQ(resultsGroup->alpha, 1.0f);
            EXPECT_EQ(resultsOpened, 1) << "not paused: the lost results open at once";
        } else {
            EXPECT_EQ(resultsGroup->alpha, 0.0f);
            // The two steps land at 0.95 and 1.05 seconds, just either side of the delay.
            RunSeconds(delay - 0.05);
            EXPECT_EQ(resultsGroup->alpha, 0.0f);
            RunSeconds(0.1);
            EXPECT_EQ(resultsGroup->alpha, 1.0f);
            EXPECT_EQ(resultsOpened, 0) << "paused before it reports";
        }
        TearDownMatch();
    }
}

TEST_F(GameCoreGameExit, TheResultsClosingTwiceLoadTheLevelOnce) {
    Build(1);
    exit->ExitWonGame(0, 0);
    RunSeconds(5);
    const int startsBefore = stats.Count("level_start");
    results->ContinueGame();
    results->ContinueGame();
    EXPECT_EQ(stats.Count("level_start"), startsBefore + 1);
    // Checked before the next frame: the first close itself must drop the subscription, which
    // leaves the second with nobody to reach.
    EXPECT_EQ(results->OnClosed.Count(), 0);
    world->RunFrames(1);
    EXPECT_EQ(E().ActiveSceneName(), kSecondLevel);
}

}  // namespace
