// Frame cost under the real GL backend (Mesa's software renderer in CI): a match-sized scene
// against an empty clear-and-swap frame in the same run. Needs a display (Xvfb works).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/runtime.h"
#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/gl/gl_ui_pass.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_rect.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/window/sdl_window.h"

namespace {

// Owns the window, the GL backend and the UI pass. Members are destroyed in reverse order, so the
// UI pass goes before the backend it was created from, and the backend before the window.
struct Gpu {
    std::unique_ptr<eng::SdlWindow> window;
    std::unique_ptr<eng::GlBackend> backend;
    std::unique_ptr<eng::GlUiPass> ui;
    // Each stage needs the one before it: GL functions are looked up through the window, and the
    // UI pass is created from the backend. The engine is given the backend only once all three
    // exist, so after a false return it holds no pointer into this object.
    bool Open(eng::Engine& e, int w, int h) {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) return false;
        std::string error;
        window = eng::SdlWindow::Open(w, h, "bench", error);
        if (!window) return false;
        backend = eng::GlBackend::Create(&eng::SdlWindow::GetProcAddress, error);
        if (!backend) return false;
        ui = eng::GlUiPass::Create(*backend, error);
        if (!ui) return false;
        e.System<eng::RenderSystem>()->SetBackend(backend.get());
        return true;
    }
};

std::shared_ptr<eng::Material> Mat(eng::Color c, const char* shader = "Standard") {
    auto m = std::make_shared<eng::Material>();
    m->shader = shader;
    m->color = c;
    return m;
}

void Add(eng::Engine& e, const char* mesh, eng::Vec3 p, eng::Vec3 s, std::shared_ptr<eng::Material> m,
         eng::SceneObject* parent = nullptr) {
    auto* o = e.CreateObject("part", parent);
    o->transform().SetLocalPosition(p);
    o->transform().SetLocalScale(s);
    auto* r = o->AddComponent<eng::MeshRenderer>();
    r->mesh = eng::Mesh::Load(mesh);
    r->sharedMaterials = {m};
}

void BuildArena(eng::Engine& e) {
    auto* cam = e.CreateObject("Camera");
    cam->transform().SetPosition({0, 12, -12});
    cam->transform().SetRotation(eng::Quat::Euler(45, 0, 0));
    cam->AddComponent<eng::Camera>();
    auto* light = e.CreateObject("Light");
    light->transform().SetRotation(eng::Quat::Euler(50, 30, 0));
    light->AddComponent<eng::DirectionalLight>();
    Add(e, "Plane", {0, -0.3f, 0}, {6, 1, 6}, Mat({0.2f, 0.5f, 0.9f, 0.8f}, "Water"));
    Add(e, "Box", {0, -0.5f, 0}, {20, 1, 20}, Mat({0.9f, 0.9f, 0.85f, 1}));
    auto body = Mat({0.9f, 0.3f, 0.3f, 1});
    for (int c = 0; c < 15; ++c) {
        auto* root = e.CreateObject("Character");
        root->transform().SetPosition({float(c % 5) * 3 - 6, 0, float(c / 5) * 3 - 3});
        // 15 characters of 40 parts make 600 renderers sharing one material. Every third part is a
        // sphere, and heights run from 0.2 to 0.2 + 39 * 0.04 = 1.76.
        for (int p = 0; p < 40; ++p)
            Add(e, p % 3 ? "Box" : "Sphere", {float(p % 4) * 0.1f - 0.15f, 0.2f + float(p) * 0.04f, 0}, {0.2f, 0.2f, 0.2f},
                body, root);
    }
    auto block = Mat({0.3f, 0.6f, 0.95f, 1});
    // Three layers of 100 blocks, each five rows of 20. Block 137 is column 17, layer 1, row 6 % 5
    // = 1, so it sits at x 7.5, y 0.6, z -6.
    for (int b = 0; b < 300; ++b)
        Add(e, "Box", {float(b % 20) - 9.5f, 0.2f + float(b / 100) * 0.4f, float((b / 20) % 5) * 2 - 8}, {0.4f, 0.4f, 0.4f}, block);
}

// A HUD of 50 elements: panels, icons and labels.
void BuildCanvas(eng::Engine& e) {
    auto* root = e.CreateObject("Canvas");
    root->SetActive(false);
    root->AddComponent<eng::Canvas>();
    root->AddComponent<eng::UiRect>()->SetStretch();
    root->SetActive(true);
    for (int i = 0; i < 25; ++i) {
        auto* panel = e.CreateObject("Panel", root);
        // Five columns by five rows: panel 13 gets 3 / 4 = 0.75 across and an offset of -100 - 2 *
        // 90 = -280.
        panel->AddComponent<eng::UiRect>()->SetPoint({float(i % 5) / 4.0f, 1}, {0, -100.0f - float(i / 5) * 90}, {200, 80});
        panel->AddComponent<eng::UiImage>()->color = {0.1f, 0.1f, 0.2f, 0.6f};
        auto* label = e.CreateObject("Label", panel);
        label->AddComponent<eng::UiRect>()->SetStretch();
        auto* t = label->AddComponent<eng::TextLabel>();
        t->text = "Blocks " + std::to_string(i);
        t->fontSize = 40;
    }
}

// The library may call this more than once while it settles on an iteration count; each call
// builds the engine, window and scene anew, outside the timed loop.
void RunFrames(benchmark::State& state, bool scene, bool shadows = true, int w = 720, int h = 1280) {
    app::Runtime runtime("");
    eng::Engine& engine = runtime.engine();
    Gpu gpu;
    if (!gpu.Open(engine, w, h)) {
        state.SkipWithError("no display");
        return;
    }
    if (scene) {
        BuildArena(engine);
        BuildCanvas(engine);
    }
    for (auto* l : engine.FindAll<eng::DirectionalLight>()) l->shadows = shadows;
    // Untimed frames, so that work done only on first use stays out of the measurement.
    for (int i = 0; i < 5; ++i) {
        engine.RunFrameSeconds(1.0 / 60.0);
        gpu.window->Swap();
    }
    for (auto _ : state) {
        gpu.window->PumpEvents(engine);
        // Engine time advances 1/60 s per frame however long the frame really takes, so the
        // simulated step doesn't depend on the machine's speed.
        engine.RunFrameSeconds(1.0 / 60.0);
        gpu.window->Swap();
    }
    // A rate counter is divided by the elapsed time: 120 iterations in 2 s report 60.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // gpu is declared after runtime and so is destroyed first; without this the render system
    // would be left pointing at a dead backend.
    engine.System<eng::RenderSystem>()->SetBackend(nullptr);
}

void BM_RenderClearAndSwap(benchmark::State& state) { RunFrames(state, false); }
void BM_RenderArena720x1280(benchmark::State& state) { RunFrames(state, true); }

// Wall-clock time is used because CPU time of this thread would miss waiting in the swap and work
// done on other threads.
BENCHMARK(BM_RenderClearAndSwap)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RenderArena720x1280)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
