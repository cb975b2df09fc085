// A level built in code for the match flow: the player's character and bots made with
// MakeFighter, the HUD, the results screen, the revive offer with its revive flow, the exit, the
// loop and the entrance with the count-down and the home screen, over a real preference store,
// recording analytics and statistics, and two empty level scenes that a load may switch to.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/time.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text_label.h"
#include "game/bots/blocks_targets_provider.h"
#include "game/bots/bots_spawner.h"
#include "game/bots/spawn_point.h"
#include "game/character_parts/user_character.h"
#include "game/flow/core_game_entrance.h"
#include "game/flow/core_game_exit.h"
#include "game/flow/core_game_loop.h"
#include "game/flow/game_settings.h"
#include "game/flow/level_selector.h"
#include "game/flow/profile.h"
#include "game/services/ads_display.h"
#include "game/services/analytics_tracker.h"
#include "game/ui/continue_screen.h"
#include "game/ui/game_play_screen.h"
#include "game/ui/home_screen.h"
#include "game/ui/revival.h"
#include "game/ui/revive_screen.h"
#include "game/ui/shadowed_text.h"
#include "game/ui/tutorial_screen.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/analytics.h"
#include "platform/services/attribution.h"
#include "platform/services/service_recorder.h"
#include "platform/services/app_stats.h"
#include "platform/services/services.h"
#include "support/game_core_fixture.h"
#include "support/harness.h"
#include "support/physics_fixture.h"
#include "support/saved_prefs.h"
#include "support/temp_dir.h"

namespace test {

// Every progression event as "status|level|third|score" (the version left out).
class ProgressLog final : public eng::AnalyticsService {
public:
    // Nothing is set up here, so events are recorded whether or not the game has initialized
    // analytics.
    void Initialize() override {}
    // The shorter overload gives entries with two fields, such as "status|Level01_ARENA". The
    // unnamed string is dropped.
    void Progression(eng::ProgressionStatus status, const std::string&, const std::string& level) override {
        calls.push_back(std::string(eng::ProgressionStatusName(status)) + "|" + level);
    }
    void Progression(eng::ProgressionStatus status, const std::string&, const std::string& level,
                     const std::string& third, int score) override {
        // The score is written as plain decimal text, so a test can compare the entry with one
        // literal string.
        calls.push_back(std::string(eng::ProgressionStatusName(status)) + "|" + level + "|" + third + "|" +
                        std::to_string(score));
    }
    // Counts entries of both shapes by their first field. The bar is part of the searched prefix,
    // so a status that merely begins with the same letters isn't counted, and rfind from position
    // 0 only looks at the start of the entry.
    int Count(const std::string& status) const {
        int n = 0;
        for (const std::string& c : calls)
            if (c.rfind(status + "|", 0) == 0) ++n;
        return n;
    }
    std::vector<std::string> calls;
};

// The names of the statistics events, in order.
class StatsNames final : public eng::StatsService {
public:
    // Both overloads append to the same list, so Count doesn't tell an event with parameters from
    // one without, and the parameters themselves are lost.
    void ReportEvent(const std::string& name) override { names.push_back(name); }
    void ReportEvent(const std::string& name, const eng::EventParams&) override { names.push_back(name); }
    void Flush() override {}
    // Compares whole names, unlike ProgressLog::Count, which compares a prefix.
    int Count(const std::string& name) const { return int(std::count(names.begin(), names.end(), name)); }
    std::vector<std::string> names;
};

// Makes a child object holding a ShadowedText with a single "Front" element and no shadow copy.
// The text needs at least this one element, since SetText and Text are used on these labels.
inline game::ShadowedText* MatchLabel(eng::Engine& e, eng::SceneObject* parent, const char* name) {
    eng::SceneObject* o = e.CreateObject(name, parent);
    auto* text = o->AddComponent<game::ShadowedText>();
    text->textElements.emplace_back(e.CreateObject("Front", o)->AddComponent<eng::TextLabel>());
    return text;
}

// A file that can't be opened gives an empty string, not an error.
inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A test calls EnableAds first if it wants ads, then Build, and then drives the match with frames,
// Fall and Grow and reads the labels, the store and the recorded events. TearDownMatch brings the
// fixture back to the state before Build, so one test can play several matches. The components
// belong to the world; the fixture keeps plain pointers to them.
class MatchTest : public ::testing::Test {
protected:
    // Both names serve twice: as scene file names in the constructor and as the selector's level
    // list in Build. They must stay equal in both places for a load to find its scene.
    static constexpr const char* kFirstLevel = "Level01_ARENA";
    static constexpr const char* kSecondLevel = "Level02_BRIDGE";
    // The two ad unit ids must equal the ones in the project.json text below, because the load
    // script and the readiness check look the units up by these constants.
    static constexpr const char* kInterstitialUnit = "00000000000000a1";
    static constexpr const char* kRewardedUnit = "00000000000000c1";

