// Whole matches from boot, headless, over a saved store: the boot scene hands over to the first
// level, Play on the home screen starts the count, play starts after it, and the match ends.
// Won: every bot falls out, the win is counted and the second level is played once the
// results are left. Lost: the player is offered one revive for a rewarded ad, comes back at a
// free place, falls again, and Continue plays the first level again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_rect.h"
#include "game/bots/bots_spawner.h"
#include "game/bots/spawn_point.h"
#include "game/characters/bot_character.h"
#include "game/characters/states/idle_state.h"
#include "game/characters/states/move_state.h"
#include "game/flow/core_game_exit.h"
#include "game/flow/game_settings.h"
#include "game/ui/continue_screen.h"
#include "game/ui/home_screen.h"
#include "game/ui/revival.h"
#include "game/ui/revive_screen.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/service_recorder.h"
#include "platform/services/services.h"
#include "support/arena_play.h"
#include "support/harness.h"
#include "support/saved_prefs.h"
#include "support/services_fixture.h"

namespace {

using eng::Vec2;
using eng::Vec3;

class GameMatchRun : public test::ServicesTest {
protected:
    void SetUp() override {
        test::ServicesTest::SetUp();
        // The default stand-ins all write to one record, so the order of the match's reports
        // across statistics and analytics can be read back.
        record = eng::ServiceRecorder::InMemory();
        eng::Services::InstallRecorder(record.get());
        game::GameSettings::ForgetInstance();
        world = std::make_unique<test::World>(ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta()));
    }
    void TearDown() override {
        world.reset();
        game::GameSettings::ForgetInstance();
        eng::Services::UseDesktopPlaceholders(false);
        test::ServicesTest::TearDown();
    }
    eng::Engine& E() { return world->engine; }
    int Seconds(double s) const { return int(s / eng::Time::FixedDelta()); }

    // The level's and the match's reports, in order: "level_start Level01_ARENA",
    // "start 00001_ARENA", "complete 00001_ARENA Killed_0 1", ...
    std::vector<std::string> Reports() const {
        std::vector<std::string> out;
        for (const std::string& line : record->Lines()) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_object()) continue;
            const std::string svc = j.value("svc", ""), op = j.value("op", "");
            if (svc == "stats" && op == "event") {
                const std::string name = j.value("name", "");
                if (name.rfind("level_", 0) != 0) continue;
                std::string level;
                if (j.contains("params"))
                    for (const auto& kv : j["params"])
                        if (kv.size() == 2 && kv[0] == "level_name") level = kv[1].get<std::string>();
                out.push_back(name + " " + level);
            } else if (svc == "analytics" && op == "progression") {
                std::string r = j.value("status", "") + " " + j.value("p2", "");
                if (j.contains("p3")) r += " " + j.value("p3", "") + " " + std::to_string(j.value("score", 0));
                out.push_back(r);
            }
        }
        return out;
    }

    bool BootToTheFirstLevel() {
        if (!E().LoadSceneNow("Boot")) return false;
        if (!world->RunUntil([&] { return E().ActiveSceneName() == "Level01_ARENA"; }, 10)) return false;
        world->RunFrames(2);
        return true;
    }

    // A press and release on a laid-out button, as a finger gives it.
    bool Click(const eng::SceneObject* target) {
        const eng::UiRect* rect = target ? target->GetComponent<eng::UiRect>() : nullptr;
        if (!rect || !rect->IsLaidOut() || !target->ActiveInHierarchy()) return false;
        ClickAt(rect->PixelCenter());
        return true;
    }
    void ClickAt(Vec2 at) {
        play->Pointer(eng::RawInput::Type::MouseDown, at);
        world->RunFrames(1);
        play->Pointer(eng::RawInput::Type::MouseUp, at);
        world->RunFrames(2);
    }
    // Waits for the desktop ad placeholder, then, once it may be closed with its reward (or at
    // once for an interstitial), presses its close button. False when none showed.
    bool CloseAdPlaceholder(double within) {
        auto* sim = dynamic_cast<eng::SimMediation*>(&eng::Services::Mediation());
        if (!sim || !world->RunUntil([&] { return sim->Overlay().visible; }, Seconds(within))) return false;
        if (!world->RunUntil([&] { return sim->Overlay().closeEnabled; }, Seconds(10))) return false;
        if (!Click(E().FindByPath("/AdPlaceholders/Ad/Close"))) return false;
        return !sim->Overlay().visible;
    }
    // Steers the player's character into the nearest hole until it falls; false when it
    // did not within `seconds`.
    bool RunIntoAHole(double seconds) {
        std::vector<Vec3> holes;
        for (const test::FallVolume& v : test::FallVolumes(E())) holes.push_back(v.Centre());
        if (holes.empty() || !play->StartDrag([&](int n) { world->RunFrames(n); })) return false;
        const bool fell = world->RunUntil([&] {
            if (!play->player->alive()) return true;
            const Vec3 at = play->player->transform().Position();
            Vec3 best = holes[0];
            for (const Vec3& h : holes)
                if (eng::Distance(h, at) < eng::Distance(best, at)) best = h;
            play->HoldTowards(best - at);
            return false;
        }, Seconds(seconds));
        play->Release();
        world->RunFrames(1);
        return fell;
    }
    bool ResultsShown() const { return test::ResultsPanelShown(world->engine); }

    test::SavedPrefs prefs;
    std::unique_ptr<eng::ServiceRecorder> record;
    std::unique_ptr<test::World> world;
    std::unique_ptr<test::ArenaPlayer> play;
};

