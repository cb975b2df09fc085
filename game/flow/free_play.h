// The arena played on its own, without a match around it: every character's stack takes the
// colour the character wears in the scene, the bots come in as they would for a match, and
// play starts with the home screen's Play button (without one, at the first press), once the
// bots and the blocks are in; the player's character starts to run at the first press of play. A few
// seconds after the player's character falls out, or after the last bot has, the arena starts
// over. The level scenes carry it until the match flow (count-down, results, revive) takes
// them over.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace game {

class BotsSpawner;
class Character;
class HomeScreen;

class FreePlay : public eng::Component {
public:
    float restartDelay = 3.0f;     // seconds from the deciding fall to the new start
    float getReadySeconds = 1.5f;  // from the level's start until play may start

    void OnStart() override;
    void OnFrame() override;  // presses: play's start without a home screen, the player's run

    static void Describe(eng::Fields<FreePlay>& f) {
        f.Field("restartDelay", &FreePlay::restartDelay).Field("getReadySeconds", &FreePlay::getReadySeconds);
    }

private:
    void HandlePlay();
    void HandlePlayerFell(Character* character, int blocks);
    void HandleBotFell(Character* character, int blocks);
    void StartOver();
    void StartPlay();
    eng::Routine GetReadyRoutine();
    eng::Routine RestartRoutine();
    eng::Ref<Character> player_;
    eng::Ref<BotsSpawner> botsSpawner_;
    eng::Ref<HomeScreen> homeScreen_;
    bool ready_ = false;
    bool pressed_ = false;
    bool started_ = false;
    bool restarting_ = false;
};

}  // namespace game
