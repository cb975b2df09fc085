/*
 * Gives the game one shared instance of each service and of the recorder, all held in a single
 * static State. A getter returns the installed object, else a default built at first use and kept.
 * ServicesPump passes the engine's pump, pause and quit calls on to the static functions, and
 * through it Settings finds the project. The default HTTP client reads its settings when built, so
 * asking for it before the pump exists leaves it on built-in values until Reset.
 */
#include "platform/services/services.h"

#include <memory>

#include "engine/core/engine.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/ad_network.h"
#include "platform/services/analytics.h"
#include "platform/services/app_stats.h"
#include "platform/services/attribution.h"
#include "platform/services/haptics.h"
#include "platform/services/http_client.h"
#include "platform/services/service_recorder.h"

namespace eng {

namespace {

// One service: what was installed, else the default made at first use.
template <class Interface>
struct Slot {
    // Not owned: whoever installs it keeps it alive until it is replaced or Reset runs. Installing
    // nullptr brings back the default, if one was made, with its state intact.
    Interface* installed = nullptr;
    std::unique_ptr<Interface> fallback;

    template <class Make>
    Interface& Get(Make make) {
        if (installed) return *installed;
        // make runs only here, so an installed service never causes a default to be built.
        if (!fallback) fallback = make();
        return *fallback;
    }
    // The one in use, without making a default.
    Interface* Existing() const { return installed ? installed : fallback.get(); }
};

struct State {
    ServiceRecorder* installedRecorder = nullptr;
    // Declared before the slots, so at exit it is destroyed after the default services.
    std::unique_ptr<ServiceRecorder> recorder;
    Slot<HttpClient> http;
    Slot<StatsService> stats;
    Slot<AnalyticsService> analytics;
    Slot<AttributionService> attribution;
    Slot<HapticsService> haptics;
    Slot<MediationService> mediation;
    Slot<AdNetworkService> adNetwork;
    bool desktopPlaceholders = false;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

// Null without a current engine or without a ServicesPump in it; callers must then use their own
// defaults.
const Project* Services::Settings() {
    Engine* e = Engine::Current();
    ServicesPump* pump = e ? e->System<ServicesPump>() : nullptr;
    return pump ? &pump->project() : nullptr;
}

HttpClient& Services::Http() {
    return S().http.Get([] { return std::make_unique<CurlHttpClient>(HttpSettings::FromProject()); });
}
StatsService& Services::Stats() {
    return S().stats.Get([] { return std::make_unique<RecordingStats>(); });
}
AnalyticsService& Services::Analytics() {
    return S().analytics.Get([] { return std::make_unique<RecordingAnalytics>(); });
}
AttributionService& Services::Attribution() {
    return S().attribution.Get([] { return std::make_unique<RecordingAttribution>(); });
}
HapticsService& Services::Haptics() {
    return S().haptics.Get([] { return std::make_unique<RecordingHaptics>(); });
}
MediationService& Services::Mediation() {
    return S().mediation.Get([] { return std::make_unique<SimMediation>(SimMediationOptions::FromProject()); });
}
AdNetworkService& Services::AdNetwork() {
    return S().adNetwork.Get([] { return std::make_unique<FakeAdNetwork>(); });
}

void Services::InstallHttp(HttpClient* service) { S().http.installed = service; }
void Services::InstallStats(StatsService* service) { S().stats.installed = service; }
void Services::InstallAnalytics(AnalyticsService* service) { S().analytics.installed = service; }
void Services::InstallAttribution(AttributionService* service) { S().attribution.installed = service; }
void Services::InstallHaptics(HapticsService* service) { S().haptics.installed = service; }
void Services::InstallMediation(MediationService* service) { S().mediation.installed = service; }
void Services::InstallAdNetwork(AdNetworkService* service) { S().adNetwork.installed = service; }

ServiceRecorder& Services::Recorder() {
    State& s = S();
    if (s.installedRecorder) return *s.installedRecorder;
    if (!s.recorder) s.recorder = ServiceRecorder::FromSettings();
    return *s.recorder;
}

void Services::InstallRecorder(ServiceRecorder* recorder) { S().installedRecorder = recorder; }

void Services::UseDesktopPlaceholders(bool on) { S().desktopPlaceholders = on; }
bool Services::DesktopPlaceholders() { return S().desktopPlaceholders; }

void Services::Pump() {
    State& s = S();
    // Existing rather than Get, so pumping never creates a service nobody asked for. While another
    // service is installed, the default is not pumped.
    if (auto* http = s.http.Existing()) http->Pump();
    if (auto* mediation = s.mediation.Existing()) mediation->Pump();
    if (auto* network = s.adNetwork.Existing()) network->Pump();
}

void Services::FlushRecords() { ServiceRecorder::FlushAll(); }

void Services::Reset() {
    State& s = S();
    // Reaches an installed recorder too, which is only forgotten below, not closed.
    FlushRecords();
    // Assigning an empty slot destroys the default and forgets the installed service without
    // deleting it. References to a default handed out earlier dangle afterwards; the next getter
    // call builds a new one.
    s.http = {};
    s.stats = {};
    s.analytics = {};
    s.attribution = {};
    s.haptics = {};
    s.mediation = {};
    s.adNetwork = {};
    s.installedRecorder = nullptr;
    // Goes after the services; the next default recorder counts from seq 1 again.
    s.recorder.reset();
    s.desktopPlaceholders = false;
}

void ServicesPump::ServicePump() { Services::Pump(); }
void ServicesPump::Pause() { Services::FlushRecords(); }
void ServicesPump::Quit() { Services::FlushRecords(); }

}  // namespace eng
