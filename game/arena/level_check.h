// Looks over a level as it loads for what would spoil a match without failing outright: a bot
// spawn point off the navigation mesh (its bot could never find a route), over a hole (its bot
// would fall before the match counts it) or off the floor's height, a floor whose top is not at
// height 0 (the bots count a waypoint as reached by distance to height 0, with every
// character's origin at its feet), fewer usable spawn points or distinct bot names than bots,
// and, when the blocks are scattered after the bots come in, a spawn that could outlast the
// count-down so that the bots' one look at the blocks misses some.
//
// Findings go to the debug log and stay readable in `problems`, which the level tests read.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"

namespace game {

class LevelCheck : public eng::Component {
public:
    // ---- set in the scene ----
    float countDownSeconds = 3.0f;  // the count-down before play starts
    // Frame length assumed for the block placement, which makes at most ten blocks a frame.
    float frameSeconds = 1.0f / 60.0f;

    // ---- results ----
    std::vector<std::string> problems;
    bool checked = false;

    // The bots are counted while they still stand in the level: the bot spawner hides them on
    // its first frame. The rest waits for the navigation mesh, built before any first frame.
    void OnCreate() override;
    void OnStart() override;

    static void Describe(eng::Fields<LevelCheck>& f) {
        f.Field("countDownSeconds", &LevelCheck::countDownSeconds).Field("frameSeconds", &LevelCheck::frameSeconds);
    }

private:
    void Problem(std::string text);
    int botsAtLoad_ = 0;
};

}  // namespace game
