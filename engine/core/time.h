// Frame clock. Game time and the step accumulator are integer microseconds.
#pragma once

#include <cstdint>

namespace eng {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kFixedStepMicros = 20000;  // 0.02 s, always
constexpr int kMaxStepsPerFrame = 8;
constexpr int64_t kMaxFrameMicros = 100000;  // frame dt is clamped to 0.1 s

inline int64_t SecondsToMicros(double s) {
    double us = s * 1e6;
    return int64_t(us < 0 ? us - 0.5 : us + 0.5);
}
inline double MicrosToSeconds(int64_t us) { return double(us) / 1e6; }

struct Clock {
    int64_t nowMicros = 0;        // game time since start
    int64_t frameDtMicros = 0;    // this frame's dt
    int64_t frame = 0;            // 1 in the first frame
    bool inFixedStep = false;     // phase 5 is running
};

class Time {
public:
    // The fixed dt while physics steps run (and in everything they call), else the frame dt.
    static float Delta();
    static float FrameDelta();
    static float FixedDelta() { return float(MicrosToSeconds(kFixedStepMicros)); }
    // Game time in seconds, constant for the whole frame.
    static double Now();
    static int64_t NowMicros();
    // Frame counter: 1 in the first frame.
    static int64_t Frame();

    static Clock& Current();
};

}  // namespace eng
