// The ad network's interstitial, rewarded and banner ads behind the game's wrappers: the
// interval, the notification orders, and the hand-over of notifications that come from
// another thread or from inside a show to one callback on the main thread.
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "game/services/banner_ad.h"
#include "game/services/interstitial.h"
#include "game/services/rewarded.h"
#include "platform/services/ad_network.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/services_fixture.h"

namespace {

using eng::FakeAdNetwork;
using game::Ads::Interstitial;
using game::Ads::Rewarded;

const std::string kInterstitialUnit = "adnet-unit-1234567890123456/0987654321";
const std::string kRewardedUnit = "adnet-unit-6543210987654321/1234567890";

class AdWrappers : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        eng::Services::InstallAdNetwork(&network);
        mainThread = std::this_thread::get_id();
    }
    Interstitial* MakeInterstitial(float interval = 0.0f) {
        auto* w = world.engine.CreateObject("Interstitial")->AddComponent<Interstitial>();
        w->Initialize(interval, kInterstitialUnit);
        // Readiness needs game time past the last show, which is 0 at creation.
        if (eng::Time::Now() <= 0.0) world.RunFrames(1);
        return w;
    }
    Rewarded* MakeRewarded(const std::string& unit = kRewardedUnit) {
        auto* w = world.engine.CreateObject("Rewarded")->AddComponent<Rewarded>();
        w->Initialize(unit);
        return w;
    }
    // Callbacks note whether they ran on the main thread.
    std::function<void()> Closed() {
        return [this] {
            calls.push_back("closed");
            onMain = onMain && std::this_thread::get_id() == mainThread;
        };
    }
    std::function<void(bool)> Reward() {
        return [this](bool earned) {
            calls.push_back(earned ? "true" : "false");
            onMain = onMain && std::this_thread::get_id() == mainThread;
        };
    }

    FakeAdNetwork network{0};
    test::World world;
    std::vector<std::string> calls;
    std::thread::id mainThread;
    bool onMain = true;
};

TEST_F(AdWrappers, InterstitialReadinessWaitsOutTheIntervalAfterEveryShow) {
    world.SetDt(0.5);
    Interstitial* w = MakeInterstitial(30.0f);
    ASSERT_TRUE(w->ad() && w->ad()->IsLoaded());
    EXPECT_EQ(w->ad()->Unit(), kInterstitialUnit);
    const struct {
        double until;
        bool ready;
    } before[] = {{1, false}, {29.5, false}, {30, false}, {30.5, true}, {100, true}};
    for (const auto& c : before) {
        world.RunUntil([&] { return eng::Time::Now() >= c.until; });
        EXPECT_EQ(w->Ready(), c.ready) << eng::Time::Now();
    }
    w->Show(Closed());
    EXPECT_DOUBLE_EQ(w->lastShowTime, 100.0);
    FakeAdNetwork::FireClosed(*w->ad());
    const struct {
        double until;
        bool ready;
    } after[] = {{100.5, false}, {129.5, false}, {130, false}, {130.5, true}};
    for (const auto& c : after) {
        world.RunUntil([&] { return eng::Time::Now() >= c.until; });
        // A fresh ad is loaded from the first frame on; only the interval holds it back.
        EXPECT_TRUE(w->ad()->IsLoaded());
        EXPECT_EQ(w->Ready(), c.ready) << eng::Time::Now();
    }
    EXPECT_EQ(calls, std::vector<std::string>{"closed"});
}

TEST_F(AdWrappers, ShowsThatCannotRunCallBackAtOnceAndStoreNothing) {
    network.SetLoadFrames(-1);
    Interstitial* i = MakeInterstitial();
    Rewarded* r = MakeRewarded();
    world.RunFrames(1);
    i->Show(Closed());
    r->Show(Reward());
    EXPECT_EQ(calls, (std::vector<std::string>{"closed", "false"}));
    EXPECT_DOUBLE_EQ(i->lastShowTime, 0.0);
    EXPECT_EQ(network.ShowCount(), 0);
    // A stray close later finds nothing stored; the wrappers reload all the same.
    const auto oldI = i->ad();
    const auto oldR = r->ad();
    FakeAdNetwork::FireClosed(*oldI);
    FakeAdNetwork::FireClosed(*oldR);
    world.RunFrames(2);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_NE(i->ad(), oldI);
    EXPECT_NE(r->ad(), oldR);
    // Absent callbacks are fine.
    i->Show(nullptr);
    r->Show(nullptr);
}

