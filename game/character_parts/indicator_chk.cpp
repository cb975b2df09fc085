/*
 * On state entry, updates the switch shared through CharacterAnimationsEvents first and the
 * indicator's renderer second, so the switch changes even when no indicator child is found.
 */
#include "game/character_parts/indicator_chk.h"

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"

namespace game {

void Indicator_Chk::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) {
    ca = animator.object().GetComponent<CharacterAnimationsEvents>();
    CharacterAnimationsEvents* events = ca.get();
    if (!events || events->Indicator_State <= 0) return;

    // Once a state writes 0 or less here, no later state switches the indicator again.
    events->Indicator_State = OnOff;
    eng::SceneObject* indicator = animator.object().FindChild(IndicatorName);
    if (!indicator) return;
    eng::Renderer* mesh = indicator->GetComponent<eng::MeshRenderer>();
    if (!mesh) mesh = indicator->GetComponent<eng::SkinnedMeshRenderer>();
    // Only exactly 1 shows the mesh: a value of 2 hides it, yet leaves the switch positive for
    // later states.
    if (mesh) mesh->SetEnabled(OnOff == 1);
}

ENG_STATE_BEHAVIOUR(Indicator_Chk);

}  // namespace game
