/*
 * Builds the report texts by plain concatenation, passes finished texts to the statistics service
 * and tests whether the network answers. The builders neither send nor probe: the caller supplies
 * the online flag, which may come from ProbeReachability, and hands the result to Send.
 */
#include "game/services/ad_event_reports.h"

#include <exception>

#include "engine/assets/project.h"
#include "engine/core/log.h"
#include "platform/services/app_stats.h"
#include "platform/services/http_client.h"
#include "platform/services/services.h"

namespace game {

namespace {

const char* Result(bool ready) { return ready ? "success" : "not_available"; }
const char* Digit(bool online) { return online ? "1" : "0"; }

}  // namespace

std::string AdEventReports::Availability() { return "video_ads_available"; }

std::string AdEventReports::InterstitialStarted(const std::string& place, bool ready, bool online) {
    // Place "menu", ready but offline, gives "video_ads_started,interstitial,menu,success,0". The
    // place goes in unescaped, so a comma inside it would add a piece.
    return std::string("video_ads_started,interstitial,") + place + "," + Result(ready) + "," + Digit(online);
}

std::string AdEventReports::RewardedStarted(bool ready, bool online) {
    return std::string("video_ads_started,rewarded,") + kRewardedPlace + "," + Result(ready) + "," + Digit(online);
}

std::string AdEventReports::InterstitialWatched(const std::string& place, bool online) {
    // Unlike the started texts, the watch texts have a blank after the comma before the result:
    // "video_ads_watch,interstitial,menu, watched,1".
    return "video_ads_watch,interstitial," + place + ", watched," + Digit(online);
}

std::string AdEventReports::InterstitialClicked(const std::string& place, bool online) {
    return "video_ads_watch,interstitial," + place + ", clicked," + Digit(online);
}

std::string AdEventReports::RewardedWatched(const std::string& place, bool online) {
    // The kind here is "reward", while RewardedStarted writes "rewarded"; sharing one constant
    // between them would change a report name.
    return "video_ads_watch,reward," + place + ", watched," + Digit(online);
}

std::string AdEventReports::RewardedClicked(const std::string& place, bool online) {
    return "video_ads_watch,reward," + place + ", clicked," + Digit(online);
}

void AdEventReports::Send(const std::string& text) { eng::Services::Stats().ReportEvent(text); }

bool AdEventReports::ProbeReachability() {
    try {
        const eng::Project* settings = eng::Services::Settings();
        const std::string url = settings ? settings->SettingString("http.probeUrl", "") : "";
        // Missing project settings and an unset address both arrive here as an empty string, and
        // neither causes a request or a warning.
        if (url.empty()) return false;
        eng::HttpResponse response = eng::Services::Http().Get(url, kProbeReadChars);
        if (!response.Succeeded()) return false;
        // The answer is the status; the body is read only as far as the probe's buffer.
        const std::string read = response.body.substr(0, kProbeReadChars);
        (void)read;
        return true;
    } catch (const std::exception& e) {
        eng::Log::Warning("ads: the reachability probe failed: ", e.what());
        return false;
    }
}

}  // namespace game
