// Chases a rival: draws one from the rival list (or is handed one by the bot's look-around),
// asks for a route to a point just behind it, asks again whenever a route has been followed
// for pursuePathRefreshCooldown seconds, and ends when the rival leaves the match or after
// pursueTargetRefreshCooldown seconds of chasing, so that the bot's choice is made afresh.
//
// The rival is held weakly: a rival that is gone counts as out of the match.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "game/bots/bot_moving_behavior.h"
#include "game/bots/bots_targets_provider.h"
#include "game/characters/character.h"
#include "game/flow/game_settings.h"

namespace game {

class BotPursueBehavior : public BotMovingBehavior {
public:
    // ---- set in the scene ----
    eng::Ref<BotsTargetsProvider> targetsProvider;

    // ---- run-time state ----
    eng::Ref<Character> target;
    // Seconds of active polling since a found route was last installed; a request alone does
    // not reset it, so a late answer keeps the bot asking on every poll.
    float pathTime = 0.0f;
    // Seconds of active polling since the last draw; a handed-in target does not reset it.
    float targetTime = 0.0f;
    GameSettings* settings = nullptr;

    void OnCreate() override;
    // A fresh run on a fresh draw.
    void Clear() override;
    // A run on the given rival, keeping both timers as they are.
    void ActivateWith(Character* rival);

    void SelectTarget();
    void RequestPath();
    // Where the route leads: behind a running rival by pursueTargetPredictionTime of its
    // velocity; a rival lying on the floor is aimed at directly, at the bot's own height.
    eng::Vec3 AimPoint() const;
    void OnPathFound(const eng::PathResult& foundPath);

    void CheckTarget() override;
    void TickTimers() override;
    void OnPathEnd() override;

    static void Describe(eng::Fields<BotPursueBehavior>& f) {
        f.Field("targetsProvider", &BotPursueBehavior::targetsProvider);
    }

private:
    void BeforePathApplied() override { pathTime = 0.0f; }
};

}  // namespace game
