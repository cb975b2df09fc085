/*
 * Turns an old and a new rank into animator triggers and label changes. ShowFor takes one of two
 * paths: an unchanged rank is handed to the panel and its star straight away, while a changed one
 * passes a shared context to the effects, whose callback sets the new star's level and fires the
 * transition. The triggers are the rank names themselves, so the animator's parameters have to
 * carry the same names.
 */
#include "game/ui/rank_info_panel.h"

#include "engine/core/time.h"

namespace game {

ENG_RECORD(RankStar);
ENG_COMPONENT(RankInfoPanel);

namespace {

void SetLevel(const RankStar& star, const std::string& oldLevel, const std::string& targetLevel) {
    if (RankLevelLabel* label = star.rankLevel.get()) label->Set(oldLevel, targetLevel);
}

}  // namespace

void RankInfoPanel::OnCreate() { animator = GetComponent<eng::Animator>(); }

void RankInfoPanel::SetTrigger(const std::string& trigger) {
    if (eng::Animator* a = animator.get()) a->SetTrigger(trigger);
}

void RankInfoPanel::SetTriggerAndAdvance(const std::string& trigger) {
    if (eng::Animator* a = animator.get()) {
        a->SetTrigger(trigger);
        a->Update(eng::Time::FrameDelta());
    }
}

void RankInfoPanel::ShowFor(const std::string& oldRank, const std::string& oldLevel, const std::string& newRank,
                            const std::string& newLevel) {
    if (stars.empty()) return;
    auto context = std::make_shared<RankChangeContext>();
    context->newRank = newRank;
    context->oldRank = oldRank;
    context->newLevel = newLevel;
    context->owner = this;
    // The first matching star wins; the fallback to front() relies on the empty check above.
    auto find = [&](bool (RankChangeContext::*matches)(const RankStar&) const) -> const RankStar& {
        for (const RankStar& star : stars)
            if (((*context).*matches)(star)) return star;
        return stars.front();
    };
    // Copied into the context, so the later callback does not depend on the panel's list.
    context->newStar = find(&RankChangeContext::MatchesNewRank);

    // From "Bronze" level "1" to "Bronze" level "2", the trigger is "Bronze" and the label
    // animates from 1 to 2.
    if (oldRank.empty() || oldRank == newRank) {
        SetTriggerAndAdvance(newRank);
        SetLevel(context->newStar, oldLevel, newLevel);
        return;
    }

    // The old level is not shown on this path: the old star restarts from the first level.
    SetLevel(find(&RankChangeContext::MatchesOldRank), "1", "1");
    SetTriggerAndAdvance(oldRank);
    if (RanksStarsAnimator* effects = starsAnimators.get()) {
        effects->ShowRankChangeEffects([context] { context->OnRankChangeEffectsFinished(); });
    } else {
        // No effects to wait for: their end follows at once.
        context->OnRankChangeEffectsFinished();
    }
}

void RankChangeContext::OnRankChangeEffectsFinished() {
    // Passing the same level twice makes the label show it at once, without effects of its own.
    SetLevel(newStar, newLevel, newLevel);
    // Left for the panel's next update, unlike the triggers of ShowFor.
    if (RankInfoPanel* panel = owner.get()) panel->SetTrigger(oldRank + newRank);
}

}  // namespace game
