// The ad manager on the mediation stand-in, with its reports, its probe against a server on
// 127.0.0.1 and its one instance across scene loads. Notifications go through the main-thread
// queue, as they do in the game, and time is the world's fixed frame clock.
#include "game/services/ads_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/engine.h"
#include "game/flow/game_settings.h"
#include "game/services/ad_event_reports.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/app_stats.h"
#include "platform/services/attribution.h"
#include "platform/services/service_recorder.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/local_http_server.h"
#include "support/services_fixture.h"
#include "support/temp_dir.h"

namespace {

using game::AdEventReports;
using game::AdsDisplay;
using game::InterstitialClosed;
using game::RewardedClosed;
using Clock = std::chrono::steady_clock;

// The secrecy test expects the recorded lengths of the two keys, 22 and 86 characters, so a change
// of length here must be made there too.
constexpr const char* kDevKey = "TestDevKey0123456789ab";
constexpr const char* kSdkKey =
    "test-sdk-key_abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-_abcdefghi";
constexpr const char* kBanner = "00000000000000b1";
constexpr const char* kInterstitial = "00000000000000a1";
constexpr const char* kRewarded = "00000000000000c1";

// A component of the level scene that a callback reaches.
class AdCaller : public eng::Component {};
ENG_COMPONENT(AdCaller);

class AdsManager : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ASSERT_TRUE(server.Ok());
        game::GameSettings::ForgetInstance();
        // Fresh stand-ins for every case: the mediation one starts only once.
        record = eng::ServiceRecorder::InMemory();
        simOwned = std::make_unique<eng::SimMediation>(Options(), record.get());
        stats = std::make_unique<eng::RecordingStats>(record.get());
        attribution = std::make_unique<eng::RecordingAttribution>(record.get());
        eng::Services::InstallRecorder(record.get());
        eng::Services::InstallMediation(simOwned.get());
        eng::Services::InstallStats(stats.get());
        eng::Services::InstallAttribution(attribution.get());
        // Reset here as well as in the declaration, because one fixture object serves several
        // cases when a test loops.
        offMainThread = false;
        mainThread = std::this_thread::get_id();
    }
    void TearDown() override {
        world.reset();
        game::GameSettings::ForgetInstance();
        ServicesTest::TearDown();
    }

    static eng::SimMediationOptions Options() {
        eng::SimMediationOptions o;
        o.readyDelayFrames = 1;
        o.loadLatency = 0.1;
        o.desktop = false;
        o.synchronous = false;
        return o;
    }

    // Writes the asset folder and starts the world on the level scene, whose first object
    // carries the manager.
    void Start(bool adsOff = false, const std::string& probePath = "/status/200", const std::string& userId = "") {
        // An empty probe path leaves the address empty instead of pointing it at the server's
        // root. The short time limits keep a silent server from holding up the probe, which waits
        // for its answer on the calling thread.
        nlohmann::json project = {
            {"appId", "test"},
            {"bootScene", "Level"},
            {"settings",
             {{"http",
               {{"connectTimeoutMs", 300},
                {"totalTimeoutMs", 300},
                {"probeUrl", probePath.empty() ? "" : server.Url(probePath)}}},
              {"ads",
               {{"attributionDevKey", kDevKey},
                {"attributionAppId", ""},
                {"mediationSdkKey", kSdkKey},
                {"bannerAdUnitId", kBanner},
                {"interstitialAdUnitId", kInterstitial},
                {"rewardedAdUnitId", kRewarded},
                {"userId", userId},
                {"configUrl", ""}}}}}};
        dir.Write("project.json", project.dump());
        dir.Write("resources/GameSettings.json", adsOff ? R"({"adsOff": true})" : R"({"adsOff": false})");
        dir.Write("scenes/Level.json", R"({"objects": [{"name": "Ads", "components": [{"type": "AdsDisplay"}]},
                                                       {"name": "Caller", "components": [{"type": "AdCaller"}]}]})");
        // The files have to be in place by now, as the world reads its project from the folder.
        // Emplacing also destroys a world left from an earlier start.
        world.emplace(dir.Path());
        // A failed ASSERT in a helper leaves just the helper; the test that called it goes on.
        ASSERT_TRUE(world->engine.LoadSceneNow("Level"));
    }

    // Frames until both ads are loaded.
    void StartLoaded() {
        Start();
        ASSERT_TRUE(world->RunUntil([&] { return Sim().IsInterstitialReady(kInterstitial) && Sim().IsRewardedReady(kRewarded); }, 120));
    }

    eng::SimMediation& Sim() const { return *simOwned; }
    // Looks the component up each time, so after a scene load it finds the new scene's caller.
    // Needs a started world.
    AdCaller* Caller() const { return eng::Scene::FindFirst<AdCaller>(); }

    // Callbacks write into the same record as the services, so one trace shows their order.
    InterstitialClosed Closed() {
        // The caller is bound when the callback is made, so one built before a scene load stays
        // tied to the old scene's object.
        return InterstitialClosed(Caller(), [this] { Note("callback"); });
    }
    RewardedClosed Rewarded() {
        return RewardedClosed(Caller(), [this](bool granted) { Note(granted ? "callback true" : "callback false"); });
    }
    void Note(const std::string& what) {
        // Just sets a flag, which the test checks at the end.
        if (std::this_thread::get_id() != mainThread) offMainThread = true;
        eng::RecordFields f = eng::RecordFields::object();
        f["what"] = what;
        record->Record("test", "note", f);
    }

    // The record since the last clear, in a short form: mediation calls and notifications,
    // reports and the test's notes (ready questions and banner calls left out).
    std::vector<std::string> Trace() const {
        // Turns each kept record line into a short text: a notify line with event "hidden" and
        // format "interstitial" becomes "hidden interstitial", and a report becomes "report " plus
        // its name. Lines that match no branch are dropped, among them the attribution calls. The
        // ready notification is filtered out before its format would be read.
        std::vector<std::string> out;
        for (const std::string& line : record->Lines()) {
            const nlohmann::json j = nlohmann::json::parse(line);
            const std::string svc = j["svc"], op = j["op"];
            if (svc == "stats") out.push_back("report " + j["name"].get<std::string>());
            else if (svc == "test") out.push_back(j["what"]);
            else if (svc == "mediation" && (op == "load" || op == "show"))
                out.push_back(op + " " + j["format"].get<std::string>());
            else if (svc == "mediation" && op == "notify" && j["event"] != "ready")
                out.push_back(j["event"].get<std::string>() + " " + j["format"].get<std::string>());
        }
        return out;
    }

    // A member and not part of SetUp, so one server and its counters last through every case of a
    // looping test.
    test::LocalServer server;
    test::TempDir dir;
    std::unique_ptr<eng::ServiceRecorder> record;
    std::unique_ptr<eng::SimMediation> simOwned;
    std::unique_ptr<eng::RecordingStats> stats;
    std::unique_ptr<eng::RecordingAttribution> attribution;
    std::thread::id mainThread;
    bool offMainThread = false;
    std::optional<test::World> world;
};