    // The files are written and the services installed before the world is made, since the world
    // is opened on that folder. The store is a member with an initializer, so it is already open
    // when this body starts.
    MatchTest() {
        assets.Write("project.json", R"({"appId": "test", "layers": ["Default", "Character"], "settings": {
            "http": {"probeUrl": ""},
            "ads": {"mediationSdkKey": "key", "bannerAdUnitId": "00000000000000b1",
                    "interstitialAdUnitId": "00000000000000a1", "rewardedAdUnitId": "00000000000000c1"}}})");
        // The match runs on the game's own settings file, copied into the scratch folder, so
        // changing that file can change what these tests see.
        assets.Write("resources/GameSettings.json",
                     ReadWhole(std::string(ARENA_SOURCE_ASSETS) + "/resources/GameSettings.json"));
        for (const char* level : {kFirstLevel, kSecondLevel})
            assets.Write(std::string("scenes/") + level + ".json", R"({"objects": []})");
        // Anything left by an earlier test is dropped first. Installing the recorders before this
        // reset would lose them again.
        eng::Services::Reset();
        eng::MainThreadQueue::Clear();
        eng::Services::InstallStats(&stats);
        eng::Services::InstallAnalytics(&progress);
        // The settings are kept in a shared instance, which has to be forgotten so that Build gets
        // one for this test's folder.
        game::GameSettings::ForgetInstance();
        // Each frame lasts one fixed step, which is what lets RunSeconds turn seconds into a
        // number of frames.
        world = std::make_unique<World>(assets.Path(), double(eng::Time::FixedDelta()));
    }
    ~MatchTest() override {
        // The world goes first, while the services, the settings and the store are still there for
        // components that use them as they are destroyed.
        world.reset();
        game::GameSettings::ForgetInstance();
        eng::Services::Reset();
        eng::MainThreadQueue::Clear();
    }

    // Fetched through the world on each call, because TearDownMatch replaces the world. A
    // reference kept across that call would dangle.
    eng::Engine& E() { return world->engine; }

    // The ad manager over the mediation stand-in, for a Build that follows: a rewarded ad loads
    // (and is shown for a second, granting its reward), the interstitial never does, so the
    // results keep the timing they have without ads.
    void EnableAds() {
        // The recorder comes before the mediation and the attribution, which both take a plain
        // pointer to it.
        adsRecord = eng::ServiceRecorder::InMemory();
        eng::SimMediationOptions o;
        o.readyDelayFrames = 1;
        o.loadLatency = 0.1;
        sim = std::make_unique<eng::SimMediation>(o, adsRecord.get());
        sim->SetLoadScript(kInterstitialUnit, {eng::LoadOutcome::Failure()});
        attribution = std::make_unique<eng::RecordingAttribution>(adsRecord.get());
        // The services receive plain pointers and the fixture keeps the ownership.
        eng::Services::InstallRecorder(adsRecord.get());
        eng::Services::InstallMediation(sim.get());
        eng::Services::InstallAttribution(attribution.get());
        // Build reads this to decide whether to add the AdsDisplay, and TearDownMatch to install
        // the ads again. Calling EnableAds after Build therefore leaves that match without the
        // display.
        withAds = true;
    }
    // Frames until the rewarded ad is loaded.
    bool AdsReady() { return world->RunUntil([&] { return sim->IsRewardedReady(kRewardedUnit); }, 120); }

    // A fresh world and store for the next row of a table.
    void TearDownMatch() {
        // The same order as in the destructor: the world before the services it uses.
        world.reset();
        game::GameSettings::ForgetInstance();
        eng::Services::Reset();
        eng::MainThreadQueue::Clear();
        eng::Services::InstallStats(&stats);
        eng::Services::InstallAnalytics(&progress);
        // Must follow the reset above, which clears the installed services.
        if (withAds) EnableAds();
        // The old store has to be gone before the new one opens. Its destructor installs a null
        // store, which would otherwise take the place of the new one.
        store.reset();
        store.emplace();
        stats.names.clear();
        progress.calls.clear();
        // Build only appends to this list, so old bots would stay in it with pointers into the
        // destroyed world.
        bots.clear();
        resultsOpened = 0;
        // Build assigns the spawner only when asked for one, so it is cleared here. The other
        // component pointers stay stale until the next Build sets them.
        spawner = nullptr;
        world = std::make_unique<World>(assets.Path(), double(eng::Time::FixedDelta()));
    }

    // The whole level with `botCount` bots standing in a row away from the player. With a
    // spawner the bots are hidden at the first frame and come in through SpawnBots.
    void Build(int botCount, bool withSpawner = false) {
        eng::Engine& e = E();
        settings = game::GameSettings::instance();
        // A failed ASSERT returns from Build only. The calling test goes on, with the level not
        // built.
        ASSERT_NE(settings, nullptr);
        // The floor reaches 200 units each way from the origin. Bots stand at x 8, 16, 24 and so
        // on, so the 24th, at 192, is the last one clearly on it.
        Floor(e, {400, 1, 400});
        // Fall hands this volume straight to a fighter, so its place in the level doesn't matter
        // for that.
        hole = TriggerVolume(e, "Hole");
        e.CreateObject("Analytics")->AddComponent<game::AnalyticsTracker>();
        if (withAds) e.CreateObject("Ads")->AddComponent<game::AdsDisplay>();

        eng::SceneObject* flow = e.CreateObject("Flow");
        profile = flow->AddComponent<game::Profile>();
        selector = flow->AddComponent<game::LevelSelector>();
        selector->levelsNames = {kFirstLevel, kSecondLevel};
        selector->profile = profile;

        blockTemplate = BlockTemplate(e);
        user = MakeFighter<game::UserCharacter>(e, "User", {0, 0, 0}, 0, blockTemplate);
        for (int i = 0; i < botCount; ++i)
            bots.push_back(MakeFighter(e, "Bot" + std::to_string(i), {8.0f * float(i + 1), 0, 0}, 0, blockTemplate));
        // Whether a crown shows at the start is scene data; here none does.
        user.character->ShowCrown(false);
        for (const Fighter& b : bots) b.character->ShowCrown(false);

        // The fighters exist by now, because the results and the revive flow take the user's
        // character. The screens in turn come before the match object that refers to them.
        BuildHud();
        BuildResults();
        BuildRevive();
        blocksProvider = e.CreateObject("BlockTargets")->AddComponent<game::BlocksTargetsProvider>();
        if (withSpawner) {
            // One spawn point per bot, at x -8, -16 and so on, on the other side of the player
            // from the bots' row.
            for (int i = 0; i < botCount; ++i)
                Marker(e, "SpawnPoint", nullptr, {-8.0f * float(i + 1), 0, 6})->AddComponent<game::SpawnPoint>();
            spawner = e.CreateObject("BotsSpawner")->AddComponent<game::BotsSpawner>();
            spawner->profile = profile;
            spawner->userCharacter = static_cast<game::UserCharacter*>(user.character);
        }

        eng::SceneObject* match = e.CreateObject("Match");
        // Kept inactive while the exit, the loop and the entrance are added and wired, so that
        // none of them becomes active with a reference still unset.
        match->SetActive(false);
        exit = match->AddComponent<game::CoreGameExit>();
        exit->continueScreen = results;
        exit->profile = profile;
        exit->levelSelector = selector;
        loop = match->AddComponent<game::CoreGameLoop>();
        loop->userCharacter = static_cast<game::UserCharacter*>(user.character);
        loop->gamePlayScreen = hud;
        loop->revival = revival;
        loop->exit = exit;
        // Null when Build was called without a spawner. The entrance gets the same pointer.
        loop->botsSpawner = spawner;
        loop->levelSelector = selector;
        loop->blocksTargetsProvider = blocksProvider;
        // Needs the loop and the spawner set above, and adds the entrance to the same object, so
        // the line below activates all three together.
        BuildEntrance(match);
        match->SetActive(true);
    }

    void BuildHud() {
        eng::Engine& e = E();
        eng::SceneObject* o = e.CreateObject("GamePlayScreen");
        // The other screens follow the same pattern: inactive while wired, then activated, and
        // closed only after that.
        o->SetActive(false);
        hudGroup = o->AddComponent<eng::CanvasGroup>();
        hud = o->AddComponent<game::GamePlayScreen>();
        hud->victimsAmountLabel = MatchLabel(e, o, "Victims");
        hud->blocksAmountLabel = MatchLabel(e, o, "Blocks");
        hud->aliveAmountLabel = MatchLabel(e, o, "Alive");
        hud->fightText = MatchLabel(e, o, "Fight");
        hud->fightText->SetText("FIGHT!");
        // Hidden from the start, so a test that finds it active knows the match turned it on.
        hud->fightText->object().SetActive(false);
        o->SetActive(true);
        hud->Close();
    }

    // Reads user.character, so the user must have been made.
    void BuildResults() {
        eng::Engine& e = E();
        eng::SceneObject* o = e.CreateObject("ContinueScreen");
        o->SetActive(false);
        resultsGroup = o->AddComponent<eng::CanvasGroup>();
        results = o->AddComponent<game::ContinueScreen>();
        results->userCharacter = static_cast<game::UserCharacter*>(user.character);
        results->victoryLogo = e.CreateObject("VictoryLogo", o);
        eng::SceneObject* panel = e.CreateObject("ResultsPanel", o);
        results->resultsPanel = panel;
        results->killedAmount = MatchLabel(e, panel, "Killed");
        results->topLevel = MatchLabel(e, panel, "Place");
        results->blocksAmount = MatchLabel(e, panel, "Blocks");
        // Made outside the screen's object, so hiding the screen doesn't hide the confetti with
        // it. It has an active state of its own.
        eng::SceneObject* confetti = e.CreateObject("Confetti");
        confetti->SetActive(false);
        results->confetti = confetti;
        o->SetActive(true);
        results->Close();
        // Subscribed after the Close above and counted from zero. The handler captures the
        // fixture, which outlives the world and so the screen.
        results->OnOpened.SubscribeFn([this] { ++resultsOpened; });
    }

    void BuildRevive() {
        eng::Engine& e = E();
        eng::SceneObject* o = e.CreateObject("ReviveScreen");
        o->SetActive(false);
        reviveGroup = o->AddComponent<eng::CanvasGroup>();
        reviveScreen = o->AddComponent<game::ReviveScreen>();
        reviveScreen->content = e.CreateObject("Content", o);
        o->SetActive(true);
        reviveScreen->Close();
        // The revive flow sits on its own object, apart from the screen it opens, and is activated
        // once the screen is ready and closed.
        eng::SceneObject* r = e.CreateObject("Revival");
        r->SetActive(false);
        revival = r->AddComponent<game::Revival>();
        revival->userCharacter = static_cast<game::UserCharacter*>(user.character);
        revival->reviveScreen = reviveScreen;
        r->SetActive(true);
    }

    // Expects `match` to be inactive and leaves it so; Build activates it afterwards.
    void BuildEntrance(eng::SceneObject* match) {
        eng::Engine& e = E();
        eng::SceneObject* count = e.CreateObject("TutorialScreen");
        count->SetActive(false);
        countGroup = count->AddComponent<eng::CanvasGroup>();
        tutorial = count->AddComponent<game::TutorialScreen>();
        tutorial->three = MatchLabel(e, count, "Three");
        tutorial->two = MatchLabel(e, count, "Two");
        tutorial->one = MatchLabel(e, count, "One");
        // The three numbers start hidden, whatever the state of the screen around them.
        for (auto* t : {tutorial->three.get(), tutorial->two.get(), tutorial->one.get()}) t->object().SetActive(false);
        count->SetActive(true);
        tutorial->Close();

        eng::SceneObject* homeObject = e.CreateObject("HomeScreen");
        homeObject->SetActive(false);
        homeObject->AddComponent<eng::CanvasGroup>();
        home = homeObject->AddComponent<game::HomeScreen>();
        // Unlike the other screens, the home screen isn't closed after activation.
        homeObject->SetActive(true);

        entrance = match->AddComponent<game::CoreGameEntrance>();
        entrance->tutorialScreen = tutorial;
        entrance->gameLoop = loop;
        entrance->userCharacter = static_cast<game::UserCharacter*>(user.character);
        entrance->botsSpawner = spawner;
        entrance->homeScreen = home;
    }

    // The cast holds because Build makes this fighter with MakeFighter<game::UserCharacter>.
    game::UserCharacter* User() const { return static_cast<game::UserCharacter*>(user.character); }
    // Calls the trigger hook directly, without moving the fighter or running a physics step. What
    // follows from the fall may still need frames.
    void Fall(const Fighter& f) { f.physics->OnTriggerEnter(*hole); }
    // Gives the fighter new blocks by setting their owner, with no pick-up by contact. Grow(f, 3)
    // creates them at x 30, 31 and 32 with z 30, away from the bots' row at z 0.
    void Grow(const Fighter& f, int blocks) {
        for (int i = 0; i < blocks; ++i) LooseBlock(E(), {30.0f + float(i), 0, 30.0f})->SetOwner(f.character);
    }
    // Runs frames for about `seconds` of game time.
    void RunSeconds(double seconds) { world->RunFrames(int(seconds / double(eng::Time::FixedDelta()) + 0.5)); }
    // Reads the label on the HUD, so it checks what the player is shown and not a counter in the
    // loop.
    std::string Alive() const { return hud->aliveAmountLabel->Text(); }
    std::string Shown(const eng::Ref<game::ShadowedText>& label) const { return label->Text(); }
    // Reads the store itself, so a win counts only once it was saved there. A key never written
    // reads as 0.
    int Victories() const { return (*store)->GetInt("VICTORIES", 0); }
    bool Crowned(const Fighter& f) const { return f.character->isCrownVisible(); }

    // Members are destroyed in reverse order, so this folder, declared first, outlasts everything
    // that reads from it.
    TempDir assets;
    // Declared before the mediation and the attribution so that it is destroyed after them.
    std::unique_ptr<eng::ServiceRecorder> adsRecord;
    std::unique_ptr<eng::SimMediation> sim;
    std::unique_ptr<eng::RecordingAttribution> attribution;
    bool withAds = false;
    // Optional so that TearDownMatch can replace it, as SavedPrefs can't be assigned.
    std::optional<SavedPrefs> store{std::in_place};
    StatsNames stats;
    ProgressLog progress;
    std::unique_ptr<World> world;
    game::GameSettings* settings = nullptr;

    // From here on the plain pointers refer to objects of the current world and are valid only
    // until it is reset.
    eng::BoxCollider* hole = nullptr;
    game::Block* blockTemplate = nullptr;
    Fighter user;
    std::vector<Fighter> bots;
    game::Profile* profile = nullptr;
    game::LevelSelector* selector = nullptr;
    game::GamePlayScreen* hud = nullptr;
    eng::CanvasGroup* hudGroup = nullptr;
    game::ContinueScreen* results = nullptr;
    eng::CanvasGroup* resultsGroup = nullptr;
    // Raised by the handler set in BuildResults and put back to zero by TearDownMatch.
    int resultsOpened = 0;
    game::ReviveScreen* reviveScreen = nullptr;
    eng::CanvasGroup* reviveGroup = nullptr;
    game::Revival* revival = nullptr;
    game::BlocksTargetsProvider* blocksProvider = nullptr;
    game::BotsSpawner* spawner = nullptr;
    game::CoreGameExit* exit = nullptr;
    game::CoreGameLoop* loop = nullptr;
    game::TutorialScreen* tutorial = nullptr;
    eng::CanvasGroup* countGroup = nullptr;
    game::HomeScreen* home = nullptr;
    game::CoreGameEntrance* entrance = nullptr;
};

}  // namespace test
