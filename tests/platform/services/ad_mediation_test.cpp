// The ad mediation stand-in driven by frames of a fixed 0.1 s: ready, loads and their failures,
// readiness and expiry, every show script in order and on time, queued against synchronous
// delivery, shut-down, the desktop placeholder with its countdown and pointer grab, the banner
// and the record.
#include "platform/services/ad_mediation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_database.h"
#include "engine/core/main_thread_queue.h"
#include "engine/input/input.h"
#include "platform/services/service_recorder.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/services_fixture.h"

namespace eng {
namespace {

// Every expected frame number below is worked out from this step: a delay of 0.5 s is five frames,
// 0.25 s rounds up to three. Changing it shifts nearly all the timelines at once.
constexpr double kDt = 0.1;

// Every notification heard, with the frame it reached game code in.
class Listener {
public:
    struct Heard {
        std::string what;  // "ready", "interstitial.loaded", "rewarded.reward", ...
        std::string unit;
        // The frame of delivery, not the frame in which the service decided on the event; queued
        // delivery puts the two one frame apart.
        int64_t frame = 0;
        // Holds the error code for a failed load or display and the reward amount for
        // "rewarded.reward"; it stays 0 for everything else.
        int code = 0;
        bool operator==(const Heard& o) const {
            return what == o.what && unit == o.unit && frame == o.frame && code == o.code;
        }
    };

    // The subscribed lambdas keep a bare this pointer, so a Listener must stay where it was built,
    // and the service must deliver nothing once it is gone. It hears only what is delivered after
    // construction, which is why many tests build it after LoadReady: the "loaded" of the set-up
    // then stays out of the list.
    explicit Listener(MediationService& m) {
        m.ready.SubscribeFn([this] { Add("ready", ""); });
        Bind(m.interstitial, "interstitial");
        Bind(m.rewarded, "rewarded");
        m.rewarded.rewardReceived.SubscribeFn([this](const std::string& u, const AdReward& r) {
            Add("rewarded.reward", u, r.amount);
        });
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& h : heard) out.push_back(h.what);
        return out;
    }
    // (what, frames after `from`) of everything heard.
    std::vector<std::pair<std::string, int64_t>> Timeline(int64_t from) const {
        std::vector<std::pair<std::string, int64_t>> out;
        // Subtracting the start makes the result independent of how many frames earlier cases ran
        // in the same world: heard in frame 48 with from = 47 gives 1.
        for (const auto& h : heard) out.emplace_back(h.what, h.frame - from);
        return out;
    }
    int Count(const std::string& what) const {
        int n = 0;
        // The comparison adds 0 or 1, so names must match in full; "interstitial.displayed" does
        // not count "interstitial.displayFailed".
        for (const auto& h : heard) n += h.what == what;
        return n;
    }

    std::vector<Heard> heard;

private:
    void Add(const std::string& what, const std::string& unit, int code = 0) {
        // The frame is read here, at the moment the callback runs, so the same test code can tell
        // queued from synchronous delivery.
        heard.push_back({what, unit, Time::Frame(), code});
    }
    // Both formats use the same event struct, so the prefix is what tells them apart later. It is
    // captured by value because the lambdas outlive this call, and a reference to the parameter
    // would dangle.
    void Bind(FullscreenAdEvents& e, const std::string& format) {
        e.loaded.SubscribeFn([this, format](const std::string& u) { Add(format + ".loaded", u); });
        e.loadFailed.SubscribeFn(
            [this, format](const std::string& u, const AdError& err) { Add(format + ".loadFailed", u, err.code); });
        e.displayed.SubscribeFn([this, format](const std::string& u) { Add(format + ".displayed", u); });
        e.clicked.SubscribeFn([this, format](const std::string& u) { Add(format + ".clicked", u); });
        e.hidden.SubscribeFn([this, format](const std::string& u) { Add(format + ".hidden", u); });
        e.displayFailed.SubscribeFn(
            [this, format](const std::string& u, const AdError& err) { Add(format + ".displayFailed", u, err.code); });
    }
};

// Pins the two delays that the expected frame numbers rest on, so those do not depend on the
// struct's own defaults. Tests copy the result and change single fields, such as synchronous or
// desktop.
SimMediationOptions Headless() {
    SimMediationOptions o;
    o.readyDelayFrames = 1;
    o.loadLatency = 0.5;
    return o;
}

// Shared ground for the tests: a recorder and a world that advances 0.1 s per frame. Each test
// makes and installs its own service, because its options have to be set before construction.
class ServicesMediation : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Services gets a bare pointer; the fixture keeps ownership, so the recorder lives until
        // the fixture is destroyed.
        Services::InstallRecorder(record.get());
    }

    // Loads a unit and runs frames until it is ready.
    static void LoadReady(test::World& world, SimMediation& m, AdFormat format, const std::string& unit) {
        // An ASSERT in this helper returns only from the helper. A caller whose load never
        // finishes still runs on, with the failure already reported.
        if (format == AdFormat::Interstitial) m.LoadInterstitial(unit);
        else m.LoadRewarded(unit);
        ASSERT_TRUE(world.RunUntil([&] {
            return format == AdFormat::Interstitial ? m.IsInterstitialReady(unit) : m.IsRewardedReady(unit);
        }, 100));
        // Readiness turns true one frame before "loaded" is delivered. Without this extra frame a
        // Listener built right afterwards would hear the left-over "loaded" and every timeline
        // would start with it.
        world.RunFrames(1);  // the loaded notification
    }

    std::unique_ptr<ServiceRecorder> record = ServiceRecorder::InMemory();
    test::World world{"", kDt};
};

