// The bot's stroll: one random leg of wanderingPathLength world units from where it stands.
// While a leg is walked the next one is already asked for, from that leg's end, so that the
// bot hands the base a fresh route at the path end without standing still; then it reports
// success and lets the input choose again. A wander never gives up on its own.
#pragma once

#include "engine/core/routine.h"
#include "game/bots/bot_moving_behavior.h"

namespace game {

class BotWanderingBehavior : public BotMovingBehavior {
public:
    // ---- run-time state ----
    // Set once the first leg of the current wander has been applied; from then on every
    // result that arrives is the next leg.
    bool hasPath = false;
    // The pre-fetched next leg; empty until it has arrived.
    Waypoints nextPath;

    void Clear() override;
    void OnPathEnd() override;

    // Asks for a random leg starting at `from`; the length is read from the settings afresh.
    void RequestRandomPath(eng::Vec3 from);
    void OnPathFound(const eng::PathResult& foundPath);

private:
    // The first leg is applied at the end of the frame in which it arrived, like every other
    // route, so that a switch of behaviour in that frame still sees a consistent run.
    void BeforePathApplied() override { hasPath = true; }
    void AfterPathApplied(const eng::PathResult& foundPath) override;
};

}  // namespace game
