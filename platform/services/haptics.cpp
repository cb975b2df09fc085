/*
 * Counts each impact and writes it as a recorder line with the running count; no device is
 * touched.
 */
#include "platform/services/haptics.h"

#include "platform/services/service_recorder.h"
#include "platform/services/services.h"

namespace eng {

const char* HapticImpactName(HapticImpact kind) {
    switch (kind) {
        case HapticImpact::Rigid: return "rigid";
    }
    // Reached only for a value that is no enumerator.
    return "unknown";
}

void RecordingHaptics::Impact(HapticImpact kind) {
    ++pulses_;
    RecordFields f = RecordFields::object();
    f["kind"] = HapticImpactName(kind);
    f["count"] = pulses_;
    (recorder_ ? *recorder_ : Services::Recorder()).Record("haptics", "impact", f);
}

}  // namespace eng
