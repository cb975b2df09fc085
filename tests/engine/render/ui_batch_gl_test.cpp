// The GL backend drawing a UI batch made by hand: runs clip to their rect and only there, and
// decoded textures are uploaded once and again when their pixels change.
#include <gtest/gtest.h>

#include "engine/render/texture.h"
#include "engine/render/ui_batch.h"
#include "support/gl_window.h"
#include "support/harness.h"

namespace {

eng::UiVertex At(float x, float y, float u, float v, eng::Color c) { return {{x, y, 0}, {u, v}, c}; }

// A quad over the pixels [x0, x1] × [y0, y1], the whole texture across it.
void Rect(eng::UiBatch& b, float x0, float y0, float x1, float y1, eng::Color c) {
    b.Quad(At(x0, y0, 0, 0, c), At(x1, y0, 1, 0, c), At(x1, y1, 1, 1, c), At(x0, y1, 0, 1, c));
}

class UiBatchRender : public ::testing::Test {
protected:
    // Draws the batch alone over a black frame of the window's size.
    eng::Image Draw(const eng::UiBatch& batch) {
        eng::FrameData f;
        f.width = size.width;
        f.height = size.height;
        f.skyColor = {0, 0, 0, 1};
        f.ui = &batch;
        win.gpu->Render(f);
        eng::Image img;
        EXPECT_TRUE(win.gpu->ReadFrame(img));
        return img;
    }
    test::World world;
    test::GlWindow win;
    eng::Image size;
};

TEST_F(UiBatchRender, RunsDrawOnlyInsideTheirClipRect) {
    REQUIRE_GL(win, world.engine);
    size = win.Frame();
    ASSERT_GT(size.width, 0);
    const int w = size.width, h = size.height;
    eng::UiBatch batch;
    const eng::UiClipRect leftHalf{0, 0, w / 2, h};
    batch.Use(eng::UiSpace::Screen, nullptr, &leftHalf);
    Rect(batch, 0, 0, float(w), float(h), {1, 0, 0, 1});
    batch.Use(eng::UiSpace::Screen, nullptr);
    Rect(batch, float(w - 20), float(h - 20), float(w), float(h), {0, 1, 0, 1});
    ASSERT_EQ(batch.runs.size(), 2u);
    auto img = Draw(batch);
    ASSERT_EQ(img.width, w);
    auto left = test::PixelAt(img, w / 4, h / 2), right = test::PixelAt(img, 3 * w / 4, h / 2);
    EXPECT_GT(left.r, 250);
    EXPECT_LT(right.r, 5) << "outside the clip rect";
    EXPECT_GT(test::PixelAt(img, w - 5, 5).g, 250) << "the next run draws unclipped (y from the top here)";
    // The scissor is off again for the next frame's clear.
    eng::UiBatch none;
    auto cleared = Draw(none);
    EXPECT_LT(test::PixelAt(cleared, w / 4, h / 2).r, 5);
    EXPECT_EQ(win.gpu->GlErrors(), 0);
}

TEST_F(UiBatchRender, TexturesFollowTheirVersion) {
    REQUIRE_GL(win, world.engine);
    size = win.Frame();
    ASSERT_GT(size.width, 0);
    const int w = size.width, h = size.height;
    eng::Texture tex;
    tex.image.width = 2;
    tex.image.height = 1;
    tex.image.rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red, blue
    eng::UiBatch batch;
    batch.Use(eng::UiSpace::Screen, &tex);
    Rect(batch, 0, 0, float(w), float(h), eng::Color::White());
    auto img = Draw(batch);
    ASSERT_EQ(img.width, w);
    EXPECT_GT(test::PixelAt(img, 2, h / 2).r, 200);
    EXPECT_GT(test::PixelAt(img, w - 3, h / 2).b, 200);
    tex.image.rgba = {0, 0, 255, 255, 255, 0, 0, 255};  // blue, red
    auto same = Draw(batch);
    EXPECT_GT(same.rgba.size(), 0u);
    EXPECT_GT(test::PixelAt(same, 2, h / 2).r, 200) << "unchanged version: the GPU copy stays";
    ++tex.version;
    auto swapped = Draw(batch);
    EXPECT_GT(test::PixelAt(swapped, 2, h / 2).b, 200);
    EXPECT_GT(test::PixelAt(swapped, w - 3, h / 2).r, 200);
    EXPECT_EQ(win.gpu->GlErrors(), 0);
}

}  // namespace
