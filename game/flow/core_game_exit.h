// The end of a match, once: won or lost. The result goes to the analytics tracker first, while
// the level selector still describes the level just played; a win then adds a victory and has
// the selector choose the next level. After a short wait the results screen shows, and when the
// player leaves it the level scene is loaded again: the next level after a win, the same one
// after a loss. A new exit comes with every scene load, so nothing here is ever reset.
#pragma once

#include <cstdint>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "game/flow/level_selector.h"
#include "game/flow/profile.h"
#include "game/ui/continue_screen.h"

namespace game {

class CoreGameExit : public eng::Component {
public:
    static constexpr double kWonResultsDelay = 1.0;  // seconds from the win to the results

    // ---- set in the scene ----
    eng::Ref<ContinueScreen> continueScreen;
    eng::Ref<Profile> profile;
    eng::Ref<LevelSelector> levelSelector;

    // ---- run-time state ----
    bool won = false;

    // True from the first exit of the match on; every later exit call does nothing.
    bool activated() const { return activated_; }

    // Handlers added here run when the results screen raises OnOpened; the exit keeps none.
    template <class R> void SubscribeGuiOpened(R* receiver, void (R::*method)()) {
        if (ContinueScreen* screen = continueScreen.get()) screen->OnOpened.Subscribe(receiver, method);
    }
    template <class R> void UnsubscribeGuiOpened(R* receiver, void (R::*method)()) {
        if (ContinueScreen* screen = continueScreen.get()) screen->OnOpened.Unsubscribe(receiver, method);
    }

    // `blocksAmount` is what the player carries now (height - 1).
    void ExitWonGame(int32_t victims, int32_t blocksAmount);
    // `blocksAmount` is what the player carried when its character fell; a delay of 0 or less
    // shows the results inside this call.
    void ExitLostGame(int32_t place, int32_t victims, int32_t blocksAmount, double delay);
    // A new results routine of this exit, not started: StartRoutine(ShowResultsDelayed(...)).
    // Its first step marks the exit as activated.
    eng::Routine ShowResultsDelayed(int32_t place, int32_t blocksAmount, double delay);
    // The results screen's OnClosed; it removes itself, so the level loads once.
    void OnContinueScreenClosed();

    static void Describe(eng::Fields<CoreGameExit>& f) {
        f.Field("continueScreen", &CoreGameExit::continueScreen)
            .Field("profile", &CoreGameExit::profile)
            .Field("levelSelector", &CoreGameExit::levelSelector);
    }

private:
    void StartResults(int32_t place, int32_t blocksAmount, double delay);

    bool activated_ = false;
};

}  // namespace game
