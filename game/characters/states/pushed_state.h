// A character that has just been pushed (by a kicking leg, a bottom kick, a fence, a block,
// or another knocked-down character). On entry it decides whether it is knocked down: a
// standing character slides with a braking animation and loses its top block; a knocked-down
// one goes limp and loses its whole stack. The push lands as one impulse at the next physics
// step; once the body has slowed down the character stands up (knocked down) or goes on.
#pragma once

#include <cstdint>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "game/characters/activity_state.h"
#include "game/characters/character_physics.h"

namespace game {

class GameSettings;

class PushedState final : public ActivityState {
public:
    static constexpr uint32_t movingHash = eng::Animator::StringToHash("Moving");
    static constexpr uint32_t jerkingHash = eng::Animator::StringToHash("Jerking");
    static constexpr uint32_t brakingBackHash = eng::Animator::StringToHash("BrakingBack");
    static constexpr uint32_t brakingFrontHash = eng::Animator::StringToHash("BrakingFront");
    static constexpr uint32_t brakingLeftHash = eng::Animator::StringToHash("BrakingLeft");
    static constexpr uint32_t brakingRightHash = eng::Animator::StringToHash("BrakingRight");

    explicit PushedState(CharacterPhysics* physics);  // nextActivity := Move

    // "Moving" off, velocity zero, settings, the knock-down test (unless already knocked
    // down), ApplyPush; standing: braking animation and ThrowBlock along the push.
    void Enter() override;
    // nextActivity := Celebrate.
    void RunFinale() override;
    // A pending push lands as an impulse; otherwise, once slow (squared speed below
    // wakeUpStartSpeed), StandUp when knocked down, else nextActivity.
    void PhysicsTick() override;
    // A further push, handled in place.
    void HandlePush(Character* attacker, eng::Vec3 force) override;

    // The knock-down rule for lastAttacker (V1 by height, V2 by distance).
    bool ShouldKnockDown();
    // The V2 distance for the current victim and attacker kinds.
    float GetKnockDownDistance();
    // The pose matching knockedDown: standing, all rotation frozen; knocked down, braking
    // off, no constraints, whole stack removed, "Jerking" on and the animator advanced.
    void ApplyPush();
    // "BrakingBack", "BrakingFront", "BrakingLeft", "BrakingRight" := false, in this order.
    void ClearBraking();
    // Sets the braking bool that matches the direction of pushForce.
    void ChooseBrakingAnimation();

    Activity nextActivity = Activity::Move;
    GameSettings* settings = nullptr;
};

}  // namespace game
