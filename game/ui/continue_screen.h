// The results screen at the end of a match. A win starts the confetti and, a second later,
// shows the victory logo; then, where an interstitial is ready, the ad manager shows one; last
// the results panel shows the kills, the finishing place and the carried blocks. The continue
// button on the panel closes the screen and reports OnClosed, after which the match flow loads
// the level anew, so one screen reveals one match.
//
// The panel is reached only through the ad manager's callback when an interstitial was ready,
// and the manager calls every show's callback exactly once (at once when the ad has gone since
// it was asked for), so the panel shows once whatever the ad does.
#pragma once

#include <cstdint>

#include "engine/assets/reflect.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "game/character_parts/user_character.h"
#include "game/ui/gui_screen.h"
#include "game/ui/shadowed_text.h"

namespace game {

class ContinueScreen : public GuiScreen {
public:
    // The match flow subscribes the HUD's Close here, so the HUD goes when the results come.
    eng::Event<> OnOpened;
    // Raised by ContinueGame once the screen has closed.
    eng::Event<> OnClosed;

    // ---- set in the scene ----
    eng::Ref<UserCharacter> userCharacter;  // its victims are the kills on the panel
    eng::Ref<eng::SceneObject> victoryLogo;
    eng::Ref<eng::SceneObject> resultsPanel;  // holds the three labels and the continue button
    eng::Ref<ShadowedText> killedAmount;
    eng::Ref<ShadowedText> blocksAmount;
    eng::Ref<ShadowedText> topLevel;  // the finishing place
    eng::Ref<eng::SceneObject> confetti;

    // What the ad manager calls back when the interstitial is over (or could not be shown).
    struct ResultsPanelCallback {
        eng::Ref<ContinueScreen> owner;
        int32_t place = 0;
        int32_t blocksAmount = 0;
        void ShowPanel() const;
    };

    // `place` is 1 for the winner; `delayed` pauses before the ad or the panel.
    void ShowResults(bool wonMatch, int32_t place, int32_t blocksAmount, bool delayed);
    // The continue button.
    void ContinueGame();
    void ShowConfetti();
    // The kills are read now, not when the match ended: the panel shows the final count.
    void ShowResultsPanel(int32_t place, int32_t blocksAmount);

    static constexpr const char* kWonPlacement = "ads_on_levelend";
    static constexpr const char* kLostPlacement = "ads_on_replay";

    static void Describe(eng::Fields<ContinueScreen>& f) {
        f.Base<GuiScreen>()
            .Field("userCharacter", &ContinueScreen::userCharacter)
            .Field("victoryLogo", &ContinueScreen::victoryLogo)
            .Field("resultsPanel", &ContinueScreen::resultsPanel)
            .Field("killedAmount", &ContinueScreen::killedAmount)
            .Field("blocksAmount", &ContinueScreen::blocksAmount)
            .Field("topLevel", &ContinueScreen::topLevel)
            .Field("confetti", &ContinueScreen::confetti)
            .Method("ContinueGame", &ContinueScreen::ContinueGame);
    }

private:
    // Its first step runs inside ShowResults, before the screen opens.
    eng::Routine RevealResultsRoutine(bool wonMatch, int32_t place, int32_t blocksAmount, bool delayed);
};

}  // namespace game
