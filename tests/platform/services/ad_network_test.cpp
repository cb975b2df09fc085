// The ad network stand-in: loads after N frames or on a test call, shows that use an ad up, and
// notifications raised from another thread, on the main thread, inside Show and inside a
// receiver, handed to the main thread by a wrapper under its lock.
#include "platform/services/ad_network.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/main_thread_queue.h"
#include "platform/services/service_recorder.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/services_fixture.h"

namespace eng {
namespace {

// What the game's dormant wrappers do: the ad's receivers only note what happened, under a
// lock; the main thread takes the notes in its frame and acts on them there.
class HandOffWrapper {
public:
    explicit HandOffWrapper(std::shared_ptr<NetworkAd> ad) : ad_(std::move(ad)) { Arm(); }
    // Sets the receivers (again: the wrapper re-arms them for every new load).
    void Arm() {
        ad_->SetOnClosed([this] { Note("closed"); });
        ad_->SetOnRewardEarned([this](const AdReward& r) { Note("reward:" + r.label + ":" + std::to_string(r.amount)); });
    }
    ~HandOffWrapper() {
        ad_->SetOnClosed({});
        ad_->SetOnRewardEarned({});
    }

    // Main thread: what arrived since the last call, in arrival order.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        std::lock_guard<std::mutex> lock(mutex_);
        out.swap(pending_);
        return out;
    }
    NetworkAd& Ad() { return *ad_; }
    // Called with the lock released, after a note is made (a receiver that calls back into the ad).
    std::function<void(const std::string&)> afterNote;

private:
    void Note(const std::string& what) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(what);
        }
        if (afterNote) afterNote(what);
    }

    std::shared_ptr<NetworkAd> ad_;
    std::mutex mutex_;
    std::vector<std::string> pending_;
};

class ServicesAdNetwork : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        Services::InstallRecorder(record.get());
    }
    std::unique_ptr<ServiceRecorder> record = ServiceRecorder::InMemory();
    test::World world;
};

TEST_F(ServicesAdNetwork, LoadsCompleteAfterTheirFramesOrOnATestCall) {
    FakeAdNetwork net(3);
    Services::InstallAdNetwork(&net);
    auto inter = net.CreateInterstitial("inter");
    auto banner = net.CreateBanner("banner", BannerPosition::BottomCenter);
    EXPECT_EQ(inter->Format(), NetworkAdFormat::Interstitial);
    EXPECT_EQ(banner->Format(), NetworkAdFormat::Banner);
    inter->Load(net.BuildRequest());
    banner->Load(net.BuildRequest());
    for (int i = 0; i < 2; ++i) {
        world.RunFrames(1);
        EXPECT_FALSE(inter->IsLoaded()) << "frame " << i + 1;
    }
    world.RunFrames(1);
    EXPECT_TRUE(inter->IsLoaded());
    EXPECT_TRUE(banner->IsLoaded());

    // Only a test call completes a load when the frame count is negative.
    net.SetLoadFrames(-1);
    auto rewarded = net.CreateRewarded("rewarded");
    rewarded->Load(net.BuildRequest());
    world.RunFrames(50);
    EXPECT_FALSE(rewarded->IsLoaded());
    net.CompleteLoad(*rewarded);
    EXPECT_TRUE(rewarded->IsLoaded());
    net.CompleteLoad(*rewarded);  // nothing pending: no effect
    EXPECT_TRUE(rewarded->IsLoaded());

    net.SetLoadFrames(0);
    auto now = net.CreateInterstitial("now");
    now->Load(net.BuildRequest());
    EXPECT_TRUE(now->IsLoaded());
}

TEST_F(ServicesAdNetwork, ShowUsesUpALoadedAdAndDoesNothingOtherwise) {
    FakeAdNetwork net(0);
    Services::InstallAdNetwork(&net);
    auto ad = net.CreateRewarded("rewarded");
    ad->Show();
    EXPECT_EQ(net.ShowCount(), 0);
    ad->Load(net.BuildRequest());
    ad->Show();
    EXPECT_EQ(net.ShowCount(), 1);
    EXPECT_FALSE(ad->IsLoaded());
    ad->Show();
    EXPECT_EQ(net.ShowCount(), 1);
    // An ad kept past its network does nothing.
    auto gone = std::make_unique<FakeAdNetwork>(0);
    auto orphan = gone->CreateInterstitial("orphan");
    gone.reset();
    orphan->Load(AdRequest{});
    orphan->Show();
    EXPECT_FALSE(orphan->IsLoaded());
}

