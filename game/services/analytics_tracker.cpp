/*
 * Sends level progress to the analytics service, but only while a live tracker is registered in a
 * weak handle. OnCreate registers the first tracker and OnDestroy takes it out again, so the
 * static calls need no pointer from their callers. Each event carries the app version and a level
 * text; the two end events add the victims as text and a number, which is 1 for a win and the
 * place for a loss.
 */
#include "game/services/analytics_tracker.h"

#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/core/handle.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"

namespace game {

namespace {

// A weak handle: the instance reads as none once its object is gone.
eng::Ref<AnalyticsTracker>& Instance() {
    // Built on first use, so it does not depend on the order in which static objects are
    // initialized.
    static eng::Ref<AnalyticsTracker> self;
    return self;
}

}  // namespace

AnalyticsTracker* AnalyticsTracker::instance() { return Instance().get(); }

void AnalyticsTracker::OnCreate() {
    if (AnalyticsTracker* existing = instance(); existing && existing != this) {
        // A copy from a later scene load: the first one keeps reporting.
        eng::Destroy(&object());
        // Leaves before Initialize, so a copy does not start the service again.
        return;
    }
    eng::Services::Analytics().Initialize();
    Instance() = this;
    eng::SurviveSceneLoads(&object());
}

void AnalyticsTracker::OnDestroy() {
    // Only the registered tracker clears the handle; a destroyed copy must leave the first one in
    // place.
    if (Instance().RawUnchecked() == this) Instance().Reset();
}

// 7 becomes "00007" and 1234 becomes "01234". The fixed width makes text order follow number order
// up to 99999.
std::string AnalyticsTracker::FormatLevelNumber(int32_t n) {
    const std::string digits = std::to_string(n);
    if (n <= 9) return "0000" + digits;
    if (n <= 99) return "000" + digits;
    if (n <= 999) return "00" + digits;
    if (n <= 9999) return "0" + digits;
    return digits;
}

std::string AnalyticsTracker::LevelText(int32_t levelNumber, const std::string& levelName) {
    return FormatLevelNumber(levelNumber) + "_" + levelName;
}

void AnalyticsTracker::TrackLevelStart(int32_t levelNumber, const std::string& levelName) {
    if (!instance()) return;
    eng::Services::Analytics().Progression(eng::ProgressionStatus::Start, eng::App::Version(),
                                           LevelText(levelNumber, levelName));
}

void AnalyticsTracker::TrackLevelCompleted(int32_t levelNumber, const std::string& levelName, int32_t victims) {
    if (!instance()) return;
    // Four victims are sent as "Killed_4".
    eng::Services::Analytics().Progression(eng::ProgressionStatus::Complete, eng::App::Version(),
                                           LevelText(levelNumber, levelName), "Killed_" + std::to_string(victims), 1);
}

void AnalyticsTracker::TrackLevelFailed(int32_t levelNumber, const std::string& levelName, int32_t victims,
                                        int32_t place) {
    if (!instance()) return;
    eng::Services::Analytics().Progression(eng::ProgressionStatus::Fail, eng::App::Version(),
                                           LevelText(levelNumber, levelName), "Killed_" + std::to_string(victims),
                                           place);
}

ENG_COMPONENT(AnalyticsTracker);

}  // namespace game
