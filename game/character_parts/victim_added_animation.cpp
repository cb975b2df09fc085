/*
 * Keeps a running amount, writes it to both labels and plays a scale pop on its own object. That
 * object's active flag doubles as the sign that a cycle is running: Show reads it to choose
 * between adding and starting anew, and HideLabel clears it when the pop completes.
 */
#include "game/character_parts/victim_added_animation.h"

#include <string>

#include "engine/tween/tween.h"

namespace game {

namespace {

std::string PowerText(int amount) { return "+" + std::to_string(amount) + " Power"; }

}  // namespace

void VictimAddedAnimation::Show(int n) {
    if (object().ActiveSelf()) {
        // The running pop is not restarted, so two calls of Show(1) in one cycle read "+2 Power"
        // and still end on time.
        shownAmount += n;
        SetTexts();
        return;
    }

    shownAmount = n;
    SetTexts();
    object().SetActive(true);
    eng::Transform& t = transform();
    t.SetLocalScale(eng::Vec3::Zero());

    // A pop left over from a cycle cut short (the label switched off from outside) must not
    // hide this one early.
    pop_.Kill();
    pop_ = eng::Tweens::Sequence();
    // The label waits at zero scale for 0.5, then bounces for 0.3 + 3 * 0.15 = 0.75.
    pop_.AppendInterval(0.5f)
        .Append(eng::Tweens::Scale(t, {1.2f, 1.2f, 1.2f}, 0.3f))
        .Append(eng::Tweens::Scale(t, eng::Vec3::One(), 0.15f))
        .Append(eng::Tweens::Scale(t, {1.05f, 1.05f, 1.05f}, 0.15f))
        .Append(eng::Tweens::Scale(t, eng::Vec3::One(), 0.15f))
        .OnComplete([this] { HideLabel(); }, eng::Ref<VictimAddedAnimation>(this));
}

void VictimAddedAnimation::HideLabel() { object().SetActive(false); }

void VictimAddedAnimation::SetTexts() {
    const std::string text = PowerText(shownAmount);
    if (auto* label = amountLabel.get()) label->text = text;
    if (auto* shadow = amountShadow.get()) shadow->text = text;
}

ENG_COMPONENT(VictimAddedAnimation);

}  // namespace game
