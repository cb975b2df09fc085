// The game's one live link to advertising: it starts the attribution and mediation services,
// loads one interstitial, one rewarded ad and the banner once mediation is ready, and offers
// the screens four static operations. One instance lives for the whole run (it survives scene
// loads); a copy that a later scene brings along destroys itself.
//
// Every show operation calls its callback exactly once, on the main thread: before it returns
// when no ad is ready (or ads are off), else at the first notification that ends the shown ad.
// Callbacks are bound to the component they call into and are skipped once that component is
// gone, so the surviving manager never reaches into an unloaded scene.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "game/services/banner_ad.h"
#include "game/services/interstitial.h"
#include "game/services/rewarded.h"

namespace eng {
struct AdError;
struct AdReward;
}  // namespace eng

namespace game {

// A show operation's callback: a function and the component it reaches, held weakly.
template <class... A>
class AdCallback {
public:
    AdCallback() = default;
    AdCallback(std::nullptr_t) {}  // NOLINT: "no callback", like a function pointer
    // Skipped once `owner` is destroyed (an empty owner means no callback).
    AdCallback(eng::Component* owner, std::function<void(A...)> fn)
        : owner_(owner), fn_(owner ? std::move(fn) : nullptr), bound_(true) {}
    // For callers that reach no scene component (services, tests); `what` names it in the log.
    static AdCallback Unbound(std::function<void(A...)> fn, std::string what) {
        AdCallback c;
        c.fn_ = std::move(fn);
        c.what_ = std::move(what);
        return c;
    }

    // Something to call: a function whose owner (when bound) still lives.
    explicit operator bool() const { return fn_ && (!bound_ || owner_); }
    void operator()(A... a) const {
        if (*this) fn_(a...);
    }
    // For the log: the owner's type and object name, never a captured value.
    std::string Description() const {
        if (!bound_) return what_.empty() ? "unbound callback" : what_;
        if (eng::Component* c = owner_.get()) return c->TypeName() + " on '" + c->object().Name() + "'";
        return "callback of a destroyed component";
    }

private:
    eng::Ref<eng::Component> owner_;
    std::function<void(A...)> fn_;
    bool bound_ = false;
    std::string what_;
};

using InterstitialClosed = AdCallback<>;
using RewardedClosed = AdCallback<bool>;

class AdsDisplay : public eng::Component {
public:
    // The keys and unit ids come from the project settings (ads.*) when the manager is
    // created; they are never written to a log or a record.
    std::string attributionDevKey;
    std::string attributionAppId;
    std::string mediationSdkKey;
    std::string bannerAdUnitId;
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    // The direct ad-network wrappers stay unused: every ad goes through the mediation service.
    std::shared_ptr<Ads::BannerAd> banner;
    eng::Ref<Ads::Interstitial> interstitial;
    eng::Ref<Ads::Rewarded> rewarded;
    int32_t rewardedRetryAttempt = 0;
    int32_t interstitialRetryAttempt = 0;
    InterstitialClosed closedCallB;   // the last ShowInterstitial's callback until it is used
    RewardedClosed closedCall_Reward;  // the last ShowRewarded's callback until it is used
    eng::Color bannerBackgroundColor = eng::Color::Black();
    std::string userId;  // ads.userId; empty: the mediation service is given no user id

    // The place of the last ShowInterstitial (empty before the first one).
    static std::string interPlace;
    // The place of every rewarded report.
    static const std::string rewPlace;
    // The single manager; empty until one is created, and while ads are off.
    static eng::Ref<AdsDisplay> instance;

    // What a rewarded ad's callback is given, whatever became of the ad: ads off, none ready,
    // watched, closed early or failed to display. The only caller is the revive flow, and
    // punishing the player for the ad network's state (no fill, no connection, a display
    // failure) would end a match for something the player did not do; the early close is
    // forgiven for the same reason. One constant, so the choice stays visible and in one place.
    static constexpr bool kRewardGranted = true;

    // ---- the screens' operations
    static bool InterstitialReady();
    static void ShowInterstitial(InterstitialClosed onClosed, const std::string& place);
    // Sends the availability report on every call.
    static bool RewardedAdReady();
    static void ShowRewarded(RewardedClosed onClosed);
    static bool InternetConnection_Test();

    // Deactivates the manager's object; the services keep running and the static operations
    // keep working.
    void AdsOff();

    void OnCreate() override;
    void OnStart() override;

    static void Describe(eng::Fields<AdsDisplay>& f) {
        f.Field("bannerBackgroundColor", &AdsDisplay::bannerBackgroundColor).Method("AdsOff", &AdsDisplay::AdsOff);
    }

private:
    void InitializeSdks();
    void ShowBanner();
    void OnMediationInitialized();
    void InitializeInterstitialAds();
    void InitializeBannerAds();
    void InitializeRewardedAds();
    void LoadInterstitial();
    void LoadRewardedAd();

    void OnInterstitialLoaded(const std::string& unit);
    void OnInterstitialDisplayed(const std::string& unit);
    void OnInterstitialClicked(const std::string& unit);
    void OnInterstitialHidden(const std::string& unit);
    void OnInterstitialDisplayFailed(const std::string& unit, const eng::AdError& error);
    void OnRewardedLoaded(const std::string& unit);
    void OnRewardedDisplayed(const std::string& unit);
    void OnRewardedClicked(const std::string& unit);
    void OnRewardReceived(const std::string& unit, const eng::AdReward& reward);
    void OnRewardedHidden(const std::string& unit);
    // Without it a rewarded ad that cannot be shown would leave the revive flow waiting.
    void OnRewardedDisplayFailed(const std::string& unit, const eng::AdError& error);

    // Takes the stored callback and clears it before calling, so a later notification (or a
    // callback that starts the next show) never finds it again.
    void CallInterstitialClosed();
    void CallRewardedClosed();

    bool adsCreated_ = false;  // the ready notification was handled
};

}  // namespace game
