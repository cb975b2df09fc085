/*
 * Keeps a route to a moving rival fresh: SelectTarget or ActivateWith sets the target, RequestPath
 * asks for a route to AimPoint, and OnPathFound hands the answer to ApplyFoundPath, which resets
 * pathTime and installs it unless it carries an error. On an active frame CheckTarget runs before
 * steering and TickTimers after it, so the limits are tested against time gathered in earlier
 * frames. A route walked to its end leads to a new draw.
 */
#include "game/bots/bot_pursue_behavior.h"

#include <utility>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/characters/character_physics.h"

namespace game {

ENG_COMPONENT(BotPursueBehavior);

void BotPursueBehavior::OnCreate() {
    BotMovingBehavior::OnCreate();
    settings = GameSettings::instance();
}

void BotPursueBehavior::Clear() {
    isActive = true;
    path = nullptr;
    target.Reset();
    SelectTarget();
}

void BotPursueBehavior::ActivateWith(Character* rival) {
    isActive = true;
    path = nullptr;
    target = rival;
    RequestPath();
}

void BotPursueBehavior::SelectTarget() {
    targetTime = 0.0f;
    Character* drawn = targetsProvider ? targetsProvider->SelectRandomFor(&object()) : nullptr;
    target = drawn;
    // The provider answers with the asker itself when there is nobody to chase.
    if (!drawn || &drawn->object() == &object()) {
        Complete(false);
        return;
    }
    RequestPath();
}

eng::Vec3 BotPursueBehavior::AimPoint() const {
    const Character* rival = target.get();
    if (!rival) return transform().Position();
    const eng::Vec3 at = rival->transform().Position();
    const CharacterPhysics* physics = rival->physics();
    if (!physics) return at;
    if (physics->knockedDown()) return {at.x, transform().Position().y, at.z};
    const float lead = settings ? settings->pursueTargetPredictionTime : 0.0f;
    // A rival at x = 10 moving at 4 along x, with a prediction time of 0.5, is aimed at x = 8.
    return at - physics->velocity() * lead;
}

void BotPursueBehavior::RequestPath() {
    eng::PathAgent* agent = pathAgent();
    // A rival that is gone has nowhere to be chased to; the next poll ends the run.
    if (!agent || !target) return;
    const eng::Vec3 aim = AimPoint();
    agent->Cancel();
    agent->StartPath(transform().Position(), aim, PathCallbackTo(&BotPursueBehavior::OnPathFound));
}

void BotPursueBehavior::OnPathFound(const eng::PathResult& foundPath) { StartRoutine(ApplyFoundPath(foundPath)); }

void BotPursueBehavior::CheckTarget() {
    const Character* rival = target.get();
    const CharacterPhysics* physics = rival ? rival->physics() : nullptr;
    // A rival that is gone leaves physics null, so it ends the run just like one that may no
    // longer attack.
    if (!physics || !physics->attackAllowed()) {
        Complete(true);
        return;
    }
    if (settings && targetTime > settings->pursueTargetRefreshCooldown) {
        Complete(true);
        return;
    }
    if (settings && pathTime > settings->pursuePathRefreshCooldown) RequestPath();
}

void BotPursueBehavior::TickTimers() {
    const float dt = eng::Time::Delta();
    targetTime += dt;
    pathTime += dt;
}

// The new draw sets targetTime back to 0, so the chase limit starts over.
void BotPursueBehavior::OnPathEnd() { SelectTarget(); }

}  // namespace game
