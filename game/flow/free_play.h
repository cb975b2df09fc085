// The arena played on its own, without a match around it: every character's stack takes the
// colour the character wears in the scene, and the player's character starts to run when the
// finger first goes down. Rivals stand where they were placed. A few seconds after the
// player's character falls out, the arena starts over. The arena scene carries it until the match flow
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
    void OnFrame() override;  // the first press lets the player's character move

    static void Describe(eng::Fields<FreePlay>& f) { f.Field("restartDelay", &FreePlay::restartDelay); }

private:
    void HandlePlayerFell(Character* character, int blocks);
    eng::Routine RestartRoutine();
    eng::Ref<Character> player_;
    bool started_ = false;
    bool restarting_ = false;
};

}  // namespace game
