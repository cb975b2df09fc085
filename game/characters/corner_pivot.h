// Righting a body that lies on its side by pivoting it over its corner markers: how the body
// leans against the world's vertical, the last small turn that lays it exactly on its front,
// and the turn about its centre that stands it up. Characters getting up and the developer
// box share it, so both settle the same way for the same lean.
#pragma once

#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace game::corner_pivot {

// Unsigned degrees.
struct Lean {
    float tilt = 0.0f;     // the forward axis against the world's down axis: 0 lies on the front
    float leftUp = 0.0f;   // minus the right axis against the world's up axis
    float rightUp = 0.0f;  // the right axis against the world's up axis

    // The body lies with its right side higher than its left (ties count as right side up),
    // which picks the corners it is rolled and settled over.
    bool RightSideUp() const { return leftUp >= rightUp; }
};

Lean Measure(const eng::Transform& t);

// Turns away the remaining tilt about the back corner on the low side: `lb` when the right
// side is up, `rb` otherwise. A missing marker leaves the body as it is.
void Settle(eng::Transform& t, const Lean& lean, const eng::SceneObject* lb, const eng::SceneObject* rb);

// The angle between the body's up axis and the world's.
float UprightAngle(const eng::Transform& t);

// Turns the body by `degrees` about the centre marker's right axis, through its position. With
// the marker turned to face the body's back, the upright angle lifts a body lying exactly on its
// front onto its base. A missing marker leaves the body as it is.
void TurnUpright(eng::Transform& t, const eng::SceneObject* origin, float degrees);

}  // namespace game::corner_pivot
