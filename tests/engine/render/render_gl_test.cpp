// Drawing into a real window: colours where the scene puts them, the left/right convention,
// blending, resizing, and no GL error along the way.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <SDL.h>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "support/gl_window.h"
#include "support/harness.h"

using eng::Vec3;

namespace {

// Builds small scenes in a test world, draws them through a real GL window and checks pixels read
// back from the finished frame. Helper functions create the materials, mesh objects and a canvas,
// and a fixture supplies a camera and a black sky, so a bright channel can only come from
// something the test placed. The window has to be opened on the engine before a frame is asked
// for, and the image is checked for a size before its pixels are read. The closing test does
// without the fixture, because it draws one scene through two windows in turn and compares the
// pictures.
std::shared_ptr<eng::Material> Flat(eng::Color c, const char* shader = "Unlit") {
    auto m = std::make_shared<eng::Material>();
    m->shader = shader;
    m->color = c;
    return m;
}

// The material goes in as the single entry of sharedMaterials, even when m is null; the magenta
// fallback check relies on that. The returned pointer is the component added to the new object,
// not something the caller owns.
eng::MeshRenderer* Thing(eng::Engine& e, const char* name, const char* mesh, Vec3 pos, std::shared_ptr<eng::Material> m,
                         Vec3 scale = {1, 1, 1}) {
    auto* o = e.CreateObject(name);
    o->transform().SetPosition(pos);
    o->transform().SetLocalScale(scale);
    auto* r = o->AddComponent<eng::MeshRenderer>();
    r->mesh = eng::Mesh::Load(mesh);
    r->sharedMaterials = {m};
    return r;
}

class Render : public ::testing::Test {
protected:
    Render() {
        auto* cam = world.engine.CreateObject("Camera");
        cam->AddComponent<eng::Camera>();  // at the origin, looking along +Z
        world.engine.CreateObject("Settings")->AddComponent<eng::RenderSettings>()->skyColor = {0, 0, 0, 1};
    }
    // Declared before win, so it is destroyed after it: the engine outlives the window that draws
    // it.
    test::World world;
    test::GlWindow win;
};

TEST_F(Render, BoxCentreAndLeftRightConvention) {
    REQUIRE_GL(win, world.engine);
    Thing(world.engine, "Red", "Box", {0, 0, 5}, Flat({1, 0, 0, 1}));
    Thing(world.engine, "Green", "Box", {1.5f, 0, 5}, Flat({0, 1, 0, 1}), {0.5f, 0.5f, 0.5f});
    Thing(world.engine, "Blue", "Box", {-1.5f, 0, 5}, Flat({0, 0, 1, 1}), {0.5f, 0.5f, 0.5f});
    auto img = win.Frame();
    ASSERT_GT(img.width, 0);
    int cx = img.width / 2, cy = img.height / 2;
    auto centre = test::PixelAt(img, cx, cy);
    EXPECT_GT(centre.r, 200);
    EXPECT_LT(centre.g, 40);
    // +X shows on the right of the screen.
    bool greenRight = false, blueLeft = false;
    // Scans half of the middle row instead of one computed column, so the check does not depend on
    // the field of view or the window's shape. The red box adds no green or blue, and a mirrored
    // picture would leave both flags false.
    for (int x = cx; x < img.width; ++x) greenRight |= test::PixelAt(img, x, cy).g > 200;
    for (int x = 0; x < cx; ++x) blueLeft |= test::PixelAt(img, x, cy).b > 200;
    EXPECT_TRUE(greenRight);
    EXPECT_TRUE(blueLeft);
    EXPECT_LT(test::PixelAt(img, 2, 2).r + test::PixelAt(img, 2, 2).g, 20) << "sky colour at the corner";
    EXPECT_EQ(win.gpu->GlErrors(), 0);
}

TEST_F(Render, TransparentObjectsBlendOverWhatIsBehind) {
    REQUIRE_GL(win, world.engine);
    Thing(world.engine, "Back", "Box", {0, 0, 8}, Flat({1, 0, 0, 1}), {4, 4, 1});
    // Nearer to the camera than the red box (z 4 against 8), so it is the surface that has to
    // blend.
    Thing(world.engine, "Glass", "Box", {0, 0, 4}, Flat({0, 0, 1, 0.5f}, "Unlit/Transparent"), {1, 1, 0.1f});
    auto img = win.Frame();
    ASSERT_GT(img.width, 0);
    auto p = test::PixelAt(img, img.width / 2, img.height / 2);
    // Half of blue over red gives 0.5 * 255 = 127.5 in both channels. An opaque glass would read
    // red 0 and blue 255, and a missing one red 255 and blue 0.
    EXPECT_NEAR(p.r, 128, 25);
    EXPECT_NEAR(p.b, 128, 25);
    EXPECT_EQ(win.gpu->GlErrors(), 0);
}

TEST_F(Render, LitSceneWithShadowsAndWaterDrawsWithoutErrors) {
    REQUIRE_GL(win, world.engine);
    auto* light = world.engine.CreateObject("Light");
    light->transform().SetRotation(eng::Quat::Euler(50, 30, 0));
    light->AddComponent<eng::DirectionalLight>();
    // The fixture's camera is reused. From 6 up and 6 back, a 45 degree downward pitch aims it at
    // the origin, where the box stands.
    auto* cam = world.engine.FindByPath("/Camera");
    cam->transform().SetPosition({0, 6, -6});
    cam->transform().SetRotation(eng::Quat::Euler(45, 0, 0));
    Thing(world.engine, "Ground", "Plane", {0, 0, 0}, Flat({0.5f, 0.8f, 0.4f, 1}, "Standard"));
    // Lies 0.2 below the ground and is scaled three times as wide, so it shows around the ground's
    // edges instead of being hidden under it.
    Thing(world.engine, "Water", "Plane", {0, -0.2f, 0}, Flat({0.2f, 0.5f, 0.9f, 0.8f}, "Water"), {3, 1, 3});
    Thing(world.engine, "Box", "Box", {0, 0.5f, 0}, Flat({0.9f, 0.2f, 0.2f, 1}, "Standard"));
    auto lit = win.Frame();
    ASSERT_GT(lit.width, 0);
    // The box's shadow falls on the ground away from the light (towards +X and +Z).
    EXPECT_EQ(win.gpu->GlErrors(), 0);
    // A renderer without a material draws magenta and warns once.
    test::LogCapture log;
    auto* bad = Thing(world.engine, "Bad", "Sphere", {0, 1.5f, 0}, nullptr);
    (void)bad;
    // Two frames are needed: a warning repeated on each draw would be counted twice. The capture
    // starts after the lit frame, so earlier messages do not count.
    win.Frame();
    win.Frame();
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
}

}  // namespace

