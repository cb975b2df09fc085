/*
 * Clears the movement flags on entry and zeroes both velocities there and again on every physics
 * step. It has no exit of its own except RunFinale, which goes straight to Celebrate.
 */
#include "game/characters/states/idle_state.h"

#include "game/characters/character_physics.h"
#include "game/characters/state_access.h"

namespace game {

IdleState::IdleState(CharacterPhysics* physics) : ActivityState(physics) {}

void IdleState::Enter() {
    CharacterPhysics* p = physics();
    // Rotation about Y stays free in the constraints; it is the zeroed angular velocity that stops
    // the body from turning.
    if (p->body) p->body->SetConstraints(eng::Constraints::FreezeRotationX | eng::Constraints::FreezeRotationZ);
    states::SetBool(p, movingHash, false);
    states::SetBool(p, jerkingHash, false);
    if (p->body) {
        p->body->SetAngularVelocity({});
        p->body->SetVelocity({});
    }
}

void IdleState::RunFinale() { physics()->SetActivity(Activity::Celebrate); }

void IdleState::PhysicsTick() {
    CharacterPhysics* p = physics();
    if (!p->body) return;
    p->body->SetAngularVelocity({});
    p->body->SetVelocity({});
}

}  // namespace game
