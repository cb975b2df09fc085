// Pointer, touch and key state for the current frame, polled once per frame from raw events
// (the window backend's, or an input script's in headless runs). Pixels, x right, y up.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/math.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

// The letters run A to Z without a gap, so a backend maps a contiguous letter range in one step.
enum class Key {
    Unknown, Escape, Return, Backspace, Space, Tab, Left, Right, Up, Down, F1, F2, F3, F12,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z
};

const char* KeyName(Key k);
Key KeyFromName(const std::string& name);

// One event from a backend, before frame rules are applied.
struct RawInput {
    enum class Type { MouseDown, MouseUp, MouseMove, TouchDown, TouchMove, TouchUp, TouchCancel, KeyDown, Text,
                      MousePresent, FocusLost };
    Type type = Type::MouseMove;
    Vec2 position;
    int id = 0;        // mouse button or finger id
    Key key = Key::Unknown;
    std::string text;  // Text: UTF-8
    bool flag = false; // MousePresent: the new value
    bool fromTouch = false;  // a left-button event the input layer made from a finger
};

const char* RawInputTypeName(RawInput::Type t);

class InputSystem : public EngineSystem {
public:
    explicit InputSystem(Engine& engine);
    static InputSystem* Current();

    // Backends queue events between frames; phase 3 turns them into this frame's state.
    void Push(const RawInput& e);
    void PollInput() override;

    // Scripted events (headless runs): each is pushed in phase 3 of its frame, through the same
    // path as live events.
    struct Scripted {
        int64_t frame;
        RawInput event;
    };
    void SetScript(std::vector<Scripted> script);
    // Records every event as it arrives, in the script format, with its frame.
    void SetRecorder(std::function<void(int64_t frame, const RawInput&)> recorder) { recorder_ = std::move(recorder); }

    // A pointer grab (e.g. a full-screen ad) hides the pointer from the game and the UI.
    void SetPointerBlocked(bool blocked) { pointerBlocked_ = blocked; }
    bool PointerBlocked() const { return pointerBlocked_; }

    // Frame state.
    bool mousePresent = true;
    bool mouseDown[3] = {false, false, false};
    bool mouseHeld[3] = {false, false, false};
    bool mouseUp[3] = {false, false, false};
    Vec2 mousePosition;
    std::vector<Touch> touches;  // in the order the touches began
    std::vector<Key> keysDown;
    std::string text;            // typed this frame
    bool textInputWanted = false;  // a text field has focus: the window turns text input on

    // Every event applied this frame, in order (recording, tests, and the UI event system,
    // which replays mouse, text and key events from it).
    const std::vector<RawInput>& AppliedThisFrame() const { return applied_; }

private:
    std::deque<RawInput> queue_;   // arrived since the last poll
    std::deque<RawInput> carry_;   // held over from the last frame by the two-frame rule
    std::vector<Scripted> script_;
    size_t scriptNext_ = 0;
    std::function<void(int64_t, const RawInput&)> recorder_;
    std::vector<RawInput> applied_;
    bool pointerBlocked_ = false;
    // Where a mouse is present, the game and the UI read only the mouse; the first finger
    // down (while the left button is up) then also drives the left button, so a touchscreen
    // next to a mouse steers too. The finger stays in the touch list as well.
    int mouseFinger_ = -1;
    void MirrorFinger(const RawInput& touch, std::deque<RawInput>& queue);
};

// Game-facing queries on the current engine's input.
class Input {
public:
    static bool MousePresent();
    static bool MouseButtonDown(int button);
    static bool MouseButton(int button);
    static bool MouseButtonUp(int button);
    static Vec2 MousePosition();
    static int TouchCount();
    static Touch GetTouch(int index);
    // The key went down in this frame: true for the one frame of the press, however long the
    // key is then held (the backends drop key repeats).
    static bool KeyDown(Key key);
    static const std::string& TextTyped();
};

}  // namespace eng
