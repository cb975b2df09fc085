#include "game/character_parts/touch_handler.h"

#include "engine/assets/reflect.h"
#include "engine/input/input.h"
#include "engine/ui/event_system.h"

namespace game {

namespace {

// What a fresh UI event system uses; only needed while a scene has none.
constexpr int kFallbackDragThreshold = 10;

eng::Vec3 ScreenPoint(eng::Vec2 p) { return {p.x, p.y, 0.0f}; }

}  // namespace

void TouchHandler::OnFrame() {
    if (eng::Input::MousePresent()) UpdateMouse();
    else UpdateTouch();
}

void TouchHandler::UpdateMouse() {
    touchUp_ = false;
    if (eng::Input::MouseButtonDown(0)) {
        // The press only stores where it went down; the threshold test starts next frame.
        touchPosition_ = ScreenPoint(eng::Input::MousePosition());
        return;
    }
    if (eng::Input::MouseButton(0)) {
        UpdateHeld(ScreenPoint(eng::Input::MousePosition()));
        return;
    }
    touchUp_ = eng::Input::MouseButtonUp(0);
    dragActive_ = false;
}

void TouchHandler::UpdateTouch() {
    touchUp_ = false;
    if (eng::Input::TouchCount() == 0) {
        dragActive_ = false;
        return;
    }
    // Only the first finger steers; any other is ignored.
    const eng::Touch touch = eng::Input::GetTouch(0);
    switch (touch.phase) {
        case eng::TouchPhase::Began:
            touchPosition_ = ScreenPoint(touch.position);
            break;
        case eng::TouchPhase::Moved:
        case eng::TouchPhase::Stationary:
            UpdateHeld(ScreenPoint(touch.position));
            break;
        case eng::TouchPhase::Ended:
            dragActive_ = false;
            touchUp_ = true;
            break;
        case eng::TouchPhase::Canceled:
            // A lost finger ends the drag but is no release: it asks for no kick.
            dragActive_ = false;
            break;
    }
}

void TouchHandler::UpdateHeld(eng::Vec3 position) {
    if (dragActive_) {
        touchPosition_ = position;
        return;
    }
    if (eng::Distance(touchPosition_, position) >= DragThreshold()) {
        dragActive_ = true;
        touchPosition_ = position;
    }
}

float TouchHandler::DragThreshold() const {
    const eng::EventSystem* events = eng::EventSystem::Current();
    return float(events ? events->dragThreshold : kFallbackDragThreshold);
}

ENG_COMPONENT(TouchHandler);

}  // namespace game
