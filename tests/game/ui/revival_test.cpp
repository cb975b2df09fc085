// The revive flow over a real ad manager on the mediation stand-in: no offer without a ready
// rewarded ad or with a match that started alone, the offer refused or running out, the ad
// granting the revive and the player put back at the first free place one second before the
// report, and one report per call whatever arrives late.
#include "game/ui/revival.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/method_binding.h"
#include "engine/ui/ui_image.h"
#include "game/bots/spawn_point.h"
#include "game/characters/states/idle_state.h"
#include "game/flow/game_settings.h"
#include "game/services/ads_display.h"
#include "game/ui/game_play_screen.h"
#include "game/ui/revive_screen.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/app_stats.h"
#include "platform/services/attribution.h"
#include "platform/services/service_recorder.h"
#include "platform/services/services.h"
#include "support/game_player_world.h"
#include "support/harness.h"
#include "support/services_fixture.h"
#include "support/temp_dir.h"

namespace {

using eng::Vec3;
using game::Revival;

constexpr const char* kRewardedUnit = "00000000000000c1";
const double kDt = eng::Time::FixedDelta();
const Vec3 kStart{0, 0, 0};
const Vec3 kFallenAt{60, -20, 60};  // deep in a hole, far from every candidate
const std::vector<Vec3> kSpawns{{20, 0, 0}, {0, 0, 20}, {-20, 0, 0}};

struct Report {
    double at;
    bool revived;
    bool activatedThen;  // what activated() read inside the report
    bool inCall;         // before ReviveUser returned
};

// Stands in for the HUD's Close.
class Hud final : public eng::Component {
public:
    int closes = 0;
    void Close() { ++closes; }
};

struct Options {
    int aliveTotal = 3;  // negative: no HUD in the scene
    bool adReady = true;
};

class GameRevival : public test::ServicesTest {
public:
    void SetUp() override {
        ServicesTest::SetUp();
        game::GameSettings::ForgetInstance();
        test::InstallRecordedServices(record, sim, stats, attribution);
        reports.clear();
        guiOpened.clear();
    }
    void TearDown() override {
        world.reset();
        game::GameSettings::ForgetInstance();
        ServicesTest::TearDown();
    }
    void Restart() {
        TearDown();
        SetUp();
    }

    // A level with the ad manager (its rewarded ad loaded, or expired again), the HUD holding
    // the match's starting total, the player standing at kStart, the spawn markers, the revive
    // screen and the revive flow. The player then drops to kFallenAt, as after a fall.
    void Start(Options opt = {}) {
        dir.Write("project.json", R"({"appId": "test", "bootScene": "Level",
            "layers": ["Default", "Character", "Arena"],
            "settings": {"http": {"probeUrl": ""},
                "ads": {"mediationSdkKey": "key", "bannerAdUnitId": "00000000000000b1",
                        "interstitialAdUnitId": "00000000000000a1", "rewardedAdUnitId": "00000000000000c1"}}})");
        dir.Write("resources/GameSettings.json", R"({"adsOff": false})");
        dir.Write("scenes/Level.json", R"({"objects": [{"name": "Ads", "components": [{"type": "AdsDisplay"}]}]})");
        world.emplace(dir.Path(), kDt);
        ASSERT_TRUE(world->engine.LoadSceneNow("Level"));
        eng::Engine& e = world->engine;

        test::LayerFloor(e, "Arena", {0, 0, 0}, {200, 1, 200});
        if (opt.aliveTotal >= 0) {
            hud = e.CreateObject("HUD")->AddComponent<game::GamePlayScreen>();
            hud->SetAliveTotal(opt.aliveTotal);
        }
        user = test::MakeFighter(e, "User", true, kStart);
        for (const Vec3& at : kSpawns) {
            eng::SceneObject* o = e.CreateObject("SpawnPoint");
            o->transform().SetPosition(at);
            o->AddComponent<game::SpawnPoint>();
        }
        screen = MakeScreen();
        revival = e.CreateObject("Revival")->AddComponent<Revival>();
        revival->userCharacter = user.user();
        revival->reviveScreen = screen;
        revival->SubscribeGuiOpened([this] { guiOpened.push_back(eng::Time::Now()); });
        world->RunFrames(30);  // mediation ready, the rewarded ad loaded, the flow started
        ASSERT_TRUE(sim->IsRewardedReady(kRewardedUnit));
        if (!opt.adReady) sim->Expire(kRewardedUnit);
        ASSERT_EQ(revival->startPosition, kStart);
        ASSERT_EQ(revival->spawnPoints.size(), kSpawns.size());
        user.root->transform().SetPositionAndRotation(kFallenAt, eng::Quat::Euler(0, 90, 0));
        world->RunFrames(1);
        ASSERT_FALSE(IsOpen()) << "the offer screen starts closed";
    }

