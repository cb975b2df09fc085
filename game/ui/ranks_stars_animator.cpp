#include "game/ui/ranks_stars_animator.h"

#include <utility>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace game {

ENG_COMPONENT(RanksStarsAnimator);

void RanksStarsAnimator::ShowRankChangeEffects(std::function<void()> onFinished) {
    Show(RankChanged, std::move(onFinished));
}

void RanksStarsAnimator::ShowRankLevelChangeEffects(std::function<void()> onFinished) {
    Show(RankLevelChanged, std::move(onFinished));
}

void RanksStarsAnimator::Show(uint32_t trigger, std::function<void()> onFinished) {
    ++started_;
    onEffectsFinished = std::move(onFinished);
    object().SetActive(true);
    // Set after the activation: an animator forgets its parameters when its object goes
    // inactive, and keeps what is set from its reactivation on.
    if (!animator) animator = GetComponent<eng::Animator>();
    if (eng::Animator* a = animator.get()) a->SetTrigger(trigger);
}

void RanksStarsAnimator::EffectsFinished() {
    const uint64_t ending = started_;
    // Taken out before the call: the callback may store a new one, and must not be destroyed
    // while it runs.
    std::function<void()> finished = std::exchange(onEffectsFinished, nullptr);
    if (finished) finished();
    if (started_ != ending) return;
    if (eng::Animator* a = animator.get()) a->Update(eng::Time::FrameDelta());
    object().SetActive(false);
}

}  // namespace game
