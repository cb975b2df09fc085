// The kick at a knocked-down rival: aimed once on the first physics step, then the clip's
// key frame pushes the target directly, with an upward part.
#pragma once

#include <cstdint>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "game/characters/activity_state.h"
#include "game/characters/character_physics.h"

namespace game {

class GameSettings;

class BottomKickState final : public ActivityState {
public:
    static constexpr uint32_t bottomKickHash = eng::Animator::StringToHash("BottomKick");

    explicit BottomKickState(CharacterPhysics* physics);  // nextActivity := Move

    // settings := GameSettings::instance(); nothing else until the first physics step.
    void Enter() override;
    // nextActivity := Celebrate.
    void RunFinale() override;
    // First step: aim (beyond maxBottomKickWithoutAimingAngle), constraints 80, trigger
    // "BottomKick", subscribe both handlers, HandleKickStart. Every step: hold still.
    void PhysicsTick() override;
    // As KickState, removing both handlers.
    void HandlePush(Character* attacker, eng::Vec3 force) override;

    // End of the clip: unsubscribe both, kickTarget := null, nextActivity.
    void HandleKickAnimationFinished();
    // The clip's contact frame: kickTarget->ApplyPush(character, (-f.x k, U, -f.z k)).
    void HandleBottomKickKeyFrame();

    Activity nextActivity = Activity::Move;
    bool kickStarted = false;
    GameSettings* settings = nullptr;
};

}  // namespace game
