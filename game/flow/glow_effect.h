// A glow that lights up whenever something enters the trigger volume on its object: every
// collider counts, whatever its tag or kind. The animator decides how repeated triggers play.
#pragma once

#include <cstdint>

#include "engine/animation/animator.h"
#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace eng {
class Collider;
}

namespace game {

class GlowEffect : public eng::Component {
public:
    static constexpr uint32_t glowHash = eng::Animator::StringToHash("Glow");

    eng::Ref<eng::Animator> glowAnimator;  // set in the scene: plays the glow

    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::Fields<GlowEffect>& f) { f.Field("glowAnimator", &GlowEffect::glowAnimator); }
};

}  // namespace game
