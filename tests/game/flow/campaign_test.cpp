// The campaign over the real level scenes, headless, from boot over an empty saved store: each
// match is won the way a player wins it (every bot in play drops into a fall volume), the results
// are left, and the next level comes up. The first fourteen levels played are the level list in
// order; the wins after them draw from the pool, whose passes play every level once each, never
// one of the six played before it, the first pass all in the sky.
//
// While the list names levels that have no scene yet, the wins run for as long as the scenes
// follow one another, and the test then stops, naming what is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_source.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/bots/bots_spawner.h"
#include "game/characters/bot_character.h"
#include "game/flow/arena.h"
#include "game/flow/core_game_exit.h"
#include "game/flow/game_settings.h"
#include "game/flow/level_selector.h"
#include "game/ui/continue_screen.h"
#include "support/arena_play.h"
#include "support/harness.h"
#include "support/saved_prefs.h"
#include "support/services_fixture.h"

namespace {

using eng::Vec3;

const std::vector<std::string> kLevels = {
    "Level01_ARENA",   "Level02_BRIDGE", "Level03_CUBE",    "Level04_CUBEPLUS",     "Level05_EIGHT",
    "Level06_PLUS",    "Level07_S",      "Level08_SPINNER", "Level09_TRIANGLE",     "Level10_TRIPLET",
    "Level11_CITY_01", "Level12_BEACH",  "Level13_MOVING_FENCE", "Level14_BOWTIE"};
constexpr size_t kLastLevelsKept = 6;

class GameCampaign : public test::ServicesTest {
protected:
    void SetUp() override {
        test::ServicesTest::SetUp();
        game::GameSettings::ForgetInstance();
        world = std::make_unique<test::World>(ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta()));
    }
    void TearDown() override {
        world.reset();
        game::GameSettings::ForgetInstance();
        test::ServicesTest::TearDown();
    }
    eng::Engine& E() { return world->engine; }
    int Seconds(double s) const { return int(s / eng::Time::FixedDelta()); }

    bool ResultsShown() { return test::ResultsPanelShown(E()); }

    // Play, the count, then every bot once it is in play is put over a fall volume, until the
    // match has ended won and its results show.
    void WinTheMatch() {
        test::ArenaPlayer play{E()};
        ASSERT_NE(play.FindPlayer(), nullptr);
        auto* spawner = E().FindFirst<game::BotsSpawner>();
        ASSERT_NE(spawner, nullptr);
        ASSERT_TRUE(play.WaitForPlay([&](int n) { world->RunFrames(n); })) << "play never started";
        ASSERT_TRUE(world->RunUntil([&] { return spawner->releasedBots.size() == spawner->bots.size(); }, Seconds(5)))
            << "the bots never all came in";
        const std::vector<test::FallVolume> holes = test::FallVolumes(E());
        ASSERT_FALSE(holes.empty()) << "no fall volume";
        for (const auto& bot : spawner->bots)
            if (bot) bot->transform().SetPosition(holes.back().Centre());
        auto* exit = E().FindFirst<game::CoreGameExit>();
        ASSERT_NE(exit, nullptr);
        ASSERT_TRUE(world->RunUntil([&] { return exit->activated(); }, Seconds(3))) << "the match never ended";
        ASSERT_TRUE(exit->won);
        ASSERT_TRUE(world->RunUntil([&] { return ResultsShown(); }, Seconds(6))) << "the results never showed";
    }

    // Leaves the results; true when another level scene came up in place of this one.
    bool LeaveTheResults() {
        test::ArenaPlayer play{E()};
        const eng::Ref<game::UserCharacter> before{play.FindPlayer()};
        E().FindFirst<game::ContinueScreen>()->ContinueGame();
        if (!world->RunUntil([&] { return !before; }, Seconds(3))) return false;
        world->RunFrames(2);
        return true;
    }

    test::SavedPrefs prefs;
    std::unique_ptr<test::World> world;
};