    game::ReviveScreen* MakeScreen() {
        eng::Engine& e = world->engine;
        eng::SceneObject* o = e.CreateObject("ReviveScreen");
        o->SetActive(false);
        o->AddComponent<eng::CanvasGroup>();
        auto* s = o->AddComponent<game::ReviveScreen>();
        eng::SceneObject* content = e.CreateObject("Content", o);
        s->content = content;
        s->timer = e.CreateObject("Timer", content)->AddComponent<eng::UiImage>();
        auto button = [&](const char* name, const char* method) {
            auto* b = e.CreateObject(name, content)->AddComponent<eng::Button>();
            eng::MethodBinding binding;
            binding.target = o;
            binding.component = "ReviveScreen";
            binding.method = method;
            b->onClickBindings.push_back(binding);
            return b;
        };
        s->androidAdsButton = button("AndroidAds", "Revive");
        s->defaultAdsButton = button("DefaultAds", "Revive");
        s->noThanks = button("NoThanks", "NoThanksClicked");
        s->noThanks->object().SetActive(false);
        o->SetActive(true);
        return s;
    }

    bool IsOpen() const { return screen->canvasGroup->alpha == 1.0f; }

    // The match's call: every report is noted with what the flow said about itself then.
    void Offer() {
        inCall = true;
        revival->ReviveUser([this](bool revived) {
            reports.push_back({eng::Time::Now(), revived, revival->activated(), inCall});
        });
        inCall = false;
    }

    // Frames until pred holds; false when `seconds` pass first.
    bool RunUntil(const std::function<bool()>& pred, double seconds) {
        return world->RunUntil(pred, int(seconds / kDt) + 1);
    }
    void RunFor(double seconds) { world->RunFrames(int(seconds / kDt + 0.5)); }

    int RewardedShows() const {
        int n = 0;
        for (const std::string& line : record->Lines()) {
            const nlohmann::json j = nlohmann::json::parse(line);
            if (j.value("svc", "") == "mediation" && j.value("op", "") == "show" && j.value("format", "") == "rewarded") ++n;
        }
        return n;
    }

    // Runs the offer until its content shows and clicks the advertisement button.
    void Accept() {
        Offer();
        ASSERT_TRUE(RunUntil([this] { return !guiOpened.empty(); }, 3.0));
        screen->defaultAdsButton->Click();
        ASSERT_FALSE(IsOpen());
    }

    // A static collider on `layer` whose surface reaches to `reach` units from `centre` along +Y.
    eng::SceneObject* Blocker(Vec3 centre, float reach, const char* layer = "Character", bool trigger = false) {
        eng::SceneObject* o = world->engine.CreateObject("Blocker");
        o->SetActive(false);
        o->SetLayer(eng::Layers::NameToLayer(layer));
        constexpr float kRadius = 0.5f;
        o->transform().SetPosition(centre + Vec3(0, reach + kRadius, 0));
        auto* sphere = o->AddComponent<eng::SphereCollider>();
        sphere->radius = kRadius;
        sphere->isTrigger = trigger;
        o->SetActive(true);
        return o;
    }

    test::TempDir dir;
    std::unique_ptr<eng::ServiceRecorder> record;
    std::unique_ptr<eng::SimMediation> sim;
    std::unique_ptr<eng::RecordingStats> stats;
    std::unique_ptr<eng::RecordingAttribution> attribution;
    std::optional<test::World> world;

    game::GamePlayScreen* hud = nullptr;
    test::ControlFighter user;
    game::ReviveScreen* screen = nullptr;
    Revival* revival = nullptr;
    std::vector<Report> reports;
    std::vector<double> guiOpened;
    bool inCall = false;
};

