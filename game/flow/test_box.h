// A developer's bench for the corner-pivot righting that characters use to get up: a box with
// a rigid body that the key D rolls over its corners until its forward axis points straight down
// (it lies on its back, as a knocked-down character does before it stands) and the key A then
// stands on its base, with fixed numbers instead of the game's settings. Nothing in the game
// refers to it.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"

namespace game {

class Test : public eng::Component {
public:
    // Within this tilt (degrees) the roll ends with one exact turn.
    static constexpr float settleAngle = 5.0f;
    // The roll pushes only a body slower than this (squared speed), so it never whips the box on.
    static constexpr float rollSpeedLimit = 1.6f;
    // Force per degree of tilt.
    static constexpr float rollForce = 0.015f;
    // The push acts this far along the corner's up axis from the corner.
    static constexpr float pushOffset = 0.5f;

    eng::Ref<eng::SceneObject> lb, rb, lf, rf;  // the box's left-back, right-back, left-front, right-front corners
    eng::Ref<eng::SceneObject> origin;          // the box's centre; its right axis is the standing-up axis
    bool armed = false;                         // the roll is running

    void OnCreate() override;
    // D starts the roll; A stands the box up at once, from whatever pose (and logs by how much).
    void OnFrame() override;
    // The roll: pushed at a front corner while slow, turned exactly onto the back when close.
    void OnPhysicsStep() override;

    static void Describe(eng::Fields<Test>& f) {
        f.Field("lb", &Test::lb)
            .Field("rb", &Test::rb)
            .Field("lf", &Test::lf)
            .Field("rf", &Test::rf)
            .Field("origin", &Test::origin);
    }

private:
    eng::Ref<eng::RigidBody> body_;
};

}  // namespace game
