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

    explicit KickState(CharacterPhysics* physics);

    void Enter() override;
    // A win waits for the end of the kick clip.
    void RunFinale() override;
    // The kicker stands still and keeps turning to a target that may still move.
    void PhysicsTick() override;
    // Any push, even a fence's, cuts the kick short; the target is forgotten.
    void HandlePush(Character* attacker, eng::Vec3 force) override;

    void HandleKickAnimationFinished();

    Activity nextActivity = Activity::Move;  // where the end of the clip leads
};

}  // namespace game
