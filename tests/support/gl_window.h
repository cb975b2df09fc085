// A real window with the GL backend for render tests (skipped when there is no display; the
// test script provides a virtual one).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/gl/gl_ui_pass.h"
#include "engine/render/image.h"
#include "engine/render/render_system.h"
#include "engine/window/sdl_window.h"
#include "support/temp_dir.h"

namespace test {

class GlWindow {
public:
    bool Open(eng::Engine& engine, int w = 270, int h = 480,
              eng::GlBackend::ShaderDialect dialect = eng::GlBackend::ShaderDialect::Native) {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) return false;
        std::string error;
        window = eng::SdlWindow::Open(w, h, "render test", error);
        if (!window) return false;
        gpu = eng::GlBackend::Create(&eng::SdlWindow::GetProcAddress, error, dialect);
        if (!gpu) {
            lastError = error;
            return false;
        }
        ui = eng::GlUiPass::Create(*gpu, error);
        if (!ui) return false;
        engine.System<eng::RenderSystem>()->SetBackend(gpu.get());
        engine_ = &engine;
        return true;
    }
    ~GlWindow() {
        if (engine_) engine_->System<eng::RenderSystem>()->SetBackend(nullptr);
        ui.reset();
        gpu.reset();
        window.reset();
    }
    // Pumps events, runs a frame and reads it back.
    eng::Image Frame(double dt = 1.0 / 60.0) {
        window->PumpEvents(*engine_);
        engine_->RunFrameSeconds(dt);
        eng::Image img;
        std::string path = dir / "frame.png", error;
        if (gpu->Screenshot(path)) eng::LoadPng(path, img, error);
        window->Swap();
        return img;
    }
    std::unique_ptr<eng::SdlWindow> window;
    std::unique_ptr<eng::GlBackend> gpu;
    std::unique_ptr<eng::GlUiPass> ui;
    std::string lastError;
    TempDir dir;

private:
    eng::Engine* engine_ = nullptr;
};

// Pixel at (x, y) with y from the top, as 0..255 channels.
struct Rgb {
    int r, g, b;
};
inline Rgb PixelAt(const eng::Image& img, int x, int y) {
    size_t o = (size_t(y) * size_t(img.width) + size_t(x)) * 4;
    return {img.rgba[o], img.rgba[o + 1], img.rgba[o + 2]};
}

}  // namespace test

#define REQUIRE_GL(win, engine)                                                     \
    if (!(win).Open(engine)) GTEST_SKIP() << "no display or no OpenGL 3.3 here"