TEST_F(GameRevival, WithoutAReadyRewardedAdTheRefusalComesInsideTheCall) {
    Start({.adReady = false});
    EXPECT_TRUE(revival->available());
    Offer();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].revived);
    EXPECT_TRUE(reports[0].inCall);
    EXPECT_FALSE(revival->available());
    EXPECT_FALSE(revival->activated());
    EXPECT_FALSE(revival->onReviveFinished) << "the refused call's done is not kept";

    RunFor(4.0);
    EXPECT_FALSE(IsOpen());
    EXPECT_TRUE(guiOpened.empty()) << "no count-down ran";
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(RewardedShows(), 0);
    EXPECT_LT(user.Position().y, kFallenAt.y + 1) << "the player stays where it fell";
}

// The HUD's starting total decides, not how many are still standing; a scene without a HUD
// reads it as 0.
TEST_F(GameRevival, AnOfferNeedsAMatchThatStartedWithMoreThanOneCharacter) {
    struct Case {
        int total;
        bool offered;
    };
    for (const Case c : {Case{-1, false}, Case{0, false}, Case{1, false}, Case{2, true}, Case{8, true}}) {
        SCOPED_TRACE("alive total " + std::to_string(c.total));
        Restart();
        Start({.aliveTotal = c.total});
        Offer();
        EXPECT_FALSE(revival->available());
        EXPECT_EQ(revival->activated(), c.offered);
        EXPECT_EQ(IsOpen(), c.offered);
        if (c.offered) {
            EXPECT_TRUE(reports.empty());
        } else {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_FALSE(reports[0].revived);
            EXPECT_TRUE(reports[0].inCall);
        }
    }
}

TEST_F(GameRevival, AnOfferNobodyAnswersRunsOutWithoutAnAd) {
    Start();
    const double t0 = eng::Time::Now();
    Offer();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(IsOpen());
    ASSERT_TRUE(RunUntil([this] {
        if (reports.empty()) {
            EXPECT_TRUE(revival->activated()) << "while the offer is up";
        }
        return !reports.empty();
    }, 14.0));

    ASSERT_EQ(guiOpened.size(), 1u);
    EXPECT_NEAR(guiOpened[0] - t0, game::ReviveScreen::kPauseSeconds, kDt / 2) << "the HUD hides as the content shows";
    const double expiry = game::ReviveScreen::kPauseSeconds + screen->reviveCooldown;
    // The screen counts the offer down by summing frame times in floats, so it may end a frame
    // either side of the exact second.
    EXPECT_GE(reports[0].at - t0, expiry - kDt - 1e-6);
    EXPECT_LE(reports[0].at - t0, expiry + kDt + 1e-6);
    EXPECT_FALSE(reports[0].revived);
    EXPECT_FALSE(reports[0].activatedThen) << "activated is cleared before the report";
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(RewardedShows(), 0);

    RunFor(3.0);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_FALSE(revival->available());
}

