/*
 * Turns statistics calls into recorder lines, looking up the recorder afresh at each call.
 */
#include "platform/services/app_stats.h"

#include "platform/services/service_recorder.h"
#include "platform/services/services.h"

namespace eng {

ServiceRecorder& RecordingStats::Out() const { return recorder_ ? *recorder_ : Services::Recorder(); }

void RecordingStats::ReportEvent(const std::string& name) {
    RecordFields f = RecordFields::object();
    f["name"] = name;
    Out().Record("stats", "event", f);
}

void RecordingStats::ReportEvent(const std::string& name, const EventParams& params) {
    // An array of pairs keeps the order and repeated names: a=1, a=2 becomes
    // [["a","1"],["a","2"]], where an object would keep one. Empty params give [].
    RecordFields list = RecordFields::array();
    for (const auto& [key, value] : params) list.push_back(RecordFields::array({key, value}));
    RecordFields f = RecordFields::object();
    f["name"] = name;
    f["params"] = std::move(list);
    Out().Record("stats", "event", f);
}

void RecordingStats::Flush() {
    ServiceRecorder& out = Out();
    // Recorded before the flush, so this line reaches the file too.
    out.Record("stats", "flush");
    out.Flush();
}

}  // namespace eng
