// The sparkle that plays over the rank panel when the rank or its level changes. Its object is
// shown only while an effect plays: starting one shows it and sets the effect's trigger, and
// the effect's own animation calls EffectsFinished by name at its end, which hands control back
// to whoever started it and hides the object again.
//
// One callback is held at a time: a later start replaces the one stored before, so only the
// most recent caller hears the end.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/animation/animator.h"
#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace game {

class RanksStarsAnimator : public eng::Component {
public:
    static constexpr uint32_t RankChanged = eng::Animator::StringToHash("RankChanged");
    static constexpr uint32_t RankLevelChanged = eng::Animator::StringToHash("RankLevelChanged");

    // Taken from the own object at the first effect.
    eng::Ref<eng::Animator> animator;
    std::function<void()> onEffectsFinished;

    void ShowRankChangeEffects(std::function<void()> onFinished);
    void ShowRankLevelChangeEffects(std::function<void()> onFinished);
    // Called by name from the effects' animations at their end.
    void EffectsFinished();

    static void Describe(eng::Fields<RanksStarsAnimator>& f) {
        f.Method("EffectsFinished", &RanksStarsAnimator::EffectsFinished);
    }

private:
    void Show(uint32_t trigger, std::function<void()> onFinished);

    // Bumped at every start, so that an end whose callback started the next effect leaves
    // that effect playing.
    uint64_t started_ = 0;
};

}  // namespace game
