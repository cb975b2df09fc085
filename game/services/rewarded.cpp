/*
 * Shows the ad network's rewarded ads one at a time and tells the caller whether the reward was
 * earned. The network's receivers only set flags in the shared handoff; OnFrame collects them,
 * runs the callback that Show stored and requests the next ad. Initialize must come first, since
 * it requests the first ad.
 */
#include "game/services/rewarded.h"

#include <utility>

#include "platform/services/ad_network.h"
#include "platform/services/services.h"

namespace game::Ads {

void Rewarded::Initialize(const std::string& unitId) {
    rewardedUnitId = unitId.empty() ? std::string(kDefaultRewardedUnitId) : unitId;
    RequestRewardedAd();
}

bool Rewarded::Ready() const { return rewardedAd && rewardedAd->IsLoaded(); }

void Rewarded::Show(std::function<void(bool)> callback) {
    // Not ready: the callback gets false before Show returns, and nothing is stored.
    if (!rewardedAd || !rewardedAd->IsLoaded()) {
        if (callback) callback(false);
        return;
    }
    rewardCallback = std::move(callback);
    // The network may report inside Show; the receivers only raise flags.
    rewardedAd->Show();
}

void Rewarded::DropReceivers() {
    if (!rewardedAd) return;
    rewardedAd->SetOnClosed({});
    rewardedAd->SetOnRewardEarned({});
}

void Rewarded::RequestRewardedAd() {
    eng::AdNetworkService& network = eng::Services::AdNetwork();
    // The old ad is detached before it is replaced, so its late close is not taken for the new
    // ad's.
    DropReceivers();
    rewardedAd = network.CreateRewarded(rewardedUnitId);
    if (!rewardedAd) return;
    // The receivers capture the handoff and not `this`, so they never reach into a destroyed
    // wrapper.
    std::shared_ptr<NetworkAdHandoff> shared = handoff;
    rewardedAd->SetOnClosed([shared] { OnAdDismissed(*shared); });
    rewardedAd->SetOnRewardEarned([shared](const eng::AdReward&) { OnRewardEarned(*shared); });
    rewardedAd->Load(network.BuildRequest());
}

void Rewarded::OnAdDismissed(NetworkAdHandoff& handoff) {
    std::lock_guard<std::mutex> hold(handoff.lockObject);
    // A reward that came first already closed the ad as earned.
    if (handoff.closed) return;
    handoff.closed = true;
    handoff.rewarded = false;
}

void Rewarded::OnRewardEarned(NetworkAdHandoff& handoff) {
    std::lock_guard<std::mutex> hold(handoff.lockObject);
    // No check of `closed` here: a reward that follows the close before the next OnFrame still
    // counts as earned.
    handoff.closed = true;
    handoff.rewarded = true;
}

void Rewarded::OnFrame() {
    std::function<void(bool)> callback;
    bool earned = false;
    {
        std::lock_guard<std::mutex> hold(handoff->lockObject);
        if (!handoff->closed) return;
        // Both flags are cleared together, so one ad's result is delivered once and does not leak
        // into the next.
        handoff->closed = false;
        earned = handoff->rewarded;
        handoff->rewarded = false;
        callback = std::move(rewardCallback);
        rewardCallback = nullptr;
    }
    // Outside the lock: see Interstitial::OnFrame.
    if (callback) callback(earned);
    RequestRewardedAd();
}

void Rewarded::OnDestroy() { DropReceivers(); }

ENG_COMPONENT(Rewarded);

}  // namespace game::Ads
