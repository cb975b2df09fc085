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

    void Enter() override;
    // A fallen character never celebrates.
    void RunFinale() override;
    // False: the character is out of the match.
    bool AttackAllowed() override;
    // Water wins over fog when the body has met both.
    void PhysicsTick() override;
    void OnWater() override;
    void OnFog() override;

    // Latched by the first water or fog trigger; the physics steps act on them.
    bool inWater = false;
    bool inFog = false;
};

}  // namespace game
