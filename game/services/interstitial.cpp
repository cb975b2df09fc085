#include "game/services/interstitial.h"

#include <utility>

#include "engine/core/time.h"
#include "platform/services/ad_network.h"
#include "platform/services/services.h"

namespace game::Ads {

void Interstitial::Initialize(float minIntervalSeconds, const std::string& unitId) {
    minInterval = minIntervalSeconds;
    interstitialUnitId = unitId;
    LoadInterstitial();
}

bool Interstitial::Ready() const {
    return eng::Time::Now() - lastShowTime > double(minInterval) && interstitial && interstitial->IsLoaded();
}

void Interstitial::Show(std::function<void()> callback) {
    if (!Ready()) {
        if (callback) callback();
        return;
    }
    closedCallback = std::move(callback);
    // The network may report the close inside Show; the receiver only raises a flag.
    interstitial->Show();
    lastShowTime = eng::Time::Now();
}

void Interstitial::LoadInterstitial() {
    eng::AdNetworkService& network = eng::Services::AdNetwork();
    if (interstitial) interstitial->SetOnClosed({});
    interstitial = network.CreateInterstitial(interstitialUnitId);
    if (!interstitial) return;
    std::shared_ptr<NetworkAdHandoff> shared = handoff;
    interstitial->SetOnClosed([shared] { OnAdDismissed(*shared); });
    interstitial->Load(network.BuildRequest());
}

void Interstitial::OnAdDismissed(NetworkAdHandoff& handoff) {
    std::lock_guard<std::mutex> hold(handoff.lockObject);
    handoff.closed = true;
}

void Interstitial::OnFrame() {
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> hold(handoff->lockObject);
        if (!handoff->closed) return;
        handoff->closed = false;
        callback = std::move(closedCallback);
        closedCallback = nullptr;
    }
    // Outside the lock: the callback may show again and the network may notify from its own
    // thread while loading, and either would otherwise wait on this lock.
    if (callback) callback();
    LoadInterstitial();
}

void Interstitial::OnDestroy() {
    if (interstitial) interstitial->SetOnClosed({});
}

ENG_COMPONENT(Interstitial);

}  // namespace game::Ads
