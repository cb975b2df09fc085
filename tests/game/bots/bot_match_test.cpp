// The bots among themselves on the first level, over its real navigation mesh and physics: the
// player is parked out of play and 90 seconds of a seeded match are watched. Every bot keeps
// asking for routes and keeps moving, the blocks end up on backs, bots fall out, and the same
// seed plays the same falls again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/arena/block.h"
#include "game/arena/blocks_spawner.h"
#include "game/bots/bot_character_input.h"
#include "game/bots/bots_spawner.h"
#include "game/bots/bots_targets_provider.h"
#include "game/characters/character_physics.h"
#include "game/flow/game_settings.h"
#include "support/arena_play.h"
#include "support/harness.h"

namespace {

using eng::Vec3;

struct BotWatch {
    std::string name;
    int routes = 0;                 // routes installed in any of its behaviours
    const void* lastRoute = nullptr;
    Vec3 anchor{};
    double anchorTime = 0.0;
    double longestStill = 0.0;
    bool fell = false;
};

struct MatchRecord {
    std::vector<std::string> falls;  // "name@frame", in order
    std::map<std::string, BotWatch> bots;
    int mostBlocksOnBacks = 0;
    int blocksPlaced = 0;  // by the block spawner
};

// Plays 90 s of the first level with the player parked out of play.
MatchRecord PlayBotMatch(uint64_t seed) {
    game::GameSettings::ForgetInstance();
    test::World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
    EXPECT_TRUE(world.engine.LoadSceneNow("Level01_ARENA"));
    eng::Random::Seed(seed);
    EXPECT_EQ(game::GameSettings::instance()->gamePlayVersion, game::GamePlayVersion::V1);

    test::ArenaPlayer play{world.engine};
    game::UserCharacter* player = play.FindPlayer();
    EXPECT_NE(player, nullptr);
    MatchRecord record;
    if (!player) return record;
    // Out of play: nobody may chase it, and it stands nowhere a bot could meet it.
    for (auto* rivals : world.engine.FindAll<game::BotsTargetsProvider>()) rivals->userCharacter.Reset();
    player->transform().SetPosition({0, 0, -40});
    player->object().SetActive(false);

    world.RunFrames(2);
    auto* spawner = world.engine.FindFirst<game::BotsSpawner>();
    auto* blocksSpawner = world.engine.FindFirst<game::BlocksSpawner>();
    EXPECT_NE(spawner, nullptr);
    if (!spawner) return record;
    // Play starts after Play and the count.
    EXPECT_TRUE(play.WaitForPlay([&](int n) { world.RunFrames(n); })) << "play did not start after the count";

    const int frames = int(90.0 / eng::Time::FixedDelta());
    std::vector<game::BotCharacter*> bots;
    for (const auto& bot : spawner->bots)
        if (bot) bots.push_back(bot.get());
    for (auto* bot : bots) {
        const std::string name = bot->object().Name();
        record.bots[name].name = name;
        bot->OnFallenDown.SubscribeFn([&record, name](game::Character*, int) {
            record.falls.push_back(name + "@" + std::to_string(eng::Time::Frame()));
            record.bots[name].fell = true;
        });
    }
    bool playing = false;
    for (int f = 0; f < frames; ++f) {
        world.RunFrames(1);
        const double now = eng::Time::Now();
        int onBacks = 0;
        for (auto* block : world.engine.FindAll<game::Block>())
            if (block->hasOwner()) ++onBacks;
        record.mostBlocksOnBacks = std::max(record.mostBlocksOnBacks, onBacks);
        if (blocksSpawner) record.blocksPlaced = int(blocksSpawner->usedSpawnPoints.size());
        for (auto* bot : bots) {
            BotWatch& w = record.bots[bot->object().Name()];
            if (w.fell || !bot->object().ActiveInHierarchy()) continue;
            if (!bot->isMoveAllowed) continue;
            playing = true;
            if (auto* input = bot->object().GetComponent<game::BotCharacterInput>()) {
                if (const game::BotMovingBehavior* b = input->currentBehavior.get(); b && b->path &&
                                                                                    b->path.get() != w.lastRoute) {
                    w.lastRoute = b->path.get();
                    ++w.routes;
                }
            }
            const Vec3 at = bot->transform().Position();
            if (w.anchorTime == 0.0 || eng::Distance(at, w.anchor) > 0.1f) {
                w.anchor = at;
                w.anchorTime = now;
            }
            w.longestStill = std::max(w.longestStill, now - w.anchorTime);
        }
    }
    EXPECT_TRUE(playing) << "the bots never got to move";
    return record;
}

TEST(GameBotMatch, BotsGatherChaseAndFallOutAndASeedReplaysTheSameFalls) {
    const MatchRecord first = PlayBotMatch(2024);
    ASSERT_FALSE(first.bots.empty());
    // A line for the log of a run: how the 90 s went.
    std::string summary = "falls:";
    for (const std::string& f : first.falls) summary += " " + f;
    summary += "; most blocks on backs " + std::to_string(first.mostBlocksOnBacks) + "/" + std::to_string(first.blocksPlaced);
    for (const auto& [name, w] : first.bots)
        summary += "; " + name + " " + std::to_string(w.routes) + " routes, still " + std::to_string(w.longestStill).substr(0, 4) + " s";
    std::printf("%s\n", summary.c_str());
    for (const auto& [name, w] : first.bots) {
        EXPECT_GT(w.routes, 0) << name << " never followed a route";
        EXPECT_LT(w.longestStill, 5.0) << name << " stood still for " << w.longestStill << " s";
    }
    EXPECT_GE(first.blocksPlaced, 20);
    EXPECT_GE(2 * first.mostBlocksOnBacks, first.blocksPlaced)
        << "at most " << first.mostBlocksOnBacks << " of " << first.blocksPlaced << " blocks were on backs at once";
    EXPECT_FALSE(first.falls.empty()) << "no bot fell out in 90 s";

    const MatchRecord second = PlayBotMatch(2024);
    EXPECT_EQ(first.falls, second.falls);
}

}  // namespace
