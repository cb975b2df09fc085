/*
 * Brings a knocked-down body upright in two phases divided by wakingUp. While it is false,
 * PhysicsTick measures the tilt and either applies a rolling force or, once close enough, snaps
 * the body upright, starts the clip and subscribes to its end. After that the steps only hold the
 * body still until HandleWakeUpFinished clears the knocked-down flag and moves on. A push or block
 * hit in either phase leads back to Pushed.
 */
#include "game/characters/states/stand_up_state.h"

#include "engine/core/time.h"
#include "game/arena/block.h"
#include "game/characters/character.h"
#include "game/characters/corner_pivot.h"
#include "game/characters/state_access.h"
#include "game/flow/game_settings.h"

namespace game {

StandUpState::StandUpState(CharacterPhysics* physics) : ActivityState(physics) {}

void StandUpState::Enter() {
    settings = GameSettings::instance();
    if (physics()->body) physics()->body->SetVelocity({});
}

void StandUpState::RunFinale() { nextActivity = Activity::Celebrate; }

void StandUpState::PhysicsTick() {
    CharacterPhysics* p = physics();
    eng::RigidBody* body = p->body.get();
    if (!body || !settings) return;
    if (wakingUp) {
        body->SetAngularVelocity({});
        body->SetVelocity({});
        return;
    }
    eng::Transform& t = states::Root(p);
    // Measured once per step; the snap and the roll below both work from this reading.
    const corner_pivot::Lean lean = corner_pivot::Measure(t);
    const float tilt = lean.tilt;
    const bool rightSideUp = lean.RightSideUp();

    if (tilt <= settings->wakeUpManualRotationAngle) {
        body->SetConstraints(eng::Constraints::FreezeRotationX | eng::Constraints::FreezeRotationZ);
        corner_pivot::Settle(t, lean, p->lb.get(), p->rb.get());
        body->SetVelocity({});
        body->SetAngularVelocity({});
        // UprightAngle is taken from the transform after Settle has been given it, so these two
        // calls must keep their order.
        corner_pivot::TurnUpright(t, p->origin.get(), corner_pivot::UprightAngle(t));
        const eng::Vec3 at = t.Position();
        // Height is set to a fixed 0.1 while x and z stay: (3, 0.7, -2) becomes (3, 0.1, -2).
        t.SetPosition({at.x, 0.1f, at.z});
        states::SetBool(p, jerkingHash, false);
        states::SetTrigger(p, wakeUpHash);
        if (p->animationsEvents)
            p->animationsEvents->OnWakeUpAnimationFinished.Subscribe(Self<StandUpState>(),
                                                                     &StandUpState::HandleWakeUpFinished);
        wakingUp = true;
        return;
    }
    // A body faster than 1 is left to slow down first, so the force does not keep adding to a roll
    // already under way.
    if (body->Velocity().SqrMagnitude() <= 1.0f) {
        const eng::Ref<eng::SceneObject>& anchor = rightSideUp ? p->rf : p->lf;
        if (!anchor) return;
        const eng::Transform& a = anchor->transform();
        // Pushing at the anchor rather than the centre is what makes the body turn. The force
        // shrinks with the tilt: at 0.5 per degree, a tilt of 40 gives 20 and a tilt of 10 gives
        // 5.
        body->AddForceAtPosition(a.Forward() * (tilt * settings->wakeUpRotationForce), a.Position(), eng::ForceMode::Force);
    }
}

void StandUpState::HandlePush(Character* attacker, eng::Vec3 force) {
    ActivityState::HandlePush(attacker, force);
    CharacterPhysics* p = physics();
    if (p->animationsEvents)
        p->animationsEvents->OnWakeUpAnimationFinished.Unsubscribe(Self<StandUpState>(),
                                                                   &StandUpState::HandleWakeUpFinished);
    p->lastAttacker = attacker;
    p->pushForce = force;
    // knockedDown stays true, so PushedState::Enter skips its test and the character goes limp
    // again.
    p->SetActivity(Activity::Pushed);
}

void StandUpState::OnBlockHit(Block* block, eng::Vec3 normal) {
    CharacterPhysics* p = physics();
    const int64_t now = eng::Time::Frame();
    // After a hit in frame 10, one in frame 11 is ignored and one in frame 12 counts. Ignored hits
    // do not move the mark, so lasting contact still pushes every second frame.
    if (now < p->lastBlockHitFrame + 2) return;
    if (!p->character || !p->character->knockedDown()) return;
    p->lastBlockHitFrame = now;
    const float size = block ? block->pushForce() : (settings ? settings->blockPushForce : 0.0f);
    // The null attacker also replaces lastAttacker in HandlePush.
    HandlePush(nullptr, normal * size);
}

void StandUpState::HandleWakeUpFinished() {
    if (!states::IsCurrent(this)) return;
    CharacterPhysics* p = physics();
    // Cleared before the switch, so the next push is tested afresh instead of finding the
    // character already down.
    SetKnockedDown(false);
    if (p->animationsEvents)
        p->animationsEvents->OnWakeUpAnimationFinished.Unsubscribe(Self<StandUpState>(),
                                                                   &StandUpState::HandleWakeUpFinished);
    p->SetActivity(nextActivity);
}

}  // namespace game