#include "engine/ui/canvas.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_rect.h"

namespace {

// A canvas with a green image in the top-right corner and a white label in the middle.
void BuildCanvas(eng::Engine& e) {
    auto* canvasObj = e.CreateObject("Canvas");
    // Kept inactive until the reference resolution and the stretched rect are set, so the canvas
    // is activated with both in place.
    canvasObj->SetActive(false);
    auto* canvas = canvasObj->AddComponent<eng::Canvas>();
    canvas->referenceResolution = {540, 960};
    canvasObj->AddComponent<eng::UiRect>()->SetStretch();
    canvasObj->SetActive(true);
    auto* img = e.CreateObject("Corner", canvasObj);
    // The offset places the centre, so the 100 unit square covers 10 to 110 units in from the top
    // and right edges.
    img->AddComponent<eng::UiRect>()->SetPoint({1, 1}, {-60, -60}, {100, 100});
    img->AddComponent<eng::UiImage>()->color = {0, 1, 0, 1};
    auto* label = e.CreateObject("Label", canvasObj);
    label->AddComponent<eng::UiRect>()->SetPoint({0.5f, 0.5f}, {0, 0}, {500, 200});
    auto* text = label->AddComponent<eng::TextLabel>();
    text->text = "HHHH";
    text->fontSize = 120;
    text->color = {1, 1, 1, 1};
}

TEST_F(Render, CanvasImageAndLabelDrawOnTopAndFollowTheWindowSize) {
    REQUIRE_GL(win, world.engine);
    BuildCanvas(world.engine);
    auto img = win.Frame();
    ASSERT_GT(img.width, 0);
    // The image: 100 x 100 reference units, 60 in from the top-right corner.
    float s = eng::Canvas::ScaleFor({540, 960}, 0.5f, img.width, img.height);
    // Pixel rows count down from the top while canvas offsets count up, so -60 becomes +60 rows.
    // At a scale of 0.5 the image's centre is 30 pixels in from both edges.
    int ix = img.width - int(60 * s), iy = int(60 * s);
    auto corner = test::PixelAt(img, ix, iy);
    EXPECT_GT(corner.g, 200);
    EXPECT_LT(corner.r, 40);
    // The label: white glyph pixels around the middle.
    int white = 0;
    // The searched area, 300 x 80 units, stays inside the label's 500 x 200 rect. Requiring all
    // three channels to be high leaves out the black sky and the green image.
    for (int y = img.height / 2 - int(40 * s); y < img.height / 2 + int(40 * s); ++y)
        for (int x = img.width / 2 - int(150 * s); x < img.width / 2 + int(150 * s); ++x) {
            auto p = test::PixelAt(img, x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
        }
    EXPECT_GT(white, 50) << "glyphs drawn";
    // A wider window: the corner image moves with the corner.
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 400, 480);
    eng::Image wide;
    // The new size may take some frames to arrive, so up to ten are drawn until one has pixels and
    // a different width. The assertion after the loop catches a window that kept its size.
    for (int i = 0; i < 10 && (wide.width == 0 || wide.width == img.width); ++i) wide = win.Frame();
    ASSERT_NE(wide.width, img.width) << "the window did not resize";
    float s2 = eng::Canvas::ScaleFor({540, 960}, 0.5f, wide.width, wide.height);
    auto moved = test::PixelAt(wide, wide.width - int(60 * s2), int(60 * s2));
    EXPECT_GT(moved.g, 200);
    EXPECT_EQ(win.gpu->GlErrors(), 0);
}

}  // namespace

