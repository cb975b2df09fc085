/*
 * Turns the end of a match into a results screen and then a level load. Both exits check the
 * activated flag and meet in StartResults, which starts the routine that sets the flag, waits and
 * shows the screen. The screen's closing calls back to load whichever level the selector holds by
 * then.
 */
#include "game/flow/core_game_exit.h"

#include "engine/core/log.h"
#include "game/services/analytics_tracker.h"

namespace game {

ENG_COMPONENT(CoreGameExit);

void CoreGameExit::ExitWonGame(int32_t victims, int32_t blocksAmount) {
    if (activated_) return;
    LevelSelector* selector = levelSelector.get();
    if (selector) AnalyticsTracker::TrackLevelCompleted(selector->currentLevelNumber(), selector->currentLevelName(), victims);
    won = true;
    if (Profile* p = profile.get()) p->SetVictoriesTotal(Profile::Incremented(p->victoriesTotal()));
    // Must follow the tracking call above, which reads the current level's number and name. A loss
    // skips this step, so the same level loads again.
    if (selector) selector->SelectNextLevel();
    // A winner's place is 1.
    StartResults(1, blocksAmount, kWonResultsDelay);
}

void CoreGameExit::ExitLostGame(int32_t place, int32_t victims, int32_t blocksAmount, double delay) {
    if (activated_) return;
    if (LevelSelector* selector = levelSelector.get())
        AnalyticsTracker::TrackLevelFailed(selector->currentLevelNumber(), selector->currentLevelName(), victims, place);
    StartResults(place, blocksAmount, delay);
}

void CoreGameExit::StartResults(int32_t place, int32_t blocksAmount, double delay) {
    StartRoutine(ShowResultsDelayed(place, blocksAmount, delay));
    // An exit on an inactive object starts no routine; the match has ended all the same, and
    // a second exit must still find it so.
    if (!activated_) {
        eng::Log::Warning("match end: the exit on '", object().Name(), "' is inactive; no results are shown");
        activated_ = true;
    }
}

eng::Routine CoreGameExit::ShowResultsDelayed(int32_t place, int32_t blocksAmount, double delay) {
    // Set ahead of the wait, so a second exit during the delay is refused, and StartResults finds
    // it set when StartRoutine returns.
    activated_ = true;
    if (delay > 0) co_await eng::WaitSeconds(delay);
    // Looked up after the wait, since the screen may have gone meanwhile; the routine then ends
    // without showing results.
    ContinueScreen* screen = continueScreen.get();
    if (!screen) co_return;
    screen->OnClosed.Subscribe(this, &CoreGameExit::OnContinueScreenClosed);
    screen->ShowResults(won, place, blocksAmount, delay > 0);
}

void CoreGameExit::OnContinueScreenClosed() {
    if (ContinueScreen* screen = continueScreen.get())
        screen->OnClosed.Unsubscribe(this, &CoreGameExit::OnContinueScreenClosed);
    if (LevelSelector* selector = levelSelector.get()) selector->LoadCurrentLevel();
}

}  // namespace game
