// Haptic pulses (a short rigid knock when the player is hit).
#pragma once

#include <cstdint>

namespace eng {

class ServiceRecorder;

enum class HapticImpact { Rigid };
const char* HapticImpactName(HapticImpact kind);  // "rigid"

class HapticsService {
public:
    virtual ~HapticsService() = default;
    // Devices without the impact kind do nothing; there is no fallback pulse.
    virtual void Impact(HapticImpact kind = HapticImpact::Rigid) = 0;
};

// The desktop stand-in: no device output; counts pulses and records
//   {"svc":"haptics","op":"impact","kind":"rigid","count":n}   (n counts from 1)
class RecordingHaptics final : public HapticsService {
public:
    explicit RecordingHaptics(ServiceRecorder* recorder = nullptr) : recorder_(recorder) {}
    void Impact(HapticImpact kind = HapticImpact::Rigid) override;
    int64_t PulseCount() const { return pulses_; }

private:
    ServiceRecorder* recorder_;
    int64_t pulses_ = 0;
};

}  // namespace eng