namespace {

TEST_F(Render, SpriteArcFillShowsItsAngleInDegreesClockwiseFromTheTop) {
    REQUIRE_GL(win, world.engine);
    auto* o = world.engine.CreateObject("Arc");
    o->transform().SetPosition({0, 0, 3});
    auto* sprite = o->AddComponent<eng::SpriteRenderer>();
    sprite->size = {2, 2};
    auto m = Flat({1, 1, 0, 1}, "Sprite");
    sprite->sharedMaterials = {m};

    // Directions from the centre, in degrees clockwise from the top of the screen. A direction
    // on the arc's very edge is listed in neither set.
    struct Case {
        const char* what;
        // False means the property is absent, which differs from 0: an absent arc draws the whole
        // circle, an arc of 0 draws nothing.
        bool set;
        float arc;
        std::vector<int> shown, empty;
    };
    // Values outside 0 to 360 must clamp, not wrap: 450 wrapped would be 90 and leave 135 to 315
    // empty, and -30 wrapped would be 330 and fill most of the circle.
    const Case cases[] = {
        {"unset: the whole circle", false, 0, {45, 90, 135, 225, 270, 315}, {}},
        {"the whole circle", true, 360, {45, 90, 135, 225, 270, 315}, {}},
        {"more than the whole circle", true, 450, {45, 90, 135, 225, 270, 315}, {}},
        {"from the top clockwise to the bottom: the right half", true, 180, {45, 90, 135}, {225, 270, 315}},
        {"a quarter", true, 90, {45}, {135, 225, 270, 315}},
        {"three quarters", true, 270, {45, 90, 135, 225}, {315}},
        {"nothing", true, 0, {}, {45, 90, 135, 225, 270, 315}},
        {"less than nothing", true, -30, {}, {45, 90, 135, 225, 270, 315}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one material, so an unset case has to erase the value or it would
        // inherit one from an earlier case.
        if (c.set) m->SetFloat("_Arc1", c.arc);
        else m->floats.erase("_Arc1");
        auto img = win.Frame();
        ASSERT_GT(img.width, 0);
        const float off = float(img.width) / 8.0f;
        auto at = [&](int deg) {
            const float rad = float(deg) * 3.14159265f / 180.0f;
            // Sine goes to x and cosine is subtracted from y, which makes 0 the top and turns
            // clockwise. In a 270 x 480 image the radius is 33.75, so 90 degrees samples (169,
            // 240) and 45 degrees samples (159, 216).
            const auto p = test::PixelAt(img, img.width / 2 + int(std::lround(std::sin(rad) * off)),
                                         img.height / 2 - int(std::lround(std::cos(rad) * off)));
            // The sprite is yellow, so a drawn pixel sums to about 510 and the black sky to about
            // 0.
            return p.r + p.g;
        };
        for (int deg : c.shown) EXPECT_GT(at(deg), 400) << deg << " degrees drawn";
        for (int deg : c.empty) EXPECT_LT(at(deg), 40) << deg << " degrees empty";
    }
    EXPECT_EQ(win.gpu->GlErrors(), 0);
}

}  // namespace

#include <cstdio>

#include "engine/render/gl/gl_api.h"

namespace {

// Every program (lit variants, water, shadows, the canvas) is also built from the phone's
// GL ES 3.00 sources, and draws the same picture. A desktop context of GL 4.3 or later takes
// ES 3.00 shaders, so the check runs wherever the driver offers one (Mesa's software one does).
TEST(RenderShaders, TheEs300SourcesBuildAndDrawTheSamePicture) {
    test::World world;
    auto* cam = world.engine.CreateObject("Camera");
    cam->transform().SetPosition({0, 6, -6});
    cam->transform().SetRotation(eng::Quat::Euler(45, 0, 0));
    cam->AddComponent<eng::Camera>();
    auto* light = world.engine.CreateObject("Light");
    light->transform().SetRotation(eng::Quat::Euler(50, 30, 0));
    light->AddComponent<eng::DirectionalLight>();
    Thing(world.engine, "Ground", "Plane", {0, 0, 0}, Flat({0.5f, 0.8f, 0.4f, 1}, "Standard"), {2, 1, 2});
    Thing(world.engine, "Water", "Plane", {0, -0.2f, 0}, Flat({0.2f, 0.5f, 0.9f, 0.8f}, "Water"), {5, 1, 5});
    Thing(world.engine, "Box", "Box", {0, 0.5f, 0}, Flat({0.9f, 0.2f, 0.2f, 1}, "Standard"));
    Thing(world.engine, "Glass", "Sphere", {1.5f, 0.5f, 0}, Flat({0.3f, 0.6f, 1, 0.5f}, "Transparent"));
    BuildCanvas(world.engine);
    // Declared outside the block so the first picture outlives its window, which closes before the
    // second one opens on the same engine.
    eng::Image native;
    {
        test::GlWindow win;
        if (!win.Open(world.engine)) GTEST_SKIP() << "no display or no OpenGL 3.3 here";
        const char* version = reinterpret_cast<const char*>(eng::gl::GetString(GL_VERSION));
        int major = 0, minor = 0;
        // A version of 4.6 gives 46 and passes, 3.3 gives 33 and skips. A null string is caught
        // before sscanf reads it, and text that does not start with a number skips too.
        if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2 || major * 10 + minor < 43)
            GTEST_SKIP() << "this context does not take GL ES 3.00 shaders: " << (version ? version : "?");
        native = win.Frame(0);
    }
    test::GlWindow win;
    // Failing to open is an error here, not a skip: the block above has already shown that a
    // window opens and that the context is recent enough.
    ASSERT_TRUE(win.Open(world.engine, 270, 480, eng::GlBackend::ShaderDialect::Es300)) << win.lastError;
    eng::Image es = win.Frame(0);
    EXPECT_EQ(win.gpu->GlErrors(), 0);
    // The sizes must match before the loops, which use this picture's coordinates to read the
    // other one.
    ASSERT_EQ(es.width, native.width);
    ASSERT_EQ(es.height, native.height);
    long long diff = 0;
    for (int y = 0; y < es.height; ++y)
        for (int x = 0; x < es.width; ++x) {
            auto a = test::PixelAt(es, x, y), b = test::PixelAt(native, x, y);
            diff += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
    // The mean difference per channel must stay under one level of 255, which leaves room for
    // rounding. At 270 x 480 that is a total below 388800.
    EXPECT_LT(double(diff) / double(es.width * es.height * 3), 1.0) << "the pictures differ";
    // Two pictures that both lack the canvas would still match, so the image is checked by itself.
    // At half scale it covers 5 to 55 pixels from the corner, and 10 falls inside.
    auto corner = test::PixelAt(es, es.width - 10, 10);
    EXPECT_GT(corner.g, 200) << "the canvas image is drawn";
}

}  // namespace
