#include "game/ui/rank_level_label.h"

namespace game {

ENG_COMPONENT(RankLevelLabel);

void RankLevelLabel::Show(const std::string& text) {
    if (ShadowedText* label = rankLevel.get()) label->SetText(text);
}

void RankLevelLabel::Set(const std::string& oldLevel, const std::string& targetLevel) {
    if (oldLevel == "0" || oldLevel == targetLevel) {
        Show(targetLevel);
        return;
    }
    pendingLevel = targetLevel;
    Show(oldLevel);
    if (!animator) animator = GetComponent<eng::Animator>();
    RanksStarsAnimator* effects = starsAnimators.get();
    if (!effects) {
        // No effects to wait for: the label's own animation follows at once.
        PlayLevelAnimation();
        return;
    }
    eng::Ref<RankLevelLabel> self(this);
    effects->ShowRankLevelChangeEffects([self] {
        if (RankLevelLabel* label = self.get()) label->PlayLevelAnimation();
    });
}

void RankLevelLabel::PlayLevelAnimation() {
    eng::Animator* a = animator.get();
    // Without an animation that can run nothing would ever swap the number in, so it shows now.
    if (!a || !a->HasParameter(Animate) || !a->IsActiveAndEnabled()) {
        RankLevelChangedByAnimation();
        return;
    }
    a->SetTrigger(Animate);
}

void RankLevelLabel::RankLevelChangedByAnimation() {
    // The animation may pass its change frame with no change waiting (a first show, say);
    // that must not blank the number.
    if (pendingLevel.empty()) return;
    Show(pendingLevel);
}

}  // namespace game
