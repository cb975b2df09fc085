// The heads-up display of a match: characters still in play over those that started, the
// player's victims and carried blocks, and the fight text that pops when play begins. It keeps
// no game state apart from the starting total; the match flow tells it what to show.
//
// The HUD of the scene created last is reachable through instance(). A HUD that goes with its
// scene takes itself out of instance(), so a reader never reaches a destroyed screen; with no
// HUD the starting total reads as 0.
#pragma once

#include <string>

#include "engine/assets/reflect.h"
#include "engine/core/handle.h"
#include "game/ui/gui_screen.h"
#include "game/ui/shadowed_text.h"

namespace game {

class GamePlayScreen : public GuiScreen {
public:
    static constexpr float kFightTextPopSeconds = 1.0f;

    // ---- set in the scene ----
    eng::Ref<ShadowedText> victimsAmountLabel;
    eng::Ref<ShadowedText> blocksAmountLabel;
    eng::Ref<ShadowedText> aliveAmountLabel;  // "in play/total"
    eng::Ref<ShadowedText> fightText;         // wording from the scene

    ~GamePlayScreen() override;

    static GamePlayScreen* instance() { return instance_; }
    // The starting total of the current HUD, 0 when there is none.
    static int AliveTotalOfCurrent() { return instance_ ? instance_->aliveCharactersTotal_ : 0; }

    // Characters in the match when play began; 0 until SetAliveTotal.
    int aliveCharactersTotal() const { return aliveCharactersTotal_; }

    void SetAliveTotal(int total);
    void SetAliveAmount(int amount);
    void SetVictimsAmount(int amount);
    void SetBlocksAmount(int amount);

    // Shows the fight text at zero size and grows it to full size; it hides the moment the
    // growth completes.
    void AnimateFightText();
    void HideFightText();

    void OnCreate() override;
    void OnDestroy() override;

    static void Describe(eng::Fields<GamePlayScreen>& f) {
        f.Base<GuiScreen>()
            .Field("victimsAmountLabel", &GamePlayScreen::victimsAmountLabel)
            .Field("blocksAmountLabel", &GamePlayScreen::blocksAmountLabel)
            .Field("aliveAmountLabel", &GamePlayScreen::aliveAmountLabel)
            .Field("fightText", &GamePlayScreen::fightText);
    }

private:
    void ForgetIfCurrent();

    static GamePlayScreen* instance_;
    int aliveCharactersTotal_ = 0;
};

}  // namespace game
