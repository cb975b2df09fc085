/*
 * Runs interstitial, rewarded and banner ads through the mediation service for callers that use
 * only static operations. OnCreate claims the single instance and reads the settings, OnStart
 * starts the services, and the mediation service's ready notification then subscribes the handlers
 * and requests the first ads. A show stores its callback in the manager, and the notification that
 * ends the ad takes it out again and calls it. While there is no instance, the show operations
 * answer their callback directly and touch no service.
 */
#include "game/services/ads_display.h"

#include <cctype>

#include "engine/assets/project.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/flow/game_settings.h"
#include "game/services/ad_event_reports.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/attribution.h"
#include "platform/services/services.h"

namespace game {

std::string AdsDisplay::interPlace;
const std::string AdsDisplay::rewPlace = AdEventReports::kRewardedPlace;
eng::Ref<AdsDisplay> AdsDisplay::instance;

namespace {

eng::MediationService& Mediation() { return eng::Services::Mediation(); }

// "#rrggbb" or "#rrggbbaa"; false (and `out` untouched) for anything else.
bool ParseHtmlColor(const std::string& text, eng::Color& out) {
    // The length test comes first, so text[0] is never read from an empty string.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    auto nibble = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        // The cast matters: std::tolower is undefined for a negative char.
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        return -1;
    };
    // Alpha starts at 1, so the six-digit form gives an opaque colour.
    float channels[4] = {0, 0, 0, 1};
    // Each step reads one pair of digits after the '#'. For "#ff8000", i = 0, 2, 4 gives 255, 128
    // and 0, so the channels become 1, about 0.502 and 0; at i = 6 the loop ends because 7 < 7 is
    // false.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = nibble(text[i + 1]), lo = i + 2 < text.size() ? nibble(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        channels[i / 2] = float(hi * 16 + lo) / 255.0f;
    }
    // Written only after every digit was accepted, which keeps `out` unchanged on a bad text.
    out = eng::Color{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the screens' operations

bool AdsDisplay::InterstitialReady() {
    AdsDisplay* self = instance.get();
    return self && Mediation().IsInterstitialReady(self->interstitialAdUnitId);
}

void AdsDisplay::ShowInterstitial(InterstitialClosed onClosed, const std::string& place) {
    AdsDisplay* self = instance.get();
    // No manager: the callback runs at once, no report is sent and interPlace keeps its earlier
    // value.
    if (!self) {
        onClosed();
        return;
    }
    // Kept for the later reports, because the displayed and clicked notifications bring a unit id
    // but no place.
    interPlace = place;
    // The ready answer first, then the probe: the text says what was true when it was asked.
    const bool ready = Mediation().IsInterstitialReady(self->interstitialAdUnitId);
    const bool online = InternetConnection_Test();
    AdEventReports::Send(AdEventReports::InterstitialStarted(place, ready, online));
    // Stored before the show is asked for, since both the notification handlers and the branch for
    // no ad take the callback from this field.
    self->closedCallB = std::move(onClosed);
    // Asked again instead of using `ready`: the probe and the report lie in between, and the show
    // must go by the present state.
    if (Mediation().IsInterstitialReady(self->interstitialAdUnitId)) Mediation().ShowInterstitial(self->interstitialAdUnitId);
    else self->CallInterstitialClosed();
}

bool AdsDisplay::RewardedAdReady() {
    // Sent before the manager is looked up, so the report goes out even when the answer is false
    // for lack of one.
    AdEventReports::Send(AdEventReports::Availability());
    AdsDisplay* self = instance.get();
    return self && Mediation().IsRewardedReady(self->rewardedAdUnitId);
}

void AdsDisplay::ShowRewarded(RewardedClosed onClosed) {
    AdsDisplay* self = instance.get();
    // With ads off the caller still gets its answer, and gets it before this returns.
    if (!self) {
        onClosed(kRewardGranted);
        return;
    }
    self->closedCall_Reward = std::move(onClosed);
    const bool ready = Mediation().IsRewardedReady(self->rewardedAdUnitId);
    const bool online = InternetConnection_Test();
    AdEventReports::Send(AdEventReports::RewardedStarted(ready, online));
    if (Mediation().IsRewardedReady(self->rewardedAdUnitId)) Mediation().ShowRewarded(self->rewardedAdUnitId);
    else self->CallRewardedClosed();
}

bool AdsDisplay::InternetConnection_Test() { return AdEventReports::ProbeReachability(); }

void AdsDisplay::AdsOff() {
    if (AdsDisplay* self = instance.get()) self->object().SetActive(false);
}

// ---------------------------------------------------------------- lifecycle

void AdsDisplay::OnCreate() {
    const GameSettings* settings = GameSettings::instance();
    // Returning before the instance is claimed leaves it empty, which sends every static operation
    // down its path for no manager. Missing game settings count as ads on.
    if (settings && settings->adsOff) {
        object().SetActive(false);
        return;
    }
    // The return keeps the copy from replacing the first manager, whose handlers and pending
    // callbacks must stay reachable.
    if (instance) {
        eng::Destroy(&object());
        return;
    }
    instance = this;
    eng::SurviveSceneLoads(&object());

    // A setting that is absent gives an empty text; without project settings the fields stay as
    // they were.
    if (const eng::Project* p = eng::Services::Settings()) {
        attributionDevKey = p->SettingString("ads.attributionDevKey", "");
        attributionAppId = p->SettingString("ads.attributionAppId", "");
        mediationSdkKey = p->SettingString("ads.mediationSdkKey", "");
        bannerAdUnitId = p->SettingString("ads.bannerAdUnitId", "");
        interstitialAdUnitId = p->SettingString("ads.interstitialAdUnitId", "");
        rewardedAdUnitId = p->SettingString("ads.rewardedAdUnitId", "");
        userId = p->SettingString("ads.userId", "");
    }
}

void AdsDisplay::OnStart() {
    // An object switched off by adsOff and activated later still never starts the services.
    if (instance != this) return;
    InitializeSdks();
    ShowBanner();
}

void AdsDisplay::InitializeSdks() {
    eng::AttributionService& attribution = eng::Services::Attribution();
    attribution.Init(attributionDevKey, attributionAppId);
    attribution.Start();

    eng::MediationService& mediation = Mediation();
    // Subscribed before Initialize: a service that is ready at once must still be heard.
    mediation.ready.Subscribe(this, &AdsDisplay::OnMediationInitialized);
    // The key and the user id go in ahead of Initialize, so the service has them when it starts.
    mediation.SetSdkKey(mediationSdkKey);
    if (!userId.empty()) mediation.SetUserId(userId);
    mediation.Initialize();
}

void AdsDisplay::ShowBanner() { Mediation().ShowBanner(bannerAdUnitId); }

void AdsDisplay::OnMediationInitialized() {
    if (adsCreated_) return;  // a second ready must not subscribe every handler twice
    // Set before the subscriptions and loads below, so a ready raised again from within them is
    // ignored too.
    adsCreated_ = true;
    InitializeInterstitialAds();
    InitializeBannerAds();
    InitializeRewardedAds();
}

void AdsDisplay::InitializeInterstitialAds() {
    eng::FullscreenAdEvents& events = Mediation().interstitial;
    events.loaded.Subscribe(this, &AdsDisplay::OnInterstitialLoaded);
    events.displayed.Subscribe(this, &AdsDisplay::OnInterstitialDisplayed);
    events.clicked.Subscribe(this, &AdsDisplay::OnInterstitialClicked);
    events.hidden.Subscribe(this, &AdsDisplay::OnInterstitialHidden);
    events.displayFailed.Subscribe(this, &AdsDisplay::OnInterstitialDisplayFailed);
    // Last on purpose: a load that finishes at once must find the handlers subscribed.
    LoadInterstitial();
}

void AdsDisplay::InitializeBannerAds() {
    Mediation().CreateBanner(bannerAdUnitId, eng::BannerPosition::BottomCenter);
    // Seven characters, so the result is opaque black, whatever the field held before.
    ParseHtmlColor("#000000", bannerBackgroundColor);
    Mediation().SetBannerBackgroundColor(bannerAdUnitId, bannerBackgroundColor);
}

void AdsDisplay::InitializeRewardedAds() {
    eng::RewardedAdEvents& events = Mediation().rewarded;
    events.loaded.Subscribe(this, &AdsDisplay::OnRewardedLoaded);
    events.displayed.Subscribe(this, &AdsDisplay::OnRewardedDisplayed);
    events.clicked.Subscribe(this, &AdsDisplay::OnRewardedClicked);
    events.rewardReceived.Subscribe(this, &AdsDisplay::OnRewardReceived);
    events.hidden.Subscribe(this, &AdsDisplay::OnRewardedHidden);
    events.displayFailed.Subscribe(this, &AdsDisplay::OnRewardedDisplayFailed);
    // As for the interstitial, the first load follows the subscriptions.
    LoadRewardedAd();
}

void AdsDisplay::LoadInterstitial() { Mediation().LoadInterstitial(interstitialAdUnitId); }
void AdsDisplay::LoadRewardedAd() { Mediation().LoadRewarded(rewardedAdUnitId); }

// ---------------------------------------------------------------- notifications

void AdsDisplay::OnInterstitialLoaded(const std::string&) { interstitialRetryAttempt = 0; }

void AdsDisplay::OnInterstitialDisplayed(const std::string&) {
    // Reachability is probed anew for this report and may differ from what the started report
    // said.
    AdEventReports::Send(AdEventReports::InterstitialWatched(interPlace, InternetConnection_Test()));
}

void AdsDisplay::OnInterstitialClicked(const std::string&) {
    AdEventReports::Send(AdEventReports::InterstitialClicked(interPlace, InternetConnection_Test()));
}

void AdsDisplay::OnInterstitialHidden(const std::string&) {
    // The next ad is requested before the callback runs, because the callback may itself ask for
    // another show.
    LoadInterstitial();
    CallInterstitialClosed();
}

// A failed display ends the show just as a close does, so the waiting caller goes on.
void AdsDisplay::OnInterstitialDisplayFailed(const std::string&, const eng::AdError&) {
    LoadInterstitial();
    CallInterstitialClosed();
}

void AdsDisplay::OnRewardedLoaded(const std::string&) { rewardedRetryAttempt = 0; }

void AdsDisplay::OnRewardedDisplayed(const std::string&) {}

void AdsDisplay::OnRewardedClicked(const std::string&) {
    AdEventReports::Send(AdEventReports::RewardedClicked(rewPlace, InternetConnection_Test()));
}

void AdsDisplay::OnRewardReceived(const std::string&, const eng::AdReward&) {
    // The callback goes out at the reward, while the next load waits for the hidden notification.
    // When that one comes, the stored callback is already cleared and its call does nothing.
    AdEventReports::Send(AdEventReports::RewardedWatched(rewPlace, InternetConnection_Test()));
    CallRewardedClosed();
}

void AdsDisplay::OnRewardedHidden(const std::string&) {
    LoadRewardedAd();
    // Must be logged before the call below clears the callback. After a reward, or once the owner
    // is gone, only the bare "RewardDism" is written.
    eng::Log::Info(closedCall_Reward ? "RewardDism " + closedCall_Reward.Description() : std::string("RewardDism"));
    CallRewardedClosed();
}

void AdsDisplay::OnRewardedDisplayFailed(const std::string&, const eng::AdError&) {
    LoadRewardedAd();
    CallRewardedClosed();
}

void AdsDisplay::CallInterstitialClosed() {
    InterstitialClosed callback = std::move(closedCallB);
    // A moved-from std::function has an unspecified value, so the field is emptied explicitly.
    closedCallB = nullptr;
    // Harmless when nothing was stored: AdCallback checks itself before calling.
    callback();
}

void AdsDisplay::CallRewardedClosed() {
    RewardedClosed callback = std::move(closedCall_Reward);
    closedCall_Reward = nullptr;
    // The same constant goes out for each ending, so the callback cannot tell a watched ad from
    // one closed early.
    callback(kRewardGranted);
}

ENG_COMPONENT(AdsDisplay);

}  // namespace game
