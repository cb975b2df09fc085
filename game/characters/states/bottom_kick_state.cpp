/*
 * Runs a kick at a knocked-down target, split between physics steps and animation events. Enter
 * only fetches the settings; the first PhysicsTick aims, fires the trigger and subscribes two
 * handlers, and later steps just hold the body still. The key-frame handler delivers the push and
 * the finish handler moves on to nextActivity, while HandlePush can end the kick earlier. Both
 * exits drop the subscriptions and kickTarget before they change the activity.
 */
#include "game/characters/states/bottom_kick_state.h"

#include "game/characters/character.h"
#include "game/characters/kick_target.h"
#include "game/characters/state_access.h"
#include "game/flow/game_settings.h"

namespace game {

BottomKickState::BottomKickState(CharacterPhysics* physics) : ActivityState(physics) {}

void BottomKickState::Enter() { settings = GameSettings::instance(); }

// Only the destination changes here; the switch itself is still made by
// HandleKickAnimationFinished.
void BottomKickState::RunFinale() { nextActivity = Activity::Celebrate; }

void BottomKickState::PhysicsTick() {
    CharacterPhysics* p = physics();
    if (!kickStarted) {
        const std::shared_ptr<KickTarget> target = p->kickTarget;
        if (target && !target->IsGoneOrIs(nullptr)) {
            const eng::Transform& t = states::Root(p);
            // The vector runs from the target to the kicker because the kick goes against the
            // root's forward axis; the key frame pushes along -forward to match.
            const eng::Vec3 away = t.Position() - target->GetOriginPosition();
            // Without settings the limit is 0, so any measurable offset causes a turn. With a
            // limit of 30, an offset of 20 degrees keeps the heading and 31 turns it.
            const float limit = settings ? settings->maxBottomKickWithoutAimingAngle : 0.0f;
            if (eng::Angle(away, t.Forward()) > limit) FacingTurn(away);
        }
        if (p->body) p->body->SetConstraints(eng::Constraints::FreezeRotationX | eng::Constraints::FreezeRotationZ);
        states::SetTrigger(p, bottomKickHash);
        if (CharacterAnimationsEvents* events = p->animationsEvents.get()) {
            events->OnKickAnimationFinished.Subscribe(Self<BottomKickState>(),
                                                      &BottomKickState::HandleKickAnimationFinished);
            events->OnBottomKickAnimationAchievedKeyFrame.Subscribe(Self<BottomKickState>(),
                                                                    &BottomKickState::HandleBottomKickKeyFrame);
        }
        if (p->character) p->character->HandleKickStart();
        // Closes the one-time block; running it again would fire the trigger and subscribe both
        // handlers a second time.
        kickStarted = true;
    }
    if (p->body) {
        p->body->SetVelocity({});
        p->body->SetAngularVelocity({});
    }
}

void BottomKickState::HandlePush(Character* attacker, eng::Vec3 force) {
    CharacterPhysics* p = physics();
    if (CharacterAnimationsEvents* events = p->animationsEvents.get()) {
        events->OnKickAnimationFinished.Unsubscribe(Self<BottomKickState>(), &BottomKickState::HandleKickAnimationFinished);
        events->OnBottomKickAnimationAchievedKeyFrame.Unsubscribe(Self<BottomKickState>(),
                                                                  &BottomKickState::HandleBottomKickKeyFrame);
    }
    ActivityState::HandlePush(attacker, force);
    // Attacker and force are stored before the switch because PushedState::Enter reads both.
    p->lastAttacker = attacker;
    p->kickTarget = nullptr;
    p->pushForce = force;
    p->SetActivity(Activity::Pushed);
}

void BottomKickState::HandleKickAnimationFinished() {
    if (!states::IsCurrent(this)) return;
    CharacterPhysics* p = physics();
    if (CharacterAnimationsEvents* events = p->animationsEvents.get()) {
        events->OnKickAnimationFinished.Unsubscribe(Self<BottomKickState>(), &BottomKickState::HandleKickAnimationFinished);
        events->OnBottomKickAnimationAchievedKeyFrame.Unsubscribe(Self<BottomKickState>(),
                                                                  &BottomKickState::HandleBottomKickKeyFrame);
    }
    p->kickTarget = nullptr;
    p->SetActivity(nextActivity);
}

void BottomKickState::HandleBottomKickKeyFrame() {
    if (!states::IsCurrent(this)) return;
    CharacterPhysics* p = physics();
    // A rival removed from the level during the kick gets no push.
    const std::shared_ptr<KickTarget> target = p->kickTarget;
    if (!target || target->IsGoneOrIs(nullptr) || !p->character) return;
    const eng::Vec3 f = states::Root(p).Forward();
    const float k = p->character->kickForce();
    const float up = settings ? settings->bottomKickUpForce : 0.0f;
    // The kick force scales only the part along the facing; the upward part is added unscaled.
    // Forward (0, 0, 1), force 5 and up 2 give a push of (0, 2, -5).
    target->ApplyPush(p->character.get(), {-f.x * k, up, -f.z * k});
}

}  // namespace game
