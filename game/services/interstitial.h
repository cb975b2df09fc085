// The ad network's interstitial behind the ad manager's kind of interface: a show calls its
// callback once, on the main thread, in the first frame after the network reported the ad
// closed; a minimum interval of game time separates shows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "game/services/network_ad_handoff.h"

namespace eng {
class NetworkAd;
}

namespace game::Ads {

class Interstitial : public eng::Component {
public:
    std::string interstitialUnitId;
    float minInterval = 0.0f;    // seconds of game time after a show before the next one
    double lastShowTime = 0.0;   // game time of the last show

    // Main thread, as are Ready and Show.
    void Initialize(float minIntervalSeconds, const std::string& unitId);
    // More than minInterval seconds since the last show, and an ad loaded.
    bool Ready() const;
    // Not ready: the callback runs before Show returns and nothing is stored.
    void Show(std::function<void()> callback);

    // The current ad object of the network (none before Initialize).
    const std::shared_ptr<eng::NetworkAd>& ad() const { return interstitial; }

    // The hand-over to the main thread.
    void OnFrame() override;
    void OnDestroy() override;

    static void Describe(eng::Fields<Interstitial>& f) {
        f.Field("interstitialUnitId", &Interstitial::interstitialUnitId).Field("minInterval", &Interstitial::minInterval);
    }

private:
    void LoadInterstitial();
    // Any thread: only raises the flag.
    static void OnAdDismissed(NetworkAdHandoff& handoff);

    std::shared_ptr<eng::NetworkAd> interstitial;
    const std::shared_ptr<NetworkAdHandoff> handoff = std::make_shared<NetworkAdHandoff>();
    std::function<void()> closedCallback;
};

}  // namespace game::Ads