TEST_F(GameMatchRun, FromBootThroughTheCountToAWonMatchThatAsksForTheNextLevel) {
    ASSERT_TRUE(BootToTheFirstLevel());
    ASSERT_EQ(Reports(), std::vector<std::string>{"level_start Level01_ARENA"});

    // Nothing starts before Play; the count then holds everyone for its three seconds.
    play = std::make_unique<test::ArenaPlayer>(E());
    ASSERT_NE(play->FindPlayer(), nullptr);
    auto* spawner = E().FindFirst<game::BotsSpawner>();
    ASSERT_NE(spawner, nullptr);
    world->RunFrames(Seconds(1));
    EXPECT_TRUE(spawner->releasedBots.empty());
    EXPECT_FALSE(play->player->isMoveAllowed);
    EXPECT_EQ(Reports().size(), 1u) << "the match started before Play";
    E().FindFirst<game::HomeScreen>()->Play();
    world->RunFrames(Seconds(2.8));
    EXPECT_FALSE(play->player->isMoveAllowed) << "play started before the count was over";
    EXPECT_FALSE(spawner->botsMayMove);
    ASSERT_TRUE(world->RunUntil([&] { return spawner->botsMayMove; }, Seconds(1))) << "play never started";
    EXPECT_TRUE(play->player->isMoveAllowed);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"level_start Level01_ARENA", "start 00001_ARENA"}));

    // Every bot, once it is in, is put over a fall volume and drops out of the match.
    ASSERT_TRUE(world->RunUntil([&] { return spawner->releasedBots.size() == spawner->bots.size(); }, Seconds(5)));
    const std::vector<test::FallVolume> holes = test::FallVolumes(E());
    ASSERT_FALSE(holes.empty());
    std::vector<eng::Ref<game::BotCharacter>> bots;
    for (const auto& bot : spawner->bots) {
        ASSERT_TRUE(bot);
        bots.push_back(bot);
        bot->transform().SetPosition(holes.back().Centre());
    }
    ASSERT_FALSE(bots.empty());
    auto* exit = E().FindFirst<game::CoreGameExit>();
    ASSERT_NE(exit, nullptr);
    ASSERT_TRUE(world->RunUntil([&] { return exit->activated(); }, Seconds(3))) << "the match never ended";
    for (const auto& bot : bots) {
        if (!bot) continue;  // a grave may already have taken it
        EXPECT_FALSE(bot->alive()) << bot->object().Name();
    }
    EXPECT_TRUE(play->player->alive());
    EXPECT_TRUE(exit->won);
    EXPECT_EQ(prefs->GetInt("VICTORIES", -1), 1);

    // The results show the win; leaving them plays the second level.
    auto* results = E().FindFirst<game::ContinueScreen>();
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(world->RunUntil([&] { return ResultsShown(); }, Seconds(6))) << "the results never showed";
    ASSERT_TRUE(results->topLevel);
    EXPECT_EQ(results->topLevel->Text(), "1");
    results->ContinueGame();
    world->RunFrames(2);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"level_start Level01_ARENA", "start 00001_ARENA",
                                                   "complete 00001_ARENA Killed_0 1", "level_finish Level01_ARENA",
                                                   "level_start Level02_BRIDGE"}));
    EXPECT_EQ(E().ActiveSceneName(), "Level02_BRIDGE");
}

