// The bot walks to the nearest free block lying at rest and keeps walking to the nearest one
// until its block is taken, leaves play, moves or has been chased too long; the pick-up itself
// happens on contact, elsewhere. A run that finds no block fails, so that the input can send
// the bot after a rival instead.
#pragma once

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "game/arena/block.h"
#include "game/bots/blocks_targets_provider.h"
#include "game/bots/bot_moving_behavior.h"
#include "game/flow/game_settings.h"

namespace game {

class BotGatherBehavior : public BotMovingBehavior {
public:
    // Faster than this (strictly), in world units per second, the block counts as moving.
    static constexpr float kMovingSpeed = 0.1f;

    // ---- set on the scene object ----
    eng::Ref<BlocksTargetsProvider> targetsProvider;

    // ---- run-time state ----
    // Held weakly: blocks die with their carrier, and a gone block counts as taken.
    eng::Ref<Block> target;
    // Since a found path was last applied; only an applied path resets it, so once it is
    // over the refresh cooldown every check asks again until an answer has been applied.
    float pathTime = 0;
    // Since the current block was chosen.
    float targetTime = 0;
    GameSettings* settings = nullptr;

    void OnCreate() override;
    void Clear() override;
    void CheckTarget() override;
    void TickTimers() override;
    // Reaching the block does not end the run: the nearest free block from here is next.
    void OnPathEnd() override;

    void SelectTarget();
    void RequestPath();
    void OnPathFound(const eng::PathResult& foundPath);

    static void Describe(eng::Fields<BotGatherBehavior>& f) {
        f.Field("targetsProvider", &BotGatherBehavior::targetsProvider);
    }

private:
    void BeforePathApplied() override { pathTime = 0; }
};

}  // namespace game
