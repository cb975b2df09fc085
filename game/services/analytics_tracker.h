// Reports the player's progress through the levels to the analytics service: one progression
// event when a match starts, one when it is won and one when it is lost. The match flow calls
// the static operations without holding the tracker; the first tracker made becomes the one
// instance and survives every scene load, later copies destroy themselves.
#pragma once

#include <cstdint>
#include <string>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"

namespace game {

class AnalyticsTracker : public eng::Component {
public:
    // The single live tracker, or null before one was made (and after it was destroyed, so a
    // torn-down engine never leaves a dangling instance behind).
    static AnalyticsTracker* instance();

    // Each does nothing at all while there is no instance.
    static void TrackLevelStart(int32_t levelNumber, const std::string& levelName);
    static void TrackLevelCompleted(int32_t levelNumber, const std::string& levelName, int32_t victims);
    static void TrackLevelFailed(int32_t levelNumber, const std::string& levelName, int32_t victims,
                                 int32_t place);

    // Zero-padded to five digits; longer numbers are not cut.
    static std::string FormatLevelNumber(int32_t levelNumber);

    void OnCreate() override;
    void OnDestroy() override;

    static void Describe(eng::Fields<AnalyticsTracker>&) {}

private:
    static std::string LevelText(int32_t levelNumber, const std::string& levelName);
};

}  // namespace game