// ---------------------------------------------------------------- ready

TEST_F(ServicesMediation, ReadyComesThroughTheQueueTheFrameAfterInitialize) {
    SimMediation m(Headless());
    Services::InstallMediation(&m);
    std::vector<std::string> order;
    m.ready.SubscribeFn([&] { order.push_back("first"); });
    m.ready.SubscribeFn([&] { order.push_back("second"); });
    world.RunFrames(2);
    m.Initialize();
    EXPECT_TRUE(order.empty()) << "ready inside Initialize";
    // Initialize only schedules; the flag turns together with the ready notification a frame
    // later, so a caller cannot treat the return of Initialize as readiness.
    EXPECT_FALSE(m.IsInitialized());
    // A receiver that subscribes after Initialize but before the next frame still hears it.
    m.ready.SubscribeFn([&] { order.push_back("late"); });
    world.RunFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "late"}));
    EXPECT_TRUE(m.IsInitialized());
    m.Initialize();  // a second Initialize changes nothing
    world.RunFrames(5);
    // Still three entries, one per receiver: the second Initialize posted no second ready in five
    // frames.
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(ServicesMediation, ReadyDelayIsCountedInFrames) {
    // Pairs of (delay, frame in which ready is heard). Delays 0 and 1 give the same frame because
    // the queue hands over in the next frame at the earliest; from 1 upwards the two numbers are
    // equal.
    const std::pair<int, int64_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}};
    for (auto [delay, expected] : cases) {
        SCOPED_TRACE(delay);
        SimMediationOptions o = Headless();
        o.readyDelayFrames = delay;
        SimMediation m(o);
        Services::InstallMediation(&m);
        Listener l(m);
        const int64_t start = Time::Frame();
        m.Initialize();
        // Six frames run past the longest case, 4, so a ready delivered twice would show up as an
        // extra timeline entry.
        world.RunFrames(6);
        EXPECT_EQ(l.Timeline(start), (std::vector<std::pair<std::string, int64_t>>{{"ready", expected}}));
        // Taken out before m goes out of scope at the end of the round; Services would otherwise
        // hold a pointer to a destroyed service while the next round runs frames.
        Services::InstallMediation(nullptr);
    }
}

// With synchronous set, ready arrives inside Initialize even though readyDelayFrames is 1. It is a
// single event and is not replayed, so a receiver must subscribe before calling Initialize in this
// mode.
TEST_F(ServicesMediation, SynchronousReadyIsMissedByALateSubscriber) {
    SimMediationOptions o = Headless();
    o.synchronous = true;
    SimMediation m(o);
    Services::InstallMediation(&m);
    int early = 0, late = 0;
    m.ready.SubscribeFn([&] { ++early; });
    m.Initialize();
    EXPECT_EQ(early, 1) << "not delivered inside Initialize";
    m.ready.SubscribeFn([&] { ++late; });
    world.RunFrames(5);
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 0);
}

// ---------------------------------------------------------------- loads

TEST_F(ServicesMediation, LoadCompletesAfterItsLatencyInGameTime) {
    // (latency, frames until IsReady, frames until the loaded notification)
    struct Case {
        double latency;
        int64_t readyFrame;
        int64_t heardFrame;
    };
    // The heard frame is always the ready frame plus one. For 0.25 s the pumps at 0.1 and 0.2 s
    // are too early and the one at 0.3 s completes the load: ready at 3, heard at 4. With latency
    // 0 the ad is ready inside the call, but the notification still waits for frame 1.
    const Case cases[] = {{0.5, 5, 6}, {0.25, 3, 4}, {0.1, 1, 2}, {0.0, 0, 1}, {2.0, 20, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latency);
        SimMediationOptions o = Headless();
        o.loadLatency = c.latency;
        SimMediation m(o);
        Services::InstallMediation(&m);
        Listener l(m);
        const int64_t start = Time::Frame();
        m.LoadInterstitial("int");
        // Asked before any frame runs, since a load with latency 0 has to be ready already; -1
        // means not ready yet and keeps the loop going. The limit of 25 frames leaves room beyond
        // the slowest case, 20.
        int64_t readyAt = m.IsInterstitialReady("int") ? 0 : -1;
        for (int i = 1; i <= 25 && readyAt < 0; ++i) {
            world.RunFrames(1);
            if (m.IsInterstitialReady("int")) readyAt = i;
        }
        EXPECT_EQ(readyAt, c.readyFrame);
        // The first frame brings the notification, the second would expose a repeated one.
        world.RunFrames(2);
        EXPECT_EQ(l.Timeline(start), (std::vector<std::pair<std::string, int64_t>>{{"interstitial.loaded", c.heardFrame}}));
        EXPECT_FALSE(m.IsRewardedReady("int")) << "formats share loaded state";
        Services::InstallMediation(nullptr);
    }
}

