// The menu a level scene opens on: the player's name in an editable field, the colour steps,
// the rank with its panel, and Play. Every level scene brings a new one, so its start-up hook
// runs before every match: it fills the name field and shows the rank, animating a change once,
// on the first visit after the win that caused it. All player data stays in the profile.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/ui/input_field.h"
#include "game/flow/profile.h"
#include "game/ui/gui_screen.h"
#include "game/ui/rank_info_panel.h"
#include "game/ui/shadowed_text.h"

namespace game {

class HomeScreen : public GuiScreen {
public:
    // ---- set in the scene ----
    eng::Ref<Profile> profile;
    // Its own character limit holds the name to what the labels have room for.
    eng::Ref<eng::InputField> playerName;
    eng::Ref<ShadowedText> rankName;
    eng::Ref<RankInfoPanel> rankInfoPanel;

    // Raised by Play once the screen is closed: whoever runs the match starts it from here.
    eng::Event<> OnPlay;

    void Init() override;
    // Shows the rank against the one shown last time, then remembers it as shown.
    void RefreshRank();

    // ---- control handlers ----
    void Play();
    void PlayerNameChanged();
    // The profile refuses an index outside the colour list, so the steps stop at both ends.
    void SelectNextColor();
    void SelectPreviousColor();
    // Kept for controls the scene may bind to them; they change nothing.
    void IncreaseRank() {}
    void SelectNextArena() {}

    static void Describe(eng::Fields<HomeScreen>& f) {
        using H = HomeScreen;
        f.Base<GuiScreen>()
            .Field("profile", &H::profile)
            .Field("playerName", &H::playerName)
            .Field("rankName", &H::rankName)
            .Field("rankInfoPanel", &H::rankInfoPanel)
            .Method("Play", &H::Play)
            .Method("PlayerNameChanged", &H::PlayerNameChanged)
            .Method("SelectNextColor", &H::SelectNextColor)
            .Method("SelectPreviousColor", &H::SelectPreviousColor)
            .Method("IncreaseRank", &H::IncreaseRank)
            .Method("SelectNextArena", &H::SelectNextArena);
    }

private:
    void StepColor(int step);
};

}  // namespace game
