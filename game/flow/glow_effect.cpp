#include "game/flow/glow_effect.h"

namespace game {

// Fires the animator's glow trigger on entry; without an animator, nothing happens.
void GlowEffect::OnTriggerEnter(eng::Collider&) {
    if (eng::Animator* a = glowAnimator.get()) a->SetTrigger(glowHash);
}

ENG_COMPONENT(GlowEffect);

}  // namespace game
