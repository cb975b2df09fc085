// Base of every screen of a level (home, count-down, HUD, results, revive offer). A screen lives
// as long as its scene and is never created, destroyed or switched off during play: it is shown
// and hidden as one unit through the canvas group of its own object, whose three values (alpha,
// catching the pointer, controls reacting) are the screen's whole state. Open and Close neither
// animate nor report; a screen that reports to others declares its own events.
//
// At scene start a screen visible at start runs Init and then opens; any other is closed first
// and runs Init afterwards, so a hidden screen is never seen half set up.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/ui/canvas_group.h"

namespace game {

class GuiScreen : public eng::Component {
public:
    // ---- set in the scene ----
    bool visibleAtGameStartup = false;

    // ---- taken at creation: the canvas group of the screen's own object, if any ----
    eng::Ref<eng::CanvasGroup> canvasGroup;

    // Without a canvas group both do nothing.
    void Open();
    void Close();
    // Start-up hook, after every object of the scene exists.
    virtual void Init() {}

    void OnCreate() override;
    void OnStart() override;

    static void Describe(eng::Fields<GuiScreen>& f) {
        f.Field("visibleAtGameStartup", &GuiScreen::visibleAtGameStartup);
    }
};

}  // namespace game
