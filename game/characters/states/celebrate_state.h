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

    // Constraints 126, "Moving" off, "Dance" on, subscribe to OnWinAnimationFinished.
    void Enter() override;
    // Nothing.
    void RunFinale() override;
    // continueRequested := true.
    void ContinueAfterWin() override;

    // Each end of the win clip: after a continue, "Winner" and "Dance" off, then Move.
    void HandleWinAnimationFinished();

    bool continueRequested = false;
};

}  // namespace game
