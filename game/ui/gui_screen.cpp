/*
 * Shows and hides a screen by writing three canvas group values together; OnCreate has to run
 * first, because Open and Close work on the group it looks up.
 */
#include "game/ui/gui_screen.h"

#include "engine/core/scene_object.h"

namespace game {

void GuiScreen::OnCreate() { canvasGroup = GetComponent<eng::CanvasGroup>(); }

void GuiScreen::OnStart() {
    if (visibleAtGameStartup) {
        Init();
        Open();
    } else {
        // Nothing closes the screen after Init here, so an Init that calls Open leaves it visible.
        Close();
        Init();
    }
}

void GuiScreen::Open() {
    eng::CanvasGroup* group = canvasGroup.get();
    if (!group) return;
    group->alpha = 1.0f;
    group->blocksRaycasts = true;
    group->interactable = true;
}

void GuiScreen::Close() {
    eng::CanvasGroup* group = canvasGroup.get();
    if (!group) return;
    group->alpha = 0.0f;
    group->blocksRaycasts = false;
    group->interactable = false;
}

}  // namespace game
