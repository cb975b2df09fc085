/*
 * Turns queued raw events into per-frame pointer, touch and key state, and answers static queries
 * from that state. Live and scripted events meet in one queue, which PollInput drains once per
 * frame, applying each event to the state fields and logging what took effect. An event that would
 * end a press begun in the same frame is carried to the next poll, so code that looks once per
 * frame sees both the press and the release. While a mouse is present, one finger also produces
 * left-button events that run through the same loop.
 */
#include "engine/input/input.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace eng {

namespace {
struct KeyEntry {
    Key key;
    const char* name;
};
// Serves lookups in both directions, by exact, case-sensitive name. A key added to the enum but
// not here is named "Unknown" and cannot be found by name.
constexpr KeyEntry kKeys[] = {{Key::Escape, "Escape"}, {Key::Return, "Return"}, {Key::Backspace, "Backspace"},
                              {Key::Space, "Space"},   {Key::Tab, "Tab"},       {Key::Left, "Left"},
                              {Key::Right, "Right"},   {Key::Up, "Up"},         {Key::Down, "Down"},
                              {Key::F1, "F1"},         {Key::F2, "F2"},         {Key::F3, "F3"},
                              {Key::F12, "F12"},
                              {Key::A, "A"}, {Key::B, "B"}, {Key::C, "C"}, {Key::D, "D"}, {Key::E, "E"},
                              {Key::F, "F"}, {Key::G, "G"}, {Key::H, "H"}, {Key::I, "I"}, {Key::J, "J"},
                              {Key::K, "K"}, {Key::L, "L"}, {Key::M, "M"}, {Key::N, "N"}, {Key::O, "O"},
                              {Key::P, "P"}, {Key::Q, "Q"}, {Key::R, "R"}, {Key::S, "S"}, {Key::T, "T"},
                              {Key::U, "U"}, {Key::V, "V"}, {Key::W, "W"}, {Key::X, "X"}, {Key::Y, "Y"},
                              {Key::Z, "Z"}};

bool IsMouse(RawInput::Type t) {
    return t == RawInput::Type::MouseDown || t == RawInput::Type::MouseUp || t == RawInput::Type::MouseMove;
}
bool IsTouch(RawInput::Type t) {
    return t == RawInput::Type::TouchDown || t == RawInput::Type::TouchMove || t == RawInput::Type::TouchUp ||
           t == RawInput::Type::TouchCancel;
}
}  // namespace

const char* KeyName(Key k) {
    for (const auto& e : kKeys)
        if (e.key == k) return e.name;
    return "Unknown";
}

Key KeyFromName(const std::string& name) {
    for (const auto& e : kKeys)
        if (name == e.name) return e.key;
    return Key::Unknown;
}

const char* RawInputTypeName(RawInput::Type t) {
    switch (t) {
        case RawInput::Type::MouseDown: return "mouse_down";
        case RawInput::Type::MouseUp: return "mouse_up";
        case RawInput::Type::MouseMove: return "mouse_move";
        case RawInput::Type::TouchDown: return "touch_down";
        case RawInput::Type::TouchMove: return "touch_move";
        case RawInput::Type::TouchUp: return "touch_up";
        case RawInput::Type::TouchCancel: return "touch_cancel";
        case RawInput::Type::KeyDown: return "key_down";
        case RawInput::Type::Text: return "text";
        case RawInput::Type::MousePresent: return "mouse_present";
        case RawInput::Type::FocusLost: return "focus_lost";
    }
    return "?";
}

InputSystem::InputSystem(Engine&) {}

InputSystem* InputSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->System<InputSystem>() : nullptr;
}

void InputSystem::Push(const RawInput& e) { queue_.push_back(e); }

void InputSystem::SetScript(std::vector<Scripted> script) {
    // PollInput stops at the first event of a later frame, so the list must ascend by frame. The
    // stable sort keeps a down and an up that share frame 5 in the order they were given.
    std::stable_sort(script.begin(), script.end(), [](const Scripted& a, const Scripted& b) { return a.frame < b.frame; });
    script_ = std::move(script);
    scriptNext_ = 0;
}

