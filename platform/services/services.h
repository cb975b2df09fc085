// Where game code reaches the platform services: the instance the app (or a test) installed,
// else a local stand-in made at first use. Main thread only.
//
// The services pump (an engine system) advances them in every frame's phase 2, after the
// main-thread queue was drained, and flushes every service record at pause and at quit.
#pragma once

#include "engine/core/engine_system.h"

namespace eng {

class HttpClient;
class StatsService;
class AnalyticsService;
class AttributionService;
class HapticsService;
class MediationService;
class AdNetworkService;
class ServiceRecorder;
class Project;

class Services {
public:
    // The project settings the default stand-ins are made with: those of the current engine's
    // services pump; null without one.
    static const Project* Settings();

    static HttpClient& Http();                  // default: CurlHttpClient on the project's settings
    static StatsService& Stats();               // default: RecordingStats
    static AnalyticsService& Analytics();       // default: RecordingAnalytics
    static AttributionService& Attribution();   // default: RecordingAttribution
    static HapticsService& Haptics();           // default: RecordingHaptics
    static MediationService& Mediation();       // default: SimMediation on the project's settings
    static AdNetworkService& AdNetwork();       // default: FakeAdNetwork

    // Installs a service the caller keeps alive; nullptr goes back to the default stand-in.
    static void InstallHttp(HttpClient* service);
    static void InstallStats(StatsService* service);
    static void InstallAnalytics(AnalyticsService* service);
    static void InstallAttribution(AttributionService* service);
    static void InstallHaptics(HapticsService* service);
    static void InstallMediation(MediationService* service);
    static void InstallAdNetwork(AdNetworkService* service);

    // The game's record that the default stand-ins write to (see ServiceRecorder::FromSettings).
    static ServiceRecorder& Recorder();
    // Replaces the game's record (nullptr: back to the settings' file).
    static void InstallRecorder(ServiceRecorder* recorder);

    // The desktop app turns this on: a default mediation made from then on shows placeholders.
    static void UseDesktopPlaceholders(bool on);
    static bool DesktopPlaceholders();

    // Advances the installed and already made services (the pump's phase-2 work).
    static void Pump();
    // Flushes every service record.
    static void FlushRecords();
    // Uninstalls everything and drops the default stand-ins (end of a test, end of the app).
    static void Reset();
};

// The engine layer that drives the services.
class ServicesPump final : public EngineSystem {
public:
    ServicesPump(Engine&, const Project& project) : project_(project) {}
    const Project& project() const { return project_; }
    void ServicePump() override;
    void Pause() override;
    void Quit() override;

private:
    const Project& project_;
};

}  // namespace eng
