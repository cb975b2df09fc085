#include "game/ui/revive_screen.h"

#include <type_traits>

#include "engine/core/app.h"
#include "engine/core/time.h"

namespace game {

ENG_COMPONENT(ReviveScreen);

namespace {

// Tells a routine, without suspending it, whether it was stopped while it ran (a handler of
// OnOpened may answer the offer at once); code after a stop must not finish a second time.
struct StoppedMeanwhile {
    bool stopped = false;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(eng::Routine::Handle h) noexcept {
        const eng::RoutineState* s = h.promise().state;
        stopped = !s || s->stopped;
        return false;
    }
    bool await_resume() const noexcept { return stopped; }
};

template <class T>
void SetObjectActive(const eng::Ref<T>& ref, bool active) {
    if (T* c = ref.get()) {
        if constexpr (std::is_same_v<T, eng::SceneObject>) c->SetActive(active);
        else c->object().SetActive(active);
    }
}

}  // namespace

void ReviveScreen::SetTimerFill(float amount) {
    if (eng::UiImage* image = timer.get()) image->SetFillAmount(amount);
}

eng::Routine ReviveScreen::Countdown() {
    SetObjectActive(content, false);
    co_await eng::WaitSeconds(kPauseSeconds);

    SetObjectActive(content, true);
    const bool android = eng::App::IsAndroid();
    SetObjectActive(defaultAdsButton, !android);
    SetObjectActive(androidAdsButton, android);
    OnOpened.Raise();
    if (co_await StoppedMeanwhile{}) co_return;
    float remaining = reviveCooldown;
    SetTimerFill(1.0f);
    while (remaining > 0) {
        co_await eng::EndOfFrame();
        remaining -= eng::Time::FrameDelta();
        // The image clamps what the last frame overshoots; the guard is for a cooldown that
        // the scene changed to 0 or less during the count.
        SetTimerFill(reviveCooldown > 0 ? remaining / reviveCooldown : 0.0f);
        if (reviveCooldown - remaining >= kNoThanksAfterSeconds) SetObjectActive(noThanks, true);
    }
    Finish(false);
}

void ReviveScreen::StartTimer() { StartRoutine(Countdown()); }

void ReviveScreen::Finish(bool accepted) {
    StopAllRoutines();
    Close();
    OnClosed.Raise(accepted);
}

}  // namespace game
