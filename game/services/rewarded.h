// The ad network's rewarded ad behind the ad manager's kind of interface: a show calls its
// callback once, on the main thread, in the first frame after the network reported the ad
// closed, with whether the reward was earned before that frame (whichever notification came
// first).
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

// The unit an empty id falls back to.
inline constexpr const char* kDefaultRewardedUnitId = "adnet-unit-0000000000000000/0000000004";

class Rewarded : public eng::Component {
public:
    std::string rewardedUnitId;

    // Main thread, as are Ready and Show.
    void Initialize(const std::string& unitId);
    bool Ready() const;
    // Nothing loaded: callback(false) before Show returns and nothing is stored.
    void Show(std::function<void(bool)> callback);

    const std::shared_ptr<eng::NetworkAd>& ad() const { return rewardedAd; }

    // The hand-over to the main thread.
    void OnFrame() override;
    void OnDestroy() override;

    static void Describe(eng::Fields<Rewarded>& f) { f.Field("rewardedUnitId", &Rewarded::rewardedUnitId); }

private:
    void RequestRewardedAd();
    // Any thread: they only raise the flags.
    static void OnAdDismissed(NetworkAdHandoff& handoff);
    static void OnRewardEarned(NetworkAdHandoff& handoff);
    void DropReceivers();

    std::shared_ptr<eng::NetworkAd> rewardedAd;
    const std::shared_ptr<NetworkAdHandoff> handoff = std::make_shared<NetworkAdHandoff>();
    std::function<void(bool)> rewardCallback;
};

}  // namespace game::Ads
