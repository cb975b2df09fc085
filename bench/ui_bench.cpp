// UI costs: laying out one canvas and building its draw list, as every render phase does, and
// turning that list into the renderer's batch (text layout included), as frames that draw do.
#include <benchmark/benchmark.h>

#include <string>

#include "app/runtime.h"
#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"

namespace {

eng::SceneObject* Element(eng::Engine& engine, eng::SceneObject* parent, const std::string& name, eng::Vec2 anchorMin,
                          eng::Vec2 anchorMax, eng::Vec2 position, eng::Vec2 size) {
    eng::SceneObject* o = engine.CreateObject(name, parent);
    auto* r = o->AddComponent<eng::UiRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->anchoredPosition = position;
    r->sizeDelta = size;
    return o;
}

// A shop-like screen: 10 panels in a canvas group each, every panel holding 7 rows (a group of
// their own) and 7 badges; each row an image with an icon, a label with an inline sprite, a
// price label, a fill bar and a highlight, some rows popped (scaled). 500 UI elements.
int BuildScreen(eng::Engine& engine) {
    int elements = 0;
    eng::SceneObject* root = engine.CreateObject("Canvas");
    root->AddComponent<eng::Canvas>();
    auto icons = std::make_shared<eng::SpriteSet>();
    icons->name = "icons";
    for (int i = 0; i < 16; ++i) icons->Add({"", i * 32, 0, 32, 32});
    engine.System<eng::UiSystem>()->Sprites().Add("icons", icons);
    for (int p = 0; p < 10; ++p) {
        eng::SceneObject* panel =
            Element(engine, root, "Panel" + std::to_string(p), {0, 0.1f * p}, {1, 0.1f * (p + 1)}, {}, {-20, -10});
        panel->AddComponent<eng::CanvasGroup>()->alpha = 0.9f;
        panel->AddComponent<eng::UiImage>();
        ++elements;
        for (int r = 0; r < 7; ++r) {
            eng::SceneObject* row = Element(engine, panel, "Row", {r / 7.0f, 0}, {(r + 1) / 7.0f, 1}, {}, {-4, -4});
            row->AddComponent<eng::CanvasGroup>()->alpha = 0.95f;
            row->AddComponent<eng::UiImage>()->color = {0.2f, 0.3f, 0.4f, 1};
            if (r % 3 == 0) row->transform().SetLocalScale({1.05f, 1.05f, 1});
            eng::SceneObject* icon = Element(engine, row, "Icon", {0.5f, 0.7f}, {0.5f, 0.7f}, {}, {48, 48});
            icon->AddComponent<eng::UiImage>()->SetSprite(icons, r);
            eng::SceneObject* name = Element(engine, row, "Name", {0, 0.3f}, {1, 0.5f}, {}, {});
            name->AddComponent<eng::TextLabel>()->text = "Item <sprite=\"icons\" index=" + std::to_string(r) + ">";
            eng::SceneObject* price = Element(engine, row, "Price", {0, 0}, {1, 0.3f}, {}, {});
            auto* label = price->AddComponent<eng::TextLabel>();
            label->text = std::to_string(100 * (r + 1));
            label->alignment = eng::TextAlign::BottomRight;
            eng::SceneObject* fill = Element(engine, row, "Bar", {0, 0.9f}, {1, 1}, {}, {});
            auto* bar = fill->AddComponent<eng::UiImage>();
            bar->type = eng::ImageType::Filled;
            bar->SetFillAmount(0.1f * r);
            eng::SceneObject* glow = Element(engine, row, "Glow", {0, 0}, {1, 1}, {}, {8, 8});
            glow->AddComponent<eng::UiImage>()->color = {1, 1, 0.6f, 0.25f};
            elements += 6;
        }
        for (int b = 0; b < 7; ++b) {
            eng::SceneObject* badge = Element(engine, panel, "Badge", {1, 1}, {1, 1}, {-10.0f * b, -10}, {20, 20});
            badge->AddComponent<eng::UiImage>();
            ++elements;
        }
    }
    return elements;
}

void BM_UiLayout500(benchmark::State& state) {
    eng::App::SetDisplay(1080, 1920);
    app::Runtime runtime;
    eng::Engine& engine = runtime.engine();
    const int elements = BuildScreen(engine);
    eng::UiSystem* ui = engine.System<eng::UiSystem>();
    ui->BuildDrawList();  // labels parse their text once
    size_t items = 0;
    for (auto _ : state) {
        const eng::UiDrawList& list = ui->BuildDrawList();
        items = list.items.size();
        benchmark::DoNotOptimize(list.items.data());
    }
    state.counters["elements"] = double(elements);
    state.counters["draw_items"] = double(items);
}
BENCHMARK(BM_UiLayout500)->Unit(benchmark::kMicrosecond);

void BM_UiBatch500(benchmark::State& state) {
    eng::App::SetDisplay(1080, 1920);
    app::Runtime runtime;
    eng::Engine& engine = runtime.engine();
    BuildScreen(engine);
    eng::UiSystem* ui = engine.System<eng::UiSystem>();
    ui->BuildDrawList();
    ui->BuildBatch();  // the glyphs are rasterised once
    size_t vertices = 0, runs = 0;
    for (auto _ : state) {
        ui->BuildDrawList();
        const eng::UiBatch& batch = ui->BuildBatch();
        vertices = batch.vertices.size();
        runs = batch.runs.size();
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    state.counters["vertices"] = double(vertices);
    state.counters["runs"] = double(runs);
}
BENCHMARK(BM_UiBatch500)->Unit(benchmark::kMicrosecond);

}  // namespace
