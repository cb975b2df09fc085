// Ad mediation: full-screen interstitial and rewarded ads and a banner, all by ad unit id.
//
// The game asks for an ad (Load), asks whether it is ready (IsReady), shows it (Show) and hears
// back through multicast notifications, called in subscription order on the main thread.
// A shown ad is used up: the game loads the next one itself.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"

namespace eng {

class ServiceRecorder;

enum class AdFormat { Interstitial, Rewarded };
const char* AdFormatName(AdFormat format);  // "interstitial", "rewarded"

struct AdError {
    int code = 0;
    std::string message;
};

struct AdReward {
    std::string label = "reward";
    int amount = 1;
};

enum class BannerPosition { BottomCenter, TopCenter };
const char* BannerPositionName(BannerPosition position);  // "bottomCenter", "topCenter"

// The notifications of one full-screen format; every one names the ad unit.
struct FullscreenAdEvents {
    Event<const std::string&> loaded;
    Event<const std::string&, const AdError&> loadFailed;
    Event<const std::string&> displayed;
    Event<const std::string&> clicked;
    Event<const std::string&> hidden;
    Event<const std::string&, const AdError&> displayFailed;
};

struct RewardedAdEvents : FullscreenAdEvents {
    Event<const std::string&, const AdReward&> rewardReceived;
};

class MediationService {
public:
    virtual ~MediationService() = default;

    // The SDK key is a secret: never logged or recorded.
    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    // Raises `ready` once the SDK can load ads.
    virtual void Initialize() = 0;

    virtual void LoadInterstitial(const std::string& unit) = 0;
    virtual bool IsInterstitialReady(const std::string& unit) = 0;
    virtual void ShowInterstitial(const std::string& unit) = 0;

    virtual void LoadRewarded(const std::string& unit) = 0;
    virtual bool IsRewardedReady(const std::string& unit) = 0;
    virtual void ShowRewarded(const std::string& unit) = 0;

    virtual void CreateBanner(const std::string& unit, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& unit, const Color& color) = 0;
    virtual void ShowBanner(const std::string& unit) = 0;
    virtual void HideBanner(const std::string& unit) = 0;

    // The frame's service pump.
    virtual void Pump() {}

    Event<> ready;
    FullscreenAdEvents interstitial;
    RewardedAdEvents rewarded;
};

// ---------------------------------------------------------------- the stand-in

// What a shown ad does, step by step. Each step waits `delay` seconds of game time after the
// one before it (the first one after Show).
enum class AdNotice { Displayed, Clicked, Hidden, DisplayFailed, RewardReceived };
const char* AdNoticeName(AdNotice notice);  // "displayed", "clicked", "hidden", "displayFailed", "rewardReceived"

struct ShowStep {
    AdNotice notice = AdNotice::Displayed;
    double delay = 0;
};
using ShowScript = std::vector<ShowStep>;

// The ways a shown ad can go that the game must cope with.
struct ShowPresets {
    // Interstitial.
    static ShowScript DisplayedHidden(double seconds = 1.0);        // the usual one
    static ShowScript DisplayedClickedHidden(double seconds = 1.0);  // clicked half-way
    static ShowScript DisplayedOnly();                              // never ends
    // Rewarded.
    static ShowScript DisplayedRewardHidden(double seconds = 1.0);   // watched to the end
    static ShowScript DisplayedHiddenNoReward(double seconds = 1.0); // closed early
    static ShowScript DisplayedHiddenReward(double seconds = 1.0);   // the reward after the close
    // Both.
    static ShowScript DisplayFailed();
    static ShowScript DisplayFailedHidden();
    // Used when no script is queued: interstitial displayed, hidden 1 s later; rewarded
    // displayed, the reward 1 s later and hidden at once.
    static ShowScript HeadlessDefault(AdFormat format);
};

// How one Load ends.
struct LoadOutcome {
    bool succeeds = true;
    double latency = -1;  // seconds of game time; negative: the stand-in's load latency
    AdError error{204, "no fill"};

    static LoadOutcome Success(double latency = -1) { return LoadOutcome{true, latency, {}}; }
    static LoadOutcome Failure(AdError error = {204, "no fill"}, double latency = -1) {
        return LoadOutcome{false, latency, std::move(error)};
    }
};

struct SimMediationOptions {
    int readyDelayFrames = 1;        // mediation.readyDelayFrames: frames from Initialize to ready
    double loadLatency = 0.5;        // mediation.loadLatencySeconds: game seconds a load takes
    double rewardedCountdown = 5.0;  // mediation.rewardedCountdownSeconds: desktop placeholder
    bool desktop = false;            // a placeholder the player closes, instead of show scripts
    bool synchronous = false;        // tests: notifications raised inside the call that causes them
    AdReward reward;

    // The current engine's project settings (defaults without an engine); `desktop` follows
    // Services::UseDesktopPlaceholders.
    static SimMediationOptions FromProject();
};

// The desktop placeholder of a full-screen ad, for the overlay to draw: "Test ad", the
// format, a count-down and a close button.
struct AdOverlay {
    bool visible = false;
    AdFormat format = AdFormat::Interstitial;
    std::string unit;
    std::string title = "Test ad";
    double secondsLeft = 0;    // rewarded: seconds until the reward (whole countdown at first); else 0
    bool closeEnabled = false; // interstitial: at once; rewarded: once the reward is granted
    bool rewardGranted = false;
};

// The placeholder banner: a bar at its position in its background colour.
struct BannerPlaceholder {
    bool created = false;
    bool visible = false;
    BannerPosition position = BannerPosition::BottomCenter;
    Color background = Color::Black();
};

// The local stand-in. Headless it plays show scripts; with `desktop` it puts up a placeholder
// the player closes (PressClose). Notifications go through the main-thread queue, so they reach
// game code in the frame after the one they happen in (unless `synchronous`). A due load or
// script step happens in the first service pump whose game time reaches it.
//
// Every call and every delivered notification is recorded ("svc":"mediation"); the SDK key by
// its length only.
class SimMediation final : public MediationService {
public:
    static constexpr int kErrorNotReady = -24;        // Show of a unit that is not loaded
    static constexpr int kErrorAlreadyShowing = -23;  // desktop: another placeholder is up
    static constexpr int kErrorScripted = -1;         // a show script's DisplayFailed