TEST_F(AdWrappers, RewardedNotificationOrdersEndInOneCallbackAndOneReload) {
    using Fire = std::function<void(eng::NetworkAd&)>;
    const Fire closed = [](eng::NetworkAd& a) { FakeAdNetwork::FireClosed(a); };
    const Fire reward = [](eng::NetworkAd& a) { FakeAdNetwork::FireRewardEarned(a); };
    const struct {
        const char* what;
        std::vector<Fire> fires;
        bool inShow;  // raised inside Show rather than from another thread after it
        const char* want;
    } cases[] = {
        {"closed without reward", {closed}, false, "false"},
        {"reward then closed", {reward, closed}, false, "true"},
        {"closed then reward", {closed, reward}, false, "true"},
        {"reward alone", {reward}, false, "true"},
        {"closed twice", {closed, closed}, false, "false"},
        {"closed inside show", {closed}, true, "false"},
        {"reward then closed inside show", {reward, closed}, true, "true"},
        {"closed then reward inside show", {closed, reward}, true, "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        Rewarded* r = MakeRewarded();
        ASSERT_TRUE(r->Ready());
        const std::shared_ptr<eng::NetworkAd> shown = r->ad();
        network.SetShowHook([&](eng::NetworkAd& a) {
            if (c.inShow)
                for (const auto& f : c.fires) f(a);
        });
        r->Show(Reward());
        network.SetShowHook({});
        if (!c.inShow) {
            std::thread other([&] {
                for (const auto& f : c.fires) f(*shown);
            });
            other.join();
        }
        // Nothing is called before the frame's hand-over.
        EXPECT_TRUE(calls.empty());
        world.RunFrames(1);
        EXPECT_EQ(calls, std::vector<std::string>{c.want});
        const std::shared_ptr<eng::NetworkAd> next = r->ad();
        EXPECT_NE(next, shown);
        EXPECT_TRUE(r->Ready());
        // A late notification of the shown ad reaches nothing and asks for no further ad.
        reward(*shown);
        world.RunFrames(2);
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(r->ad(), next);
        eng::Destroy(r);
        world.RunFrames(1);
    }
    EXPECT_TRUE(onMain);
}

TEST_F(AdWrappers, InterstitialCloseFromAnotherThreadOrInsideShowCallsBackOnceOnTheMainThread) {
    for (const bool inShow : {false, true}) {
        SCOPED_TRACE(inShow ? "inside show" : "other thread");
        calls.clear();
        Interstitial* w = MakeInterstitial();
        const std::shared_ptr<eng::NetworkAd> shown = w->ad();
        if (inShow) network.SetShowHook([](eng::NetworkAd& a) { FakeAdNetwork::FireClosed(a); });
        w->Show(Closed());
        network.SetShowHook({});
        if (!inShow) std::thread([&] { FakeAdNetwork::FireClosed(*shown); }).join();
        EXPECT_TRUE(calls.empty());
        world.RunFrames(1);
        EXPECT_EQ(calls, std::vector<std::string>{"closed"});
        EXPECT_NE(w->ad(), shown);
        EXPECT_TRUE(w->ad()->IsLoaded());
        world.RunFrames(3);
        EXPECT_EQ(calls.size(), 1u);
        eng::Destroy(w);
        world.RunFrames(1);
    }
    EXPECT_TRUE(onMain);
}

TEST_F(AdWrappers, CallbacksMayShowAgainFromInsideTheHandOver) {
    Interstitial* i = MakeInterstitial();
    Rewarded* r = MakeRewarded();
    network.SetShowHook([](eng::NetworkAd& a) {
        if (a.Format() == eng::NetworkAdFormat::Rewarded) FakeAdNetwork::FireRewardEarned(a);
        FakeAdNetwork::FireClosed(a);
    });
    // The first callback of each shows again while its ad is used up: that show calls back at
    // once, inside the hand-over, without waiting on the wrapper's lock.
    int interstitialRounds = 0;
    std::function<void()> again = [&] {
        calls.push_back("closed");
        if (++interstitialRounds == 1) i->Show(again);
    };
    std::vector<bool> rewards;
    std::function<void(bool)> rewardAgain = [&](bool earned) {
        rewards.push_back(earned);
        if (rewards.size() == 1) r->Show(rewardAgain);
    };
    i->Show(again);
    r->Show(rewardAgain);
    world.RunFrames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"closed", "closed"}));
    EXPECT_EQ(rewards, (std::vector<bool>{true, false}));
}

