/*
 * Subscribes to the home screen's Play at creation and, when it comes, prepares the player and the
 * bots before opening the count-down. The count-down's closing then calls back to start the loop;
 * with no count-down screen, the loop is run directly. References that are not set are passed
 * over, and the remaining steps still happen.
 */
#include "game/flow/core_game_entrance.h"

#include "game/flow/game_settings.h"

namespace game {

ENG_COMPONENT(CoreGameEntrance);

void CoreGameEntrance::OnCreate() {
    if (HomeScreen* home = homeScreen.get()) home->OnPlay.Subscribe(this, &CoreGameEntrance::RunCoreGame);
}

void CoreGameEntrance::RunCoreGame() {
    if (started_) return;
    // Set before any other work, so a call arriving during the preparation also returns at once.
    started_ = true;
    if (UserCharacter* user = userCharacter.get()) {
        user->ShowName(true);
        const GameSettings* settings = GameSettings::instance();
        if (settings && settings->gamePlayVersion == GamePlayVersion::V2) user->FillStack(settings->charactersInitialBlocksAmount);
    }
    if (BotsSpawner* spawner = botsSpawner.get()) spawner->SpawnBots();
    if (TutorialScreen* count = tutorialScreen.get()) {
        // Subscribed before the screen opens, so that no close can be missed, however early it
        // comes.
        count->OnClosed.Subscribe(this, &CoreGameEntrance::OnTutorialClosed);
        count->Open();
        count->StartAnimation();
    } else if (CoreGameLoop* loop = gameLoop.get()) {
        // Without a count-down nothing would ever start play.
        loop->Run();
    }
}

void CoreGameEntrance::OnTutorialClosed() {
    if (TutorialScreen* count = tutorialScreen.get())
        count->OnClosed.Unsubscribe(this, &CoreGameEntrance::OnTutorialClosed);
    if (CoreGameLoop* loop = gameLoop.get()) loop->Run();
}

}  // namespace game
