// Animator state callback: shows or hides the two leg trail effects (Trail_L, Trail_R) when
// its state is entered.
#pragma once

#include "engine/animation/state_behaviour.h"
#include "engine/assets/reflect.h"

namespace game {

class ActivateTrails : public eng::StateBehaviour {
public:
    bool OnOff = true;  // whether the trails are active after the state is entered

    void OnStateEnter(eng::Animator& animator, const eng::StateInfo& state, int layer) override;

    static void Describe(eng::Fields<ActivateTrails>& f) { f.Field("OnOff", &ActivateTrails::OnOff); }
};

}  // namespace game
