// The desktop window: SDL2 with an OpenGL 3.3 core context, vsync, high-DPI drawable, and
// SDL's events turned into the engine's input (y flipped; events SDL makes up between mouse
// and touch are dropped so one drag is never seen twice).
#pragma once

#include <memory>
#include <string>

#include "engine/input/input.h"

union SDL_Event;
struct SDL_Window;

namespace eng {

class Engine;

struct WindowMetrics {
    int windowWidth = 0, windowHeight = 0;      // SDL window coordinates
    int drawableWidth = 0, drawableHeight = 0;  // pixels
};

// One SDL event as engine input; false when it is not input (or is a synthesised duplicate).
bool TranslateSdlEvent(const SDL_Event& e, const WindowMetrics& m, RawInput& out);

class SdlWindow {
public:
    // Opens a resizable window; null with `error` set when there is no display or no GL 3.3.
    static std::unique_ptr<SdlWindow> Open(int width, int height, const std::string& title, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Feeds pending events to the engine's input; window events update the display size,
    // pause on focus loss and request quit on close. Returns false once quit was asked.
    bool PumpEvents(Engine& engine);
    void Swap();
    bool VSync() const { return vsync_; }
    const WindowMetrics& Metrics() const { return metrics_; }
    void SetTextInput(bool on);
    static void* GetProcAddress(const char* name);

private:
    SdlWindow() = default;
    void UpdateMetrics();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = false;
    bool textInput_ = false;
    WindowMetrics metrics_;
};

}  // namespace eng
