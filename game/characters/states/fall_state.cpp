/*
 * Turns the character into a loose, stackless body on entry, then lets the water and fog latches
 * decide what each physics step does. Nothing here changes the activity, so leaving this state is
 * up to other code.
 */
#include "game/characters/states/fall_state.h"

#include "game/characters/character.h"
#include "game/characters/character_physics.h"
#include "game/characters/state_access.h"

namespace game {

FallState::FallState(CharacterPhysics* physics) : ActivityState(physics) {}

void FallState::Enter() {
    CharacterPhysics* p = physics();
    states::SetBool(p, movingHash, false);
    states::SetBool(p, brakingBackHash, false);
    states::SetBool(p, brakingFrontHash, false);
    states::SetBool(p, brakingLeftHash, false);
    states::SetBool(p, brakingRightHash, false);
    states::SetBool(p, jerkingHash, true);
    if (p->body) {
        p->body->SetConstraints(eng::Constraints::None);
        // Only the linear speed is reset, so the fall starts without the run's momentum while any
        // spin is kept.
        p->body->SetVelocity({});
    }
    if (p->character) p->character->RemoveAllBlocks();
}

void FallState::RunFinale() {}

bool FallState::AttackAllowed() { return false; }

void FallState::PhysicsTick() {
    CharacterPhysics* p = physics();
    Character* c = p->character.get();
    if (inWater) {
        if (p->body) {
            p->body->SetAngularVelocity({});
            // The cap is applied again each step because the body can pick up speed in between: 6
            // becomes 1, while 0.5 stays as it is.
            p->body->SetVelocity(eng::ClampMagnitude(p->body->Velocity(), 1.0f));
        }
        if (c) c->ShowName(false);
    } else if (inFog) {
        if (c) {
            c->ShowName(false);
            c->ShowEyes(false);
        }
    }
}

void FallState::OnWater() { inWater = true; }

void FallState::OnFog() { inFog = true; }

}  // namespace game