TEST_F(ServicesMediation, FailedLoadIsNotRetried) {
    SimMediation m(Headless());
    Services::InstallMediation(&m);
    Listener l(m);
    // Each load of this unit takes the next outcome. The first failure gives neither code nor
    // latency, so it falls back to code 204 and the 0.5 s of the options; the second brings its
    // own -1009 and 0.2 s.
    m.SetLoadScript("rw", {LoadOutcome::Failure(), LoadOutcome::Failure({-1009, "offline"}, 0.2)});
    const int64_t start = Time::Frame();
    m.LoadRewarded("rw");
    world.RunFrames(100);  // 10 s: a retry would have loaded it long ago
    EXPECT_FALSE(m.IsRewardedReady("rw"));
    ASSERT_EQ(l.heard.size(), 1u);
    // 0.5 s is five frames, plus one for the queue: start + 6. The second failure below takes two
    // frames plus one, hence second + 3.
    EXPECT_EQ(l.heard[0], (Listener::Heard{"rewarded.loadFailed", "rw", start + 6, 204}));

    const int64_t second = Time::Frame();
    m.LoadRewarded("rw");
    world.RunFrames(50);
    ASSERT_EQ(l.heard.size(), 2u);
    EXPECT_EQ(l.heard[1], (Listener::Heard{"rewarded.loadFailed", "rw", second + 3, -1009}));
    EXPECT_FALSE(m.IsRewardedReady("rw"));

    // The script is used up: the next load succeeds.
    LoadReady(world, m, AdFormat::Rewarded, "rw");
    EXPECT_EQ(l.Names().back(), "rewarded.loaded");
    EXPECT_EQ(l.Count("rewarded.loadFailed"), 2);
}

TEST_F(ServicesMediation, LoadWhileLoadingOrLoadedStartsNothingNew) {
    SimMediation m(Headless());
    Services::InstallMediation(&m);
    Listener l(m);
    m.LoadInterstitial("int");
    world.RunFrames(2);
    m.LoadInterstitial("int");  // still loading: the first load's latency stands
    // Two frames plus three make the 0.5 s of the first load. Had the second call restarted the
    // latency, the ad would be ready only at frame 7 and the next check would fail.
    world.RunFrames(3);
    EXPECT_TRUE(m.IsInterstitialReady("int"));
    m.LoadInterstitial("int");
    world.RunFrames(20);
    // The one "loaded" belongs to the first call. Loading an ad that is already there is silent,
    // so game code must not wait for a notification after every Load.
    EXPECT_EQ(l.Names(), (std::vector<std::string>{"interstitial.loaded"}));
    EXPECT_TRUE(m.IsInterstitialReady("int"));
}

TEST_F(ServicesMediation, ExpiredAdIsNotReadyAndFailsToShow) {
    SimMediation m(Headless());
    Services::InstallMediation(&m);
    LoadReady(world, m, AdFormat::Interstitial, "int");
    Listener l(m);
    // Expiry sends no notification: the only event heard in this test is the failure of the Show
    // that follows. Code that remembers an earlier "loaded" has to ask for readiness again before
    // showing.
    m.Expire("int");
    EXPECT_FALSE(m.IsInterstitialReady("int"));
    m.ShowInterstitial("int");
    world.RunFrames(30);
    ASSERT_EQ(l.heard.size(), 1u);
    EXPECT_EQ(l.heard[0].what, "interstitial.displayFailed");
    EXPECT_EQ(l.heard[0].code, SimMediation::kErrorNotReady);
    // Loading again brings a fresh ad.
    LoadReady(world, m, AdFormat::Interstitial, "int");
    EXPECT_TRUE(m.IsInterstitialReady("int"));
}

// ---------------------------------------------------------------- shows

