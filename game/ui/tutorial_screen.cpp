/*
 * Runs the count as a chain of tweens: Animate shows one text and scales it up, and the completion
 * calls OnCountShown, which hides that text and then either animates the next one or closes the
 * screen.
 */
#include "game/ui/tutorial_screen.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

namespace game {

ENG_COMPONENT(TutorialScreen);

void TutorialScreen::StartAnimation() { Animate(three.get()); }

void TutorialScreen::Animate(ShadowedText* text) {
    if (!text) return;
    // Shared, because the completion callback's copy keeps the step alive after this method
    // returns.
    auto step = std::make_shared<CountStep>();
    step->text = text;
    step->owner = this;
    text->object().SetActive(true);
    eng::Transform& t = text->transform();
    t.SetLocalScale(eng::Vec3(0, 0, 0));
    eng::Tweens::Sequence()
        .Append(eng::Tweens::Scale(t, eng::Vec3(1, 1, 1), kPopSeconds))
        .OnComplete([step] { step->OnCountShown(); }, eng::Ref<TutorialScreen>(this));
}

void TutorialScreen::CountStep::OnCountShown() {
    ShadowedText* popped = text.get();
    if (popped) popped->object().SetActive(false);
    TutorialScreen* screen = owner.get();
    if (!screen || !popped) return;
    if (screen->three == popped) {
        screen->Animate(screen->two.get());
    } else if (screen->two == popped) {
        screen->Animate(screen->one.get());
    } else if (screen->one == popped) {
        screen->Close();
        screen->OnClosed.Raise();
    }
}

}  // namespace game
