// Components that take pointer input from the event system implement this next to Component
// (Component first in the base list). The event system sends each pointer event to the nearest
// enabled handler at or above the topmost hit, and only while that handler's object is active
// and it is interactable (its own flag and every canvas group above).
#pragma once

#include "engine/core/math.h"

namespace eng {

class SceneObject;

struct PointerEvent {
    Vec2 position;       // pixels, y up
    Vec2 pressPosition;  // where the press began
    int pointerId = -1;  // -1 the mouse, else the finger id
    SceneObject* hit = nullptr;  // topmost UI element under the pointer, if any
    bool overUi = false;         // the press began on a UI element
    bool canceled = false;       // the press ended without a release (focus lost, pointer taken)
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;

    // The handler's own switch; canvas groups are checked as well.
    virtual bool AcceptsPointer() const { return true; }

    virtual void OnUiPointerDown(const PointerEvent&) {}
    // The press that began on this handler ends (released anywhere, or canceled).
    virtual void OnUiPointerUp(const PointerEvent&) {}
    // Press and release both on this handler.
    virtual void OnUiClick(const PointerEvent&) {}
    virtual void OnUiDragBegin(const PointerEvent&) {}
    virtual void OnUiDrag(const PointerEvent&) {}
    virtual void OnUiDragEnd(const PointerEvent&) {}
};

}  // namespace eng
