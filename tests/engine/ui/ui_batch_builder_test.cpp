// The batch the UI layer hands to the renderer, built headless: a filled image turns into its
// triangulated fill, a sprite into its cell's UVs on the decoded sheet, a label into glyph quads
// from the font atlas; world labels come first, and frames that draw nothing build no batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/render/ui_batch.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/world_text_label.h"
#include "support/harness.h"
#include "support/temp_dir.h"

using eng::Vec2;

namespace {

// An asset folder with a 100 x 50 sprite sheet holding one 30 x 10 cell at (10, 20).
std::string SheetAssets(const test::TempDir& dir) {
    dir.Write("project.json", R"({"appId": "ui-batch-test"})");
    dir.Write("sprites/sheet.json", R"({"image": "sheet.png", "cells": [{"name": "bar", "x": 10, "y": 20, "w": 30, "h": 10}]})");
    eng::Image img;
    img.width = 100;
    img.height = 50;
    img.rgba.assign(size_t(img.width) * size_t(img.height) * 4, 255);
    std::string error;
    EXPECT_TRUE(eng::SavePng(dir / "sprites/sheet.png", img, error)) << error;
    return dir.Path();
}

struct Corner {
    Vec2 position;
    Vec2 uv;
};

void ExpectVertices(const eng::UiBatch& batch, const eng::UiRun& run, const std::vector<Corner>& expected,
                    eng::Color color) {
    ASSERT_EQ(run.vertexCount, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const eng::UiVertex& v = batch.vertices[run.firstVertex + i];
        EXPECT_NEAR(v.position.x, expected[i].position.x, 1e-3f);
        EXPECT_NEAR(v.position.y, expected[i].position.y, 1e-3f);
        EXPECT_EQ(v.position.z, 0.0f);
        EXPECT_NEAR(v.uv.x, expected[i].uv.x, 1e-5f);
        EXPECT_NEAR(v.uv.y, expected[i].uv.y, 1e-5f);
        EXPECT_EQ(v.color.r, color.r);
        EXPECT_EQ(v.color.a, color.a);
    }
}

// A 540 x 960 display and a canvas of the same reference size: canvas units are pixels.
class UiBatchBuild : public ::testing::Test {
protected:
    UiBatchBuild() : world(SheetAssets(dir)) {}
    void SetUp() override {
        eng::App::SetDisplay(540, 960);
        canvas = world.engine.CreateObject("Canvas");
        canvas->AddComponent<eng::Canvas>()->referenceResolution = {540, 960};
    }
    void TearDown() override { eng::App::SetDisplay(1080, 1920); }

    // A rect whose centre sits at `center` pixels from the lower-left corner.
    eng::SceneObject* Box(const std::string& name, Vec2 center, Vec2 size) {
        eng::SceneObject* o = world.engine.CreateObject(name, canvas);
        o->AddComponent<eng::UiRect>()->SetPoint({0, 0}, center, size);
        return o;
    }
    eng::UiSystem& Ui() { return *world.engine.System<eng::UiSystem>(); }
    eng::RenderSystem& Renderer() { return *world.engine.System<eng::RenderSystem>(); }
    const eng::UiBatch& Build() {
        Ui().BuildDrawList();
        return Ui().BuildBatch();
    }

