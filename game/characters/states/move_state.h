// The running character: every frame it asks the kick finder for a target and otherwise
// takes the steering direction from the input; every physics step it turns the body to that
// direction and drives it forward, pressed to the ground and capped at its top speed.
#pragma once

#include <cstdint>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "game/characters/activity_state.h"

namespace game {

class MoveState final : public ActivityState {
public:
    static constexpr uint32_t movingHash = eng::Animator::StringToHash("Moving");

    static constexpr float kDownwardAcceleration = 39.24f;  // 4 g, on top of the engine's gravity
    static constexpr int kConstraints = 80;                 // rotation about X and Z frozen

    explicit MoveState(CharacterPhysics* physics);

    void Enter() override;
    // A running character celebrates at once.
    void RunFinale() override;
    // A target found this frame starts a kick at once (a bottom kick at a rival lying down).
    void Tick() override;
    void PhysicsTick() override;
    // Only a rival's push stops the run: a fence's push leaves a running character alone.
    void HandlePush(Character* attacker, eng::Vec3 force) override;

    eng::Vec3 moveDirection{};  // the input's direction of the last frame without a target
};

}  // namespace game