// A network that delivers every notification from a thread of its own and waits for that
// thread before it returns, inside Load and inside Show: a wrapper that held its lock around
// either would never get it back.
class WaitingNetwork final : public eng::AdNetworkService {
public:
    class Ad final : public eng::NetworkAd {
    public:
        using NetworkAd::NetworkAd;
        void Load(const eng::AdRequest&) override {
            loaded = true;
            // A stray close of the fresh ad, as some networks send for a previous show.
            std::thread([this] { NotifyClosed(); }).join();
        }
        bool IsLoaded() const override { return loaded; }
        void Show() override {
            loaded = false;
            std::thread([this] {
                if (Format() == eng::NetworkAdFormat::Rewarded) NotifyRewardEarned({});
                NotifyClosed();
            }).join();
        }
        std::atomic<bool> loaded{false};
    };
    std::shared_ptr<eng::NetworkAd> CreateInterstitial(const std::string& unit) override {
        ++made;
        return std::make_shared<Ad>(eng::NetworkAdFormat::Interstitial, unit);
    }
    std::shared_ptr<eng::NetworkAd> CreateRewarded(const std::string& unit) override {
        ++made;
        return std::make_shared<Ad>(eng::NetworkAdFormat::Rewarded, unit);
    }
    std::shared_ptr<eng::NetworkAd> CreateBanner(const std::string& unit, eng::BannerPosition) override {
        return std::make_shared<Ad>(eng::NetworkAdFormat::Banner, unit);
    }
    eng::AdRequest BuildRequest() override { return {}; }
    int made = 0;
};

TEST_F(AdWrappers, ANetworkThatWaitsOnItsOwnThreadNeverBlocksTheHandOver) {
    WaitingNetwork waiting;
    eng::Services::InstallAdNetwork(&waiting);
    Interstitial* i = MakeInterstitial();
    Rewarded* r = MakeRewarded();
    world.RunFrames(1);
    i->Show(Closed());
    r->Show(Reward());
    world.RunFrames(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"closed", "true"}));
    // Every frame the stray close of the fresh ad asks for another one: the lock was free.
    EXPECT_GE(waiting.made, 2 + 2 * 6);
    eng::Destroy(i);
    eng::Destroy(r);
    world.RunFrames(1);
    EXPECT_TRUE(onMain);
}

TEST_F(AdWrappers, NotificationsRacingTheFramesGiveOneCallbackPerShow) {
    Interstitial* i = MakeInterstitial();
    Rewarded* r = MakeRewarded();
    std::atomic<bool> stop{false};
    int shows = 0;
    for (int round = 0; round < 50; ++round) {
        const auto shownI = i->ad();
        const auto shownR = r->ad();
        ASSERT_TRUE(i->Ready());
        ASSERT_TRUE(r->Ready());
        i->Show(Closed());
        r->Show(Reward());
        ++shows;
        // Notifications keep coming from another thread while the frame hands over.
        std::thread other([&] {
            FakeAdNetwork::FireRewardEarned(*shownR);
            FakeAdNetwork::FireClosed(*shownR);
            FakeAdNetwork::FireClosed(*shownI);
            while (!stop.load()) FakeAdNetwork::FireClosed(*shownI);
        });
        ASSERT_TRUE(world.RunUntil([&] { return i->ad() != shownI && r->ad() != shownR; }, 100000));
        stop = true;
        other.join();
        stop = false;
        world.RunFrames(1);
    }
    std::vector<std::string> want;
    for (int k = 0; k < shows; ++k) {
        want.push_back("closed");
        want.push_back("true");
    }
    std::sort(calls.begin(), calls.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(calls, want);
    EXPECT_TRUE(onMain);
}

TEST_F(AdWrappers, RewardedFallsBackToTheBuiltInUnitAndTheBannerSitsAtTheBottom) {
    const struct {
        std::string given;
        std::string used;
    } cases[] = {{"", game::Ads::kDefaultRewardedUnitId}, {kRewardedUnit, kRewardedUnit}};
    for (const auto& c : cases) {
        Rewarded* r = MakeRewarded(c.given);
        EXPECT_EQ(r->rewardedUnitId, c.used);
        ASSERT_TRUE(r->ad());
        EXPECT_EQ(r->ad()->Unit(), c.used);
    }
    const game::Ads::BannerAd banner(kInterstitialUnit);
    ASSERT_TRUE(banner.view());
    EXPECT_EQ(banner.view()->Format(), eng::NetworkAdFormat::Banner);
    EXPECT_EQ(banner.view()->Unit(), kInterstitialUnit);
}

TEST_F(AdWrappers, AWrapperDestroyedBeforeALateCloseIsLeftAlone) {
    Interstitial* i = MakeInterstitial();
    Rewarded* r = MakeRewarded();
    i->Show(Closed());
    r->Show(Reward());
    const auto shownI = i->ad();
    const auto shownR = r->ad();
    eng::Destroy(i);
    eng::Destroy(r);
    world.RunFrames(1);
    std::thread([&] {
        FakeAdNetwork::FireClosed(*shownI);
        FakeAdNetwork::FireRewardEarned(*shownR);
        FakeAdNetwork::FireClosed(*shownR);
    }).join();
    world.RunFrames(2);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