// Granted: the character is turned straight and put at the first free candidate in the frame
// the ad ends, stays out of the match decisions for a second (activated is already false), and the
// match hears of it once at the end of that second.
TEST_F(GameRevival, AGrantedAdPutsThePlayerBackAndReportsOneSecondLater) {
    struct Case {
        const char* what;
        bool startOccupied;
        Vec3 expected;
    };
    for (const Case c : {Case{"start free", false, kStart}, Case{"start occupied", true, kSpawns[0]}}) {
        SCOPED_TRACE(c.what);
        Restart();
        Start();
        if (c.startOccupied) Blocker(kStart, 1.0f);

        // Seen from the ad's own end notice, after the ad manager has handled it.
        std::optional<double> placedAt;
        Vec3 placedPosition{};
        eng::Quat placedRotation{};
        bool idle = false, activatedThen = true;
        size_t reportsThen = 99;
        sim->rewarded.hidden.SubscribeFn([&](const std::string&) {
            placedAt = eng::Time::Now();
            placedPosition = user.Position();
            placedRotation = user.root->transform().Rotation();
            idle = dynamic_cast<game::IdleState*>(user.physics->state.get()) != nullptr;
            activatedThen = revival->activated();
            reportsThen = reports.size();
        });

        Accept();
        EXPECT_TRUE(revival->activated()) << "while the ad runs";
        EXPECT_EQ(RewardedShows(), 1);
        ASSERT_TRUE(RunUntil([&] { return placedAt.has_value(); }, 3.0));
        EXPECT_EQ(placedPosition, c.expected);
        EXPECT_EQ(placedRotation, eng::Quat::Identity());
        EXPECT_TRUE(idle);
        EXPECT_TRUE(user.user()->followCamera);
        EXPECT_FALSE(activatedThen);
        EXPECT_EQ(reportsThen, 0u);

        ASSERT_TRUE(RunUntil([&] {
            if (reports.empty()) {
                EXPECT_FALSE(revival->activated()) << "during the respawn second";
            }
            return !reports.empty();
        }, 2.0));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].revived);
        EXPECT_GE(reports[0].at - *placedAt, Revival::kFinishDelay - 1e-6);
        EXPECT_LE(reports[0].at - *placedAt, Revival::kFinishDelay + kDt + 1e-6);

        RunFor(3.0);
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_FALSE(revival->available());
        EXPECT_FALSE(revival->activated());
    }
}

