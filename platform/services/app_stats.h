// App statistics: named events with optional text parameters, reported for the store's
// dashboards. Nothing comes back from it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace eng {

class ServiceRecorder;

// Parameters of one event, in the order they are sent (names may repeat).
using EventParams = std::vector<std::pair<std::string, std::string>>;

class StatsService {
public:
    virtual ~StatsService() = default;
    virtual void ReportEvent(const std::string& name) = 0;
    virtual void ReportEvent(const std::string& name, const EventParams& params) = 0;
    // Sends what is batched (the game flushes before it reports a match's end).
    virtual void Flush() = 0;
};

// The desktop stand-in: records each call as a line,
//   {"svc":"stats","op":"event","name":"..."}            ReportEvent(name)
//   {"svc":"stats","op":"event","name":"...","params":[["k","v"],...]}
//   {"svc":"stats","op":"flush"}                          Flush, then the record's file is flushed
// Names and values are escaped as they are, never split or parsed.
class RecordingStats final : public StatsService {
public:
    // recorder: where lines go; nullptr means the game's record (Services::Recorder()).
    explicit RecordingStats(ServiceRecorder* recorder = nullptr) : recorder_(recorder) {}
    void ReportEvent(const std::string& name) override;
    void ReportEvent(const std::string& name, const EventParams& params) override;
    void Flush() override;

private:
    ServiceRecorder& Out() const;
    ServiceRecorder* recorder_;
};

}  // namespace eng
