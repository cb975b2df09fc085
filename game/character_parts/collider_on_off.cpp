/*
 * Switches the kick collider on at state entry and off at exit, both through SwitchLeg, which
 * looks the events component up afresh on each call and keeps no state of its own.
 */
#include "game/character_parts/collider_on_off.h"

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "game/character_parts/character_animations_events.h"

namespace game {

namespace {

// Does nothing if the component or its collider reference is missing.
void SwitchLeg(eng::Animator& animator, bool on) {
    auto* events = animator.object().GetComponent<CharacterAnimationsEvents>();
    if (!events) return;
    if (eng::BoxCollider* leg = events->KickCollider_Leg.get()) leg->SetEnabled(on);
}

}  // namespace

void Collider_OnOff::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) { SwitchLeg(animator, true); }

void Collider_OnOff::OnStateExit(eng::Animator& animator, const eng::StateInfo&, int) { SwitchLeg(animator, false); }

ENG_STATE_BEHAVIOUR(Collider_OnOff);

}  // namespace game
