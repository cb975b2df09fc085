// Turns its object about its own vertical axis in an endless random sequence of timed
// rotations, picked from the level designer's list.
#pragma once

#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace game {

// One entry of a rotator's list.
struct RotationStep {
    float delay = 3.0f;     // seconds to wait before the rotation
    float duration = 1.0f;  // seconds the rotation lasts
    float speed = 5.0f;     // degrees per second about the vertical axis; the sign gives the way

    static void Describe(eng::Fields<RotationStep>& f) {
        f.Field("delay", &RotationStep::delay)
            .Field("duration", &RotationStep::duration)
            .Field("speed", &RotationStep::speed);
    }
};

class FenceRotator : public eng::Component {
public:
    // The rotations to choose from; a single entry simply repeats, and an empty list leaves the
    // object still.
    std::vector<RotationStep> rotationSteps;

    // Endless, and never the same entry twice in a row while there is a choice; each entry
    // waits its delay before it turns.
    eng::Routine RotateSteps();

    void OnStart() override;

    static void Describe(eng::Fields<FenceRotator>& f) {
        f.Field("rotationSteps", &FenceRotator::rotationSteps);
    }
};

}  // namespace game
