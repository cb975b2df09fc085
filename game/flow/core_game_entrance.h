// The start of a match: from the home screen's Play to the 3-2-1 count, then play. Play shows
// the player's name label, fills the player's stack in V2, has the bots spawned and runs the
// count; when the count-down screen closes, the match loop takes over.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/bots/bots_spawner.h"
#include "game/character_parts/user_character.h"
#include "game/flow/core_game_loop.h"
#include "game/ui/home_screen.h"
#include "game/ui/tutorial_screen.h"

namespace game {

class CoreGameEntrance : public eng::Component {
public:
    // ---- set in the scene ----
    eng::Ref<TutorialScreen> tutorialScreen;
    eng::Ref<CoreGameLoop> gameLoop;
    eng::Ref<UserCharacter> userCharacter;
    eng::Ref<BotsSpawner> botsSpawner;
    // When set, its Play starts the match; the screen itself knows nothing of the match.
    eng::Ref<HomeScreen> homeScreen;

    // Once per match (a second call does nothing): the bots and the stack are prepared once.
    void RunCoreGame();
    // The count-down's OnClosed; it removes itself before play starts.
    void OnTutorialClosed();

    void OnCreate() override;

    static void Describe(eng::Fields<CoreGameEntrance>& f) {
        f.Field("tutorialScreen", &CoreGameEntrance::tutorialScreen)
            .Field("gameLoop", &CoreGameEntrance::gameLoop)
            .Field("userCharacter", &CoreGameEntrance::userCharacter)
            .Field("botsSpawner", &CoreGameEntrance::botsSpawner)
            .Field("homeScreen", &CoreGameEntrance::homeScreen)
            .Method("RunCoreGame", &CoreGameEntrance::RunCoreGame);
    }

private:
    bool started_ = false;
};

}  // namespace game