    test::TempDir dir;
    test::World world;
    eng::SceneObject* canvas = nullptr;
};

TEST_F(UiBatchBuild, FillSpriteAndLabelBecomeRunsOfTriangles) {
    const eng::Color fillColor{0.25f, 0.5f, 1, 0.75f}, labelColor{1, 0.5f, 0, 1};
    auto* fill = Box("Timer", {100, 200}, {100, 100})->AddComponent<eng::UiImage>();
    fill->color = fillColor;
    fill->type = eng::ImageType::Filled;
    fill->fillMethod = eng::FillMethod::Radial360;
    fill->SetFillAmount(0.25f);
    auto sheet = test::AssetsOf(world.engine).LoadAsset<eng::SpriteSet>("sheet");
    ASSERT_NE(sheet, nullptr);
    Box("Bar", {400, 100}, {60, 20})->AddComponent<eng::UiImage>()->SetSprite(sheet, "bar");
    auto* label = Box("Label", {270, 480}, {300, 100})->AddComponent<eng::TextLabel>();
    label->text = "Hi";
    label->fontSize = 40;
    label->color = labelColor;

    const eng::UiBatch& batch = Build();
    ASSERT_EQ(batch.runs.size(), 3u) << "one run per texture change, in draw order";
    for (const eng::UiRun& run : batch.runs) {
        EXPECT_EQ(run.space, eng::UiSpace::Screen);
        EXPECT_FALSE(run.clipped) << "no element clips today: every run may use the whole drawable";
    }

    // A quarter of a clockwise sweep from the top: the fan's centre, the top middle, the
    // top-right corner and the middle of the right edge, as two triangles.
    const eng::UiRun& timer = batch.runs[0];
    EXPECT_EQ(timer.texture, nullptr) << "a plain coloured fill";
    ExpectVertices(batch, timer,
                   {{{100, 200}, {0.5f, 0.5f}}, {{100, 250}, {0.5f, 1}}, {{150, 250}, {1, 1}},
                    {{100, 200}, {0.5f, 0.5f}}, {{150, 250}, {1, 1}}, {{150, 200}, {1, 0.5f}}},
                   fillColor);

    // The cell's pixels count from the sheet's top-left; v runs up from its bottom row.
    const eng::UiRun& bar = batch.runs[1];
    ASSERT_NE(bar.texture, nullptr);
    EXPECT_EQ(bar.texture, Renderer().Textures().Get("sprites/sheet.png")) << "decoded once, by the render system";
    EXPECT_EQ(bar.texture->image.width, 100);
    EXPECT_EQ(bar.texture->image.height, 50);
    const Vec2 u0v0{0.1f, 0.4f}, u1v0{0.4f, 0.4f}, u1v1{0.4f, 0.6f}, u0v1{0.1f, 0.6f};
    ExpectVertices(batch, bar,
                   {{{370, 90}, u0v0}, {{430, 90}, u1v0}, {{430, 110}, u1v1},
                    {{370, 90}, u0v0}, {{430, 110}, u1v1}, {{370, 110}, u0v1}},
                   eng::Color::White());

    // Two glyph quads from the atlas at 40 px (one canvas unit is one pixel), centred in the
    // label's rect, in the label's colour.
    eng::FontAtlas& font = Renderer().Font();
    ASSERT_TRUE(font.IsOpen());
    const eng::UiRun& text = batch.runs[2];
    EXPECT_EQ(text.texture, &font.AtlasTexture());
    ASSERT_EQ(text.vertexCount, 12u);
    const eng::Glyph& h = font.Get('H', 40);
    const eng::UiVertex* q = &batch.vertices[text.firstVertex];
    EXPECT_NEAR(q[2].position.x - q[0].position.x, float(h.width), 1e-3f);
    EXPECT_NEAR(q[2].position.y - q[0].position.y, float(h.height), 1e-3f);
    EXPECT_EQ(q[0].uv.x, h.u0);
    EXPECT_EQ(q[0].uv.y, h.v1) << "the atlas is addressed from its top row";
    EXPECT_EQ(q[2].uv.x, h.u1);
    EXPECT_EQ(q[2].uv.y, h.v0);
    float left = 1e9f, right = -1e9f;
    for (uint32_t i = 0; i < text.vertexCount; ++i) {
        const eng::UiVertex& v = q[i];
        EXPECT_EQ(v.color.g, labelColor.g);
        EXPECT_GT(v.position.y, 430.0f);
        EXPECT_LT(v.position.y, 530.0f);
        left = std::min(left, v.position.x);
        right = std::max(right, v.position.x);
    }
    EXPECT_NEAR((left + right) * 0.5f, 270.0f, 3.0f);
    EXPECT_GT(font.Version(), 1u) << "the glyphs were rasterised into the atlas for the backend to upload";
}

TEST_F(UiBatchBuild, WorldLabelsComeFirstAndOnlyWithACamera) {
    auto* named = world.engine.CreateObject("Name");
    named->transform().SetPosition({1, 2, 3});
    auto* label = named->AddComponent<eng::WorldTextLabel>();
    label->text = "Bot";
    label->size = {200, 60};
    Box("Panel", {270, 480}, {100, 100})->AddComponent<eng::UiImage>();

    struct Case {
        const char* name;
        bool camera;
        size_t worldRuns;
    };
    const Case cases[] = {{"no camera: no 3D view to put them in", false, 0}, {"seen from a camera", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.camera) {
            auto* cam = world.engine.CreateObject("Camera");
            cam->transform().SetPosition({1, 2, -5});
            cam->AddComponent<eng::Camera>();
        }
        const eng::UiBatch& batch = Build();
        ASSERT_EQ(batch.runs.size(), c.worldRuns + 1);
        const eng::UiRun& first = batch.runs[0];
        if (c.worldRuns) {
            EXPECT_EQ(first.space, eng::UiSpace::World);
            EXPECT_EQ(first.texture, &Renderer().Font().AtlasTexture());
            EXPECT_EQ(first.vertexCount, 18u) << "three glyphs";
            for (uint32_t i = 0; i < first.vertexCount; ++i) {
                const eng::Vec3 p = batch.vertices[first.firstVertex + i].position;
                EXPECT_NEAR(p.x, 1, 1.0f) << "within the label's 2 x 0.6 world units";
                EXPECT_NEAR(p.y, 2, 0.3f);
                EXPECT_NEAR(p.z, 3, 1e-4f) << "in the plane of its transform";
            }
        }
        EXPECT_EQ(batch.runs.back().space, eng::UiSpace::Screen) << "canvases draw over world labels";
    }
}

// A font name that says "Bold" draws from the bold face's own atlas, in screen canvases and in
// the world alike; any other name keeps the regular face. The two faces lay the same text out
// at different widths, so a label cannot silently fall back without the test seeing it.
TEST_F(UiBatchBuild, BoldFontNamesDrawFromTheBoldAtlas) {
    eng::FontAtlas& regular = Renderer().Font();
    eng::FontAtlas& bold = Renderer().BoldFont();
    ASSERT_TRUE(regular.IsOpen());
    ASSERT_NE(&bold, &regular) << "the bold face is installed with the regular one";
    EXPECT_GT(bold.Measure("Play", 40), regular.Measure("Play", 40));
    auto* cam = world.engine.CreateObject("Camera");
    cam->transform().SetPosition({1, 2, -5});
    cam->AddComponent<eng::Camera>();
    auto* label = Box("Label", {270, 480}, {300, 100})->AddComponent<eng::TextLabel>();
    label->text = "Play";
    auto* named = world.engine.CreateObject("Name");
    named->transform().SetPosition({1, 2, 3});
    auto* worldLabel = named->AddComponent<eng::WorldTextLabel>();
    worldLabel->text = "Bot";
    worldLabel->size = {200, 60};

    struct Case {
        const char* font;
        bool bold;
    };
    const Case cases[] = {{"DejaVu Sans", false}, {"DejaVu Sans Bold", true}, {"", false}, {"bold", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        label->font = c.font;
        worldLabel->font = c.font;
        const eng::UiBatch& batch = Build();
        ASSERT_EQ(batch.runs.size(), 2u);
        const eng::Texture* want = c.bold ? &bold.AtlasTexture() : &regular.AtlasTexture();
        EXPECT_EQ(batch.runs[0].space, eng::UiSpace::World);
        EXPECT_EQ(batch.runs[0].texture, want);
        EXPECT_EQ(batch.runs[1].space, eng::UiSpace::Screen);
        EXPECT_EQ(batch.runs[1].texture, want);
    }
}

TEST_F(UiBatchBuild, HeadlessFramesBuildNoBatch) {
    auto* label = Box("Label", {270, 480}, {300, 100})->AddComponent<eng::TextLabel>();
    label->text = "Score";
    world.RunFrames(3);
    EXPECT_FALSE(Ui().DrawList().items.empty()) << "the draw list is built every frame";
    EXPECT_TRUE(Ui().Batch().Empty()) << "no text layout without a backend that draws";
    EXPECT_FALSE(Ui().BuildBatch().Empty());
}

}  // namespace