TEST_F(ServicesAdNetwork, NotificationsFromAnotherThreadAreHandedOverUnderTheLock) {
    FakeAdNetwork net(1);
    Services::InstallAdNetwork(&net);
    HandOffWrapper rewarded(net.CreateRewarded("rewarded"));
    HandOffWrapper inter(net.CreateInterstitial("inter"));
    rewarded.Ad().Load(net.BuildRequest());
    inter.Ad().Load(net.BuildRequest());
    world.RunFrames(1);
    ASSERT_TRUE(rewarded.Ad().IsLoaded());
    rewarded.Ad().Show();
    inter.Ad().Show();

    // The network's own thread: many notifications while the main thread looks at the ads,
    // takes what arrived and loads the next one (which re-arms the receivers).
    constexpr int kRounds = 200;
    std::thread sdk([&] {
        for (int i = 0; i < kRounds; ++i) {
            FakeAdNetwork::FireRewardEarned(rewarded.Ad(), AdReward{"coins", i});
            FakeAdNetwork::FireClosed(inter.Ad());
        }
        FakeAdNetwork::FireClosed(rewarded.Ad());
    });
    std::vector<std::string> fromRewarded, fromInter;
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(rewarded.Ad().IsLoaded());
        rewarded.Arm();
        inter.Arm();
        for (auto& s : rewarded.Take()) fromRewarded.push_back(s);
        for (auto& s : inter.Take()) fromInter.push_back(s);
    }
    sdk.join();
    world.RunFrames(1);
    for (auto& s : rewarded.Take()) fromRewarded.push_back(s);
    for (auto& s : inter.Take()) fromInter.push_back(s);

    ASSERT_EQ(fromRewarded.size(), size_t(kRounds + 1));
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(fromRewarded[size_t(i)], "reward:coins:" + std::to_string(i));
    EXPECT_EQ(fromRewarded.back(), "closed");
    EXPECT_EQ(fromInter, std::vector<std::string>(kRounds, "closed"));
}

TEST_F(ServicesAdNetwork, NotificationsOnTheMainThreadInsideShowAndInsideAReceiver) {
    FakeAdNetwork net(0);
    Services::InstallAdNetwork(&net);
    HandOffWrapper w(net.CreateRewarded("rewarded"));
    // The network raises the reward and the close before Show returns.
    net.SetShowHook([](NetworkAd& ad) {
        FakeAdNetwork::FireRewardEarned(ad, AdReward{"gems", 2});
        FakeAdNetwork::FireClosed(ad);
    });
    w.Ad().Load(net.BuildRequest());
    w.Ad().Show();
    EXPECT_EQ(w.Take(), (std::vector<std::string>{"reward:gems:2", "closed"}));
    net.SetShowHook({});

    // Receivers that call back into the ad must not find it locked: one raises the close from
    // inside the reward, the other lets go of the ad from inside the close.
    w.afterNote = [&](const std::string& what) {
        if (what.rfind("reward", 0) == 0) {
            FakeAdNetwork::FireClosed(w.Ad());
        } else {
            w.Ad().SetOnClosed({});
            w.Ad().SetOnRewardEarned({});
        }
    };
    FakeAdNetwork::FireRewardEarned(w.Ad());
    FakeAdNetwork::FireClosed(w.Ad());  // nobody listens any more
    EXPECT_EQ(w.Take(), (std::vector<std::string>{"reward:reward:1", "closed"}));

    // The same re-entry on the network's thread.
    HandOffWrapper other(net.CreateRewarded("other"));
    other.afterNote = [&](const std::string& what) {
        if (what == "closed") FakeAdNetwork::FireRewardEarned(other.Ad(), AdReward{"late", 3});
    };
    std::thread sdk([&] { FakeAdNetwork::FireClosed(other.Ad()); });
    sdk.join();
    world.RunFrames(1);
    EXPECT_EQ(other.Take(), (std::vector<std::string>{"closed", "reward:late:3"}));
}

TEST_F(ServicesAdNetwork, MainThreadCallsAreRecorded) {
    FakeAdNetwork net(1);
    Services::InstallAdNetwork(&net);
    auto ad = net.CreateInterstitial("inter");
    ad->Load(net.BuildRequest());
    world.RunFrames(1);
    ad->Show();
    std::vector<std::string> ops;
    for (const auto& line : record->Lines()) {
        auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j["svc"], "adnetwork");
        EXPECT_EQ(j["unit"]["len"], 5) << "an ad unit id goes in by its length";
        ops.push_back(j["op"]);
    }
    EXPECT_EQ(ops, (std::vector<std::string>{"create", "load", "loaded", "show"}));
}

}  // namespace
}  // namespace eng
