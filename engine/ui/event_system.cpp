/*
 * Turns one frame of raw mouse, touch and keyboard input into UI events, and keeps pointer and
 * focus state between frames. Process sets ui_ while it runs, feeds typed events to the focused
 * field, maps the mouse or one tracked finger onto Press, Move and Release, and ends with a fresh
 * hit test. Press chooses pressTarget_, and the later drag and release events of that press go to
 * it, not to whatever lies under the pointer by then. Handlers run game code that may destroy this
 * component, so the pointer methods hold a Ref to themselves and test it after calling out.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <exception>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_system.h"

namespace eng {

ENG_COMPONENT(EventSystem);

namespace {
// Runs a handler, logging what escapes it; the pointer carries on either way.
template <class F> void Guarded(Component* c, const char* entry, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Engine::ReportFailure(c, entry, e.what());
    } catch (...) {
        Engine::ReportFailure(c, entry, "unknown exception");
    }
}
}  // namespace

void EventSystem::Describe(Fields<EventSystem>& f) { f.Field("dragThreshold", &EventSystem::dragThreshold); }

EventSystem* EventSystem::Current() {
    UiSystem* ui = UiSystem::Current();
    return ui ? ui->CurrentEventSystem() : nullptr;
}

void EventSystem::OnEnable() {
    if (UiSystem* ui = UiSystem::Of(*this)) ui->Track(this);
}

// A press in progress is dropped without an up or drag-end event; the next frame starts with no
// pointer, source or target.
void EventSystem::OnDisable() {
    if (UiSystem* ui = UiSystem::Of(*this)) ui->Untrack(this);
    pointer_ = {};
    source_ = Source::None;
    trackedFinger_ = -1;
    pressTarget_.Reset();
}

// Tests the last known position again instead of reading pointer_.hit, which is only as fresh as
// the latest press, release or end of Process.
bool EventSystem::IsPointerOverUi() const {
    if (!pointer_.present) return false;
    UiSystem* ui = UiSystem::Of(*this);
    return ui && ui->HitTest(pointer_.position);
}

InputField* EventSystem::FocusedField() const { return focused_.get(); }

void EventSystem::SetFocus(InputField* field) {
    InputField* old = focused_.get();
    if (old == field) return;
    // The focus moves before the old field is told, so an onEndEdit handler already sees the new
    // owner. If that handler moves the focus again, its choice stands: the check below then skips
    // GainFocus for this field.
    focused_ = field;
    if (old) Guarded(old, "onEndEdit", [&] { old->EndEdit(); });
    if (field && focused_.get() == field) field->GainFocus();
}

// Interactability is left out of the search on purpose of order: a handler that refuses the
// pointer is still returned, and Usable rejects it afterwards, so the press does not pass on to a
// handler further up.
Component* EventSystem::HandlerFor(SceneObject* object) {
    for (SceneObject* o = object; o; o = o->Parent())
        for (const auto& c : o->Components())
            if (c->IsAlive() && c->Enabled() && dynamic_cast<PointerHandler*>(c.get())) return c.get();
    return nullptr;
}

bool EventSystem::Usable(Component* handler) {
    if (!handler || !handler->IsActiveAndEnabled()) return false;
    auto* h = dynamic_cast<PointerHandler*>(handler);
    return h && h->AcceptsPointer() && CanvasGroup::Effective(handler->object()).interactable;
}

// Reads pointer_, so callers update that first. overUi tells where the press began, while hit is
// whatever the caller passes; canceled stays false unless Release sets it.
PointerEvent EventSystem::MakeEvent(SceneObject* hit) const {
    PointerEvent e;
    e.position = pointer_.position;
    e.pressPosition = pointer_.pressPosition;
    e.pointerId = pointer_.pointerId;
    e.hit = hit;
    e.overUi = pointer_.pressOverUi;
    return e;
}

void EventSystem::Process(UiSystem& ui, InputSystem& input) {
    // Clears ui_ on every way out, the early returns included, so the pointer is not kept past the
    // frame's event phase.
    struct Session {
        UiSystem*& slot;
        ~Session() { slot = nullptr; }
    } session{ui_};
    ui_ = &ui;
    Ref<EventSystem> self(this);
    // These flags describe a single frame: they are cleared here, before any event is handled, and
    // then stay readable until the next call.
    pointer_.pressedThisFrame = pointer_.releasedThisFrame = pointer_.dragBeganThisFrame = false;

    // Runs before the pointer is looked at, so typing still reaches the field while the pointer is
    // blocked, and text typed this frame lands before a press can move the focus.
    ProcessKeyboard(input);

    if (input.PointerBlocked()) {
        // Something else holds the pointer (a full-screen ad): the UI sees none.
        if (pointer_.pressed && self) Release(pointer_.position, true);
        // Keeps the button state in step during the block. A button held throughout then starts no
        // press afterwards, and its up event only updates the position.
        mouseHeld_ = input.mouseHeld[0];
        pointer_.present = false;
        pointer_.hit.Reset();
        return;
    }

    if (input.mousePresent) {
        // The pointer changes device: a press begun by a finger cannot be finished by the mouse,
        // so it ends as canceled. The touch branch does the same the other way round.
        if (source_ == Source::Touch && pointer_.pressed) Release(pointer_.position, true);
        source_ = Source::Mouse;
        trackedFinger_ = -1;
        // Replays the events in order instead of comparing button states, so a down and an up
        // within one frame still give a full press and click.
        for (const RawInput& e : input.AppliedThisFrame()) {
            if (!self) break;
            switch (e.type) {
                case RawInput::Type::MouseDown:
                    // Only button 0 presses. Other buttons, or a second down while it is held,
                    // count as plain movement.
                    if (e.id == 0 && !mouseHeld_) {
                        mouseHeld_ = true;
                        Press(e.position, -1);
                    } else {
                        Move(e.position);
                    }
                    break;
                case RawInput::Type::MouseUp:
                    if (e.id == 0 && mouseHeld_) {
                        mouseHeld_ = false;
                        // The button can be held without a press, for example after a cancel; then
                        // there is nothing to release.
                        if (pointer_.pressed) Release(e.position, false);
                        else pointer_.position = e.position;
                    } else {
                        Move(e.position);
                    }
                    break;
                case RawInput::Type::MouseMove: Move(e.position); break;
                case RawInput::Type::FocusLost:
                    if (mouseHeld_) {
                        mouseHeld_ = false;
                        if (pointer_.pressed) Release(pointer_.position, true);
                    }
                    break;
                default: break;
            }
        }
        if (!self) return;
        mouseHeld_ = input.mouseHeld[0];
        // The button is up although no event ended the press, so it is canceled and gives no
        // click.
        if (pointer_.pressed && !mouseHeld_) Release(pointer_.position, true);
        pointer_.present = true;
        if (!pointer_.pressed) pointer_.position = input.mousePosition;
    } else {
        if (source_ == Source::Mouse && pointer_.pressed) Release(pointer_.position, true);
        source_ = Source::Touch;
        mouseHeld_ = false;
        if (trackedFinger_ >= 0 && self) {
            auto it = std::find_if(input.touches.begin(), input.touches.end(),
                                   [&](const Touch& t) { return t.fingerId == trackedFinger_; });
            // The finger left the list without an Ended or Canceled phase, so the press is
            // canceled at its last known position.
            if (it == input.touches.end()) {
                trackedFinger_ = -1;
                if (pointer_.pressed) Release(pointer_.position, true);
            } else {
                const Touch t = *it;
                if (t.phase == TouchPhase::Canceled) {
                    trackedFinger_ = -1;
                    Move(t.position);
                    if (self && pointer_.pressed) Release(t.position, true);
                } else if (t.phase == TouchPhase::Ended) {
                    trackedFinger_ = -1;
                    // Moving first lets the target get its last drag step before the up event.
                    Move(t.position);
                    if (self && pointer_.pressed) Release(t.position, false);
                } else {
                    Move(t.position);
                }
            }
        }
        if (!self) return;
        // The first touch is the pointer; a press starts when it begins.
        if (trackedFinger_ < 0 && !pointer_.pressed && !input.touches.empty() &&
            input.touches.front().phase == TouchPhase::Began) {
            // Only a front touch that has just begun gets here. If fingers 3 and 5 are down and 3
            // lifts, 5 may become the front touch, but it is past Began and starts no press.
            trackedFinger_ = input.touches.front().fingerId;
            Press(input.touches.front().position, trackedFinger_);
        }
        if (!self) return;
        pointer_.present = !input.touches.empty();
        if (!pointer_.pressed && !input.touches.empty()) pointer_.position = input.touches.front().position;
    }

    // The threshold may have changed while the pointer stayed put.
    if (self) CheckDrag();
    if (self) {
        // Handlers and typing may have marked the layout stale, so it is brought up to date before
        // the frame's final hit is taken.
        ui.EnsureLayout();
        UiHit hit = pointer_.present ? ui.HitTest(pointer_.position) : UiHit{};
        pointer_.hit = hit.object;
    }
}

void EventSystem::ProcessKeyboard(InputSystem& input) {
    InputField* field = focused_.get();
    if (!field) return;
    // A field that was disabled or made non-interactable while focused ends its edit here, before
    // it can take more input.
    if (!Usable(field)) {
        SetFocus(nullptr);
        return;
    }
    // Text and keys in the order they came, so "ab", Backspace, "c" gives "ac".
    Ref<InputField> ref(field);
    bool sawText = false;
    for (const RawInput& e : input.AppliedThisFrame()) {
        // A handler may destroy the field or move the focus, and Return clears it; the rest of the
        // frame's events are then not typed. "ab", Return, "c" leaves "ab".
        if (!ref || focused_.get() != field) break;
        if (e.type == RawInput::Type::Text) {
            sawText = true;
            Guarded(field, "onValueChanged", [&] { field->Type(e.text); });
        } else if (e.type == RawInput::Type::KeyDown && e.key == Key::Backspace) {
            Guarded(field, "onValueChanged", [&] { field->Backspace(); });
        } else if (e.type == RawInput::Type::KeyDown && e.key == Key::Return) {
            SetFocus(nullptr);
        }
    }
    // Text put into the frame's state without an event (a backend that fills it in directly).
    if (!sawText && !input.text.empty() && ref && focused_.get() == field)
        Guarded(field, "onValueChanged", [&] { field->Type(input.text); });
    if (ui_) ui_->MarkLayoutStale();
}

void EventSystem::Press(Vec2 position, int pointerId) {
    Ref<EventSystem> self(this);
    // One press at a time: a press still open is canceled first, so its target gets its up event
    // before a new target is chosen.
    if (pointer_.pressed) Release(pointer_.position, true);
    if (!self) return;
    ui_->EnsureLayout();
    const UiHit hit = ui_->HitTest(position);
    pointer_.pressed = true;
    pointer_.pressedThisFrame = true;
    pointer_.dragging = false;
    pointer_.pointerId = pointerId;
    pointer_.position = position;
    pointer_.pressPosition = position;
    pointer_.pressOverUi = static_cast<bool>(hit);
    pointer_.pressHit = hit.object;
    pointer_.hit = hit.object;
    pressTarget_.Reset();

    Component* handler = HandlerFor(hit.object);
    // Built after pointer_ is filled in, since MakeEvent copies from it; the target and
    // onPointerDown listeners get the same values.
    const PointerEvent ev = MakeEvent(hit.object);
    // A press anywhere else ends the edit in progress.
    if (focused_ && focused_.get() != handler) SetFocus(nullptr);
    if (self && handler && Usable(handler)) {
        pressTarget_ = handler;
        auto* h = dynamic_cast<PointerHandler*>(handler);
        Guarded(handler, "OnUiPointerDown", [&] { h->OnUiPointerDown(ev); });
        // The focus comes after OnUiPointerDown, which may have disabled the field, hence the
        // second Usable test. Pressing the field that already has the focus changes nothing, and
        // its edit goes on.
        if (auto* field = dynamic_cast<InputField*>(handler); field && self && Usable(field)) SetFocus(field);
    }
    if (self) onPointerDown.Raise(ev);
    ui_->MarkLayoutStale();
    // With a threshold of 0 the drag starts here, within the press itself: the distance 0 is not
    // less than 0.
    if (self) CheckDrag();
}

void EventSystem::Move(Vec2 position) {
    // Compared before the position is overwritten. An event that repeats the old position sends no
    // drag step, though it can still begin a drag if the threshold was lowered.
    const bool moved = !(position == pointer_.position);
    pointer_.position = position;
    if (!pointer_.pressed) return;
    Ref<EventSystem> self(this);
    CheckDrag();
    // The move that starts a drag is its first drag step too.
    if (!self || !pointer_.dragging || !moved || !pointer_.pressed) return;
    // No hit test is made per move, so the event carries the hit from the last one, taken at the
    // press or at the end of an earlier frame.
    const PointerEvent ev = MakeEvent(pointer_.hit.get());
    if (Component* target = pressTarget_.get(); target && Usable(target)) {
        auto* h = dynamic_cast<PointerHandler*>(target);
        Guarded(target, "OnUiDrag", [&] { h->OnUiDrag(ev); });
    }
    if (self) onDrag.Raise(ev);
    ui_->MarkLayoutStale();
}

void EventSystem::CheckDrag() {
    if (!pointer_.pressed || pointer_.dragging) return;
    // A negative threshold acts as 0; squared as it is, it would otherwise count as a positive
    // distance.
    const float threshold = float(std::max(0, dragThreshold));
    const Vec2 d = pointer_.position - pointer_.pressPosition;
    // Compares squares, which avoids a root. With threshold 10, an offset of (6, 8) gives 100 and
    // starts the drag, while (6, 7) gives 85 and does not.
    if (d.x * d.x + d.y * d.y < threshold * threshold) return;
    // Set before the handlers run, so IsDragging() is true inside them and a nested check cannot
    // begin the drag twice.
    pointer_.dragging = true;
    pointer_.dragBeganThisFrame = true;
    Ref<EventSystem> self(this);
    const PointerEvent ev = MakeEvent(pointer_.hit.get());
    if (Component* target = pressTarget_.get(); target && Usable(target)) {
        auto* h = dynamic_cast<PointerHandler*>(target);
        Guarded(target, "OnUiDragBegin", [&] { h->OnUiDragBegin(ev); });
    }
    if (self) onDragBegin.Raise(ev);
    if (ui_) ui_->MarkLayoutStale();
}

// Ends the press. The target hears up, then drag end, then click, and the component's own events
// follow. A canceled release skips the hit test, so its event has no hit and no click can come of
// it.
void EventSystem::Release(Vec2 position, bool canceled) {
    Ref<EventSystem> self(this);
    pointer_.position = position;
    UiHit hit;
    if (!canceled) {
        // The release point may be the first one past the threshold. A press at (0, 0) released at
        // (20, 0) with no move between still sends drag begin before drag end.
        CheckDrag();
        if (!self) return;
        ui_->EnsureLayout();
        hit = ui_->HitTest(position);
    }
    const bool wasDragging = pointer_.dragging;
    pointer_.pressed = false;
    pointer_.dragging = false;
    pointer_.releasedThisFrame = true;
    pointer_.hit = hit.object;
    // The press is closed and its target taken out before any handler runs, so game code called
    // below sees the pointer as released.
    Ref<Component> targetRef = pressTarget_;
    pressTarget_.Reset();

    PointerEvent ev = MakeEvent(hit.object);
    ev.canceled = canceled;
    if (Component* target = targetRef.get()) {
        auto* h = dynamic_cast<PointerHandler*>(target);
        // Sent without a Usable test, so a handler disabled during the press still learns that it
        // ended; drag end and click do require it. targetRef is tested again after each call
        // because the handler may destroy itself.
        Guarded(target, "OnUiPointerUp", [&] { h->OnUiPointerUp(ev); });
        if (wasDragging && targetRef && Usable(target)) Guarded(target, "OnUiDragEnd", [&] { h->OnUiDragEnd(ev); });
        // A click: the release lands on the handler the press began on, still usable now.
        if (!canceled && targetRef && HandlerFor(hit.object) == target && Usable(target))
            Guarded(target, "OnUiClick", [&] { h->OnUiClick(ev); });
    }
    if (self && wasDragging) onDragEnd.Raise(ev);
    if (self) onPointerUp.Raise(ev);
    if (ui_) ui_->MarkLayoutStale();
}

}  // namespace eng
