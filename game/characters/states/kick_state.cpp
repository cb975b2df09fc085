/*
 * Plays a kick from Enter until the clip's finish event, turning towards kickTarget on each
 * physics step. The push on the rival is not made here. The state ends either in
 * HandleKickAnimationFinished, which goes to nextActivity, or in HandlePush, which goes to Pushed;
 * both unsubscribe and clear kickTarget first.
 */
#include "game/characters/states/kick_state.h"

#include "game/characters/character.h"
#include "game/characters/kick_target.h"
#include "game/characters/state_access.h"

namespace game {

KickState::KickState(CharacterPhysics* physics) : ActivityState(physics) {}

void KickState::Enter() {
    CharacterPhysics* p = physics();
    if (p->body) p->body->SetConstraints(eng::Constraints::FreezeRotationX | eng::Constraints::FreezeRotationZ);
    states::SetTrigger(p, kickHash);
    if (p->animationsEvents)
        p->animationsEvents->OnKickAnimationFinished.Subscribe(Self<KickState>(), &KickState::HandleKickAnimationFinished);
    if (p->character) p->character->HandleKickStart();
}

void KickState::RunFinale() { nextActivity = Activity::Celebrate; }

void KickState::PhysicsTick() {
    CharacterPhysics* p = physics();
    // Done before the target check, so the kicker also stands still when there is nobody to turn
    // to.
    if (p->body) p->body->SetVelocity({});
    // A rival that has left the level is no longer turned to: the kicker keeps its heading.
    const std::shared_ptr<KickTarget> target = p->kickTarget;
    if (!target || target->IsGoneOrIs(nullptr)) return;
    FacingTurn(states::Root(p).Position() - target->GetPosition());
}

void KickState::HandlePush(Character* attacker, eng::Vec3 force) {
    CharacterPhysics* p = physics();
    if (p->animationsEvents)
        p->animationsEvents->OnKickAnimationFinished.Unsubscribe(Self<KickState>(), &KickState::HandleKickAnimationFinished);
    ActivityState::HandlePush(attacker, force);
    // A push without an attacker stores null here, which makes the knock-down test in PushedState
    // fail, so such a push leaves a standing character on its feet.
    p->lastAttacker = attacker;
    p->kickTarget = nullptr;
    p->pushForce = force;
    p->SetActivity(Activity::Pushed);
}

void KickState::HandleKickAnimationFinished() {
    if (!states::IsCurrent(this)) return;
    CharacterPhysics* p = physics();
    if (p->animationsEvents)
        p->animationsEvents->OnKickAnimationFinished.Unsubscribe(Self<KickState>(), &KickState::HandleKickAnimationFinished);
    p->kickTarget = nullptr;
    p->SetActivity(nextActivity);
}

}  // namespace game
