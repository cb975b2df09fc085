#include "support/recorder.h"

namespace test {
// Registered so that copies (instantiate) keep their label.
ENG_COMPONENT(Recorder);
}  // namespace test