TEST_F(GameMatchRun, FromBootALostMatchWithOneRevivedFallForAnAdThenContinuePlaysTheLevelAgain) {
    // The desktop build's ads: placeholders the player closes.
    eng::Services::UseDesktopPlaceholders(true);
    ASSERT_TRUE(BootToTheFirstLevel());
    play = std::make_unique<test::ArenaPlayer>(E());
    ASSERT_NE(play->FindPlayer(), nullptr);
    const eng::Ref<game::UserCharacter> firstPlayer{play->player};
    auto* spawner = E().FindFirst<game::BotsSpawner>();
    auto* revival = E().FindFirst<game::Revival>();
    auto* offer = E().FindFirst<game::ReviveScreen>();
    auto* results = E().FindFirst<game::ContinueScreen>();
    ASSERT_TRUE(spawner && revival && offer && results);

    ASSERT_TRUE(Click(E().FindByPath("/Canvas/Home/Play")));
    ASSERT_TRUE(world->RunUntil([&] { return spawner->botsMayMove; }, Seconds(4))) << "play never started";
    ASSERT_TRUE(revival->available());

    // Knocked out: the offer shows its content after its pause, and its ad button is pressed.
    ASSERT_TRUE(RunIntoAHole(30)) << "the player never fell";
    ASSERT_TRUE(world->RunUntil([&] { return offer->content && offer->content->ActiveInHierarchy(); }, Seconds(4)))
        << "no revive offer";
    EXPECT_TRUE(revival->activated());
    const eng::Button* adButton = nullptr;
    for (const eng::Ref<eng::Button>& b : {offer->defaultAdsButton, offer->androidAdsButton})
        if (b && b->object().ActiveInHierarchy()) adButton = b.get();
    ASSERT_NE(adButton, nullptr);
    ASSERT_TRUE(Click(&adButton->object()));
    ASSERT_TRUE(CloseAdPlaceholder(2)) << "the rewarded placeholder never showed or could not be closed";

    // Back at a place no other character stands near, upright, and held still for one second.
    ASSERT_TRUE(world->RunUntil([&] { return play->player->alive(); }, Seconds(1))) << "no respawn";
    const Vec3 at = play->player->transform().Position();
    const eng::Quat turn = play->player->transform().Rotation();
    EXPECT_NEAR(std::abs(turn.w), 1.0f, 1e-4f);
    for (const auto& bot : spawner->bots) {
        if (bot && bot->alive()) {
            EXPECT_GT(eng::Distance(bot->transform().Position(), at), game::Revival::kFreeRadius - 1.0f)
                << bot->object().Name() << " stands at the revive place";
        }
    }
    // Within a frame's settling of a candidate: the start, then each spawn point.
    bool atACandidate = eng::Distance(at, revival->startPosition) < 0.05f;
    for (auto* point : E().FindAll<game::SpawnPoint>()) {
        const Vec3 p = point->transform().Position();
        atACandidate = atACandidate || eng::Distance(Vec3{at.x, 0, at.z}, Vec3{p.x, 0, p.z}) < 0.05f;
    }
    EXPECT_TRUE(atACandidate) << "revived at " << at.x << ", " << at.z << ": away from the start and every spawn point";
    EXPECT_FALSE(revival->available());
    EXPECT_TRUE(play->In<game::IdleState>());
    world->RunFrames(Seconds(0.85));
    EXPECT_TRUE(play->In<game::IdleState>()) << "play resumed before the revive was reported";
    ASSERT_TRUE(world->RunUntil([&] { return play->In<game::MoveState>(); }, Seconds(0.3))) << "play never resumed";

    // The second fall ends the match at once, at the place behind every bot still in play.
    ASSERT_TRUE(RunIntoAHole(30)) << "the player never fell again";
    int botsInPlay = 0;
    for (const auto& bot : spawner->bots) botsInPlay += bot && bot->alive() ? 1 : 0;
    world->RunFrames(Seconds(2.6));
    EXPECT_EQ(offer->canvasGroup->alpha, 0.0f) << "a second revive offer";
    ASSERT_TRUE(CloseAdPlaceholder(4)) << "no interstitial before the results";
    ASSERT_TRUE(world->RunUntil([&] { return ResultsShown(); }, Seconds(6))) << "the results never showed";
    EXPECT_EQ(results->topLevel->Text(), std::to_string(botsInPlay + 1));
    EXPECT_EQ(prefs->GetInt("VICTORIES", 0), 0);

    // Continue plays the same level again, from its home screen with a new player's character.
    const eng::SceneObject* next = E().FindByPath("/Canvas/Results/ResultsPanel/Continue");
    ASSERT_TRUE(Click(next));
    CloseAdPlaceholder(1);  // a replay interstitial, where one is placed
    ASSERT_TRUE(world->RunUntil([&] { return !firstPlayer; }, Seconds(3))) << "the level was not loaded again";
    world->RunFrames(2);
    EXPECT_EQ(E().ActiveSceneName(), "Level01_ARENA");
    ASSERT_NE(play->FindPlayer(), nullptr);
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 4u) << testing::PrintToString(reports);
    EXPECT_EQ(reports[0], "level_start Level01_ARENA");
    EXPECT_EQ(reports[1], "start 00001_ARENA");
    EXPECT_EQ(reports[2].rfind("fail 00001_ARENA", 0), 0u) << reports[2];
    EXPECT_EQ(reports[3], "level_start Level01_ARENA");
}

}  // namespace
