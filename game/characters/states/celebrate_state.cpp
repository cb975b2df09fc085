/*
 * Locks the body, starts the dance and then waits for two things: ContinueAfterWin setting
 * continueRequested, and the win clip ending after that. Clip ends that come before the request
 * are ignored, so without one the dance goes on.
 */
#include "game/characters/states/celebrate_state.h"

#include "game/characters/character_physics.h"
#include "game/characters/state_access.h"

namespace game {

CelebrateState::CelebrateState(CharacterPhysics* physics) : ActivityState(physics) {}

void CelebrateState::Enter() {
    CharacterPhysics* p = physics();
    // This also freezes position, so the body cannot move until another state sets its own
    // constraints, as MoveState::Enter does.
    if (p->body) p->body->SetConstraints(eng::Constraints::FreezeAll);
    states::SetBool(p, movingHash, false);
    states::SetBool(p, danceHash, true);
    if (p->animationsEvents)
        p->animationsEvents->OnWinAnimationFinished.Subscribe(Self<CelebrateState>(),
                                                              &CelebrateState::HandleWinAnimationFinished);
}

void CelebrateState::RunFinale() {}

void CelebrateState::ContinueAfterWin() { continueRequested = true; }

void CelebrateState::HandleWinAnimationFinished() {
    // An earlier celebration of the same character never speaks for this one.
    if (!states::IsCurrent(this) || !continueRequested) return;
    CharacterPhysics* p = physics();
    // Winner is cleared along with Dance although Enter sets only Dance.
    states::SetBool(p, winnerHash, false);
    states::SetBool(p, danceHash, false);
    p->SetActivity(Activity::Move);
}

}  // namespace game
