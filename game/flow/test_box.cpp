/*
 * Turns two keys into two ways of moving the box, with the angle work left to corner_pivot. D
 * merely sets armed, which OnPhysicsStep acts on step after step until the box settles, while A
 * completes its turn within one frame.
 */
#include "game/flow/test_box.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "game/characters/corner_pivot.h"

namespace game {

void Test::OnCreate() { body_ = GetComponent<eng::RigidBody>(); }

void Test::OnFrame() {
    if (eng::Input::KeyDown(eng::Key::D)) armed = true;
    if (eng::Input::KeyDown(eng::Key::A)) {
        eng::Transform& t = transform();
        const float upright = corner_pivot::UprightAngle(t);
        eng::Log::Info(upright);
        corner_pivot::TurnUpright(t, origin.get(), upright);
    }
}

void Test::OnPhysicsStep() {
    if (!armed) return;
    eng::RigidBody* body = body_.get();
    if (!body) return;
    eng::Transform& t = transform();
    const corner_pivot::Lean lean = corner_pivot::Measure(t);
    if (lean.tilt <= settleAngle) {
        body->SetConstraints(eng::Constraints::FreezeRotationX | eng::Constraints::FreezeRotationZ);
        corner_pivot::Settle(t, lean, lb.get(), rb.get());
        // Without clearing both velocities, the box would carry the roll's motion on after the
        // exact turn.
        body->SetVelocity({});
        body->SetAngularVelocity({});
        armed = false;
        return;
    }
    // Both sides are squared, so 1.6 means a speed of about 1.26.
    if (body->Velocity().SqrMagnitude() > rollSpeedLimit) return;
    const eng::Ref<eng::SceneObject>& corner = lean.RightSideUp() ? rf : lf;
    if (!corner) return;
    const eng::Transform& c = corner->transform();
    // The push fades as the box nears its goal: 40 degrees of tilt give 0.6, 10 degrees give 0.15.
    body->AddForceAtPosition(c.Forward() * (lean.tilt * rollForce), c.Position() + c.Up() * pushOffset,
                             eng::ForceMode::Force);
}

ENG_COMPONENT(Test);

}  // namespace game
