// The character fell through a hole: it drops freely, loses its stack and no longer counts
// as alive. In water it sinks slowly and its name label goes; in fog its label and eyes go.
#pragma once

#include <cstdint>

#include "engine/animation/animator.h"
#include "game/characters/activity_state.h"

namespace game {

class FallState final : public ActivityState {
public:
    static constexpr uint32_t movingHash = eng::Animator::StringToHash("Moving");
    static constexpr uint32_t jerkingHash = eng::Animator::StringToHash("Jerking");
    static constexpr uint32_t brakingBackHash = eng::Animator::StringToHash("BrakingBack");
    static constexpr uint32_t brakingFrontHash = eng::Animator::StringToHash("BrakingFront");
    static constexpr uint32_t brakingLeftHash = eng::Animator::StringToHash("BrakingLeft");
    static constexpr uint32_t brakingRightHash = eng::Animator::StringToHash("BrakingRight");

    explicit FallState(CharacterPhysics* physics);

    // Motion bools off, "Jerking" on, no constraints, velocity zero, RemoveAllBlocks.
    void Enter() override;
    // Nothing.
    void RunFinale() override;
    // False: the character is out of the match.
    bool AttackAllowed() override;
    // Water: no spin, speed capped at 1, name hidden. Else fog: name and eyes hidden.
    void PhysicsTick() override;
    void OnWater() override;  // inWater := true
    void OnFog() override;    // inFog := true

    bool inWater = false;
    bool inFog = false;
};

}  // namespace game
