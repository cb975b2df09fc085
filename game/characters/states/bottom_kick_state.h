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

    explicit BottomKickState(CharacterPhysics* physics);

    // Nothing starts before the first physics step.
    void Enter() override;
    // A win waits for the end of the clip.
    void RunFinale() override;
    // The first step starts the kick, turning to the target only when it lies more than
    // maxBottomKickWithoutAimingAngle off the heading. The kicker is held still throughout.
    void PhysicsTick() override;
    // Any push cuts the kick short, as in KickState.
    void HandlePush(Character* attacker, eng::Vec3 force) override;

    void HandleKickAnimationFinished();
    // The clip's contact frame. No hit box is involved: the target is pushed directly, along
    // the kicker's facing and upwards by bottomKickUpForce.
    void HandleBottomKickKeyFrame();

    Activity nextActivity = Activity::Move;  // where the end of the clip leads
    bool kickStarted = false;
    GameSettings* settings = nullptr;
};

}  // namespace game
