// Animator state callback: shows or hides the character's indicator mesh when its state is
// entered, while the character's Indicator_State switch is still positive. The first state
// with OnOff 0 or less hides it for good.
#pragma once

#include <string>

#include "engine/animation/state_behaviour.h"
#include "engine/assets/reflect.h"
#include "engine/core/handle.h"
#include "game/character_parts/character_animations_events.h"

namespace game {

class Indicator_Chk : public eng::StateBehaviour {
public:
    int OnOff = 0;                          // written into Indicator_State; 1 shows the indicator
    std::string IndicatorName = "Indicator";  // direct child of the animator's object
    eng::Ref<CharacterAnimationsEvents> ca;   // found at the latest entry

    void OnStateEnter(eng::Animator& animator, const eng::StateInfo& state, int layer) override;

    static void Describe(eng::Fields<Indicator_Chk>& f) {
        f.Field("OnOff", &Indicator_Chk::OnOff).Field("IndicatorName", &Indicator_Chk::IndicatorName);
    }
};

}  // namespace game
