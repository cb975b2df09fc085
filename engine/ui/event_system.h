// The scene's UI event system (one per scene). Each frame, after input is polled, it reads the
// pointer — the mouse when present, else the first touch — hit-tests the canvases and sends
// presses, drags, releases and clicks to the UI, and typed text to the focused input field.
// Hits do not consume input: the game's own input queries still see every pointer event.
//
// A drag starts once the pointer is dragThreshold pixels or more from where it was pressed
// (0 makes every press a drag); the threshold is read at every test, so game code may change it.
#pragma once

#include <cstdint>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/ui/pointer_handler.h"

namespace eng {

class InputField;
class InputSystem;
class UiSystem;

// The pointer as the UI saw it in this frame's event phase.
struct UiPointerState {
    bool present = false;   // a mouse, or a finger down
    bool pressed = false;   // held down by a press the UI saw begin
    bool dragging = false;  // that press has moved past the threshold
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    bool dragBeganThisFrame = false;
    bool pressOverUi = false;  // the press landed on a UI element
    int pointerId = -1;        // -1 the mouse, else the finger
    Vec2 position;             // pixels
    Vec2 pressPosition;
    Ref<SceneObject> pressHit;  // topmost element under the press
    Ref<SceneObject> hit;       // topmost element under the pointer now
};

class EventSystem : public Component {
public:
    int dragThreshold = 10;  // pixels

    // The first enabled event system in the current engine, by scene order.
    static EventSystem* Current();

    // The pointer is over a UI raycast target now (group flags read at the call).
    bool IsPointerOverUi() const;
    const UiPointerState& Pointer() const { return pointer_; }
    bool IsDragging() const { return pointer_.dragging; }

    InputField* FocusedField() const;
    // Moves the focus; the field that had it ends its edit. Null clears it.
    void SetFocus(InputField* field);

    // Every press, drag and release of the pointer, over UI or not.
    Event<const PointerEvent&> onPointerDown;
    Event<const PointerEvent&> onDragBegin;
    Event<const PointerEvent&> onDrag;
    Event<const PointerEvent&> onDragEnd;
    Event<const PointerEvent&> onPointerUp;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Fields<EventSystem>& f);

private:
    friend class UiSystem;
    enum class Source { None, Mouse, Touch };

    // One frame's event phase.
    void Process(UiSystem& ui, InputSystem& input);
    void ProcessKeyboard(InputSystem& input);
    void Press(Vec2 position, int pointerId);
    void Move(Vec2 position);
    void Release(Vec2 position, bool canceled);
    void CheckDrag();
    PointerEvent MakeEvent(SceneObject* hit) const;
    // The nearest enabled handler at or above `object`.
    static Component* HandlerFor(SceneObject* object);
    static bool Usable(Component* handler);

    UiSystem* ui_ = nullptr;  // while processing
    UiPointerState pointer_;
    Source source_ = Source::None;
    bool mouseHeld_ = false;
    int trackedFinger_ = -1;
    Ref<Component> pressTarget_;
    Ref<InputField> focused_;
};

}  // namespace eng
