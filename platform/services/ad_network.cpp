/*
 * Keeps an ad's receivers and simulates a network whose loads are timed by frames. The three
 * Create calls go through Make, which hands ownership to the caller and keeps a weak reference for
 * Pump. A load ends in Loaded by one of three ways: inside Load, in Pump once its frame has come,
 * or through CompleteLoad. Show then takes the loaded flag back and runs the hook through Shown.
 */
#include "platform/services/ad_network.h"

#include <algorithm>

#include "engine/core/time.h"
#include "platform/services/service_recorder.h"
#include "platform/services/services.h"

namespace eng {

const char* NetworkAdFormatName(NetworkAdFormat format) {
    switch (format) {
        case NetworkAdFormat::Interstitial: return "interstitial";
        case NetworkAdFormat::Rewarded: return "rewarded";
        case NetworkAdFormat::Banner: return "banner";
    }
    return "unknown";
}

// ---------------------------------------------------------------- NetworkAd

void NetworkAd::SetOnClosed(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    onClosed_ = std::move(fn);
}

void NetworkAd::SetOnRewardEarned(std::function<void(const AdReward&)> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    onRewardEarned_ = std::move(fn);
}

// The receiver is copied under the lock and called after its release, because std::mutex is not
// recursive and a receiver that calls SetOnClosed on this ad would deadlock. A receiver replaced
// after the copy can therefore still run once more.
void NetworkAd::NotifyClosed() {
    std::function<void()> fn;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fn = onClosed_;
    }
    if (fn) fn();
}

void NetworkAd::NotifyRewardEarned(const AdReward& reward) {
    std::function<void(const AdReward&)> fn;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fn = onRewardEarned_;
    }
    if (fn) fn(reward);
}

// ---------------------------------------------------------------- the fake

class FakeAdNetwork::Ad final : public NetworkAd {
public:
    Ad(FakeAdNetwork& network, NetworkAdFormat format, const std::string& unit)
        : NetworkAd(format, unit), network_(&network), networkLife_(network.life_) {}

    void Load(const AdRequest&) override {
        FakeAdNetwork* net = Network();
        if (!net) return;
        net->Record("load", *this);
        // A repeated Load is recorded but does not restart the wait.
        if (loaded_.load() || pending_) return;
        pending_ = true;
        dueFrame_ = -1;
        // With loadFrames_ 2 at frame 10 the load is due at frame 12. A negative value leaves
        // dueFrame_ at -1, which Pump skips.
        if (net->loadFrames_ == 0) net->Loaded(*this);
        else if (net->loadFrames_ > 0) dueFrame_ = Time::Frame() + net->loadFrames_;
    }
    bool IsLoaded() const override { return loaded_.load(); }
    void Show() override {
        FakeAdNetwork* net = Network();
        if (!net) return;
        net->Record("show", *this);
        // The flag is cleared before the hook runs, so the hook may load this ad again. A Show
        // without a loaded ad ends here, recorded but not counted.
        if (!loaded_.exchange(false)) return;
        net->Shown(*this);
    }

    // Callers may keep an ad longer than the network; Load and Show then find null here and do
    // nothing.
    FakeAdNetwork* Network() const { return networkLife_.expired() ? nullptr : network_; }

    std::atomic<bool> loaded_{false};
    bool pending_ = false;
    int64_t dueFrame_ = -1;

private:
    FakeAdNetwork* network_;
    std::weak_ptr<int> networkLife_;
};

FakeAdNetwork::FakeAdNetwork(int loadFrames, ServiceRecorder* recorder) : loadFrames_(loadFrames), recorder_(recorder) {}

FakeAdNetwork::~FakeAdNetwork() { life_.reset(); }

void FakeAdNetwork::Record(const char* op, const NetworkAd& ad) {
    RecordFields f = RecordFields::object();
    f["format"] = NetworkAdFormatName(ad.Format());
    f["unit"] = ServiceRecorder::Secret(ad.Unit());
    (recorder_ ? *recorder_ : Services::Recorder()).Record("adnetwork", op, f);
}

std::shared_ptr<NetworkAd> FakeAdNetwork::Make(NetworkAdFormat format, const std::string& unit) {
    auto ad = std::make_shared<Ad>(*this, format, unit);
    // Drops the entries of destroyed ads, so the list does not grow with every ad ever made.
    std::erase_if(ads_, [](const std::weak_ptr<Ad>& w) { return w.expired(); });
    ads_.push_back(ad);
    Record("create", *ad);
    return ad;
}

std::shared_ptr<NetworkAd> FakeAdNetwork::CreateInterstitial(const std::string& unit) {
    return Make(NetworkAdFormat::Interstitial, unit);
}
std::shared_ptr<NetworkAd> FakeAdNetwork::CreateRewarded(const std::string& unit) {
    return Make(NetworkAdFormat::Rewarded, unit);
}
std::shared_ptr<NetworkAd> FakeAdNetwork::CreateBanner(const std::string& unit, BannerPosition) {
    return Make(NetworkAdFormat::Banner, unit);
}

void FakeAdNetwork::Loaded(Ad& ad) {
    ad.pending_ = false;
    ad.dueFrame_ = -1;
    ad.loaded_.store(true);
    Record("loaded", ad);
}

void FakeAdNetwork::Shown(Ad& ad) {
    ++shows_;
    if (showHook_) {
        auto hook = showHook_;  // the hook may replace itself
        hook(ad);
    }
}

// Does nothing for an ad of another network or one with no pending load.
void FakeAdNetwork::CompleteLoad(NetworkAd& ad) {
    auto* fake = dynamic_cast<Ad*>(&ad);
    if (!fake || fake->Network() != this || !fake->pending_) return;
    Loaded(*fake);
}

void FakeAdNetwork::Pump() {
    const int64_t frame = Time::Frame();
    std::vector<std::shared_ptr<Ad>> due;
    // Testing with >= completes a load even when no pump ran on its exact due frame.
    for (const auto& w : ads_)
        if (auto ad = w.lock(); ad && ad->pending_ && ad->dueFrame_ >= 0 && frame >= ad->dueFrame_) due.push_back(ad);
    for (auto& ad : due) Loaded(*ad);
}

}  // namespace eng
