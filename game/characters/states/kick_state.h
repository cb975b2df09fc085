// The ordinary kick: the character stands, keeps turning to its target and plays the kick
// clip; the leg's hit box (switched by the clip's states) does the pushing.
#pragma once

#include <cstdint>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "game/characters/activity_state.h"
#include "game/characters/character_physics.h"

namespace game {

class KickState final : public ActivityState {
public:
    static constexpr uint32_t kickHash = eng::Animator::StringToHash("Kick");

    explicit KickState(CharacterPhysics* physics);  // nextActivity := Move

    // Constraints 80, trigger "Kick", subscribe to OnKickAnimationFinished, HandleKickStart.
    void Enter() override;
    // nextActivity := Celebrate.
    void RunFinale() override;
    // Velocity zero; FacingTurn towards kickTarget->GetPosition().
    void PhysicsTick() override;
    // Unsubscribe, base behaviour, record the push (attacker may be null), kickTarget :=
    // null, Pushed.
    void HandlePush(Character* attacker, eng::Vec3 force) override;

    // End of the kick clip: unsubscribe, kickTarget := null, nextActivity.
    void HandleKickAnimationFinished();

    Activity nextActivity = Activity::Move;
};

}  // namespace game
