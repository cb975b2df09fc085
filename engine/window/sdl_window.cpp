/*
 * Opens an SDL window with an OpenGL context and turns SDL's event queue into engine input.
 * PumpEvents drains the queue: quit and window events are handled there, and the rest go through
 * TranslateSdlEvent, which relies on the cached WindowMetrics to place pointers in drawable
 * pixels. Those metrics are refreshed on opening and on each size event, and passed on to App at
 * the same time.
 */
#include "engine/window/sdl_window.h"

#include <SDL.h>

#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace eng {

namespace {

// Letters map by offset, so Key's letters must stay contiguous and in alphabetical order: SDLK_c
// is SDLK_a + 2 and becomes Key::A + 2. Keys not listed give Unknown, which TranslateSdlEvent
// drops.
Key MapKey(SDL_Keycode k) {
    // The letter keycodes are the lower-case characters, whatever the keyboard layout names
    // the key.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(int(Key::A) + int(k - SDLK_a));
    switch (k) {
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_SPACE: return Key::Space;
        case SDLK_TAB: return Key::Tab;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_F1: return Key::F1;
        case SDLK_F2: return Key::F2;
        case SDLK_F3: return Key::F3;
        case SDLK_F12: return Key::F12;
        default: return Key::Unknown;
    }
}

// Scales window coordinates to drawable pixels and flips y so that it grows upwards. With an
// 800x600 window over a 1600x1200 drawable, (100, 50) becomes (200, 1200 - 100) = (200, 1100). A
// zero window size falls back to a scale of 1 instead of dividing by zero.
Vec2 WindowToPixels(int x, int y, const WindowMetrics& m) {
    float sx = m.windowWidth > 0 ? float(m.drawableWidth) / float(m.windowWidth) : 1.0f;
    float sy = m.windowHeight > 0 ? float(m.drawableHeight) / float(m.windowHeight) : 1.0f;
    return {float(x) * sx, float(m.drawableHeight) - float(y) * sy};
}

// SDL numbers the middle button before the right one; here right is 1 and middle is 2. Other
// buttons give -1 and produce no input.
int MouseButtonIndex(uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

bool TranslateSdlEvent(const SDL_Event& e, const WindowMetrics& m, RawInput& out) {
    // Cleared first, so a reused `out` carries nothing over from an earlier event, even when the
    // result is false.
    out = RawInput{};
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;  // made from a touch
            int b = MouseButtonIndex(e.button.button);
            if (b < 0) return false;
            out.type = e.type == SDL_MOUSEBUTTONDOWN ? RawInput::Type::MouseDown : RawInput::Type::MouseUp;
            out.id = b;
            out.position = WindowToPixels(e.button.x, e.button.y, m);
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            out.type = RawInput::Type::MouseMove;
            out.position = WindowToPixels(e.motion.x, e.motion.y, m);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;  // made from the mouse
            out.type = e.type == SDL_FINGERDOWN   ? RawInput::Type::TouchDown
                       : e.type == SDL_FINGERUP ? RawInput::Type::TouchUp
                                                : RawInput::Type::TouchMove;
            // The mask keeps the low 31 bits of SDL's 64-bit finger id, so the result fits an int
            // and is never negative.
            out.id = int(e.tfinger.fingerId & 0x7fffffff);
            // Finger coordinates are fractions of the window, not window units, so they scale by
            // the drawable size directly: y = 0.25 at a height of 1200 gives 900 from the bottom.
            out.position = {e.tfinger.x * float(m.drawableWidth), (1.0f - e.tfinger.y) * float(m.drawableHeight)};
            return true;
        case SDL_KEYDOWN: {
            // Auto-repeat is dropped, so a held key gives a single KeyDown.
            if (e.key.repeat) return false;
            Key k = MapKey(e.key.keysym.sym);
            if (k == Key::Unknown) return false;
            out.type = RawInput::Type::KeyDown;
            out.key = k;
            return true;
        }
        case SDL_TEXTINPUT:
            out.type = RawInput::Type::Text;
            out.text = e.text.text;
            return true;
        default: return false;
    }
}

std::unique_ptr<SdlWindow> SdlWindow::Open(int width, int height, const std::string& title, std::string& error) {
    // Without these SDL turns every touch into a mouse event too (and the other way round).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return nullptr;
    }
    // The GL attributes must be set before the window is created, because SDL picks the window's
    // pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // The swap interval applies to the current context, so the context is made current first.
    // vsync_ records whether the driver accepted the interval.
    SDL_GL_MakeCurrent(w->window_, w->context_);
    w->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    w->UpdateMetrics();
    // SDL may start with text input already on; stopping it here makes the real state agree with
    // textInput_, which starts false and which SetTextInput trusts.
    SDL_StopTextInput();
    return w;
}

SdlWindow::~SdlWindow() {
    // The context goes before the window it was made for. It is null when Open gave up on creating
    // it.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void* SdlWindow::GetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

void SdlWindow::UpdateMetrics() {
    SDL_GetWindowSize(window_, &metrics_.windowWidth, &metrics_.windowHeight);
    SDL_GL_GetDrawableSize(window_, &metrics_.drawableWidth, &metrics_.drawableHeight);
    App::SetDisplay(metrics_.drawableWidth, metrics_.drawableHeight);
}

void SdlWindow::SetTextInput(bool on) {
    // PumpEvents calls this on every pump, so SDL is only told about changes.
    if (on == textInput_) return;
    textInput_ = on;
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

bool SdlWindow::PumpEvents(Engine& engine) {
    auto* input = engine.System<InputSystem>();
    // A quit does not end the loop: the events still queued are handled before false is returned.
    bool keepRunning = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: keepRunning = false; break;
            case SDL_APP_WILLENTERBACKGROUND: {
                // The input system hears of the lost focus before the engine pauses.
                RawInput lost;
                lost.type = RawInput::Type::FocusLost;
                if (input) input->Push(lost);
                engine.Pause();
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    // Updated in queue order, so pointer events after a resize in the same pump
                    // are already converted with the new size.
                    UpdateMetrics();
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    RawInput lost;
                    lost.type = RawInput::Type::FocusLost;
                    if (input) input->Push(lost);
                    engine.Pause();
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    keepRunning = false;
                }
                break;
            default: {
                RawInput r;
                if (input && TranslateSdlEvent(e, metrics_, r)) input->Push(r);
                break;
            }
        }
    }
    // Input systems ask for text entry through textInputWanted; it is read once, after the queue
    // is empty.
    if (input) SetTextInput(input->textInputWanted);
    return keepRunning;
}

void SdlWindow::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace eng
