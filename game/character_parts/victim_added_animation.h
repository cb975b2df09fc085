// The floating power label of a character: pops up "+{0} Power" each time the character adds
// blocks once it may move, counting up while one pop is running.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/tween/tween.h"
#include "engine/ui/world_text_label.h"

namespace game {

class VictimAddedAnimation : public eng::Component {
public:
    eng::Ref<eng::WorldTextLabel> amountLabel;   // the visible text
    eng::Ref<eng::WorldTextLabel> amountShadow;  // the same text, drawn as its shadow
    int shownAmount = 0;

    // Active: add n to the amount shown. Inactive: show n and start one pop (0.5 s delay,
    // 1.2, 1, 1.05, 1 in scale, then HideLabel).
    void Show(int n);
    // Deactivates the label's object.
    void HideLabel();

    static void Describe(eng::Fields<VictimAddedAnimation>& f) {
        f.Field("amountLabel", &VictimAddedAnimation::amountLabel)
            .Field("amountShadow", &VictimAddedAnimation::amountShadow);
    }

private:
    void SetTexts();  // "+{0} Power" with shownAmount on both labels

    eng::Tween pop_;  // the running pop, if any
};

}  // namespace game