TEST_F(AdsManager, EveryShowEndsInOneCallbackOnTheMainThreadAndTheRightReload) {
    using eng::AdFormat;
    using eng::ShowPresets;
    // NothingReady makes both loads fail, while AdsOff turns the setting off before the scene
    // loads, so no manager instance comes to exist.
    enum class Setup { Loaded, NothingReady, AdsOff };
    struct Case {
        const char* name;
        AdFormat format;
        Setup setup;
        eng::ShowScript script;
        std::vector<std::string> trace;  // from the show request on
    };
    // The availability word and the probe digit are added per case. The digit is 1 throughout the
    // table because Start's default address answers 200.
    const std::string started = "report video_ads_started,interstitial,ads_on_levelend,";
    const std::string rewardedStarted = "report video_ads_started,rewarded,ad_on_replay,";
    // The place of "returned" shows when the callback runs. With an ad to show it comes after the
    // request has returned; with nothing ready or ads off it runs inside the request.
    // Interstitials start the next load before calling back. A rewarded ad calls back at whichever
    // comes first, the reward or the closing, and with true even when closed early or failed. A
    // failure followed by a hidden notification asks for two loads but gives one callback and one
    // "loaded".
    const Case cases[] = {
        {"interstitial displayed, hidden", AdFormat::Interstitial, Setup::Loaded, ShowPresets::DisplayedHidden(),
         {started + "success,1", "show interstitial", "returned", "displayed interstitial",
          "report video_ads_watch,interstitial,ads_on_levelend, watched,1", "hidden interstitial", "load interstitial",
          "callback", "loaded interstitial"}},
        {"interstitial clicked on the way", AdFormat::Interstitial, Setup::Loaded, ShowPresets::DisplayedClickedHidden(),
         {started + "success,1", "show interstitial", "returned", "displayed interstitial",
          "report video_ads_watch,interstitial,ads_on_levelend, watched,1", "clicked interstitial",
          "report video_ads_watch,interstitial,ads_on_levelend, clicked,1", "hidden interstitial", "load interstitial",
          "callback", "loaded interstitial"}},
        {"interstitial display failed", AdFormat::Interstitial, Setup::Loaded, ShowPresets::DisplayFailed(),
         {started + "success,1", "show interstitial", "returned", "displayFailed interstitial", "load interstitial",
          "callback", "loaded interstitial"}},
        {"interstitial display failed, then hidden", AdFormat::Interstitial, Setup::Loaded,
         ShowPresets::DisplayFailedHidden(),
         {started + "success,1", "show interstitial", "returned", "displayFailed interstitial", "load interstitial",
          "callback", "hidden interstitial", "load interstitial", "loaded interstitial"}},
        {"interstitial, nothing ready", AdFormat::Interstitial, Setup::NothingReady, {},
         {started + "not_available,1", "callback", "returned"}},
        {"interstitial, ads off", AdFormat::Interstitial, Setup::AdsOff, {}, {"callback", "returned"}},
        {"rewarded, reward then hidden", AdFormat::Rewarded, Setup::Loaded, ShowPresets::DisplayedRewardHidden(),
         {rewardedStarted + "success,1", "show rewarded", "returned", "displayed rewarded", "rewardReceived rewarded",
          "report video_ads_watch,reward,ad_on_replay, watched,1", "callback true", "hidden rewarded", "load rewarded",
          "loaded rewarded"}},
        {"rewarded, hidden then reward", AdFormat::Rewarded, Setup::Loaded, ShowPresets::DisplayedHiddenReward(),
         {rewardedStarted + "success,1", "show rewarded", "returned", "displayed rewarded", "hidden rewarded",
          "load rewarded", "callback true", "rewardReceived rewarded",
          "report video_ads_watch,reward,ad_on_replay, watched,1", "loaded rewarded"}},
        {"rewarded, closed early", AdFormat::Rewarded, Setup::Loaded, ShowPresets::DisplayedHiddenNoReward(),
         {rewardedStarted + "success,1", "show rewarded", "returned", "displayed rewarded", "hidden rewarded",
          "load rewarded", "callback true", "loaded rewarded"}},
        {"rewarded display failed", AdFormat::Rewarded, Setup::Loaded, ShowPresets::DisplayFailed(),
         {rewardedStarted + "success,1", "show rewarded", "returned", "displayFailed rewarded", "load rewarded",
          "callback true", "loaded rewarded"}},
        {"rewarded, nothing ready", AdFormat::Rewarded, Setup::NothingReady, {},
         {rewardedStarted + "not_available,1", "callback true", "returned"}},
        {"rewarded, ads off", AdFormat::Rewarded, Setup::AdsOff, {}, {"callback true", "returned"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the set-up of the previous case, or on the first pass the one the test framework
        // made. The framework's own TearDown then ends the last case.
        TearDown();
        SetUp();
        if (c.setup == Setup::NothingReady) {
            // Has to be set before Start, since the manager asks for its first loads as soon as
            // the service is ready.
            Sim().SetLoadScript(kInterstitial, {eng::LoadOutcome::Failure()});
            Sim().SetLoadScript(kRewarded, {eng::LoadOutcome::Failure()});
        }
        Start(c.setup == Setup::AdsOff);
        world->RunFrames(30);  // ready, loads done (or failed)
        // Scripts are queued per format and used by the next show, so this has to precede the
        // request.
        if (c.setup == Setup::Loaded) Sim().QueueShowScript(c.format, c.script);
        // Drops the start-up calls and first loads, so the trace begins with the show request.
        record->ClearLines();
        if (c.format == AdFormat::Interstitial) AdsDisplay::ShowInterstitial(Closed(), "ads_on_levelend");
        else AdsDisplay::ShowRewarded(Rewarded());
        Note("returned");
        // Long enough for the ad to end and the reload to finish; it would also expose a second
        // callback.
        world->RunFrames(180);
        EXPECT_EQ(Trace(), c.trace);
        EXPECT_FALSE(offMainThread);
        // With ads off there is no instance, so there are no stored callbacks to look at.
        if (AdsDisplay* m = AdsDisplay::instance.get()) {
            EXPECT_FALSE(m->closedCallB) << "the callback is cleared once used";
            EXPECT_FALSE(m->closedCall_Reward) << "the callback is cleared once used";
        }
    }
}

TEST_F(AdsManager, ReportTextsAreExactCharacterForCharacter) {
    struct Case {
        std::string text;
        const char* want;
    };
    // The two flags of a started report are availability and the probe's answer, in that order.
    // The texts are uneven and must stay so: the started report says "rewarded" but the watch
    // report says "reward", a space stands before "watched" and "clicked", and an empty placement
    // leaves two commas in a row.
    const Case cases[] = {
        {AdEventReports::Availability(), "video_ads_available"},
        {AdEventReports::InterstitialStarted("ads_on_levelend", true, true),
         "video_ads_started,interstitial,ads_on_levelend,success,1"},
        {AdEventReports::InterstitialStarted("ads_on_replay", false, false),
         "video_ads_started,interstitial,ads_on_replay,not_available,0"},
        {AdEventReports::RewardedStarted(false, true), "video_ads_started,rewarded,ad_on_replay,not_available,1"},
        {AdEventReports::RewardedStarted(true, false), "video_ads_started,rewarded,ad_on_replay,success,0"},
        {AdEventReports::InterstitialWatched("ads_on_replay", false), "video_ads_watch,interstitial,ads_on_replay, watched,0"},
        {AdEventReports::InterstitialClicked("ads_on_levelend", true),
         "video_ads_watch,interstitial,ads_on_levelend, clicked,1"},
        {AdEventReports::InterstitialWatched("", true), "video_ads_watch,interstitial,, watched,1"},  // before any show
        {AdEventReports::RewardedWatched(AdsDisplay::rewPlace, false), "video_ads_watch,reward,ad_on_replay, watched,0"},
        {AdEventReports::RewardedClicked(AdsDisplay::rewPlace, true), "video_ads_watch,reward,ad_on_replay, clicked,1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.want);
    EXPECT_EQ(AdsDisplay::rewPlace, "ad_on_replay") << "\"ad\", not \"ads\"";
}

TEST_F(AdsManager, ProbeDigitFollowsTheStatusAndStaysWithinTheTimeOut) {
    struct Case {
        std::string path;  // empty: no address
        bool online;
    };
    // Statuses from 200 to 299 count as online. A redirect counts as offline, as do a refused
    // connection, a server that says nothing and an empty address.
    const Case cases[] = {
        {"/status/200", true},  {"/bytes/5", true},     {"/status/204", true},  {"/status/299", true},
        {"/bytes/100000", true},  // read only as far as the probe's buffer
        {"/status/300", false}, {"/status/301", false}, {"/status/404", false}, {"/status/500", false},
        {"refused", false},     {"/silent", false},     {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TearDown();
        SetUp();
        // The refused address is not on the server, so the world starts without one and the live
        // settings are changed afterwards.
        Start(false, c.path == "refused" ? "" : c.path);
        if (c.path == "refused")
            test::AssetsOf(world->engine).MutableProject().MutableSettings()["http"]["probeUrl"] = test::RefusedUrl();
        // Read after the start, so connections made while the scene loaded are not counted.
        const int before = server.connections.load();
        const auto start = Clock::now();
        EXPECT_EQ(AdsDisplay::InternetConnection_Test(), c.online);
        // The bound is well above the 300 ms limit to allow for a slow machine, yet it still
        // catches a probe that waits on the silent path without end.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000)) << "the 300 ms limit holds";
        if (c.path.empty()) {
            EXPECT_EQ(server.connections.load(), before) << "an empty address asks nothing";
        }
    }
    // The server outlives the cases, so this one check at the end covers the whole table.
    EXPECT_EQ(server.targetHits.load(), 0) << "no redirect is followed";
}

TEST_F(AdsManager, ReportsCarryTheDigitOfAFreshProbe) {
    // Answers 404 at first, so the reports up to the change of address end in 0.
    Start(false, "/status/404");
    world->RunFrames(30);
    record->ClearLines();
    // A null callback is allowed: the ad is shown, reported and reloaded as usual.
    AdsDisplay::ShowInterstitial(nullptr, "ads_on_replay");  // shown and reported, nothing called back
    // The question itself files an availability report, without a digit; asking twice gives two of
    // them in the trace.
    EXPECT_TRUE(AdsDisplay::RewardedAdReady());
    EXPECT_TRUE(AdsDisplay::RewardedAdReady());
    // The site answers from now on: the notifications that follow probe again.
    test::AssetsOf(world->engine).MutableProject().MutableSettings()["http"]["probeUrl"] = server.Url("/status/204");
    // The longer time keeps the rewarded ad open until the interstitial has closed and reloaded,
    // which fixes the order of the two endings in the trace.
    Sim().QueueShowScript(eng::AdFormat::Rewarded, eng::ShowPresets::DisplayedRewardHidden(2.0));
    AdsDisplay::ShowRewarded(nullptr);
    world->RunFrames(180);
    // The interstitial's started report ends in 0 and its watched report in 1. The address changed
    // in between, so the digit comes from a probe made for each report and not from a remembered
    // answer.
    const std::vector<std::string> want = {
        "report video_ads_started,interstitial,ads_on_replay,success,0",
        "show interstitial",
        "report video_ads_available",
        "report video_ads_available",
        "report video_ads_started,rewarded,ad_on_replay,success,1",
        "show rewarded",
        "displayed interstitial",
        "report video_ads_watch,interstitial,ads_on_replay, watched,1",
        "displayed rewarded",
        "hidden interstitial",
        "load interstitial",
        "loaded interstitial",
        "rewardReceived rewarded",
        "report video_ads_watch,reward,ad_on_replay, watched,1",
        "hidden rewarded",
        "load rewarded",
        "loaded rewarded",
    };
    EXPECT_EQ(Trace(), want);
}

TEST_F(AdsManager, StartsTheServicesSubscribedFirstWithoutRecordingASecret) {
    struct Case {
        bool synchronous;
        std::string userId;
    };
    const Case cases[] = {{true, ""}, {false, ""}, {true, "player-7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userId + (c.synchronous ? " synchronous" : " queued"));
        TearDown();
        SetUp();
        // Set before Start, because loading the scene is what initializes the service.
        Sim().SetSynchronous(c.synchronous);  // ready inside Initialize: heard only when subscribed first
        // Created before the start so that the lines logged during initialization are checked too.
        test::LogCapture log;
        Start(false, "", c.userId);
        world->RunFrames(30);
        std::vector<std::string> ops;
        for (const std::string& line : record->Lines()) {
            const nlohmann::json j = nlohmann::json::parse(line);
            // Reports and ready questions are left out, so the list holds just the start-up calls
            // and notifications.
            if (j["svc"] == "stats" || j["op"] == "isReady") continue;
            std::string op = j["svc"].get<std::string>() + " " + j["op"].get<std::string>();
            if (j.contains("event")) op += " " + j["event"].get<std::string>();
            ops.push_back(op);
            EXPECT_EQ(line.find(kDevKey), std::string::npos) << line;
            EXPECT_EQ(line.find(kSdkKey), std::string::npos) << line;
        }
        for (const auto& l : log.lines) {
            EXPECT_EQ(l.text.find(kDevKey), std::string::npos);
            EXPECT_EQ(l.text.find(kSdkKey), std::string::npos);
        }
        // Attribution starts before mediation, and the key and the user id are set before
        // mediation is initialized. An empty user id is not passed on at all.
        std::vector<std::string> want = {"attribution init", "attribution start", "mediation setSdkKey"};
        if (!c.userId.empty()) want.push_back("mediation setUserId");
        want.push_back("mediation initialize");
        const std::vector<std::string> ready = {"mediation notify ready", "mediation load", "mediation bannerCreate",
                                                "mediation bannerColor", "mediation load"};
        // With synchronous delivery the ready handler runs inside initialize, so the banner is
        // created before it is shown. With queued delivery the show request comes first and the
        // banner is created a frame later; it must still end up visible, as checked below. The
        // loaded notifications come last either way because of the load latency.
        if (c.synchronous) {
            want.insert(want.end(), ready.begin(), ready.end());
            want.push_back("mediation bannerShow");
            want.insert(want.end(), {"mediation notify loaded", "mediation notify loaded"});
        } else {
            want.push_back("mediation bannerShow");
            want.insert(want.end(), ready.begin(), ready.end());
            want.insert(want.end(), {"mediation notify loaded", "mediation notify loaded"});
        }
        EXPECT_EQ(ops, want);
        const eng::BannerPlaceholder* banner = Sim().Banner(kBanner);
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->visible);
        EXPECT_EQ(banner->position, eng::BannerPosition::BottomCenter);
        EXPECT_EQ(banner->background, eng::Color::Black());
        // Joins the record so one search covers all its lines.
        const std::string all = [&] {
            std::string s;
            for (const auto& l : record->Lines()) s += l + "\n";
            return s;
        }();
        // The record holds a secret's length in place of its text: 86 characters for the mediation
        // key, 22 for the attribution key and 8 for "player-7".
        EXPECT_NE(all.find("\"key\":{\"len\":86}"), std::string::npos);
        EXPECT_NE(all.find("\"devKey\":{\"len\":22}"), std::string::npos);
        if (!c.userId.empty()) {
            EXPECT_NE(all.find("\"userId\":{\"len\":8}"), std::string::npos);
            EXPECT_EQ(all.find("player-7"), std::string::npos) << "the user id goes in by its length";
        }
    }
}

TEST_F(AdsManager, AdsOffStartsNothingAndAnswersAtOnce) {
    Start(true);
    world->RunFrames(30);
    EXPECT_FALSE(AdsDisplay::instance);
    eng::SceneObject* ads = world->engine.FindByPath("/Ads");
    ASSERT_NE(ads, nullptr);
    // The object stays in the scene, switched off, and can still be found by its path.
    EXPECT_FALSE(ads->ActiveSelf());
    EXPECT_FALSE(AdsDisplay::InterstitialReady());
    EXPECT_FALSE(AdsDisplay::RewardedAdReady());
    // The one report comes from the single RewardedAdReady call above, which files it even with
    // ads off; the interstitial question files none. Another call before this line would change
    // the expected list.
    EXPECT_EQ(Trace(), std::vector<std::string>{"report video_ads_available"});
    for (const std::string& line : record->Lines())
        EXPECT_EQ(line.find("\"svc\":\"mediation\""), std::string::npos) << "no ad service is started: " << line;
    for (const std::string& line : record->Lines()) EXPECT_EQ(line.find("\"svc\":\"attribution\""), std::string::npos);
    // Switched on later, the object still never starts the services.
    ads->SetActive(true);
    // Gives the reactivated object frames in which its start-up code could run.
    world->RunFrames(5);
    EXPECT_FALSE(Sim().IsInitialized());
}

TEST_F(AdsManager, SwitchingTheObjectOffKeepsTheOperationsWorking) {
    StartLoaded();
    AdsDisplay* manager = AdsDisplay::instance.get();
    ASSERT_NE(manager, nullptr);
    // Switches the object off but leaves the instance set, so the static operations still reach
    // it.
    manager->AdsOff();
    EXPECT_FALSE(manager->object().ActiveSelf());
    EXPECT_TRUE(AdsDisplay::InterstitialReady());
    record->ClearLines();
    AdsDisplay::ShowInterstitial(Closed(), "ads_on_levelend");
    world->RunFrames(120);
    const std::vector<std::string> trace = Trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "callback"), 1);
    // The reload shows that the manager still hears the closing notification while its object is
    // inactive.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "load interstitial"), trace.end());
}

TEST_F(AdsManager, ASecondManagerFromAReloadedSceneDestroysItselfAndTheFirstKeepsItsCallbacks) {
    StartLoaded();
    AdsDisplay* first = AdsDisplay::instance.get();
    ASSERT_NE(first, nullptr);
    // A callback of a surviving object, and an ad that ends after the reload.
    eng::SceneObject* keeper = world->engine.CreateObject("Keeper");
    // Without this the scene load would remove the callback's owner, and neither callback would be
    // reached.
    eng::SurviveSceneLoads(keeper);
    AdCaller* kept = keeper->AddComponent<AdCaller>();
    int interstitialCalls = 0, rewardedCalls = 0;
    // The times of 1.0 and 1.5 are chosen so that both ads are still open when the scene is loaded
    // again a few frames later.
    Sim().QueueShowScript(eng::AdFormat::Interstitial, eng::ShowPresets::DisplayedHidden(1.0));
    Sim().QueueShowScript(eng::AdFormat::Rewarded, eng::ShowPresets::DisplayedRewardHidden(1.5));
    AdsDisplay::ShowInterstitial(InterstitialClosed(kept, [&] { ++interstitialCalls; }), "ads_on_replay");
    AdsDisplay::ShowRewarded(RewardedClosed(kept, [&](bool) { ++rewardedCalls; }));
    world->RunFrames(2);
    eng::Scenes::Load("Level");
    // The load is requested above and carried out during these frames, in which the second manager
    // also appears and goes.
    world->RunFrames(2);
    EXPECT_EQ(AdsDisplay::instance.get(), first);
    EXPECT_EQ(eng::Scene::FindAll<AdsDisplay>().size(), 1u) << "the copy destroyed itself";
    // The callbacks and the placement must survive the second manager's short life; if its start
    // or its destruction cleared them, the open ads would end without a callback.
    EXPECT_TRUE(first->closedCallB);
    EXPECT_TRUE(first->closedCall_Reward);
    EXPECT_EQ(AdsDisplay::interPlace, "ads_on_replay");
    world->RunFrames(150);
    EXPECT_EQ(interstitialCalls, 1);
    EXPECT_EQ(rewardedCalls, 1);
    EXPECT_TRUE(AdsDisplay::InterstitialReady()) << "the first keeps loading";
    EXPECT_TRUE(AdsDisplay::RewardedAdReady());
}

TEST_F(AdsManager, ACallbackOfAnUnloadedSceneIsNeverReached) {
    StartLoaded();
    bool reached = false;
    // Without a reward the callback would fall due at the closing, after the scene has gone.
    Sim().QueueShowScript(eng::AdFormat::Rewarded, eng::ShowPresets::DisplayedHiddenNoReward(1.0));
    AdsDisplay::ShowRewarded(RewardedClosed(Caller(), [&](bool) { reached = true; }));
    test::LogCapture log;
    // The callback is tied to a component of the old scene. The new scene has an object of the
    // same name, but that is a different one and does not receive the call.
    eng::Scenes::Load("Level");  // the caller goes with its scene
    world->RunFrames(120);
    EXPECT_FALSE(reached);
    AdsDisplay* manager = AdsDisplay::instance.get();
    ASSERT_NE(manager, nullptr);
    // The stored callback is cleared even though its owner was gone, so it cannot linger into the
    // next show.
    EXPECT_FALSE(manager->closedCall_Reward);
    EXPECT_TRUE(log.Contains("RewardDism")) << "the dismissal is still logged";
    EXPECT_TRUE(AdsDisplay::RewardedAdReady()) << "and the next one loaded";
}

TEST_F(AdsManager, RewardDismissalLogNamesTheStoredCallback) {
    StartLoaded();
    struct Case {
        eng::ShowScript script;
        bool withCallback;
        std::string line;
    };
    // The dismissal line names a callback just when one is still stored at that moment, as the
    // component type and its object's name. After an early close it is there; after a reward it
    // has been used and cleared, so the line is as bare as when none was given.
    const Case cases[] = {
        {eng::ShowPresets::DisplayedHiddenNoReward(), true, "RewardDism AdCaller on 'Caller'"},
        {eng::ShowPresets::DisplayedRewardHidden(), true, "RewardDism"},  // already used by the reward
        {eng::ShowPresets::DisplayedHiddenNoReward(), false, "RewardDism"},
    };
    for (const Case& c : cases) {
        // The cases share one world, so each waits for the ad that the previous one's closing
        // reloaded.
        ASSERT_TRUE(world->RunUntil([&] { return Sim().IsRewardedReady(kRewarded); }, 120));
        test::LogCapture log;
        Sim().QueueShowScript(eng::AdFormat::Rewarded, c.script);
        AdsDisplay::ShowRewarded(c.withCallback ? Rewarded() : RewardedClosed());
        world->RunFrames(120);
        std::vector<std::string> dismissals;
        for (const auto& l : log.lines)
            if (l.text.rfind("RewardDism", 0) == 0) dismissals.push_back(l.text);
        // Comparing with a list of one also proves that each closing logs a single dismissal line.
        EXPECT_EQ(dismissals, std::vector<std::string>{c.line});
    }
}

}  // namespace
