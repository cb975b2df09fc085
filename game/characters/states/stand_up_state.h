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

    explicit StandUpState(CharacterPhysics* physics);

    void Enter() override;
    // A win waits until the character is back on its feet.
    void RunFinale() override;
    // The roll force acts only while the body is slow; the upright turn happens once the
    // tilt is within wakeUpManualRotationAngle.
    void PhysicsTick() override;
    // Any push sends the character, still knocked down, back to Pushed.
    void HandlePush(Character* attacker, eng::Vec3 force) override;
    // A block touching the lying character pushes it (debounced on lastBlockHitFrame).
    void OnBlockHit(Block* block, eng::Vec3 normal) override;

    // The character counts as knocked down until the wake-up clip has ended.
    void HandleWakeUpFinished();

    bool wakingUp = false;                   // upright, the wake-up clip playing
    Activity nextActivity = Activity::Move;  // where the end of the clip leads
    GameSettings* settings = nullptr;
};

}  // namespace game
