// The arena played on its own, without a match around it: from the scene's first frame the
// player's character may move, and every character's stack takes the colour the character
// wears in the scene. Rivals stand where they were placed. A few seconds after the player's
// character falls out, the arena starts over. The arena scene carries it until the match flow
// (count-down, colours, results, revive) takes the scene over.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace game {

class Character;

class FreePlay : public eng::Component {
public:
    float restartDelay = 3.0f;  // seconds from the player's fall to the new start

    void OnStart() override;

    static void Describe(eng::Fields<FreePlay>& f) { f.Field("restartDelay", &FreePlay::restartDelay); }

private:
    void HandlePlayerFell(Character* character, int blocks);
    eng::Routine RestartRoutine();
    bool restarting_ = false;
};

}  // namespace game
