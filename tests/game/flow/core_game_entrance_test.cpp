// The start of a match: the home screen's Play, the bots spawned during the 3-2-1 count, and
// play starting once when the count ends, with the HUD filled and the level start reported.
#include "game/flow/core_game_entrance.h"

#include <gtest/gtest.h>

#include <string>

#include "support/match_world.h"

namespace {

using test::MatchTest;

class GameCoreGameEntrance : public MatchTest, public ::testing::WithParamInterface<game::GamePlayVersion> {};

TEST_P(GameCoreGameEntrance, PlayRunsTheCountThenStartsPlayOnce) {
    const bool v2 = GetParam() == game::GamePlayVersion::V2;
    Build(2, /*withSpawner=*/true);
    settings->gamePlayVersion = GetParam();
    world->RunFrames(1);  // the spawner hides its bots
    ASSERT_FALSE(bots[0].root->ActiveSelf());

    home->Play();
    EXPECT_TRUE(user.label->ActiveSelf()) << "the player's name shows";
    EXPECT_EQ(User()->height() - 1, v2 ? settings->charactersInitialBlocksAmount : 0);
    EXPECT_EQ(countGroup->alpha, 1.0f);
    home->Play();  // a second Play prepares nothing twice
    EXPECT_EQ(User()->height() - 1, v2 ? settings->charactersInitialBlocksAmount : 0);

    RunSeconds(2.9);
    EXPECT_TRUE(bots[0].root->ActiveSelf() && bots[1].root->ActiveSelf()) << "the bots are in during the count";
    EXPECT_FALSE(user.character->isMoveAllowed);
    EXPECT_EQ(hudGroup->alpha, 0.0f);
    EXPECT_EQ(progress.Count("start"), 0);

    RunSeconds(0.2);
    EXPECT_EQ(countGroup->alpha, 0.0f);
    EXPECT_TRUE(user.character->isMoveAllowed);
    EXPECT_TRUE(bots[0].character->isMoveAllowed && bots[1].character->isMoveAllowed);
    EXPECT_EQ(hudGroup->alpha, 1.0f);
    EXPECT_EQ(Alive(), "3/3");
    EXPECT_EQ(Shown(hud->blocksAmountLabel), v2 ? std::to_string(settings->charactersInitialBlocksAmount) : "0");
    EXPECT_TRUE(hud->fightText->object().ActiveSelf());
    EXPECT_EQ(progress.calls, std::vector<std::string>{"start|00001_ARENA"});

    // Another count on the same screen no longer reaches the loop.
    tutorial->StartAnimation();
    RunSeconds(3.5);
    EXPECT_FALSE(hud->fightText->object().ActiveSelf());
    EXPECT_EQ(progress.Count("start"), 1);
    EXPECT_EQ(tutorial->OnClosed.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, GameCoreGameEntrance,
                         ::testing::Values(game::GamePlayVersion::V1, game::GamePlayVersion::V2),
                         [](const auto& info) { return info.param == game::GamePlayVersion::V1 ? "V1" : "V2"; });

}  // namespace
