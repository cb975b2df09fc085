#include "game/characters/states/stand_up_state.h"

#include "engine/core/time.h"
#include "game/arena/block.h"
#include "game/characters/character.h"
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
    const eng::Vec3 forward = t.Forward();
    const eng::Vec3 right = t.Right();
    const float tilt = eng::Angle(forward, eng::Vec3::Down());
    const float leftUp = eng::Angle(-right, eng::Vec3::Up());
    const float rightUp = eng::Angle(right, eng::Vec3::Up());
    const bool rightSideUp = leftUp >= rightUp;

    if (tilt <= settings->wakeUpManualRotationAngle) {
        body->SetConstraints(eng::Constraints::FreezeRotationX | eng::Constraints::FreezeRotationZ);
        if (rightSideUp) {
            if (p->lb) t.RotateAround(p->lb->transform().Position(), p->lb->transform().Up(), -tilt);
        } else {
            if (p->rb) t.RotateAround(p->rb->transform().Position(), p->rb->transform().Up(), tilt);
        }
        body->SetVelocity({});
        body->SetAngularVelocity({});
        const float upright = eng::Angle(t.Up(), eng::Vec3::Up());
        if (p->origin) t.RotateAround(p->origin->transform().Position(), p->origin->transform().Right(), upright);
        const eng::Vec3 at = t.Position();
        t.SetPosition({at.x, 0.1f, at.z});
        states::SetBool(p, jerkingHash, false);
        states::SetTrigger(p, wakeUpHash);
        if (p->animationsEvents)
            p->animationsEvents->OnWakeUpAnimationFinished.Subscribe(Self<StandUpState>(),
                                                                     &StandUpState::HandleWakeUpFinished);
        wakingUp = true;
        return;
    }
    if (body->Velocity().SqrMagnitude() <= 1.0f) {
        const eng::Ref<eng::SceneObject>& anchor = rightSideUp ? p->rf : p->lf;
        if (!anchor) return;
        const eng::Transform& a = anchor->transform();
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
    p->SetActivity(Activity::Pushed);
}

void StandUpState::OnBlockHit(Block* block, eng::Vec3 normal) {
    CharacterPhysics* p = physics();
    const int64_t now = eng::Time::Frame();
    if (now < p->lastBlockHitFrame + 2) return;
    if (!p->character || !p->character->knockedDown()) return;
    p->lastBlockHitFrame = now;
    const float size = block ? block->pushForce() : (settings ? settings->blockPushForce : 0.0f);
    HandlePush(nullptr, normal * size);
}

void StandUpState::HandleWakeUpFinished() {
    if (!states::IsCurrent(this)) return;
    CharacterPhysics* p = physics();
    SetKnockedDown(false);
    if (p->animationsEvents)
        p->animationsEvents->OnWakeUpAnimationFinished.Unsubscribe(Self<StandUpState>(),
                                                                   &StandUpState::HandleWakeUpFinished);
    p->SetActivity(nextActivity);
}

}  // namespace game