// Only colliders of the "Character" layer that reach into the 5-unit sphere occupy a place,
// triggers included; the fallen player's own body counts too.
TEST_F(GameRevival, TheStartPositionIsTakenWhenNothingOfTheCharacterLayerIsWithinReach) {
    Start();
    struct Case {
        const char* what;
        float reach;  // how near the blocker's surface comes to the start position
        const char* layer;
        bool trigger;
        Vec3 expected;
    };
    const Case cases[] = {
        {"nothing there", -1, nullptr, false, kStart},
        {"a character collider reaching to 4.9", 4.9f, "Character", false, kSpawns[0]},
        {"a character collider touching the start", 0.0f, "Character", false, kSpawns[0]},
        {"a character trigger reaching to 4.9", 4.9f, "Character", true, kSpawns[0]},
        {"a character collider staying at 5.1", 5.1f, "Character", false, kStart},
        {"an arena collider reaching to 1", 1.0f, "Arena", false, kStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::SceneObject* blocker = c.layer ? Blocker(kStart, c.reach, c.layer, c.trigger) : nullptr;
        world->RunFrames(1);
        EXPECT_EQ(revival->FindRevivePosition(), c.expected);
        if (blocker) eng::Destroy(blocker);
        world->RunFrames(1);
    }

    user.root->transform().SetPosition(kStart + Vec3(3, 0, 0));
    world->RunFrames(1);
    EXPECT_EQ(revival->FindRevivePosition(), kSpawns[0]) << "the player's own body counts";
}

// The candidates in order: the start position, then the markers where they stand now, a gone
// marker passed over, and the start position when none is free.
TEST_F(GameRevival, TheFirstFreeSpawnPointFollowsAnOccupiedStartElseTheStart) {
    struct Case {
        const char* what;
        std::vector<int> occupied;  // -1: the start position, else a marker's index
        int movedMarker = -1;       // this marker is moved to (0, 0, -20) after the start
        int goneMarker = -1;
        Vec3 expected;
    };
    const Case cases[] = {
        {"start occupied", {-1}, -1, -1, kSpawns[0]},
        {"start and the first marker occupied", {-1, 0}, -1, -1, kSpawns[1]},
        {"only the last marker free", {-1, 0, 1}, -1, -1, kSpawns[2]},
        {"every candidate occupied", {-1, 0, 1, 2}, -1, -1, kStart},
        {"markers occupied but the start free", {0, 1, 2}, -1, -1, kStart},
        {"the first marker gone", {-1}, -1, 0, kSpawns[1]},
        {"the first marker moved off its blocker", {-1, 0}, 0, -1, Vec3(0, 0, -20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Start();
        for (int i : c.occupied) Blocker(i < 0 ? kStart : kSpawns[size_t(i)], 2.0f);
        if (c.movedMarker >= 0) revival->spawnPoints[size_t(c.movedMarker)]->transform().SetPosition({0, 0, -20});
        if (c.goneMarker >= 0) eng::Destroy(revival->spawnPoints[size_t(c.goneMarker)].get());
        world->RunFrames(1);
        EXPECT_EQ(revival->FindRevivePosition(), c.expected);
    }
}

// Whatever became of the one offer, it stays spent; a missing done drops only the report.
TEST_F(GameRevival, EveryOutcomeSpendsTheOfferAndAMissingDoneIsAllowed) {
    struct Case {
        const char* what;
        Options options;
        std::function<void(GameRevival&)> answer;  // after the content showed
        bool revived;
    };
    auto refuse = [](GameRevival& t) {
        t.RunFor(game::ReviveScreen::kNoThanksAfterSeconds + 0.1);
        t.screen->noThanks->Click();
    };
    auto runOut = [](GameRevival& t) { t.RunFor(t.screen->reviveCooldown + 1.0); };
    auto accept = [](GameRevival& t) { t.screen->defaultAdsButton->Click(); };
    auto denied = [](GameRevival& t) {
        t.sim->QueueShowScript(eng::AdFormat::Rewarded, eng::ShowPresets::DisplayedOnly());
        t.screen->defaultAdsButton->Click();
        t.RunFor(0.5);
        t.revival->OnRewardedAdFinished(false);  // the report of an ad that granted nothing
    };
    const Case cases[] = {
        {"no ad ready", {.adReady = false}, nullptr, false},
        {"a match that started alone", {.aliveTotal = 1}, nullptr, false},
        {"refused", {}, refuse, false},
        {"run out", {}, runOut, false},
        {"granted", {}, accept, true},
        {"not granted", {}, denied, false},
    };
    for (bool withDone : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (withDone ? ", with done" : ", without done"));
            Restart();
            Start(c.options);
            if (withDone) Offer();
            else revival->ReviveUser(nullptr);
            if (c.answer) {
                ASSERT_TRUE(RunUntil([this] { return !guiOpened.empty(); }, 3.0));
                c.answer(*this);
            }
            RunFor(3.0);
            EXPECT_FALSE(revival->available());
            EXPECT_FALSE(revival->activated());
            EXPECT_FALSE(IsOpen());
            if (withDone) {
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_EQ(reports[0].revived, c.revived);
            }
            EXPECT_EQ((user.Position() - kStart).Magnitude() < 0.1f, c.revived) << "placed only when granted";
        }
    }
}

// Late or repeated reports never reach the match a second time, and a call that overlaps the
// running offer is refused on its own without disturbing it.
TEST_F(GameRevival, EachCallHearsExactlyOnce) {
    Start();
    Accept();
    std::vector<bool> second;
    revival->ReviveUser([&](bool revived) { second.push_back(revived); });
    EXPECT_EQ(second, std::vector<bool>{false}) << "refused inside the call";
    EXPECT_TRUE(revival->activated()) << "the first offer goes on";

    ASSERT_TRUE(RunUntil([this] { return !reports.empty(); }, 4.0));
    screen->OnClosed.Raise(true);
    screen->OnClosed.Raise(false);
    revival->OnReviveScreenClosed(false);
    revival->OnRewardedAdFinished(true);
    revival->OnRewardedAdFinished(false);
    RunFor(2.0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].revived);
    EXPECT_EQ(second.size(), 1u);
    EXPECT_EQ(RewardedShows(), 1);
}

TEST_F(GameRevival, HandlersOfTheOfferOpeningFollowTheScreensEvent) {
    Start();
    auto* hudProbe = world->engine.CreateObject("Probe")->AddComponent<Hud>();
    revival->SubscribeGuiOpened(hudProbe, &Hud::Close);
    revival->SubscribeGuiOpened(hudProbe, &Hud::Close);
    revival->UnsubscribeGuiOpened(hudProbe, &Hud::Close);
    Offer();
    RunFor(game::ReviveScreen::kPauseSeconds - 0.1);
    EXPECT_EQ(hudProbe->closes, 0) << "the content is still hidden";
    RunFor(0.2);
    EXPECT_EQ(hudProbe->closes, 1);
    EXPECT_EQ(guiOpened.size(), 1u);
}

}  // namespace
