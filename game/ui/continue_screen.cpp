/*
 * Reveals the end of a match through one coroutine: ShowResults starts it and opens the screen,
 * and after its waits the coroutine reaches ShowResultsPanel either directly or through the
 * callback given to the interstitial. That callback carries its own copy of the place and the
 * blocks, so it needs nothing from the coroutine by the time it runs. Scene references are looked
 * up at each use and skipped when empty.
 */
#include "game/ui/continue_screen.h"

#include <string>

#include "game/services/ads_display.h"

namespace game {

ENG_COMPONENT(ContinueScreen);

namespace {

void SetActive(const eng::Ref<eng::SceneObject>& object, bool active) {
    if (eng::SceneObject* o = object.get()) o->SetActive(active);
}

void Write(const eng::Ref<ShadowedText>& label, int32_t value) {
    if (ShadowedText* l = label.get()) l->SetText(std::to_string(value));
}

}  // namespace

void ContinueScreen::ResultsPanelCallback::ShowPanel() const {
    if (ContinueScreen* screen = owner.get()) screen->ShowResultsPanel(place, blocksAmount);
}

void ContinueScreen::ShowResults(bool wonMatch, int32_t place, int32_t blocks, bool delayed) {
    if (wonMatch) ShowConfetti();
    // Started before Open, so the panel and the logo are already hidden when the screen becomes
    // visible.
    StartRoutine(RevealResultsRoutine(wonMatch, place, blocks, delayed));
    Open();
}

void ContinueScreen::ContinueGame() {
    Close();
    OnClosed.Raise();
}

void ContinueScreen::ShowConfetti() { SetActive(confetti, true); }

void ContinueScreen::ShowResultsPanel(int32_t place, int32_t blocks) {
    // Without the player's character there is nobody who made kills.
    const UserCharacter* user = userCharacter.get();
    Write(killedAmount, user ? user->victimsTotal() : 0);
    Write(topLevel, place);
    Write(blocksAmount, blocks);
    SetActive(resultsPanel, true);
}

eng::Routine ContinueScreen::RevealResultsRoutine(bool wonMatch, int32_t place, int32_t blocks, bool delayed) {
    const ResultsPanelCallback panelCallback{this, place, blocks};
    SetActive(resultsPanel, false);
    SetActive(victoryLogo, false);
    bool openedRaised = false;

    if (wonMatch) {
        co_await eng::WaitSeconds(1.0);
        OnOpened.Raise();
        openedRaised = true;
        SetActive(victoryLogo, true);
    }

    // Asked once: after a win only now, so that an ad loaded during the logo's second counts.
    const bool interstitialReady = AdsDisplay::InterstitialReady();
    // When delayed, a win without an ad waits 1.0 + 2.5 = 3.5 seconds in all and a loss 2.0; a
    // ready ad cuts this wait to 0.5.
    if (delayed) co_await eng::WaitSeconds(interstitialReady ? 0.5 : (wonMatch ? 2.5 : 2.0));

    // A win has raised it before the logo; the flag keeps it to one raise per reveal.
    if (!openedRaised) OnOpened.Raise();

    if (interstitialReady) {
        AdsDisplay::ShowInterstitial(InterstitialClosed(this, [panelCallback] { panelCallback.ShowPanel(); }),
                                     wonMatch ? kWonPlacement : kLostPlacement);
    } else {
        ShowResultsPanel(place, blocks);
    }
}

}  // namespace game
