#include "game/arena/step.h"

#include "engine/core/scene_object.h"
#include "game/flow/game_settings.h"

namespace game {

namespace {

// A fresh footprint: black, faint.
constexpr eng::Color kShownColor{0.0f, 0.0f, 0.0f, 0.1f};

}  // namespace

void Step::ShowAt(eng::Vec3 position, eng::Quat rotation) {
    if (!stepRenderer) stepRenderer = GetComponent<eng::MeshRenderer>();

    // A footprint taken again while it still shows starts a new life: the earlier wait ends
    // and its fade is dropped without hiding the footprint.
    StopRoutine(expiry_);
    expiry_ = {};
    fadeTween.Kill();
    fadeTween = {};

    if (stepRenderer)
        if (std::shared_ptr<eng::Material> material = stepRenderer->GetMaterial()) material->color = kShownColor;

    eng::Transform& t = transform();
    t.SetPositionAndRotation(position, rotation);
    t.SetParent(nullptr, true);  // stays where it was put while the character walks on
    object().SetActive(true);    // the first activation wakes it, so settings are in
    expiry_ = StartRoutine(Expire());
}

eng::Routine Step::Expire() {
    if (!settings) settings = GameSettings::instance();
    if (!settings) co_return;
    co_await eng::WaitSeconds(settings->stepsLifeTimeDuration);

    std::shared_ptr<eng::Material> material = stepRenderer ? stepRenderer->GetMaterial() : nullptr;
    if (!material) co_return;
    fadeTween = eng::Tweens::FadeAlpha(material, 0.0f, settings->stepsDisappearDuration, &object());
    fadeTween.OnComplete([this] { Hide(); }, eng::Ref<Step>(this));
}

void Step::Hide() {
    object().SetActive(false);
    fadeTween = {};
}

void Step::OnCreate() { settings = GameSettings::instance(); }

void Step::OnDestroy() {
    fadeTween.Kill();
    fadeTween = {};
}

ENG_COMPONENT(Step);

}  // namespace game
