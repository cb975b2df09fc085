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

    // While a pop is showing, n adds to its amount; otherwise a new pop starts with n and
    // hides the label when it ends.
    void Show(int n);
    void HideLabel();

    static void Describe(eng::Fields<VictimAddedAnimation>& f) {
        f.Field("amountLabel", &VictimAddedAnimation::amountLabel)
            .Field("amountShadow", &VictimAddedAnimation::amountShadow);
    }

private:
    void SetTexts();

    eng::Tween pop_;  // the running pop, if any
};

}  // namespace game
