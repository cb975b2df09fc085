// A whole match from boot, headless: the boot scene hands over to the first level, Play on the
// home screen starts the count, play starts after it, every bot falls out, and the won match is
// counted and asks for the second level once the results are left.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "game/bots/bots_spawner.h"
#include "game/characters/bot_character.h"
#include "game/flow/core_game_exit.h"
#include "game/flow/game_settings.h"
#include "game/ui/continue_screen.h"
#include "game/ui/home_screen.h"
#include "support/arena_play.h"
#include "support/harness.h"
#include "support/match_world.h"
#include "support/saved_prefs.h"
#include "support/services_fixture.h"

namespace {

// Every statistics event with the level it names.
class LevelEvents final : public eng::StatsService {
public:
    void ReportEvent(const std::string& name) override { events.emplace_back(name, ""); }
    void ReportEvent(const std::string& name, const eng::EventParams& params) override {
        std::string level;
        for (const auto& [key, value] : params)
            if (key == "level_name") level = value;
        events.emplace_back(name, level);
    }
    void Flush() override {}
    std::vector<std::pair<std::string, std::string>> events;  // name, level_name
};

class GameMatchRun : public test::ServicesTest {
protected:
    void SetUp() override {
        test::ServicesTest::SetUp();
        eng::Services::InstallStats(&stats);
        eng::Services::InstallAnalytics(&progress);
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

    test::SavedPrefs prefs;
    LevelEvents stats;
    test::ProgressLog progress;
    std::unique_ptr<test::World> world;
};

TEST_F(GameMatchRun, FromBootThroughTheCountToAWonMatchThatAsksForTheNextLevel) {
    ASSERT_TRUE(E().LoadSceneNow("Boot"));
    ASSERT_TRUE(world->RunUntil([&] { return E().ActiveSceneName() == "Level01_ARENA"; }, 10)) << E().ActiveSceneName();
    world->RunFrames(2);
    ASSERT_EQ(stats.events, (std::vector<std::pair<std::string, std::string>>{{"level_start", "Level01_ARENA"}}));

    // Nothing starts before Play; the count then holds everyone for its three seconds.
    test::ArenaPlayer play{E()};
    ASSERT_NE(play.FindPlayer(), nullptr);
    auto* spawner = E().FindFirst<game::BotsSpawner>();
    ASSERT_NE(spawner, nullptr);
    world->RunFrames(Seconds(1));
    EXPECT_TRUE(spawner->releasedBots.empty());
    EXPECT_FALSE(play.player->isMoveAllowed);
    EXPECT_TRUE(progress.calls.empty());
    E().FindFirst<game::HomeScreen>()->Play();
    world->RunFrames(Seconds(2.8));
    EXPECT_FALSE(play.player->isMoveAllowed) << "play started before the count was over";
    EXPECT_FALSE(spawner->botsMayMove);
    ASSERT_TRUE(world->RunUntil([&] { return spawner->botsMayMove; }, Seconds(1))) << "play never started";
    EXPECT_TRUE(play.player->isMoveAllowed);
    EXPECT_EQ(progress.calls, std::vector<std::string>{"start|00001_ARENA"});

    // Every bot, once it is in, is put over a fall volume and drops out of the match.
    ASSERT_TRUE(world->RunUntil([&] { return spawner->releasedBots.size() == spawner->bots.size(); }, Seconds(5)));
    eng::Collider* hole = nullptr;
    for (auto* c : E().FindAll<eng::Collider>())
        if (c->object().CompareTag("Hole") && c->isTrigger) hole = c;
    ASSERT_NE(hole, nullptr);
    eng::Vec3 lo, hi;
    hole->WorldBounds(lo, hi);
    std::vector<eng::Ref<game::BotCharacter>> bots;
    for (const auto& bot : spawner->bots) {
        ASSERT_TRUE(bot);
        bots.push_back(bot);
        bot->transform().SetPosition((lo + hi) * 0.5f);
    }
    ASSERT_FALSE(bots.empty());
    auto* exit = E().FindFirst<game::CoreGameExit>();
    ASSERT_NE(exit, nullptr);
    ASSERT_TRUE(world->RunUntil([&] { return exit->activated(); }, Seconds(3))) << "the match never ended";
    for (const auto& bot : bots) {
        if (!bot) continue;  // a grave may already have taken it
        EXPECT_FALSE(bot->alive()) << bot->object().Name();
    }
    EXPECT_TRUE(play.player->alive());
    EXPECT_TRUE(exit->won);
    EXPECT_EQ(prefs->GetInt("VICTORIES", -1), 1);
    ASSERT_EQ(progress.calls.size(), 2u);
    EXPECT_EQ(progress.calls[1], "complete|00001_ARENA|Killed_0|1");

    // The results show the win; leaving them asks for the second level, which this build
    // does not have: the game stays on the first one.
    auto* results = E().FindFirst<game::ContinueScreen>();
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(world->RunUntil([&] {
        const eng::SceneObject* panel = results->resultsPanel.get();
        return panel && panel->ActiveInHierarchy();
    }, Seconds(6))) << "the results never showed";
    ASSERT_TRUE(results->topLevel);
    EXPECT_EQ(results->topLevel->Text(), "1");
    stats.events.clear();
    results->ContinueGame();
    world->RunFrames(2);
    EXPECT_EQ(stats.events, (std::vector<std::pair<std::string, std::string>>{{"level_start", "Level02_BRIDGE"}}));
    EXPECT_EQ(E().ActiveSceneName(), "Level01_ARENA");
}

}  // namespace