void InputSystem::PollInput() {
    applied_.clear();
    // The loop below takes frames up to and including the current one, so events scripted for a
    // frame that was never polled still arrive at the next poll. They queue behind live events
    // already pushed.
    const int64_t frame = Time::Frame();
    while (scriptNext_ < script_.size() && script_[scriptNext_].frame <= frame) queue_.push_back(script_[scriptNext_++].event);
    // Recording happens before held-over events are merged in, so a delayed event is recorded
    // once, with the frame it arrived in. Mouse events made from fingers come later and are not
    // recorded; replaying the touches makes them again.
    if (recorder_)
        for (const auto& e : queue_) recorder_(frame, e);
    // Held-over events come first, then what arrived for this frame.
    for (auto& e : queue_) carry_.push_back(std::move(e));
    queue_.clear();
    queue_.swap(carry_);
    // Last frame's ends and cancels are gone; the rest start the frame stationary.
    std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches) t.phase = TouchPhase::Stationary;
    // Only the one-frame edges are reset. mouseHeld lasts across frames until something releases
    // the button.
    for (int b = 0; b < 3; ++b) mouseDown[b] = mouseUp[b] = false;
    keysDown.clear();
    text.clear();

    // A press and its release in one frame are reported over two frames: what would end a
    // pointer pressed this frame waits, with everything after it for that pointer.
    std::deque<RawInput> later;
    // Once one mouse event waits, all later ones wait too, whatever their button, so their order
    // holds. Down, up, down, up arriving together apply as: down in frame 1, up and down in frame
    // 2, up in frame 3.
    bool mouseWaits = false;
    std::vector<int> fingersWaiting;
    std::vector<int> fingersBegan;
    while (!queue_.empty()) {
        RawInput e = std::move(queue_.front());
        queue_.pop_front();
        if (IsMouse(e.type)) {
            // Keeps the index inside the three-button arrays: button 7 counts as button 2.
            int b = std::clamp(e.id, 0, 2);
            if (mouseWaits || (e.type == RawInput::Type::MouseUp && mouseDown[b])) {
                mouseWaits = true;
                later.push_back(std::move(e));
                continue;
            }
            mousePosition = e.position;
            if (e.type == RawInput::Type::MouseDown && !mouseHeld[b]) {
                mouseDown[b] = mouseHeld[b] = true;
            } else if (e.type == RawInput::Type::MouseUp && mouseHeld[b]) {
                mouseHeld[b] = false;
                mouseUp[b] = true;
            }
        } else if (IsTouch(e.type)) {
            bool waiting = std::find(fingersWaiting.begin(), fingersWaiting.end(), e.id) != fingersWaiting.end();
            bool began = std::find(fingersBegan.begin(), fingersBegan.end(), e.id) != fingersBegan.end();
            bool ends = e.type == RawInput::Type::TouchUp || e.type == RawInput::Type::TouchCancel;
            // Waiting is tracked per finger, so a quick tap by one finger does not delay another.
            // A move right after the press is still applied, because it does not end the touch.
            if (waiting || (ends && began)) {
                if (!waiting) fingersWaiting.push_back(e.id);
                later.push_back(std::move(e));
                continue;
            }
            auto it = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == e.id; });
            if (e.type == RawInput::Type::TouchDown) {
                if (it != touches.end()) continue;  // already down: a duplicate press
                touches.push_back({e.id, e.position, TouchPhase::Began});
                fingersBegan.push_back(e.id);
            } else if (it == touches.end()) {
                continue;  // moves and ends of an unknown finger
            } else if (e.type == RawInput::Type::TouchMove) {
                // A finger that began this frame keeps Began even if it also moved, so readers do
                // not miss the start; its position still updates. A move to the same position
                // leaves the phase alone.
                if (!(it->position == e.position) && it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
                it->position = e.position;
            } else {
                it->position = e.position;
                it->phase = e.type == RawInput::Type::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
            }
            MirrorFinger(e, queue_);
        } else if (e.type == RawInput::Type::KeyDown) {
            // A key pressed twice in one frame is listed once, though both events reach applied_.
            if (std::find(keysDown.begin(), keysDown.end(), e.key) == keysDown.end()) keysDown.push_back(e.key);
        } else if (e.type == RawInput::Type::Text) {
            text += e.text;
        } else if (e.type == RawInput::Type::MousePresent) {
            mousePresent = e.flag;
            if (!mousePresent) mouseFinger_ = -1;
        } else if (e.type == RawInput::Type::FocusLost) {
            mouseFinger_ = -1;
            // Canceled touches stay in the list for this frame so readers can see them, and the
            // next poll erases them.
            for (auto& t : touches) t.phase = TouchPhase::Canceled;
            for (int b = 0; b < 3; ++b)
                if (mouseHeld[b]) {
                    mouseHeld[b] = false;
                    mouseUp[b] = true;
                }
        }
        // Reached only by events that got past the continues above: a waiting event is logged in
        // the frame it takes effect, and a dropped one is not logged.
        applied_.push_back(std::move(e));
    }
    carry_ = std::move(later);
}

