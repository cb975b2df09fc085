/*
 * Splits running between frames and physics steps: Tick looks for a kick target and records
 * moveDirection, and PhysicsTick turns that direction into rotation and force. The search comes
 * first, so a frame that finds a target starts a kick and leaves moveDirection unchanged. The body
 * runs against its forward axis, so moveDirection is where its back points, not where it travels.
 */
#include "game/characters/states/move_state.h"

#include "game/characters/character.h"
#include "game/characters/character_input.h"
#include "game/characters/character_kick.h"
#include "game/characters/character_physics.h"
#include "game/characters/kick_target.h"
#include "game/characters/state_access.h"
#include "game/flow/game_settings.h"

namespace game {

MoveState::MoveState(CharacterPhysics* physics) : ActivityState(physics) {}

void MoveState::Enter() {
    CharacterPhysics* p = physics();
    if (p->body) p->body->SetConstraints(kConstraints);
    states::SetBool(p, movingHash, true);
    if (p->input) p->input->Clear();
    if (p->animationsEvents) p->animationsEvents->BothLegOnGround();
}

void MoveState::RunFinale() {
    states::SetBool(physics(), movingHash, false);
    physics()->SetActivity(Activity::Celebrate);
}

void MoveState::Tick() {
    CharacterPhysics* p = physics();
    // Overwritten every frame, also with null. It must be set before SetActivity, since both kick
    // states read it.
    p->kickTarget = p->kick ? p->kick->FindTarget() : nullptr;
    if (p->kickTarget) {
        p->SetActivity(p->kickTarget->IsKnockedDown() ? Activity::BottomKick : Activity::Kick);
        return;
    }
    if (p->input) moveDirection = p->input->movingDirection();
}

void MoveState::PhysicsTick() {
    CharacterPhysics* p = physics();
    eng::RigidBody* body = p->body.get();
    if (!body) return;
    const eng::Transform& t = states::Root(p);
    if (!moveDirection.IsZero()) {
        const eng::Vec3 f = t.Forward();
        float a = eng::Angle(moveDirection, f);
        // Angle has no sign, so the cross product supplies it. For direction (1, 0, 0) and forward
        // (0, 0, 1) the cross product's y is -1, a becomes -90 and the new yaw is 0 + 90.
        if (eng::Cross(moveDirection, f).y < 0.0f) a = -a;
        body->MoveRotation(eng::Quat::Euler(0.0f, t.EulerAngles().y - a, 0.0f));
    }
    // The turn reaches the transform only with the coming step, so this drive still pushes
    // along the heading the body had when the step began.
    const eng::Vec3 heading = t.Forward();
    const float drive = p->settings ? p->settings->charsSpeeds : 0.0f;
    body->AddForce(eng::Vec3::Down() * kDownwardAcceleration - heading * drive, eng::ForceMode::Acceleration);
    // The whole vector is scaled, falling speed included: with maxSpeed 5, a velocity of (6, 0, 8)
    // becomes (3, 0, 4).
    body->SetVelocity(eng::ClampMagnitude(body->Velocity(), p->maxSpeed));
    body->SetAngularVelocity({});
}

void MoveState::HandlePush(Character* attacker, eng::Vec3 force) {
    ActivityState::HandlePush(attacker, force);
    if (!attacker) return;
    CharacterPhysics* p = physics();
    p->lastAttacker = attacker;
    p->pushForce = force;
    states::SetBool(p, movingHash, false);
    p->SetActivity(Activity::Pushed);
}

}  // namespace game
