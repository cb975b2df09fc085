// Holds the character still: before the match starts, and after the player's revive until
// play resumes.
#pragma once

#include <cstdint>

#include "engine/animation/animator.h"
#include "game/characters/activity_state.h"

namespace game {

class IdleState final : public ActivityState {
public:
    static constexpr uint32_t movingHash = eng::Animator::StringToHash("Moving");
    static constexpr uint32_t jerkingHash = eng::Animator::StringToHash("Jerking");

    explicit IdleState(CharacterPhysics* physics);

    // Constraints 80, "Moving" and "Jerking" off, angular velocity and velocity zero.
    void Enter() override;
    // Switches to Celebrate.
    void RunFinale() override;
    // Angular velocity, then velocity, := zero.
    void PhysicsTick() override;
};

}  // namespace game
