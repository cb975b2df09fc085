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

    explicit PushedState(CharacterPhysics* physics);

    // A character that already lies knocked down stays down; otherwise the knock-down test
    // decides. A standing character loses its top block, a knocked-down one its whole stack.
    void Enter() override;
    // A win waits until the push is over.
    void RunFinale() override;
    // The push is over once the squared speed (not the speed) drops below
    // wakeUpStartSpeed; the step that applies the push never ends it.
    void PhysicsTick() override;
    // A further push is handled in place, without entering again. Only a push with an
    // attacker can knock the character down or cost it a block; a fence's push just ends
    // the braking pose.
    void HandlePush(Character* attacker, eng::Vec3 force) override;

    // The knock-down rule for lastAttacker (V1 by height, V2 by distance).
    bool ShouldKnockDown();
    // The V2 distance for the current victim and attacker kinds.
    float GetKnockDownDistance();
    // Puts the body in the pose for knockedDown: a standing character slides upright, a
    // knocked-down one goes limp, tumbles and loses its whole stack.
    void ApplyPush();
    void ClearBraking();
    // The braking pose that matches the direction of pushForce; a pose already playing is
    // left running.
    void ChooseBrakingAnimation();

    Activity nextActivity = Activity::Move;  // where a standing character goes afterwards
    GameSettings* settings = nullptr;
};

}  // namespace game