TEST_F(GameCampaign, FromAnEmptyProfileTheListPlaysInOrderThenPassesOfThePoolAvoidTheLastSix) {
    ASSERT_TRUE(E().LoadSceneNow("Boot"));
    ASSERT_TRUE(world->RunUntil([&] { return E().ActiveSceneName() == kLevels[0]; }, Seconds(10)))
        << "the boot scene did not hand over to the first level";
    world->RunFrames(2);
    auto* selector = E().FindFirst<game::LevelSelector>();
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->levelsNames, kLevels) << "the level list of the game";

    std::vector<std::string> missing;
    for (const std::string& name : kLevels)
        if (!E().GetSceneSource()->SceneExists(name)) missing.push_back(name);

    // The campaign's 13 wins, then two passes of the pool, 14 draws each: the rule against the
    // last six bites at the start of a pass, where the levels played last are still in the pool.
    const size_t n = kLevels.size();
    const size_t wins = 3 * n - 1;
    std::vector<std::string> played{E().ActiveSceneName()};
    for (size_t win = 0; win < wins; ++win) {
        const bool campaign = win + 1 < n;
        const bool firstPass = !campaign && win + 1 < 2 * n;
        SCOPED_TRACE("win " + std::to_string(win + 1) + " on " + played.back());
        WinTheMatch();
        if (HasFatalFailure()) return;
        EXPECT_EQ(prefs->GetInt("VICTORIES", -1), int(win + 1));
        EXPECT_EQ(prefs->GetInt("COMP_LEVELS", -1), int(win + 1));
        // The choice's environment, before the next load stores the sky: water through the
        // campaign, the sky all through the pool's first pass, either one after.
        const std::string chosen = prefs->GetString("ENV", "?");
        if (campaign || firstPass) {
            EXPECT_EQ(chosen, campaign ? "water" : "sky");
        } else {
            EXPECT_TRUE(chosen == "sky" || chosen == "water") << chosen;
        }
        const int next = prefs->GetInt("CUR_LEVEL", -1);
        ASSERT_TRUE(next >= 0 && next < int(kLevels.size())) << next;
        if (campaign) {
            EXPECT_EQ(next, int(win + 1)) << "the campaign goes on in list order";
        }
        if (!E().GetSceneSource()->SceneExists(kLevels[size_t(next)])) {
            std::string list;
            for (const std::string& name : missing) list += " " + name;
            GTEST_SKIP() << win + 1 << " levels won; the campaign stops at " << kLevels[size_t(next)]
                         << ", and the level list has no scene for" << list;
        }
        ASSERT_TRUE(LeaveTheResults()) << "no level came up after the results";
        ASSERT_EQ(E().ActiveSceneName(), kLevels[size_t(next)]);
        played.push_back(E().ActiveSceneName());
        // A level load stores the sky, unless the level always plays in an environment of its own.
        const auto* fixed = E().FindFirst<game::ArenaWithStaticEnvironment>();
        EXPECT_EQ(prefs->GetString("ENV", "?"), fixed ? fixed->environmentId : std::string("sky"));
    }

    ASSERT_EQ(played.size(), 3 * n);
    const std::vector<std::string> campaignPlayed(played.begin(), played.begin() + std::ptrdiff_t(n));
    EXPECT_EQ(campaignPlayed, kLevels) << "the campaign plays the list in order";
    std::vector<std::string> all = kLevels;
    std::sort(all.begin(), all.end());
    for (size_t first = n; first < played.size(); first += n) {
        std::vector<std::string> pass(played.begin() + std::ptrdiff_t(first), played.begin() + std::ptrdiff_t(first + n));
        std::sort(pass.begin(), pass.end());
        EXPECT_EQ(pass, all) << "the pass from draw " << first - n + 1 << " holds each level once";
    }
    for (size_t i = n; i < played.size(); ++i)
        for (size_t back = 1; back <= kLastLevelsKept; ++back)
            EXPECT_NE(played[i], played[i - back]) << "draw " << i - n + 1 << " repeats the level " << back << " before it";
    EXPECT_EQ(prefs->GetInt("ARENAS_LOOP", -1), 3) << "two passes of the pool";
    EXPECT_EQ(prefs->GetString("LEVELS_POOL", "?"), "") << "the second pass drew every level";
}

}  // namespace
