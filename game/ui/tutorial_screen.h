// The 3-2-1 count before every match. The match flow subscribes to OnClosed, opens the screen
// and starts the count; each count text then grows from nothing to full size in one second and
// vanishes in the same moment the next one appears, so the count has no gaps. After the last
// text the screen closes itself and only then raises OnClosed, once per count.
#pragma once

#include <memory>

#include "engine/assets/reflect.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "game/ui/gui_screen.h"
#include "game/ui/shadowed_text.h"

namespace game {

class TutorialScreen : public GuiScreen {
public:
    static constexpr float kPopSeconds = 1.0f;

    // One pop's completion: it knows which text it popped, so the next step is chosen by the
    // text's identity and not by a counter that a second count could confuse.
    struct CountStep {
        eng::Ref<ShadowedText> text;
        eng::Ref<TutorialScreen> owner;
        void OnCountShown();
    };

    // Raised after the screen has closed itself at the end of the count.
    eng::Event<> OnClosed;

    // ---- set in the scene; their wording is the scene's ----
    eng::Ref<ShadowedText> one;    // last
    eng::Ref<ShadowedText> two;
    eng::Ref<ShadowedText> three;  // first

    // Starts with three; the caller opens the screen (a closed one counts all the same, unseen).
    void StartAnimation();
    void Animate(ShadowedText* text);

    static void Describe(eng::Fields<TutorialScreen>& f) {
        f.Base<GuiScreen>()
            .Field("one", &TutorialScreen::one)
            .Field("two", &TutorialScreen::two)
            .Field("three", &TutorialScreen::three);
    }
};

}  // namespace game
