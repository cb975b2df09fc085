// The offer to a fallen player: come back for watching a rewarded advertisement. After a short
// pause with the content hidden the offer shows, with a timer image emptying over
// reviveCooldown seconds, the advertisement button of the platform and, two seconds into the
// offer, a refusal button. The answer comes out of OnClosed: true when accepted, false when
// refused or when the time ran out.
//
// The revive flow opens the screen and starts Countdown() on it; Finish stops every routine of
// the screen, so a second count started through StartTimer ends with the first answer.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_image.h"
#include "game/ui/gui_screen.h"

namespace game {

class ReviveScreen : public GuiScreen {
public:
    static constexpr float kPauseSeconds = 2.5f;
    static constexpr float kNoThanksAfterSeconds = 2.0f;

    eng::Event<bool> OnClosed;  // accepted
    // Raised when the content becomes visible, once per count-down.
    eng::Event<> OnOpened;

    // ---- set in the scene ----
    float reviveCooldown = 10.0f;  // seconds the visible offer lasts
    eng::Ref<eng::UiImage> timer;  // fill = share of the offer's time left
    eng::Ref<eng::SceneObject> content;
    eng::Ref<eng::Button> androidAdsButton;
    eng::Ref<eng::Button> defaultAdsButton;
    eng::Ref<eng::Button> noThanks;

    // A new count-down owned by this screen, not started: StartRoutine(screen->Countdown()).
    eng::Routine Countdown();
    // Starts a count-down on this screen (for the scene's buttons and animations).
    void StartTimer();

    void Revive() { Finish(true); }
    void NoThanksClicked() { Finish(false); }
    void Finish(bool accepted);

    static void Describe(eng::Fields<ReviveScreen>& f) {
        f.Base<GuiScreen>()
            .Field("reviveCooldown", &ReviveScreen::reviveCooldown)
            .Field("timer", &ReviveScreen::timer)
            .Field("content", &ReviveScreen::content)
            .Field("androidAdsButton", &ReviveScreen::androidAdsButton)
            .Field("defaultAdsButton", &ReviveScreen::defaultAdsButton)
            .Field("noThanks", &ReviveScreen::noThanks)
            .Method("Revive", &ReviveScreen::Revive)
            .Method("NoThanksClicked", &ReviveScreen::NoThanksClicked)
            .Method("StartTimer", &ReviveScreen::StartTimer);
    }

private:
    void SetTimerFill(float amount);
};

}  // namespace game
