/*
 * Runs a cycle of choosing a block, asking for a path and checking the block on the way. Clear and
 * OnPathEnd both enter through SelectTarget, which reports failure when nothing is free, possibly
 * before Clear has returned. A block that is lost or chased too long ends the run as a success,
 * which hands the next choice to the listener.
 */
#include "game/bots/bot_gather_behavior.h"

#include <utility>

#include "engine/assets/reflect.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace game {

ENG_COMPONENT(BotGatherBehavior);

void BotGatherBehavior::OnCreate() {
    BotMovingBehavior::OnCreate();
    settings = GameSettings::instance();
}

void BotGatherBehavior::Clear() {
    isActive = true;
    path = nullptr;
    target = nullptr;
    SelectTarget();
}

void BotGatherBehavior::SelectTarget() {
    targetTime = 0;
    BlocksTargetsProvider* provider = targetsProvider.get();
    target = provider ? provider->Select(transform().Position()) : nullptr;
    if (!target) {
        Complete(false);
        return;
    }
    RequestPath();
}

void BotGatherBehavior::RequestPath() {
    eng::PathAgent* agent = pathAgent();
    Block* block = target.get();
    if (!agent || !block) return;
    // Drops the earlier request before a new one starts from the bot's present position.
    agent->Cancel();
    agent->StartPath(transform().Position(), block->transform().Position(),
                     PathCallbackTo(&BotGatherBehavior::OnPathFound));
}

void BotGatherBehavior::OnPathFound(const eng::PathResult& foundPath) { StartRoutine(ApplyFoundPath(foundPath)); }

void BotGatherBehavior::CheckTarget() {
    const Block* block = target.get();
    if (!block || block->hasOwner() || !block->alive() || block->speed() > kMovingSpeed ||
        targetTime > settings->pursueTargetRefreshCooldown) {
        Complete(true);
        return;
    }
    if (pathTime > settings->pursuePathRefreshCooldown) RequestPath();
}

void BotGatherBehavior::TickTimers() {
    const float dt = eng::Time::Delta();
    targetTime += dt;
    pathTime += dt;
}

// The new selection restarts targetTime, even if the same block is chosen again.
void BotGatherBehavior::OnPathEnd() { SelectTarget(); }

}  // namespace game
