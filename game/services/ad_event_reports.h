// What the ad manager tells the app-statistics service about its advertisements, and the
// reachability probe that gives most of those reports their last digit.
//
// Each report is one event name with no parameters: ad kind, place, result and connectivity
// are packed into it as comma-separated pieces, so the texts must stay exactly as they are
// (dashboards match them whole, blanks included).
#pragma once

#include <string>

namespace game {

class AdEventReports {
public:
    // The place of every rewarded report ("ad", not "ads": the dashboards know it so).
    static constexpr const char* kRewardedPlace = "ad_on_replay";

    // The texts. `ready` becomes "success" / "not_available", `online` the digit "1" / "0".
    static std::string Availability();
    static std::string InterstitialStarted(const std::string& place, bool ready, bool online);
    static std::string RewardedStarted(bool ready, bool online);
    static std::string InterstitialWatched(const std::string& place, bool online);
    static std::string InterstitialClicked(const std::string& place, bool online);
    static std::string RewardedWatched(const std::string& place, bool online);
    static std::string RewardedClicked(const std::string& place, bool online);

    // Hands a text whole to the app-statistics service as an event name.
    static void Send(const std::string& text);

    // A blocking GET of the setting http.probeUrl on the calling thread: true for a 2xx status.
    // The HTTP client's time-outs bound it, so it holds a frame no longer than the client's
    // total limit. An empty address asks nothing and answers false. Nothing is remembered
    // between calls, and no failure escapes.
    static bool ProbeReachability();

    // The most of the body the probe reads.
    static constexpr size_t kProbeReadChars = 80;
};

}  // namespace game
