#include "game/arena/fence_rotator.h"

#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace game {

eng::Routine FenceRotator::RotateSteps() {
    const int count = int(rotationSteps.size());
    // The routine runs once per rotator, so an empty list is reported once and then left
    // still rather than indexed.
    if (count == 0) {
        eng::Log::Warning("fence rotator '", object().Name(), "' has no rotation steps; it stays still");
        co_return;
    }

    int stepIndex = eng::Random::Range(count);
    co_await eng::WaitSeconds(rotationSteps[size_t(stepIndex)].delay);
    while (true) {
        // Game time in whole microseconds, so an elapsed time equal to the duration ends the
        // turn exactly, whatever the frame rate.
        const int64_t stepStartTime = eng::Time::NowMicros();
        const RotationStep step = rotationSteps[size_t(stepIndex)];
        const int64_t durationMicros = eng::SecondsToMicros(step.duration);
        // Checked right when the wait ends and then at the end of every frame, that same
        // frame's included.
        while (eng::Time::NowMicros() - stepStartTime < durationMicros) {
            transform().Rotate(eng::Vec3::Up(), step.speed * eng::Time::FrameDelta());
            co_await eng::EndOfFrame();
        }

        // The next rotation is any entry but the one just played; a lone entry plays again.
        if (count > 1) {
            int next = stepIndex;
            while (next == stepIndex) next = eng::Random::Range(count);
            stepIndex = next;
        }
        co_await eng::WaitSeconds(rotationSteps[size_t(stepIndex)].delay);
    }
}

void FenceRotator::OnStart() { StartRoutine(RotateSteps()); }

ENG_COMPONENT(FenceRotator);

}  // namespace game
