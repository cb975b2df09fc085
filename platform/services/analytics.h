// Game analytics: progression through the game's stages (a match started, won, lost).
#pragma once

#include <string>

namespace eng {

class ServiceRecorder;

enum class ProgressionStatus { Start, Complete, Fail };
const char* ProgressionStatusName(ProgressionStatus status);  // "start", "complete", "fail"

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void Initialize() = 0;
    virtual void Progression(ProgressionStatus status, const std::string& p1, const std::string& p2) = 0;
    virtual void Progression(ProgressionStatus status, const std::string& p1, const std::string& p2,
                             const std::string& p3, int score) = 0;
};

// The desktop stand-in: records
//   {"svc":"analytics","op":"initialize"}
//   {"svc":"analytics","op":"progression","status":"start","p1":"..","p2":".."}
//   {"svc":"analytics","op":"progression","status":"complete","p1":"..","p2":"..","p3":"..","score":12}
// A progression before Initialize gets "preInit":true as its last field.
class RecordingAnalytics final : public AnalyticsService {
public:
    explicit RecordingAnalytics(ServiceRecorder* recorder = nullptr) : recorder_(recorder) {}
    void Initialize() override;
    void Progression(ProgressionStatus status, const std::string& p1, const std::string& p2) override;
    void Progression(ProgressionStatus status, const std::string& p1, const std::string& p2, const std::string& p3,
                     int score) override;
    bool Initialized() const { return initialized_; }

private:
    ServiceRecorder& Out() const;
    ServiceRecorder* recorder_;
    bool initialized_ = false;
};

}  // namespace eng
