// A knocked-down character that has come to rest gets back on its feet: first rolled by a
// force at a side anchor until it lies close to the target pose, then turned upright in one
// step and held still while the wake-up animation plays.
#pragma once

#include <cstdint>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "game/characters/activity_state.h"
#include "game/characters/character_physics.h"

namespace game {

class GameSettings;

class StandUpState final : public ActivityState {
public:
    static constexpr uint32_t jerkingHash = eng::Animator::StringToHash("Jerking");
    static constexpr uint32_t wakeUpHash = eng::Animator::StringToHash("WakeUp");

    explicit StandUpState(CharacterPhysics* physics);  // nextActivity := Move

    // settings, velocity zero.
    void Enter() override;
    // nextActivity := Celebrate.
    void RunFinale() override;
    // Waking: hold still. Otherwise turn upright when the tilt is small enough, else roll
    // with a force at rf or lf while slow.
    void PhysicsTick() override;
    // Back to Pushed (still knocked down), forgetting the wake-up subscription.
    void HandlePush(Character* attacker, eng::Vec3 force) override;
    // A block touching the lying character pushes it (debounced on lastBlockHitFrame).
    void OnBlockHit(Block* block, eng::Vec3 normal) override;

    // End of the wake-up animation: knockedDown := false, unsubscribe, nextActivity.
    void HandleWakeUpFinished();

    bool wakingUp = false;
    Activity nextActivity = Activity::Move;
    GameSettings* settings = nullptr;
};

}  // namespace game