TEST_F(ServicesMediation, ShowScriptsDeliverInOrderWithTheirDelays) {
    using Timeline = std::vector<std::pair<std::string, int64_t>>;
    struct Case {
        const char* name;
        AdFormat format;
        std::optional<ShowScript> script;  // none: the headless default
        Timeline expected;                 // frames after the Show
    };
    const std::string I = "interstitial.", R = "rewarded.";
    // A step due D seconds after Show happens in the pump of frame ceil(D / 0.1) and reaches
    // game code one frame later.
    const Case cases[] = {
        {"interstitial default", AdFormat::Interstitial, std::nullopt, {{I + "displayed", 1}, {I + "hidden", 11}}},
        {"displayed hidden", AdFormat::Interstitial, ShowPresets::DisplayedHidden(),
         {{I + "displayed", 1}, {I + "hidden", 11}}},
        {"displayed clicked hidden", AdFormat::Interstitial, ShowPresets::DisplayedClickedHidden(),
         {{I + "displayed", 1}, {I + "clicked", 6}, {I + "hidden", 11}}},
        {"interstitial display failed", AdFormat::Interstitial, ShowPresets::DisplayFailed(),
         {{I + "displayFailed", 1}}},
        {"interstitial display failed hidden", AdFormat::Interstitial, ShowPresets::DisplayFailedHidden(),
         {{I + "displayFailed", 1}, {I + "hidden", 1}}},
        {"displayed only", AdFormat::Interstitial, ShowPresets::DisplayedOnly(), {{I + "displayed", 1}}},
        {"rewarded default", AdFormat::Rewarded, std::nullopt,
         {{R + "displayed", 1}, {R + "reward", 11}, {R + "hidden", 11}}},
        {"reward then hidden", AdFormat::Rewarded, ShowPresets::DisplayedRewardHidden(),
         {{R + "displayed", 1}, {R + "reward", 11}, {R + "hidden", 11}}},
        {"closed early", AdFormat::Rewarded, ShowPresets::DisplayedHiddenNoReward(),
         {{R + "displayed", 1}, {R + "hidden", 11}}},
        {"hidden then reward", AdFormat::Rewarded, ShowPresets::DisplayedHiddenReward(),
         {{R + "displayed", 1}, {R + "hidden", 11}, {R + "reward", 11}}},
        {"rewarded display failed", AdFormat::Rewarded, ShowPresets::DisplayFailed(), {{R + "displayFailed", 1}}},
        {"rewarded display failed hidden", AdFormat::Rewarded, ShowPresets::DisplayFailedHidden(),
         {{R + "displayFailed", 1}, {R + "hidden", 1}}},
        // Each delay counts from the step before: 0.25, 0.55, 0.6 s after Show.
        {"delays add up", AdFormat::Interstitial,
         ShowScript{{AdNotice::Displayed, 0.25}, {AdNotice::Clicked, 0.3}, {AdNotice::Hidden, 0.05}},
         {{I + "displayed", 4}, {I + "clicked", 7}, {I + "hidden", 7}}},
        // An interstitial has no reward: the step is left out.
        {"no reward on an interstitial", AdFormat::Interstitial, ShowPresets::DisplayedRewardHidden(0.5),
         {{I + "displayed", 1}, {I + "hidden", 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimMediation m(Headless());
        Services::InstallMediation(&m);
        const std::string unit = c.format == AdFormat::Rewarded ? "rw-unit" : "int-unit";
        LoadReady(world, m, c.format, unit);
        // Queued before the Show because a script is picked when the ad is shown; without one the
        // default for the format plays.
        if (c.script) m.QueueShowScript(c.format, *c.script);
        // Built after LoadReady and just before the Show, so the timeline holds the steps of the
        // show and nothing of the load.
        Listener l(m);
        const int64_t start = Time::Frame();
        if (c.format == AdFormat::Rewarded) m.ShowRewarded(unit);
        else m.ShowInterstitial(unit);
        // A shown ad is used up at once.
        EXPECT_FALSE(c.format == AdFormat::Rewarded ? m.IsRewardedReady(unit) : m.IsInterstitialReady(unit));
        // The longest script is over by frame 11. The remaining frames prove that no step comes
        // twice and, with the readiness check below, that a used ad is not loaded again by itself.
        world.RunFrames(60);
        EXPECT_EQ(l.Timeline(start), c.expected);
        for (const auto& h : l.heard) EXPECT_EQ(h.unit, unit);
        EXPECT_FALSE(c.format == AdFormat::Rewarded ? m.IsRewardedReady(unit) : m.IsInterstitialReady(unit));
        Services::InstallMediation(nullptr);
    }
}

TEST_F(ServicesMediation, QueuedScriptsRunInOrderOnlyForLoadedAds) {
    SimMediation m(Headless());
    Services::InstallMediation(&m);
    Listener l(m);
    m.QueueShowScript(AdFormat::Interstitial, ShowPresets::DisplayFailed());
    m.QueueShowScript(AdFormat::Interstitial, ShowPresets::DisplayedClickedHidden(0.2));
    // Not loaded, unknown, still loading: display failed without using up a script.
    m.ShowInterstitial("int");
    m.ShowInterstitial("never-loaded");
    m.LoadInterstitial("int");
    m.ShowInterstitial("int");
    // One frame delivers the three failures but is too short to finish the 0.5 s load, which goes
    // on and serves the first round below.
    world.RunFrames(1);
    EXPECT_EQ(l.Names(), (std::vector<std::string>(3, "interstitial.displayFailed")));
    for (const auto& h : l.heard) EXPECT_EQ(h.code, SimMediation::kErrorNotReady);
    l.heard.clear();

    // One row per round: the two queued scripts in the order they were queued, then the default
    // once the queue is empty.
    const std::vector<std::vector<std::string>> expected = {
        {"interstitial.displayFailed"},
        {"interstitial.displayed", "interstitial.clicked", "interstitial.hidden"},
        {"interstitial.displayed", "interstitial.hidden"},  // the default again
    };
    for (const auto& names : expected) {
        LoadReady(world, m, AdFormat::Interstitial, "int");
        // Drops the "loaded" of this round so that only the two Shows are compared.
        l.heard.clear();
        m.ShowInterstitial("int");
        // This failing Show must not take a script. If it did, the first round would swallow the
        // click script and the second would play the default.
        m.ShowInterstitial("int");  // the ad was used up by the first Show
        world.RunFrames(20);
        // Picked out by code, not by name: in the first round the scripted failure is called
        // "interstitial.displayFailed" as well.
        auto second = std::find_if(l.heard.begin(), l.heard.end(), [](const Listener::Heard& h) {
            return h.code == SimMediation::kErrorNotReady;
        });
        // Has to be fatal, as erasing the end iterator is undefined behaviour.
        ASSERT_NE(second, l.heard.end());
        l.heard.erase(second);
        EXPECT_EQ(l.Names(), names);
    }
}

TEST_F(ServicesMediation, SynchronousDeliveryHappensInsideTheCall) {
    SimMediationOptions o = Headless();
    o.synchronous = true;
    // A latency of 0 lets the load finish within the call as well; any longer one would still need
    // a pump.
    o.loadLatency = 0;
    SimMediation m(o);
    Services::InstallMediation(&m);
    Listener l(m);

    m.LoadInterstitial("int");
    EXPECT_EQ(l.Names(), (std::vector<std::string>{"interstitial.loaded"}));
    m.QueueShowScript(AdFormat::Interstitial, ShowPresets::DisplayFailedHidden());
    m.ShowInterstitial("int");
    // Both ran before ShowInterstitial returned.
    EXPECT_EQ(l.Names(), (std::vector<std::string>{"interstitial.loaded", "interstitial.displayFailed",
                                                   "interstitial.hidden"}));
    m.ShowInterstitial("int");  // used up
    EXPECT_EQ(l.Names().back(), "interstitial.displayFailed");

    // Later steps are delivered by the pump itself, with no extra frame.
    l.heard.clear();
    m.LoadRewarded("rw");
    const int64_t start = Time::Frame();
    m.ShowRewarded("rw");
    world.RunFrames(15);
    // The reward is due 1 s after the Show and is heard in frame 10, where queued delivery gives
    // 11. Load and display are both at 0 because no frame has run between the calls.
    EXPECT_EQ(l.Timeline(start), (std::vector<std::pair<std::string, int64_t>>{
                                     {"rewarded.loaded", 0}, {"rewarded.displayed", 0}, {"rewarded.reward", 10},
                                     {"rewarded.hidden", 10}}));
}

// Guards the service's own bookkeeping against re-entry: receivers change loads and shows while
// the service is delivering, in synchronous mode from deep inside its own calls.
TEST_F(ServicesMediation, ReceiversMayLoadAndShowAgainFromInsideANotification) {
    for (bool synchronous : {false, true}) {
        SCOPED_TRACE(synchronous ? "synchronous" : "queued");
        SimMediationOptions o = Headless();
        o.synchronous = synchronous;
        // The receiver shows units it has loaded a line earlier, which succeeds only if a load is
        // ready at once.
        o.loadLatency = 0;
        SimMediation m(o);
        Services::InstallMediation(&m);
        m.SetDefaultShowScript(AdFormat::Interstitial, ShowPresets::DisplayedHidden(0.3));
        Listener l(m);
        int hiddenHeard = 0;
        // The game's usual reaction to a hidden ad: load the next. Here it also shows two
        // more at once, three times over.
        m.interstitial.hidden.SubscribeFn([&](const std::string& unit) {
            ++hiddenHeard;
            m.LoadInterstitial(unit);
            m.LoadInterstitial(unit + "+");
            // The limit ends the chain. One first Show plus two from each of the first three
            // hidden notifications makes 1 + 3 * 2 = 7 shows; the last four only load.
            if (hiddenHeard <= 3) {
                m.ShowInterstitial(unit + "+");
                m.ShowInterstitial(unit);
            }
        });
        m.LoadInterstitial("a");
        world.RunFrames(1);
        m.ShowInterstitial("a");
        world.RunFrames(40);
        EXPECT_EQ(hiddenHeard, 7);
        EXPECT_EQ(l.Count("interstitial.displayed"), 7);
        EXPECT_EQ(l.Count("interstitial.hidden"), 7);
        EXPECT_EQ(l.Count("interstitial.displayFailed"), 0);
        Services::InstallMediation(nullptr);
        // Notifications still waiting must not run in the next round, when this round's service
        // and listener no longer exist.
        MainThreadQueue::Clear();
    }
}

// ---------------------------------------------------------------- shut-down

TEST_F(ServicesMediation, NothingIsDeliveredAfterShutdown) {
    {
        SimMediation m(Headless());
        Services::InstallMediation(&m);
        LoadReady(world, m, AdFormat::Rewarded, "rw");
        m.LoadInterstitial("int");
        Listener l(m);
        m.Initialize();      // ready posted
        m.ShowRewarded("rw");  // displayed posted, the rest scheduled
        // At this point three kinds of work are open: posted notifications, script steps with a
        // delay and a load under way. Shutdown has to drop all of them.
        m.Shutdown();
        world.RunFrames(50);
        // The streamed message is evaluated only when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(l.heard.empty()) << l.Names().front();
        // Calls after Shutdown are accepted but do nothing: no ad becomes ready, and the Show does
        // not even report a failure.
        m.LoadInterstitial("int");
        m.ShowInterstitial("int");
        EXPECT_FALSE(m.IsInterstitialReady("int"));
        world.RunFrames(20);
        EXPECT_TRUE(l.heard.empty());
        Services::InstallMediation(nullptr);
    }
    {
        // Destroyed with notifications still in the queue.
        int heard = 0;
        {
            auto m = std::make_unique<SimMediation>(Headless());
            m->ready.SubscribeFn([&] { ++heard; });
            m->interstitial.displayFailed.SubscribeFn([&](const std::string&, const AdError&) { ++heard; });
            m->Initialize();
            m->ShowInterstitial("none");
            // Makes sure the case tests something: ready and displayFailed are both waiting when
            // the service dies. At least two, since the queue is shared and may hold other work.
            EXPECT_GE(MainThreadQueue::Pending(), 2u);
        }
        world.RunFrames(3);
        EXPECT_EQ(heard, 0);
    }
    {
        // Shut down by a receiver in the middle of a synchronous show.
        SimMediationOptions o = Headless();
        o.synchronous = true;
        o.loadLatency = 0;
        SimMediation m(o);
        Services::InstallMediation(&m);
        Listener l(m);
        m.LoadRewarded("rw");
        // With all delays at 0 the three steps would run in one go inside ShowRewarded. The
        // receiver shuts the service down at the first, so the loop over the steps has to notice
        // this before it delivers the next.
        m.QueueShowScript(AdFormat::Rewarded, {{AdNotice::Displayed, 0}, {AdNotice::Clicked, 0}, {AdNotice::Hidden, 0}});
        m.rewarded.displayed.SubscribeFn([&](const std::string&) { m.Shutdown(); });
        m.ShowRewarded("rw");
        world.RunFrames(5);
        EXPECT_EQ(l.Names(), (std::vector<std::string>{"rewarded.loaded", "rewarded.displayed"}));
        Services::InstallMediation(nullptr);
    }
}

// ---------------------------------------------------------------- desktop placeholder

class ServicesMediationDesktop : public ServicesMediation {
protected:
    void SetUp() override {
        ServicesMediation::SetUp();
        SimMediationOptions o = Headless();
        o.desktop = true;
        o.rewardedCountdown = 5.0;
        m = std::make_unique<SimMediation>(o);
        Services::InstallMediation(m.get());
        input = InputSystem::Current();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use input
        // without checking it.
        ASSERT_NE(input, nullptr);
    }
    void TearDown() override {
        // Uninstalled first, destroyed second, and both before the base class takes its own set-up
        // down, so Services never points at a destroyed service.
        Services::InstallMediation(nullptr);
        m.reset();
        ServicesMediation::TearDown();
    }
    // Only queues the event; the button reads as down after the next frame. No release is ever
    // sent, so it stays held for the rest of the test.
    void Press() {
        RawInput e;
        e.type = RawInput::Type::MouseDown;
        e.id = 0;
        input->Push(e);
    }

    std::unique_ptr<SimMediation> m;
    InputSystem* input = nullptr;
};

TEST_F(ServicesMediationDesktop, RewardedCountsDownThenGrantsTheRewardAndEnablesClose) {
    LoadReady(world, *m, AdFormat::Rewarded, "rw");
    Listener l(*m);
    Press();
    world.RunFrames(1);
    ASSERT_TRUE(Input::MouseButton(0));

    const int64_t start = Time::Frame();
    m->ShowRewarded("rw");
    // A reference to the live state, not a snapshot: the checks further down read new values
    // through it after each batch of frames.
    const AdOverlay& o = m->Overlay();
    EXPECT_TRUE(o.visible);
    EXPECT_EQ(o.format, AdFormat::Rewarded);
    EXPECT_EQ(o.unit, "rw");
    EXPECT_EQ(o.title, "Test ad");
    EXPECT_DOUBLE_EQ(o.secondsLeft, 5.0);
    EXPECT_FALSE(o.closeEnabled);
    // The game and its canvases see no pointer while the ad is up.
    EXPECT_TRUE(input->PointerBlocked());
    EXPECT_FALSE(Input::MouseButton(0));
    EXPECT_EQ(Input::TouchCount(), 0);

    world.RunFrames(20);
    // Compared with a tolerance because the countdown takes off 0.1 many times over. The end value
    // below is compared exactly: it has to land on 0, without a rounding remainder.
    EXPECT_NEAR(o.secondsLeft, 3.0, 1e-9);
    EXPECT_FALSE(o.closeEnabled);
    // 49 frames in all, 4.9 s: the last moment at which the reward must still be missing.
    world.RunFrames(29);
    EXPECT_NEAR(o.secondsLeft, 0.1, 1e-9);
    EXPECT_EQ(l.Count("rewarded.reward"), 0);
    world.RunFrames(1);  // 5 s: the reward, then the close button
    EXPECT_EQ(o.secondsLeft, 0.0);
    EXPECT_TRUE(o.closeEnabled);
    EXPECT_TRUE(o.rewardGranted);
    world.RunFrames(30);  // nothing closes it but the player
    EXPECT_TRUE(o.visible);
    EXPECT_TRUE(input->PointerBlocked());

    EXPECT_TRUE(m->PressClose());
    EXPECT_FALSE(o.visible);
    EXPECT_FALSE(input->PointerBlocked());
    // The button pressed at the start is still held and shows again, so blocking hides the pointer
    // state and does not reset it.
    EXPECT_TRUE(Input::MouseButton(0));
    const int64_t closedAt = Time::Frame();
    world.RunFrames(2);
    EXPECT_FALSE(m->PressClose());
    // The countdown ends in frame 50 and the reward is heard in 51. Hidden depends on the player,
    // so it is counted from the close: one frame later.
    EXPECT_EQ(l.Timeline(start), (std::vector<std::pair<std::string, int64_t>>{
                                     {"rewarded.displayed", 1}, {"rewarded.reward", 51}, {"rewarded.hidden", closedAt - start + 1}}));
    EXPECT_FALSE(m->IsRewardedReady("rw"));
}

TEST_F(ServicesMediationDesktop, ClosingEarlyHidesWithoutAReward) {
    LoadReady(world, *m, AdFormat::Rewarded, "rw");
    Listener l(*m);
    m->ShowRewarded("rw");
    // 4.9 s, one frame short of the reward. PressClose works here although closeEnabled is still
    // false at this point of the countdown; leaving early costs the reward.
    world.RunFrames(49);
    EXPECT_TRUE(m->PressClose());
    world.RunFrames(100);
    EXPECT_EQ(l.Names(), (std::vector<std::string>{"rewarded.displayed", "rewarded.hidden"}));
    EXPECT_FALSE(input->PointerBlocked());
}

TEST_F(ServicesMediationDesktop, InterstitialCanBeClosedAtOnceAndOnlyOneAdIsUp) {
    LoadReady(world, *m, AdFormat::Interstitial, "int");
    LoadReady(world, *m, AdFormat::Rewarded, "rw");
    Listener l(*m);
    m->ShowInterstitial("int");
    const AdOverlay& o = m->Overlay();
    EXPECT_TRUE(o.visible);
    EXPECT_EQ(o.format, AdFormat::Interstitial);
    EXPECT_TRUE(o.closeEnabled);
    EXPECT_EQ(o.secondsLeft, 0.0);
    // A second ad cannot go over the first; the rewarded one stays loaded.
    m->ShowRewarded("rw");
    EXPECT_EQ(o.format, AdFormat::Interstitial);
    world.RunFrames(100);
    EXPECT_TRUE(o.visible) << "an interstitial placeholder closed by itself";
    EXPECT_TRUE(m->IsRewardedReady("rw"));
    EXPECT_TRUE(m->PressClose());
    // Hidden needs one frame to arrive. The other two were delivered long before, which fixes the
    // order of the three entries.
    world.RunFrames(1);
    ASSERT_EQ(l.heard.size(), 3u);
    EXPECT_EQ(l.heard[0].what, "interstitial.displayed");
    EXPECT_EQ(l.heard[1].what, "rewarded.displayFailed");
    EXPECT_EQ(l.heard[1].code, SimMediation::kErrorAlreadyShowing);
    EXPECT_EQ(l.heard[2].what, "interstitial.hidden");
    EXPECT_EQ(l.Count("rewarded.reward"), 0);
}

// Covers both ways out with an ad on screen. The pointer block sits in the input system, outside
// the service, so if it were not lifted the game would stay without a pointer after the service is
// gone.
TEST_F(ServicesMediationDesktop, ShutdownAndDestructionGiveThePointerBack) {
    LoadReady(world, *m, AdFormat::Rewarded, "rw");
    m->ShowRewarded("rw");
    ASSERT_TRUE(input->PointerBlocked());
    m->Shutdown();
    EXPECT_FALSE(input->PointerBlocked());
    EXPECT_FALSE(m->Overlay().visible);

    SimMediationOptions o = Headless();
    o.desktop = true;
    auto other = std::make_unique<SimMediation>(o);
    Services::InstallMediation(other.get());
    LoadReady(world, *other, AdFormat::Interstitial, "int");
    other->ShowInterstitial("int");
    ASSERT_TRUE(input->PointerBlocked());
    Services::InstallMediation(nullptr);
    // No Shutdown before this: the destructor alone has to lift the block.
    other.reset();
    EXPECT_FALSE(input->PointerBlocked());
}

// ---------------------------------------------------------------- banner

TEST_F(ServicesMediation, BannerRemembersAShowBeforeCreate) {
    SimMediation m(Headless());
    m.ShowBanner("banner");
    m.SetBannerBackgroundColor("banner", Color(1, 0, 0, 0.5f));
    // Show and colour are kept by unit name but do not create a banner, so asking for it still
    // gives null.
    EXPECT_EQ(m.Banner("banner"), nullptr);
    m.CreateBanner("banner", BannerPosition::BottomCenter);
    // Points at the live banner, so the HideBanner below is seen through it. After the next
    // CreateBanner the tests fetch the pointer anew.
    const BannerPlaceholder* b = m.Banner("banner");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->visible);
    EXPECT_EQ(b->position, BannerPosition::BottomCenter);
    EXPECT_EQ(b->background, Color(1, 0, 0, 0.5f));
    m.HideBanner("banner");
    EXPECT_FALSE(b->visible);

    // Created without a Show: a black bar, hidden until shown.
    m.CreateBanner("plain", BannerPosition::TopCenter);
    ASSERT_NE(m.Banner("plain"), nullptr);
    EXPECT_FALSE(m.Banner("plain")->visible);
    EXPECT_EQ(m.Banner("plain")->background, Color::Black());
    m.ShowBanner("plain");
    EXPECT_TRUE(m.Banner("plain")->visible);

    // A Show then a Hide before Create leaves it hidden.
    m.ShowBanner("late");
    m.HideBanner("late");
    m.CreateBanner("late", BannerPosition::BottomCenter);
    EXPECT_FALSE(m.Banner("late")->visible);

    const std::vector<std::string> lines = record->Lines();
    // Lines are in call order: 0 is the Show, 1 the colour, 2 the creation. Alpha 0.5 of 255 is
    // 127.5, rounded up to 128, which is hex 80.
    EXPECT_NE(lines[1].find(R"("op":"bannerColor","unit":{"len":6},"color":"#ff000080")"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(R"("op":"bannerCreate","unit":{"len":6},"position":"bottomCenter")"), std::string::npos);
}

// ---------------------------------------------------------------- record

TEST_F(ServicesMediation, RecordsEveryCallAndEveryDeliveredNotification) {
    SimMediation m(Headless());
    Services::InstallMediation(&m);
    m.SetSdkKey("Pq7Rs2Tu9Vw4Xy1Zb6");
    m.SetUserId("player-1");
    m.Initialize();
    world.RunFrames(1);
    m.LoadInterstitial("int");
    // The result is dropped on purpose: the question itself goes into the record, here with the
    // answer no and after the load with yes.
    m.IsInterstitialReady("int");
    world.RunFrames(6);
    m.IsInterstitialReady("int");
    m.ShowInterstitial("int");
    world.RunFrames(12);

    std::vector<std::string> ops;
    for (const std::string& line : record->Lines()) {
        nlohmann::json j = nlohmann::json::parse(line);
        EXPECT_EQ(j["svc"], "mediation");
        std::string op = j["op"];
        // Folds each line into a short word: a notify with event loaded becomes "notify:loaded",
        // an isReady answered true becomes "isReady:yes".
        if (j.contains("event")) op += ":" + j["event"].get<std::string>();
        if (j.contains("ready")) op += j["ready"].get<bool>() ? ":yes" : ":no";
        ops.push_back(op);
    }
    EXPECT_EQ(ops, (std::vector<std::string>{"setSdkKey", "setUserId", "initialize", "notify:ready", "load",
                                             "isReady:no", "notify:loaded", "isReady:yes", "show", "notify:displayed",
                                             "notify:hidden"}));
    const std::vector<std::string> lines = record->Lines();
    EXPECT_EQ(lines[0], R"({"seq":1,"frame":0,"t":0.0,"svc":"mediation","op":"setSdkKey","key":{"len":18}})");
    // Sequence numbers start at 1, so index 6 is number 7. The load starts in frame 1, is ready in
    // 6 and is heard in 7, which is 0.7 s.
    EXPECT_EQ(lines[6],
              R"({"seq":7,"frame":7,"t":0.7,"svc":"mediation","op":"notify","event":"loaded","format":"interstitial","unit":{"len":3}})");
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("Pq7Rs2Tu9Vw4Xy1Zb6"), std::string::npos);
        EXPECT_EQ(line.find("player-1"), std::string::npos) << "ids go in by length too";
    }
}

TEST_F(ServicesMediation, OptionsComeFromTheProject) {
    // Replaces the whole mediation block of the loaded project; FromProject reads it at the time
    // of the call. The keys name their units, while the option fields do not.
    test::AssetsOf(world.engine).MutableProject().MutableSettings()["mediation"] = {
        {"readyDelayFrames", 3}, {"loadLatencySeconds", 0.2}, {"rewardedCountdownSeconds", 2}};
    SimMediationOptions o = SimMediationOptions::FromProject();
    EXPECT_EQ(o.readyDelayFrames, 3);
    EXPECT_DOUBLE_EQ(o.loadLatency, 0.2);
    EXPECT_DOUBLE_EQ(o.rewardedCountdown, 2.0);
    EXPECT_FALSE(o.desktop);
    EXPECT_FALSE(o.synchronous);

    // The default stand-in is made from them and pumped by the engine.
    Services::UseDesktopPlaceholders(true);
    MediationService& m = Services::Mediation();
    Listener l(m);
    const int64_t start = Time::Frame();
    m.Initialize();
    m.LoadRewarded("rw");
    world.RunFrames(4);
    // Ready is due after 3 frames; the load takes 0.2 s, two frames, plus one for the queue. Both
    // land in frame 3, with ready first.
    EXPECT_EQ(l.Timeline(start), (std::vector<std::pair<std::string, int64_t>>{{"ready", 3}, {"rewarded.loaded", 3}}));
    m.ShowRewarded("rw");
    auto& sim = static_cast<SimMediation&>(m);
    EXPECT_TRUE(sim.Overlay().visible);
    EXPECT_DOUBLE_EQ(sim.Overlay().secondsLeft, 2.0);
    sim.PressClose();

    // Values that cannot be used, a negative delay and a text in place of a number, fall back one
    // by one to 1 and 0.5 instead of failing the load of the options.
    test::AssetsOf(world.engine).MutableProject().MutableSettings()["mediation"] = {
        {"readyDelayFrames", -1}, {"loadLatencySeconds", "soon"}};
    o = SimMediationOptions::FromProject();
    EXPECT_EQ(o.readyDelayFrames, 1);
    EXPECT_DOUBLE_EQ(o.loadLatency, 0.5);
}

}  // namespace
}  // namespace eng
