// Every level scene of the game, in each environment it may be played in: it loads with nothing
// wrong in the log and shows that environment, its navigation mesh builds, the level check has
// nothing to report, and a seeded match of its bots alone, the player's character kept out of
// play, comes down to one bot standing.
//
// One bot standing within 90 seconds of play is the usual end of such a match, not a certain
// one: on the first level most seeds get there well before, but a few take up to about two
// minutes, as two careful survivors can circle each other for a while. So the match is watched
// for 90 seconds, in which some bot must have fallen, and then played on to the end, which must
// come within the five minutes a whole match is given; every row prints how it went.
//
// The scenes are found on disk and dealt out over shards by their place in name order, so the
// test runner plays them side by side and a level scene added later is played without an edit
// here.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/arena/level_check.h"
#include "game/bots/bots_spawner.h"
#include "game/bots/bots_targets_provider.h"
#include "game/characters/bot_character.h"
#include "game/flow/arena.h"
#include "game/flow/game_settings.h"
#include "platform/navigation/navigation_system.h"
#include "support/arena_play.h"
#include "support/harness.h"
#include "support/level_scenes.h"
#include "support/saved_prefs.h"
#include "support/services_fixture.h"

namespace {

constexpr int kShards = 7;
constexpr double kWatchSeconds = 90.0;
constexpr double kLimitSeconds = 5 * 60;
constexpr uint64_t kSeed = 90;

struct BotsOnly {
    bool started = false;  // play began after Play and the count
    int bots = 0;
    int standingAtWatchEnd = 0;  // bots still in play after the 90 s watched
    int standing = 0;            // bots still in play at the end
    double played = 0.0;         // seconds of play until one bot was left, or to the limit
    std::string survivors;       // where those still standing are, and how long each stood still
};

int Standing(const game::BotsSpawner& spawner) {
    int n = 0;
    for (const auto& bot : spawner.bots) n += bot && bot->alive() ? 1 : 0;
    return n;
}

// The player's character is put far off and switched off before Play, and nobody's target list
// holds it, so the match is the bots' alone; it stops once a single bot stands. (The match
// itself never ends: its player is still in play, unseen.)
BotsOnly PlayBotsOnly(test::World& world, uint64_t seed) {
    eng::Engine& e = world.engine;
    BotsOnly out;
    eng::Random::Seed(seed);
    test::ArenaPlayer play{e};
    game::UserCharacter* player = play.FindPlayer();
    auto* spawner = e.FindFirst<game::BotsSpawner>();
    if (!player || !spawner) return out;
    for (auto* rivals : e.FindAll<game::BotsTargetsProvider>()) rivals->userCharacter.Reset();
    player->transform().SetPosition({0, 0, -400});
    player->object().SetActive(false);
    world.RunFrames(2);
    out.bots = int(spawner->bots.size());
    out.started = play.WaitForPlay([&](int n) { world.RunFrames(n); });
    if (!out.started) return out;
    const int watched = int(kWatchSeconds / eng::Time::FixedDelta());
    const int limit = int(kLimitSeconds / eng::Time::FixedDelta());
    // Where each bot last moved, and when, to tell a stuck survivor from one that roams.
    std::map<const game::BotCharacter*, std::pair<eng::Vec3, double>> moved;
    int f = 0;
    for (; f < limit && Standing(*spawner) > 1; ++f) {
        if (f == watched) out.standingAtWatchEnd = Standing(*spawner);
        world.RunFrames(1);
        const double now = (f + 1) * eng::Time::FixedDelta();
        for (const auto& bot : spawner->bots) {
            if (!bot || !bot->alive()) continue;
            const eng::Vec3 at = bot->transform().Position();
            auto [it, added] = moved.try_emplace(bot.get(), at, now);
            if (!added && eng::Distance(at, it->second.first) > 0.1f) it->second = {at, now};
        }
    }
    out.played = f * eng::Time::FixedDelta();
    out.standing = Standing(*spawner);
    if (f <= watched) out.standingAtWatchEnd = out.standing;
    for (const auto& bot : spawner->bots) {
        if (!bot || !bot->alive()) continue;
        const eng::Vec3 at = bot->transform().Position();
        std::ostringstream s;
        s << "\n  " << bot->object().Name() << " at (" << at.x << ", " << at.z << "), " << bot->height() << " high";
        if (auto it = moved.find(bot.get()); it != moved.end()) s << ", still for the last " << out.played - it->second.second << " s";
        out.survivors += s.str();
    }
    return out;
}

std::string Errors(const test::LogCapture& log) {
    std::string out;
    for (const auto& line : log.lines)
        if (line.level == eng::LogLevel::Error) out += "\n  " + line.text;
    return out;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
}

class GameEveryLevel : public test::ServicesTest, public ::testing::WithParamInterface<int> {
protected:
    // One load of `scene` with `environment` stored before it, and everything checked. Returns
    // the environment the scene forces, or empty when it takes the stored one.
    std::string Play(const std::string& scene, const std::string& environment) {
        SCOPED_TRACE(scene + " in " + environment);
        test::SavedPrefs prefs;
        prefs->SetString("ENV", environment);
        game::GameSettings::ForgetInstance();
        test::LogCapture log;
        std::string forced;
        {
            test::World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
            eng::Engine& e = world.engine;
            EXPECT_TRUE(e.LoadSceneNow(scene));
            world.RunFrames(1);
            if (auto* fixed = e.FindFirst<game::ArenaWithStaticEnvironment>()) forced = fixed->environmentId;
            const std::string shown = forced.empty() ? environment : forced;
            EXPECT_EQ(prefs->GetString("ENV", "?"), shown);

            // What the environment shows: the water in any but the sky, the fog in the sky.
            auto* arena = e.FindFirst<game::Arena>();
            EXPECT_NE(arena, nullptr) << "no arena environment";
            if (arena && arena->water && arena->fog) {
                EXPECT_EQ(arena->water->ActiveSelf(), shown != "sky");
                EXPECT_EQ(arena->fog->ActiveSelf(), shown == "sky");
            } else if (arena) {
                ADD_FAILURE() << "the arena environment lacks its water or its fog";
            }

            auto* navigation = e.System<eng::NavigationSystem>();
            EXPECT_TRUE(navigation && navigation->HasMesh() && navigation->Mesh()->PolygonCount() > 0)
                << "no navigation mesh";
            auto* check = e.FindFirst<game::LevelCheck>();
            EXPECT_NE(check, nullptr) << "no level check";
            if (check) {
                EXPECT_TRUE(check->checked);
                EXPECT_TRUE(check->problems.empty()) << Joined(check->problems);
            }

            const BotsOnly match = PlayBotsOnly(world, kSeed);
            EXPECT_TRUE(match.started) << "play never started after Play and the count";
            EXPECT_GT(match.bots, 1) << "a level needs rivals for the player";
            std::ostringstream line;
            line << scene << " " << shown << ", seed " << kSeed << ": " << match.bots << " bots, "
                 << match.standingAtWatchEnd << " standing after " << kWatchSeconds << " s of play, "
                 << match.standing << " after " << match.played << " s";
            RecordProperty(scene + "_" + shown, line.str());
            std::printf("%s\n", line.str().c_str());
            EXPECT_LT(match.standingAtWatchEnd, match.bots) << "no bot fell in 90 s; " << line.str();
            EXPECT_EQ(match.standing, 1) << "no single winner; " << line.str() << match.survivors;
        }
        game::GameSettings::ForgetInstance();
        EXPECT_EQ(Errors(log), "");
        return forced;
    }
};

TEST_P(GameEveryLevel, LoadsBuildsItsMeshPassesTheCheckAndItsBotsPlayDownToOneWinner) {
    const std::vector<std::string> scenes = test::LevelScenes(ARENA_SOURCE_ASSETS);
    ASSERT_FALSE(scenes.empty()) << "no level scene under " << ARENA_SOURCE_ASSETS;
    std::vector<std::string> mine;
    for (size_t i = size_t(GetParam()); i < scenes.size(); i += kShards) mine.push_back(scenes[i]);
    if (mine.empty()) GTEST_SKIP() << "only " << scenes.size() << " level scenes: none falls to this shard";
    for (const std::string& scene : mine) {
        const std::string forced = Play(scene, "sky");
        // A scene that forces its environment is played in that one only.
        if (forced.empty()) Play(scene, "water");
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, GameEveryLevel, ::testing::Range(0, kShards));

}  // namespace
