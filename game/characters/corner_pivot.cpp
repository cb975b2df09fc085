/*
 * Measures how a body leans and turns it in place about marker points; a Lean is a snapshot, so it
 * must be measured again once the body has turned.
 */
#include "game/characters/corner_pivot.h"

namespace game::corner_pivot {

Lean Measure(const eng::Transform& t) {
    const eng::Vec3 forward = t.Forward();
    const eng::Vec3 right = t.Right();
    Lean lean;
    lean.tilt = eng::Angle(forward, eng::Vec3::Down());
    lean.leftUp = eng::Angle(-right, eng::Vec3::Up());
    lean.rightUp = eng::Angle(right, eng::Vec3::Up());
    return lean;
}

void Settle(eng::Transform& t, const Lean& lean, const eng::SceneObject* lb, const eng::SceneObject* rb) {
    if (lean.RightSideUp()) {
        // Tilt is unsigned, so the side picks the direction: a tilt of 5 turns by -5 about lb
        // here, by +5 about rb below.
        if (lb) t.RotateAround(lb->transform().Position(), lb->transform().Up(), -lean.tilt);
    } else {
        if (rb) t.RotateAround(rb->transform().Position(), rb->transform().Up(), lean.tilt);
    }
}

float UprightAngle(const eng::Transform& t) { return eng::Angle(t.Up(), eng::Vec3::Up()); }

void TurnUpright(eng::Transform& t, const eng::SceneObject* origin, float degrees) {
    if (origin) t.RotateAround(origin->transform().Position(), origin->transform().Right(), degrees);
}

}  // namespace game::corner_pivot
