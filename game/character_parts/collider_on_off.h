// Animator state callback: the kicking leg's hit box (KickCollider_Leg of the animator
// object's CharacterAnimationsEvents) is on while the state plays.
#pragma once

#include "engine/animation/state_behaviour.h"

namespace game {

class Collider_OnOff : public eng::StateBehaviour {
public:
    void OnStateEnter(eng::Animator& animator, const eng::StateInfo& state, int layer) override;
    void OnStateExit(eng::Animator& animator, const eng::StateInfo& state, int layer) override;
};

}  // namespace game
