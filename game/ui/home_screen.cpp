#include "game/ui/home_screen.h"

#include <cstdint>
#include <limits>
#include <string>

namespace game {

ENG_COMPONENT(HomeScreen);

void HomeScreen::Init() {
    Profile* p = profile.get();
    if (!p) return;
    if (eng::InputField* field = playerName.get()) field->SetText(p->playerName());
    RefreshRank();
}

void HomeScreen::RefreshRank() {
    Profile* p = profile.get();
    if (!p) return;
    const std::string rank = p->rank();
    const int32_t level = p->rankLevel();
    if (ShadowedText* label = rankName.get()) label->SetText(rank);
    if (RankInfoPanel* panel = rankInfoPanel.get())
        panel->ShowFor(p->previousRank(), std::to_string(p->previousRankLevel()), rank, std::to_string(level));
    // Stored even when no panel showed it, so a change is never held back for a later visit.
    p->SetPreviousRank(rank);
    p->SetPreviousRankLevel(level);
}

void HomeScreen::Play() {
    Close();
    OnPlay.Raise();
}

void HomeScreen::PlayerNameChanged() {
    Profile* p = profile.get();
    eng::InputField* field = playerName.get();
    if (!p || !field) return;
    p->SetPlayerName(field->Text());
}

void HomeScreen::SelectNextColor() { StepColor(+1); }
void HomeScreen::SelectPreviousColor() { StepColor(-1); }

void HomeScreen::StepColor(int step) {
    Profile* p = profile.get();
    if (!p) return;
    // Widened so that no stored value can overflow the step; the profile refuses what is
    // outside the colour list anyway.
    const int64_t next = int64_t(p->playerColor()) + step;
    if (next < std::numeric_limits<int32_t>::min() || next > std::numeric_limits<int32_t>::max()) return;
    p->SetPlayerColor(int32_t(next));
}

}  // namespace game
