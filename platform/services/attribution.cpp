/*
 * Records attribution calls as lines, reducing both ids to their lengths; Start does not check
 * that Init came first.
 */
#include "platform/services/attribution.h"

#include "platform/services/service_recorder.h"
#include "platform/services/services.h"

namespace eng {

ServiceRecorder& RecordingAttribution::Out() const { return recorder_ ? *recorder_ : Services::Recorder(); }

void RecordingAttribution::Init(const std::string& devKey, const std::string& appId) {
    RecordFields f = RecordFields::object();
    f["devKey"] = ServiceRecorder::Secret(devKey);
    // The app id is masked as well: a 9-byte id becomes {"len":9}.
    f["appId"] = ServiceRecorder::Secret(appId);
    Out().Record("attribution", "init", f);
}

void RecordingAttribution::Start() { Out().Record("attribution", "start"); }

}  // namespace eng