    explicit SimMediation(SimMediationOptions options = SimMediationOptions::FromProject(),
                          ServiceRecorder* recorder = nullptr);
    ~SimMediation() override;  // nothing is delivered afterwards; the pointer is given back
    SimMediation(const SimMediation&) = delete;
    SimMediation& operator=(const SimMediation&) = delete;

    void SetSdkKey(const std::string& key) override;
    void SetUserId(const std::string& userId) override;
    void Initialize() override;
    void LoadInterstitial(const std::string& unit) override { Load(AdFormat::Interstitial, unit); }
    bool IsInterstitialReady(const std::string& unit) override { return IsReady(AdFormat::Interstitial, unit); }
    void ShowInterstitial(const std::string& unit) override { Show(AdFormat::Interstitial, unit); }
    void LoadRewarded(const std::string& unit) override { Load(AdFormat::Rewarded, unit); }
    bool IsRewardedReady(const std::string& unit) override { return IsReady(AdFormat::Rewarded, unit); }
    void ShowRewarded(const std::string& unit) override { Show(AdFormat::Rewarded, unit); }
    void CreateBanner(const std::string& unit, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& unit, const Color& color) override;
    void ShowBanner(const std::string& unit) override;
    void HideBanner(const std::string& unit) override;
    void Pump() override;

    // ---- test controls
    void SetSynchronous(bool synchronous) { options_.synchronous = synchronous; }
    void SetDesktop(bool desktop) { options_.desktop = desktop; }
    void SetLoadLatency(double seconds) { options_.loadLatency = seconds; }
    // The next Loads of this unit (either format) end like this, one outcome each; then
    // they succeed.
    void SetLoadScript(const std::string& unit, std::vector<LoadOutcome> outcomes);
    // The next Show of a loaded ad of this format plays this script (queued in order).
    void QueueShowScript(AdFormat format, ShowScript script);
    // The script used when none is queued.
    void SetDefaultShowScript(AdFormat format, ShowScript script);
    // A loaded ad of this unit (either format) expires: no longer ready, Show fails.
    void Expire(const std::string& unit);
    // Stops everything: nothing scheduled or queued is delivered from now on, and calls do
    // nothing (they are still recorded).
    void Shutdown();
    bool IsShutDown() const { return shutDown_; }

    // ---- state
    // True once the ready notification was delivered.
    bool IsInitialized() const { return initialized_; }
    const SimMediationOptions& Options() const { return options_; }
    // The desktop placeholder of the full-screen ad on screen (visible false when none).
    const AdOverlay& Overlay() const { return overlay_; }
    // Desktop: the player closes the placeholder. A rewarded ad closed before its countdown
    // ends is hidden without a reward. False when no placeholder is up.
    bool PressClose();
    // Null until CreateBanner.
    const BannerPlaceholder* Banner(const std::string& unit) const;
    // The first created banner that is showing, or null.
    const BannerPlaceholder* ShownBanner() const;

private:
    enum class Phase { Idle, Loading, Loaded, Expired };
    struct Unit {
        Phase phase = Phase::Idle;
        int64_t loadDueMicros = 0;
        LoadOutcome outcome;
    };
    struct Run {
        AdFormat format;
        std::string unit;
        ShowScript steps;
        size_t next = 0;
        int64_t nextDueMicros = 0;
    };
    enum class Kind { Ready, Loaded, LoadFailed, Displayed, Clicked, Hidden, DisplayFailed, RewardReceived };
    struct Notice {
        explicit Notice(Kind k, AdFormat f = AdFormat::Interstitial, std::string u = {}, AdError e = {},
                        AdReward r = {})
            : kind(k), format(f), unit(std::move(u)), error(std::move(e)), reward(std::move(r)) {}
        Kind kind;
        AdFormat format;
        std::string unit;
        AdError error;
        AdReward reward;
    };

    void Load(AdFormat format, const std::string& unit);
    bool IsReady(AdFormat format, const std::string& unit);
    void Show(AdFormat format, const std::string& unit);
    void CompleteLoad(AdFormat format, const std::string& unit, Unit& u);
    void Advance(Run& run, int64_t now);
    void Step(const Run& run, const ShowStep& step);
    void TickOverlay(int64_t now);
    void Deliver(Notice notice);
    void Emit(const Notice& notice);
    void BlockPointer(bool blocked);
    ServiceRecorder& Out() const;

    SimMediationOptions options_;
    ServiceRecorder* recorder_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    bool shutDown_ = false;
    bool initializeCalled_ = false;
    bool initialized_ = false;  // the ready notification was delivered
    bool readyPending_ = false;
    int64_t readyPostFrame_ = 0;
    std::map<std::pair<AdFormat, std::string>, Unit> units_;
    std::map<std::string, std::deque<LoadOutcome>> loadScripts_;
    std::deque<ShowScript> queuedScripts_[2];
    ShowScript defaultScripts_[2];
    std::vector<Run> runs_;
    AdOverlay overlay_;
    int64_t overlayShownMicros_ = 0;
    bool pointerBlockedByUs_ = false;
    std::map<std::string, BannerPlaceholder> banners_;
};

}  // namespace eng
