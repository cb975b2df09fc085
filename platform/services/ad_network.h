// A single ad network, reached directly (not through mediation); only the game's dormant
// ad wrappers use it. Ad objects are made per unit id, loaded with a request and shown.
//
// Its notifications (closed, reward earned) may arrive on any thread, also inside Show: the
// receiver hands them to the main thread itself, under its own lock. An ad object never holds
// a lock while it calls a receiver, so a receiver may call back into it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/ad_mediation.h"

namespace eng {

class ServiceRecorder;

enum class NetworkAdFormat { Interstitial, Rewarded, Banner };
const char* NetworkAdFormatName(NetworkAdFormat format);  // "interstitial", "rewarded", "banner"

// What the game asks the network for with a load.
struct AdRequest {
    std::vector<std::string> keywords;
    bool nonPersonalized = false;
};

class NetworkAd {
public:
    NetworkAd(NetworkAdFormat format, std::string unit) : format_(format), unit_(std::move(unit)) {}
    virtual ~NetworkAd() = default;
    NetworkAd(const NetworkAd&) = delete;
    NetworkAd& operator=(const NetworkAd&) = delete;

    NetworkAdFormat Format() const { return format_; }
    const std::string& Unit() const { return unit_; }

    // Main thread.
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;  // any thread
    virtual void Show() = 0;

    // Receivers; set them on the main thread. They are called on any thread.
    void SetOnClosed(std::function<void()> fn);                            // interstitial, rewarded
    void SetOnRewardEarned(std::function<void(const AdReward&)> fn);       // rewarded

    // For the network: raises a notification on the calling thread.
    void NotifyClosed();
    void NotifyRewardEarned(const AdReward& reward);

private:
    const NetworkAdFormat format_;
    const std::string unit_;
    std::mutex mutex_;  // guards the receivers
    std::function<void()> onClosed_;
    std::function<void(const AdReward&)> onRewardEarned_;
};

class AdNetworkService {
public:
    virtual ~AdNetworkService() = default;
    virtual std::shared_ptr<NetworkAd> CreateInterstitial(const std::string& unit) = 0;
    virtual std::shared_ptr<NetworkAd> CreateRewarded(const std::string& unit) = 0;
    virtual std::shared_ptr<NetworkAd> CreateBanner(const std::string& unit, BannerPosition position) = 0;
    virtual AdRequest BuildRequest() = 0;
    // The frame's service pump.
    virtual void Pump() {}
};

// The stand-in for tests. A load completes `loadFrames` frames after Load (in the service
// pump; 0: inside Load; negative: only by CompleteLoad). Show of a loaded ad uses it up and
// runs the show hook, where a test may raise notifications synchronously. The game's live
// build never makes one. Main-thread calls are recorded ("svc":"adnetwork"); notifications,
// which may come from any thread, are not.
class FakeAdNetwork final : public AdNetworkService {
public:
    explicit FakeAdNetwork(int loadFrames = 2, ServiceRecorder* recorder = nullptr);
    ~FakeAdNetwork() override;

    std::shared_ptr<NetworkAd> CreateInterstitial(const std::string& unit) override;
    std::shared_ptr<NetworkAd> CreateRewarded(const std::string& unit) override;
    std::shared_ptr<NetworkAd> CreateBanner(const std::string& unit, BannerPosition position) override;
    AdRequest BuildRequest() override { return AdRequest{}; }
    void Pump() override;

    // ---- test controls
    void SetLoadFrames(int frames) { loadFrames_ = frames; }
    // Main thread: the ad's pending load completes now.
    void CompleteLoad(NetworkAd& ad);
    // Any thread.
    static void FireClosed(NetworkAd& ad) { ad.NotifyClosed(); }
    static void FireRewardEarned(NetworkAd& ad, const AdReward& reward = AdReward{}) { ad.NotifyRewardEarned(reward); }
    // Main thread: called inside Show of a loaded ad, after it is used up.
    void SetShowHook(std::function<void(NetworkAd&)> hook) { showHook_ = std::move(hook); }
    // Shows of loaded ads so far.
    int ShowCount() const { return shows_; }

    class Ad;

private:
    std::shared_ptr<NetworkAd> Make(NetworkAdFormat format, const std::string& unit);
    void Loaded(Ad& ad);
    void Shown(Ad& ad);
    void Record(const char* op, const NetworkAd& ad);

    int loadFrames_;
    ServiceRecorder* recorder_;
    std::vector<std::weak_ptr<Ad>> ads_;
    std::function<void(NetworkAd&)> showHook_;
    int shows_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace eng