void InputSystem::MirrorFinger(const RawInput& touch, std::deque<RawInput>& queue) {
    if (!mousePresent) return;
    RawInput mouse;
    mouse.position = touch.position;
    mouse.id = 0;
    mouse.fromTouch = true;
    if (touch.type == RawInput::Type::TouchDown) {
        // One finger at a time owns the left button. If finger 4 presses and then finger 7, finger
        // 7 gets no mouse events, and only finger 4's moves and release are mirrored. A button
        // already held by the mouse also keeps fingers out.
        if (mouseFinger_ >= 0 || mouseHeld[0]) return;
        mouseFinger_ = touch.id;
        mouse.type = RawInput::Type::MouseDown;
    } else if (touch.id != mouseFinger_) {
        return;
    } else if (touch.type == RawInput::Type::TouchMove) {
        mouse.type = RawInput::Type::MouseMove;
    } else if (touch.type == RawInput::Type::TouchUp) {
        mouseFinger_ = -1;
        mouse.type = RawInput::Type::MouseUp;
    } else {
        // A lost finger lets go of the button without a release, as a lost focus does not
        // click either: readers see the button up with no MouseButtonUp.
        mouseFinger_ = -1;
        mouseHeld[0] = false;
        return;
    }
    // Next in line, so it is applied (or waits a frame) right after its finger.
    queue.push_front(std::move(mouse));
}

namespace {
// Gives null both without an input system and while the pointer is blocked, so button and touch
// queries then answer false, 0 or a default touch. Queries that use InputSystem::Current()
// directly, such as MousePosition and KeyDown, still answer while blocked.
const InputSystem* Sys() {
    const InputSystem* s = InputSystem::Current();
    if (s && s->PointerBlocked()) return nullptr;
    return s;
}
}  // namespace

bool Input::MousePresent() {
    const InputSystem* s = InputSystem::Current();
    return s ? s->mousePresent : true;
}
bool Input::MouseButtonDown(int b) {
    const InputSystem* s = Sys();
    return s && b >= 0 && b < 3 && s->mouseDown[b];
}
bool Input::MouseButton(int b) {
    const InputSystem* s = Sys();
    return s && b >= 0 && b < 3 && s->mouseHeld[b];
}
bool Input::MouseButtonUp(int b) {
    const InputSystem* s = Sys();
    return s && b >= 0 && b < 3 && s->mouseUp[b];
}
Vec2 Input::MousePosition() {
    const InputSystem* s = InputSystem::Current();
    return s ? s->mousePosition : Vec2{};
}
int Input::TouchCount() {
    const InputSystem* s = Sys();
    return s ? int(s->touches.size()) : 0;
}
Touch Input::GetTouch(int index) {
    const InputSystem* s = Sys();
    // An index out of range yields a default Touch, whose phase is Began and finger id 0, so it
    // looks like a real one; compare the index with TouchCount first.
    if (!s || index < 0 || index >= int(s->touches.size())) return {};
    return s->touches[size_t(index)];
}
bool Input::KeyDown(Key key) {
    const InputSystem* s = InputSystem::Current();
    return s && std::find(s->keysDown.begin(), s->keysDown.end(), key) != s->keysDown.end();
}
const std::string& Input::TextTyped() {
    // The function returns a reference, so the empty case needs a string that outlives the call.
    // The other reference is to live state, which the next poll clears.
    static const std::string empty;
    const InputSystem* s = InputSystem::Current();
    return s ? s->text : empty;
}

}  // namespace eng
