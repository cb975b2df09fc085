// The arena played through the pointer, as a player would, after Play and the count: a drag
// steers the player's character into blocks that jump onto its stack, lifting the finger kicks,
// and running on over the edge ends in a fall into the water that is announced once and, with
// no revive to offer, loses the match.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/time.h"
#include "game/character_parts/character_blocks_stack.h"
#include "game/characters/states/bottom_kick_state.h"
#include "game/characters/states/fall_state.h"
#include "game/characters/states/kick_state.h"
#include "game/flow/core_game_exit.h"
#include "game/flow/game_settings.h"
#include "game/ui/continue_screen.h"
#include "game/ui/revive_screen.h"
#include "support/arena_play.h"
#include "support/harness.h"

namespace {

using eng::Vec3;

class GameArenaPlay : public ::testing::Test {
protected:
    GameArenaPlay() { game::GameSettings::ForgetInstance(); }
    ~GameArenaPlay() override { game::GameSettings::ForgetInstance(); }

    void SetUp() override {
        ASSERT_TRUE(world.engine.LoadSceneNow("Level01_ARENA"));
        world.RunFrames(2);
        ASSERT_NE(play.FindPlayer(), nullptr);
        player = play.player;
        start = player->transform().Position();
        ASSERT_TRUE(play.WaitForPlay([this](int n) { world.RunFrames(n); })) << "play did not start after the count";
        player->OnFallenDown.SubscribeFn([this](game::Character* who, int blocks) { falls.push_back({who, blocks}); });
    }
    bool StartDrag() {
        return play.StartDrag([this](int n) { world.RunFrames(n); });
    }
    bool Kicking() const { return play.In<game::KickState>() || play.In<game::BottomKickState>(); }

    test::World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
    test::ArenaPlayer play{world.engine};
    game::UserCharacter* player = nullptr;
    eng::Vec3 start{};  // where the player's character stood when the level was loaded
    struct Fall {
        game::Character* who;
        int blocks;
    };
    std::vector<Fall> falls;
};

TEST_F(GameArenaPlay, DragCollectsBlocksReleaseKicksAndTheEdgeEndsInAFall) {
    // Nothing runs through Play and the count; once play starts the player never stops.
    int heightChanges = 0;
    player->OnHeightChanged.SubscribeFn([&] { ++heightChanges; });
    EXPECT_LT(eng::Distance(player->transform().Position(), start), 0.01f);
    world.RunFrames(10);
    EXPECT_GT(eng::Distance(player->transform().Position(), start), 0.1f) << "play started without the player";
    ASSERT_TRUE(StartDrag());
    world.RunFrames(10);
    EXPECT_GT(eng::Distance(player->transform().Position(), start), 0.1f);

    // Steer for the nearest free block, again and again, until four have been picked up.
    const bool collected = world.RunUntil([&] { return player->height() >= 5 || !play.SteerForNearestBlock(); }, 50 * 30);
    ASSERT_TRUE(collected && player->height() >= 5) << "height " << player->height();
    EXPECT_GE(player->blocksStack->count(), 4);
    EXPECT_GE(heightChanges, 4);
    EXPECT_TRUE(player->alive());

    // Lifting the finger kicks: with nobody in reach, the air ahead of the player.
    play.Release();
    ASSERT_TRUE(world.RunUntil([&] { return Kicking(); }, 3));
    EXPECT_TRUE(world.RunUntil([&] { return !Kicking(); }, 50 * 3)) << "the kick ends with its clip";
    EXPECT_TRUE(falls.empty());

    // Run straight for the near edge (towards the camera) and keep running.
    const int carried = player->blocksStack->count();
    ASSERT_TRUE(StartDrag());
    play.HoldTowards({0, 0, -1}, 150);
    ASSERT_TRUE(world.RunUntil([&] { return !falls.empty(); }, 50 * 10)) << "the player never fell";
    EXPECT_EQ(falls[0].who, player);
    EXPECT_GE(falls[0].blocks, 0);
    EXPECT_LE(falls[0].blocks, carried) << "the event carries the blocks at the fall";
    EXPECT_TRUE(play.In<game::FallState>());
    EXPECT_FALSE(player->alive());
    EXPECT_LT(player->transform().Position().z, start.z) << "it fell off the near edge";

    // It sinks into the water; further holes and the held finger change nothing.
    world.RunFrames(50 * 2);
    EXPECT_EQ(falls.size(), 1u);
    EXPECT_LT(player->transform().Position().y, -1.0f);
    EXPECT_TRUE(play.In<game::FallState>());
    play.Release();
    world.RunFrames(10);
    EXPECT_TRUE(play.In<game::FallState>()) << "lifting the finger after the fall does not kick";

    // With no rewarded ad in the test world there is no revive to offer: the match is lost and
    // a little later the results show the blocks carried at the fall, the arena left as it is.
    auto* results = world.engine.FindFirst<game::ContinueScreen>();
    auto* exit = world.engine.FindFirst<game::CoreGameExit>();
    auto* revive = world.engine.FindFirst<game::ReviveScreen>();
    ASSERT_TRUE(results && exit && revive);
    const eng::Ref<game::UserCharacter> fallen(player);
    ASSERT_TRUE(world.RunUntil([&] {
        const eng::SceneObject* panel = results->resultsPanel.get();
        return panel && panel->ActiveInHierarchy();
    }, 50 * 5)) << "the results never showed";
    EXPECT_TRUE(exit->activated());
    EXPECT_FALSE(exit->won);
    EXPECT_EQ(results->canvasGroup->alpha, 1.0f);
    EXPECT_LT(revive->canvasGroup->alpha, 1.0f) << "no revive was offered";
    ASSERT_TRUE(results->blocksAmount);
    EXPECT_EQ(results->blocksAmount->Text(), std::to_string(falls[0].blocks));
    EXPECT_TRUE(fallen) << "the arena stays until the results are left";

    // Leaving the results starts the arena over with a new player's character at the start,
    // waiting for Play again.
    results->ContinueGame();
    ASSERT_TRUE(world.RunUntil([&] { return !fallen; }, 50 * 2)) << "the arena did not start over";
    ASSERT_NE(play.FindPlayer(), nullptr);
    world.RunFrames(20);
    EXPECT_TRUE(play.player->alive());
    EXPECT_EQ(play.player->height(), 1);
    EXPECT_LT(eng::Distance(play.player->transform().Position(), start), 0.01f);
    EXPECT_EQ(falls.size(), 1u);
}

}  // namespace
