// Draws the desktop stand-in's advertisements: a full-screen placeholder over everything
// ("Test ad", the format, the countdown of a rewarded ad, a close button) and the banner bar.
// While a placeholder is up it takes the pointer itself (the game sees none) and closes the
// ad when its button is pressed.
#pragma once

#include "engine/core/engine_system.h"
#include "engine/core/handle.h"

namespace eng {

class Engine;
class SceneObject;
class TextLabel;
class UiImage;
class UiRect;

class AdPlaceholderView : public EngineSystem {
public:
    explicit AdPlaceholderView(Engine& engine) : engine_(engine) {}
    void PollInput() override;   // after the input system: presses on the close button
    void RenderFrame() override; // before the UI is drawn: show what the stand-in shows

private:
    void Build();

    Engine& engine_;
    Ref<SceneObject> root_;
    Ref<SceneObject> overlay_, banner_;
    Ref<TextLabel> title_, detail_, closeText_;
    Ref<UiImage> closeImage_;
    Ref<UiRect> closeRect_;
};

}  // namespace eng
