#include "game/bots/bot_wandering_behavior.h"

#include <utility>

#include "engine/assets/reflect.h"
#include "engine/core/transform.h"
#include "game/flow/game_settings.h"

namespace game {

ENG_COMPONENT(BotWanderingBehavior);

namespace {
// The path service measures length in thousandths of a world unit.
constexpr int kCostUnitsPerWorldUnit = 1000;
}  // namespace

void BotWanderingBehavior::Clear() {
    isActive = true;
    path = nullptr;
    hasPath = false;
    nextPath = nullptr;
    RequestRandomPath(transform().Position());
}

void BotWanderingBehavior::RequestRandomPath(eng::Vec3 from) {
    eng::PathAgent* agent = pathAgent();
    if (!agent) return;
    const int cost = GameSettings::instance()->wanderingPathLength * kCostUnitsPerWorldUnit;
    agent->Cancel();
    agent->StartRandomPath(from, cost, PathCallbackTo(&BotWanderingBehavior::OnPathFound));
}

void BotWanderingBehavior::OnPathFound(const eng::PathResult& foundPath) {
    if (!hasPath) {
        StartRoutine(ApplyFoundPath(foundPath));
        return;
    }
    // The error flag is not looked at: an empty next leg fails at the path end in SetPath.
    nextPath = foundPath.points;
}

void BotWanderingBehavior::AfterPathApplied(const eng::PathResult& foundPath) {
    // A leg without points has no end to go on from; the bot's own position stands in.
    const bool hasEnd = foundPath.points && !foundPath.points->empty();
    RequestRandomPath(hasEnd ? foundPath.points->back() : transform().Position());
}

void BotWanderingBehavior::OnPathEnd() {
    SetPath(nextPath);
    Complete(true);
}

}  // namespace game
