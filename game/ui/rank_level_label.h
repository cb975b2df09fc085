// The level number under a rank's star. A number that went up is not just replaced: the label
// keeps the old number while the effects play, then its own "Animate" animation runs and swaps
// in the new number at the frame it chooses, by calling RankLevelChangedByAnimation by name.
#pragma once

#include <cstdint>
#include <string>

#include "engine/animation/animator.h"
#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/ui/ranks_stars_animator.h"
#include "game/ui/shadowed_text.h"

namespace game {

class RankLevelLabel : public eng::Component {
public:
    static constexpr uint32_t Animate = eng::Animator::StringToHash("Animate");

    // ---- set in the scene ----
    eng::Ref<ShadowedText> rankLevel;
    eng::Ref<RanksStarsAnimator> starsAnimators;

    // Taken from the own object at the first level change.
    eng::Ref<eng::Animator> animator;
    // Shown when the label's animation reaches its change frame.
    std::string pendingLevel;

    // Both are level numbers as text. Nothing shown before ("0") or no change: the target shows
    // at once. Otherwise the old number stays until the label's animation swaps it.
    void Set(const std::string& oldLevel, const std::string& targetLevel);
    void PlayLevelAnimation();
    // Called by name from the label's animation.
    void RankLevelChangedByAnimation();

    static void Describe(eng::Fields<RankLevelLabel>& f) {
        f.Field("rankLevel", &RankLevelLabel::rankLevel)
            .Field("starsAnimators", &RankLevelLabel::starsAnimators)
            .Method("RankLevelChangedByAnimation", &RankLevelLabel::RankLevelChangedByAnimation);
    }

private:
    void Show(const std::string& text);
};

}  // namespace game
