/*
 * Answers time queries from one shared Clock, built on first use, and turns its integer
 * microseconds into seconds only on return.
 */
#include "engine/core/time.h"

namespace eng {

Clock& Time::Current() {
    static Clock clock;
    return clock;
}

float Time::Delta() {
    const Clock& c = Current();
    return float(MicrosToSeconds(c.inFixedStep ? kFixedStepMicros : c.frameDtMicros));
}
float Time::FrameDelta() { return float(MicrosToSeconds(Current().frameDtMicros)); }
double Time::Now() { return MicrosToSeconds(Current().nowMicros); }
int64_t Time::NowMicros() { return Current().nowMicros; }
int64_t Time::Frame() { return Current().frame; }

}  // namespace eng
