/*
 * Writes each analytics call as one line through a ServiceRecorder. Calls are accepted in any
 * order; a progression that comes before Initialize is still recorded, only marked.
 */
#include "platform/services/analytics.h"

#include "platform/services/service_recorder.h"
#include "platform/services/services.h"

namespace eng {

const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
    }
    return "unknown";
}

// Chosen again at each call when no recorder was given, so a recorder installed in Services later,
// or a new one after Reset, takes effect at once.
ServiceRecorder& RecordingAnalytics::Out() const { return recorder_ ? *recorder_ : Services::Recorder(); }

void RecordingAnalytics::Initialize() {
    // Nothing clears this flag; a repeated call just records another line.
    initialized_ = true;
    Out().Record("analytics", "initialize");
}

void RecordingAnalytics::Progression(ProgressionStatus status, const std::string& p1, const std::string& p2) {
    RecordFields f = RecordFields::object();
    f["status"] = ProgressionStatusName(status);
    f["p1"] = p1;
    f["p2"] = p2;
    if (!initialized_) f["preInit"] = true;
    Out().Record("analytics", "progression", f);
}

void RecordingAnalytics::Progression(ProgressionStatus status, const std::string& p1, const std::string& p2,
                                     const std::string& p3, int score) {
    RecordFields f = RecordFields::object();
    f["status"] = ProgressionStatusName(status);
    f["p1"] = p1;
    f["p2"] = p2;
    f["p3"] = p3;
    f["score"] = score;
    if (!initialized_) f["preInit"] = true;
    Out().Record("analytics", "progression", f);
}

}  // namespace eng
