// The winner's pose: frozen in place, dancing. A continue after the player's revive takes it
// back to moving at the next end of the win clip.
#pragma once

#include <cstdint>

#include "engine/animation/animator.h"
#include "game/characters/activity_state.h"

namespace game {

class CelebrateState final : public ActivityState {
public:
    static constexpr uint32_t winnerHash = eng::Animator::StringToHash("Winner");
    static constexpr uint32_t movingHash = eng::Animator::StringToHash("Moving");
    static constexpr uint32_t danceHash = eng::Animator::StringToHash("Dance");

    explicit CelebrateState(CharacterPhysics* physics);

    void Enter() override;
    void RunFinale() override;
    // Takes effect at the next end of the win clip, so a dance is never cut off midway.
    void ContinueAfterWin() override;

    void HandleWinAnimationFinished();

    bool continueRequested = false;
};

}  // namespace game
