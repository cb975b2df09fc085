/*
 * Passes the state's OnOff value to the two trail objects that the CharacterAnimationsEvents
 * beside the animator holds; without that component nothing happens, and a missing trail doesn't
 * stop the other from being switched.
 */
#include "game/character_parts/activate_trails.h"

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "game/character_parts/character_animations_events.h"

namespace game {

void ActivateTrails::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) {
    auto* events = animator.object().GetComponent<CharacterAnimationsEvents>();
    if (!events) return;
    if (eng::SceneObject* left = events->Trail_L.get()) left->SetActive(OnOff);
    if (eng::SceneObject* right = events->Trail_R.get()) right->SetActive(OnOff);
}

ENG_STATE_BEHAVIOUR(ActivateTrails);

}  // namespace game
