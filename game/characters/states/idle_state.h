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

    void Enter() override;
    // Nothing is in progress, so a win is celebrated at once.
    void RunFinale() override;
    // Whatever moved the body since the last step is cancelled.
    void PhysicsTick() override;
};

}  // namespace game
