// Install attribution: tells the attribution service which campaign brought the player.
#pragma once

#include <string>

namespace eng {

class ServiceRecorder;

class AttributionService {
public:
    virtual ~AttributionService() = default;
    // devKey is a secret: never logged or recorded.
    virtual void Init(const std::string& devKey, const std::string& appId) = 0;
    virtual void Start() = 0;
};

// The desktop stand-in: records
//   {"svc":"attribution","op":"init","devKey":{"len":n},"appId":"..."}
//   {"svc":"attribution","op":"start"}
class RecordingAttribution final : public AttributionService {
public:
    explicit RecordingAttribution(ServiceRecorder* recorder = nullptr) : recorder_(recorder) {}
    void Init(const std::string& devKey, const std::string& appId) override;
    void Start() override;

private:
    ServiceRecorder& Out() const;
    ServiceRecorder* recorder_;
};

}  // namespace eng
