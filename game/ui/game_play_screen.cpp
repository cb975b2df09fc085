/*
 * Writes the match's numbers into the HUD labels and runs the pop of the fight text, passing over
 * labels that are not set. SetAliveTotal stores the total that later SetAliveAmount calls print
 * after the slash, so it has to come first. OnCreate makes the newest HUD the current one, and
 * both OnDestroy and the destructor give that place up.
 */
#include "game/ui/game_play_screen.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

namespace game {

ENG_COMPONENT(GamePlayScreen);

GamePlayScreen* GamePlayScreen::instance_ = nullptr;

namespace {
void Show(const eng::Ref<ShadowedText>& label, const std::string& text) {
    if (ShadowedText* l = label.get()) l->SetText(text);
}
}  // namespace

// A HUD torn down with its engine may never see OnDestroy.
GamePlayScreen::~GamePlayScreen() { ForgetIfCurrent(); }

void GamePlayScreen::OnCreate() {
    GuiScreen::OnCreate();
    instance_ = this;
}

void GamePlayScreen::OnDestroy() { ForgetIfCurrent(); }

// Only the current HUD may clear it: an older one going later must not hide a newer one.
void GamePlayScreen::ForgetIfCurrent() {
    if (instance_ == this) instance_ = nullptr;
}

void GamePlayScreen::SetAliveTotal(int total) {
    aliveCharactersTotal_ = total;
    // Refreshes the label at once: a total of 20 reads "20/20", and a later SetAliveAmount(7)
    // reads "7/20".
    SetAliveAmount(total);
}

void GamePlayScreen::SetAliveAmount(int amount) {
    Show(aliveAmountLabel, std::to_string(amount) + "/" + std::to_string(aliveCharactersTotal_));
}

void GamePlayScreen::SetVictimsAmount(int amount) { Show(victimsAmountLabel, std::to_string(amount)); }

void GamePlayScreen::SetBlocksAmount(int amount) { Show(blocksAmountLabel, std::to_string(amount)); }

void GamePlayScreen::AnimateFightText() {
    ShadowedText* text = fightText.get();
    if (!text) return;
    // HideFightText switched the object off after any earlier pop, so each pop has to switch it on
    // again.
    text->object().SetActive(true);
    eng::Transform& t = text->transform();
    t.SetLocalScale(eng::Vec3(0, 0, 0));
    eng::Tweens::Sequence()
        .Append(eng::Tweens::Scale(t, eng::Vec3(1, 1, 1), kFightTextPopSeconds))
        .OnComplete([this] { HideFightText(); }, eng::Ref<GamePlayScreen>(this));
}

void GamePlayScreen::HideFightText() {
    if (ShadowedText* text = fightText.get()) text->object().SetActive(false);
}

}  // namespace game
