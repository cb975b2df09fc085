/*
 * Handles a push from impact until the body is slow again. Enter and HandlePush settle whether the
 * character is knocked down and pick its pose, while pushForce waits on the physics object for the
 * next PhysicsTick. That step turns the force into an impulse and clears it; later steps watch the
 * speed and choose StandUp or nextActivity. Callers must store lastAttacker and pushForce before
 * switching here, because Enter uses both.
 */
#include "game/characters/states/pushed_state.h"

#include "engine/core/time.h"
#include "game/characters/bot_character.h"
#include "game/characters/character.h"
#include "game/characters/state_access.h"
#include "game/flow/game_settings.h"

namespace game {

PushedState::PushedState(CharacterPhysics* physics) : ActivityState(physics) {}

void PushedState::Enter() {
    CharacterPhysics* p = physics();
    states::SetBool(p, movingHash, false);
    // The old motion is dropped so that the coming impulse alone sets the slide.
    if (p->body) p->body->SetVelocity({});
    // Must come before the knock-down test, which returns false without settings.
    settings = GameSettings::instance();
    if (!p->knockedDown()) SetKnockedDown(ShouldKnockDown());
    ApplyPush();
    if (p->knockedDown()) return;
    ChooseBrakingAnimation();
    if (p->character) p->character->ThrowBlock(p->pushForce.Normalized());
}

void PushedState::RunFinale() { nextActivity = Activity::Celebrate; }

void PushedState::PhysicsTick() {
    CharacterPhysics* p = physics();
    eng::RigidBody* body = p->body.get();
    if (!body) return;
    // A non-zero pushForce marks an impulse still to be applied. Clearing it afterwards keeps it
    // from being applied twice, and the return gives the body a step to gain speed before the end
    // test.
    if (p->pushForce.SqrMagnitude() > 0.0f) {
        body->AddForce(p->pushForce, eng::ForceMode::Impulse);
        p->pushForce = {};
        return;
    }
    // The comparison is with the squared speed, so a setting of 4 ends the push below speed 2.
    // Without settings the limit is 0, which no squared speed can fall below, so the state does
    // not end by itself.
    const float endSpeed = settings ? settings->wakeUpStartSpeed : 0.0f;
    if (body->Velocity().SqrMagnitude() < endSpeed) {
        if (!p->knockedDown()) ClearBraking();
        p->SetActivity(p->knockedDown() ? Activity::StandUp : nextActivity);
    }
}

void PushedState::HandlePush(Character* attacker, eng::Vec3 force) {
    ActivityState::HandlePush(attacker, force);
    CharacterPhysics* p = physics();
    // A push without an attacker keeps the earlier lastAttacker, unlike in the kick states.
    if (attacker) p->lastAttacker = attacker;
    // A push that arrives before the last one was applied replaces it; the two are not added.
    p->pushForce = force;
    if (!p->knockedDown()) {
        SetKnockedDown(attacker && ShouldKnockDown());
        ApplyPush();
    }
    if (p->knockedDown()) return;
    if (!attacker) {
        ClearBraking();
        return;
    }
    ChooseBrakingAnimation();
    // An attacker that is itself knocked down still causes braking but costs no block.
    if (!attacker->knockedDown() && p->character) p->character->ThrowBlock(p->pushForce.Normalized());
}

bool PushedState::ShouldKnockDown() {
    CharacterPhysics* p = physics();
    Character* attacker = p->lastAttacker.get();
    Character* victim = p->character.get();
    if (!attacker || !victim || !settings) return false;
    // A victim of height 3 falls to an attacker of height 6 but not to one of 5. At height 0 on
    // both sides the test also passes.
    if (settings->gamePlayVersion == GamePlayVersion::V1) return attacker->height() >= 2 * victim->height();
    const float apart = eng::Distance(victim->object().transform().Position(), attacker->object().transform().Position());
    return apart <= GetKnockDownDistance();
}

float PushedState::GetKnockDownDistance() {
    CharacterPhysics* p = physics();
    if (!settings) return 0.0f;
    const bool victimIsBot = dynamic_cast<const BotCharacter*>(p->character.get()) != nullptr;
    const bool attackerIsBot = dynamic_cast<const BotCharacter*>(p->lastAttacker.get()) != nullptr;
    // An attacker that is not a bot gets the user distance whatever the victim is.
    if (!attackerIsBot) return settings->userKicksBotKnockDownDistance;
    return victimIsBot ? settings->botKicksBotKnockDownDistance : settings->botKicksUserKnockDownDistance;
}

// Sets only constraints, pose and stack; the force itself is applied in PhysicsTick. knockedDown
// must be up to date before the call.
void PushedState::ApplyPush() {
    CharacterPhysics* p = physics();
    if (!p->knockedDown()) {
        if (p->body) p->body->SetConstraints(eng::Constraints::FreezeRotation);
        return;
    }
    ClearBraking();
    if (p->body) p->body->SetConstraints(eng::Constraints::None);
    if (p->character) p->character->RemoveAllBlocks();
    states::SetBool(p, jerkingHash, true);
    // Show the limp pose now rather than at the animator's next update.
    if (p->animator) p->animator->Update(eng::Time::Delta());
}

void PushedState::ClearBraking() {
    CharacterPhysics* p = physics();
    states::SetBool(p, brakingBackHash, false);
    states::SetBool(p, brakingFrontHash, false);
    states::SetBool(p, brakingLeftHash, false);
    states::SetBool(p, brakingRightHash, false);
}

void PushedState::ChooseBrakingAnimation() {
    CharacterPhysics* p = physics();
    const eng::Transform& t = states::Root(p);
    const eng::Vec3 push = p->pushForce;
    const eng::Vec3 forward = t.Forward();
    const eng::Vec3 right = t.Right();
    // The limit holds a push lying exactly between two axes (allowing for rounding) for the
    // earlier axis of the list.
    constexpr float kLimit = 45.0f + 1e-3f;
    // The angles are measured in 3D, so a steep push may match no axis: with forward (0, 0, 1), a
    // push of (0, 3, 1) is about 72 degrees off it, and the current pose is kept. A push of (1, 0,
    // 1) lies 45 degrees from both forward and right and picks BrakingFront.
    uint32_t pick = 0;
    if (eng::Angle(push, -forward) <= kLimit) pick = brakingBackHash;
    else if (eng::Angle(push, forward) <= kLimit) pick = brakingFrontHash;
    else if (eng::Angle(push, right) <= kLimit) pick = brakingRightHash;
    else if (eng::Angle(push, -right) <= kLimit) pick = brakingLeftHash;
    else return;
    if (states::GetBool(p, pick)) return;
    ClearBraking();
    states::SetBool(p, pick, true);
}

}  // namespace game
