// The UI layer: canvas scaling, rect layout, canvas groups and hit testing, buttons, drags,
// images and fills, rich text, input fields, world labels and the draw list the renderer reads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/reflect.h"
#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/sprite_set.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/utf8.h"
#include "engine/ui/world_text_label.h"
#include "support/harness.h"
#include "support/temp_dir.h"

using eng::RawInput;
using eng::Vec2;

namespace {

// The menu controller that scene bindings call by name.
class UiMenuProbe : public eng::Component {
public:
    int plays = 0;
    // Starts at -1, a level that no test here picks, so a binding that never ran can't be mistaken
    // for one that passed 3 or 7.
    int level = -1;
    std::string name;
    // Counts the calls apart from the text, because a second SetName with the same string would
    // leave name unchanged and go unnoticed.
    int names = 0;
    void OnPlay() { ++plays; }
    void PickLevel(int l) { level = l; }
    void SetName(const std::string& n) {
        name = n;
        ++names;
    }
    // Publishes the methods under the strings that scene JSON and eng::MethodBinding look up. The
    // fixture scene and the error texts expected in UiBindings use these exact names, so renaming
    // one here means changing them too.
    static void Describe(eng::Fields<UiMenuProbe>& f) {
        f.Method("OnPlay", &UiMenuProbe::OnPlay)
            .Method("PickLevel", &UiMenuProbe::PickLevel)
            .Method("SetName", &UiMenuProbe::SetName);
    }
};
// Makes the type known by name, which the "type": "UiMenuProbe" entries in scene files and the
// component name in a binding depend on. UiThrowingHandler has no such line because tests add it
// from code alone.
ENG_COMPONENT(UiMenuProbe);

// A game control that fails on every press.
class UiThrowingHandler : public eng::Component, public eng::PointerHandler {
public:
    int downs = 0;
    void OnUiPointerDown(const eng::PointerEvent&) override {
        // Counted before the throw, so the test can tell that the handler was reached even though
        // the call ends in an exception.
        ++downs;
        throw std::runtime_error("joystick broke");
    }
};

// ARENA_TEST_DIR has to be a string defined by the build. The folder below it holds the Menu scene
// and the "flags" and "powers" sprite sets that the UiMenu and sprite set tests load by name.
std::string FixtureDir() { return std::string(ARENA_TEST_DIR) + "/fixtures/ui/assets"; }

// The id field does double duty: for mouse events it is the button number, 0 being the one that
// clicks, and for touch events it is the finger. That is why Finger() can simply forward here.
RawInput Mouse(RawInput::Type t, float x, float y, int button = 0) {
    RawInput e;
    e.type = t;
    e.position = {x, y};
    e.id = button;
    return e;
}
RawInput Finger(RawInput::Type t, int id, float x, float y) { return Mouse(t, x, y, id); }
// Carries no position and no target. Where the text ends up depends on which input field has the
// focus when the frame runs.
RawInput Typed(const std::string& text) {
    RawInput e;
    e.type = RawInput::Type::Text;
    e.text = text;
    return e;
}
// Sends the key going down and no matching key up. The field tests send Backspace several times in
// a row this way and expect each event to count as one edit.
RawInput KeyPress(eng::Key k) {
    RawInput e;
    e.type = RawInput::Type::KeyDown;
    e.key = k;
    return e;
}
// For events that are nothing but a type and perhaps a flag. With MousePresent the flag says
// whether a mouse is attached; FocusLost leaves it at its default.
RawInput Simple(RawInput::Type t, bool flag = false) {
    RawInput e;
    e.type = t;
    e.flag = flag;
    return e;
}

// Compares each component on its own with an absolute tolerance. Callers widen it to 1e-2 for
// rotated rects and for sizes that come from a fractional scale, where float rounding grows with
// the pixel values.
void ExpectNear(Vec2 a, Vec2 b, const std::string& what, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

// Builds UI in a headless world and drives it with raw pointer events, one frame at a time.
class UiDriver {
public:
    explicit UiDriver(std::string assets = "") : world(std::move(assets)) {}

    eng::Engine& Engine() { return world.engine; }
    eng::InputSystem& In() { return *world.engine.System<eng::InputSystem>(); }
    // Like In(), dereferences the system straight away, so it relies on the test world having
    // registered one.
    eng::UiSystem& Ui() { return *world.engine.System<eng::UiSystem>(); }

    // With the default reference and a 1080 by 1920 display the scale is exactly 1, so canvas
    // units equal pixels. Most tests rely on this when they use the same numbers for layout and
    // for pointer positions.
    eng::SceneObject* MakeCanvas(const std::string& name = "Canvas", int sortOrder = 0, Vec2 reference = {1080, 1920},
                                 float match = 0.5f) {
        eng::SceneObject* o = world.engine.CreateObject(name);
        auto* c = o->AddComponent<eng::Canvas>();
        c->referenceResolution = reference;
        c->match = match;
        c->sortOrder = sortOrder;
        return o;
    }
    // Pointer events reach buttons and fields only through this component. Tests that just call
    // HitName() or read the draw list do without it, because those go to the UiSystem directly.
    eng::EventSystem* MakeEventSystem() {
        return world.engine.CreateObject("Events")->AddComponent<eng::EventSystem>();
    }
    // The rect alone draws nothing and takes no hits; a caller has to add an image or a label for
    // that. The parent must be a canvas object or another element, since the anchors are fractions
    // of its box.
    eng::SceneObject* Element(eng::SceneObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                              Vec2 pivot, Vec2 position, Vec2 sizeDelta) {
        eng::SceneObject* o = world.engine.CreateObject(name, parent);
        auto* r = o->AddComponent<eng::UiRect>();
        r->anchorMin = anchorMin;
        r->anchorMax = anchorMax;
        r->pivot = pivot;
        r->anchoredPosition = position;
        r->sizeDelta = sizeDelta;
        return o;
    }
    // A box whose centre sits at `center` in its parent's units, measured from the lower-left.
    eng::SceneObject* Box(eng::SceneObject* parent, const std::string& name, Vec2 center, Vec2 size) {
        return Element(parent, name, {0, 0}, {0, 0}, {0.5f, 0.5f}, center, size);
    }
    // Anchors at opposite corners with a zero sizeDelta make the box equal to the parent's and
    // keep it so when the parent changes size.
    eng::SceneObject* Stretch(eng::SceneObject* parent, const std::string& name) {
        return Element(parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    }
    eng::UiImage* Img(eng::SceneObject* o, eng::Color color = eng::Color::White()) {
        auto* i = o->AddComponent<eng::UiImage>();
        i->color = color;
        return i;
    }
    // Adds an image when there is none, so that the button has something for the hit test to find.
    // The counter is captured by reference and must outlive every click the button can still fire.
    eng::Button* ButtonCounting(eng::SceneObject* o, int& clicks) {
        if (!o->GetComponent<eng::UiImage>()) Img(o);
        auto* b = o->AddComponent<eng::Button>();
        b->onClick.SubscribeFn([&clicks] { ++clicks; });
        return b;
    }
    // The defaults give a group that changes nothing, so a test can attach one first and flip a
    // single flag later.
    eng::CanvasGroup* Group(eng::SceneObject* o, float alpha = 1, bool blocks = true, bool interactable = true) {
        auto* g = o->AddComponent<eng::CanvasGroup>();
        g->alpha = alpha;
        g->blocksRaycasts = blocks;
        g->interactable = interactable;
        return g;
    }

    void Frame() { world.RunFrames(1); }
    // Only queues the event; nothing reacts before Frame(). Several Push calls ahead of one
    // Frame() therefore arrive in the same frame, in the order they were pushed, which the
    // same-frame tests depend on.
    void Push(const RawInput& e) { In().Push(e); }
    // Leaves the button held after its frame, so a test can change the scene before it calls
    // Release().
    void Press(float x, float y) {
        Push(Mouse(RawInput::Type::MouseDown, x, y));
        Frame();
    }
    void Release(float x, float y) {
        Push(Mouse(RawInput::Type::MouseUp, x, y));
        Frame();
    }
    void MoveTo(float x, float y) {
        Push(Mouse(RawInput::Type::MouseMove, x, y));
        Frame();
    }
    // Takes two frames, one for the press and one for the release. Tests that need both in a
    // single frame push the events themselves.
    void Tap(float x, float y) {
        Press(x, y);
        Release(x, y);
    }

    // Returns every item whose object bears the name, in draw order, so duplicate names give
    // several entries. The pointers lead into the current draw list, which the next frame fills
    // anew: fetch them again after each Frame().
    std::vector<const eng::UiDrawItem*> ItemsOf(const std::string& name) {
        std::vector<const eng::UiDrawItem*> out;
        for (const auto& item : Ui().DrawList().items)
            if (item.object && item.object->Name() == name) out.push_back(&item);
        return out;
    }
    // Asks the hit test directly and returns "-" when nothing is hit, so a miss reads well in a
    // failure message. No element here may be called "-".
    std::string HitName(Vec2 p) {
        eng::UiHit h = Ui().HitTest(p);
        return h ? h.object->Name() : std::string("-");
    }

    test::World world;
};

// Every test starts and ends on the default portrait display.
class UiTest : public ::testing::Test, public UiDriver {
protected:
    void SetUp() override { eng::App::SetDisplay(1080, 1920); }
    // The display size is global state, so it is put back even after a test has changed it;
    // otherwise later tests would lay out against the wrong size.
    void TearDown() override { eng::App::SetDisplay(1080, 1920); }
};

// Runs against the Menu scene from the fixture folder instead of UI built in code. Object paths
// and tap positions in these tests must match that scene.
class UiMenu : public ::testing::Test, public UiDriver {
protected:
    UiMenu() : UiDriver(FixtureDir()) {}
    void SetUp() override {
        eng::App::SetDisplay(1080, 1920);
        ASSERT_TRUE(Engine().LoadSceneNow("Menu")) << Errors();
        // Looked up once after the load. The pointer stays good as long as the test leaves the
        // Controller object alone.
        probe = Engine().FindByPath("/Controller")->GetComponent<UiMenuProbe>();
        ASSERT_NE(probe, nullptr);
    }
    void TearDown() override { eng::App::SetDisplay(1080, 1920); }
    // Joins the captured log lines into one string, so a scene that fails to load explains itself
    // in the assertion message.
    std::string Errors() const {
        std::string s;
        for (const auto& l : log.lines) s += l.text + "\n";
        return s;
    }
    test::LogCapture log;
    UiMenuProbe* probe = nullptr;
};

// ---------------------------------------------------------------- canvas scaler

TEST(UiCanvasScaler, ScaleAndSizeFollowTheDisplay) {
    // The scale blends the two ratios in log space. For 540 by 1920 at match 0.5 the ratios are
    // 0.5 and 1, the logs -1 and 0, their mean -0.5, and 2 to that power is 0.7071. At 1920 by
    // 1080 the ratios 1.7778 and 0.5625 are reciprocals, so an even match gives 1.
    struct Case {
        int w, h;
        float match;
        float scale;
    };
    // Reference 1080 × 1920. s = 2^((1 − m)·log2(W/1080) + m·log2(H/1920)).
    const Case cases[] = {
        {1080, 1920, 0.0f, 1.0f},       {1080, 1920, 1.0f, 1.0f},      {2160, 3840, 0.5f, 2.0f},
        {540, 1920, 0.0f, 0.5f},        {540, 1920, 1.0f, 1.0f},       {540, 1920, 0.5f, 0.70710678f},
        {1920, 1080, 0.0f, 1.7777778f}, {1920, 1080, 1.0f, 0.5625f},   {1920, 1080, 0.5f, 1.0f},
        {1440, 2560, 0.5f, 1.3333333f}, {1080, 2400, 0.25f, 1.0573712f}, {720, 1280, 0.7f, 0.6666667f},
        {1080, 1920, -3.0f, 1.0f},      {2160, 1920, 7.0f, 1.0f},  // match is clamped to [0, 1]
    };
    for (const auto& c : cases) {
        // The last table row is the one that proves the clamp: at 2160 by 1920 an unclamped match
        // of 7 would give 2 to the power of -6, about 0.016, while a match held at 1 looks at the
        // height alone and gives 1.
        const float s = eng::Canvas::ScaleFor({1080, 1920}, c.match, c.w, c.h);
        EXPECT_NEAR(s, c.scale, 1e-5f) << c.w << "x" << c.h << " m=" << c.match;
    }
    // Degenerate sizes fall back to 1 rather than dividing by zero.
    EXPECT_EQ(eng::Canvas::ScaleFor({0, 1920}, 0.5f, 1080, 1920), 1.0f);
    // A display without width, as opposed to the reference without width just above.
    EXPECT_EQ(eng::Canvas::ScaleFor({1080, 1920}, 0.5f, 0, 1920), 1.0f);
    // Both ratios are 2 here, so any match in range gives 2. The check is that NaN does not leak
    // into the result, not which match it is replaced with.
    EXPECT_EQ(eng::Canvas::ScaleFor({1080, 1920}, NAN, 2160, 3840), 2.0f);
}

TEST_F(UiTest, CanvasMeasuresTheDisplayInItsUnits) {
    auto* canvas = MakeCanvas("Canvas", 0, {1080, 1920}, 0.0f)->GetComponent<eng::Canvas>();
    // Changed after the canvas was made but before its first frame, so the canvas has to read the
    // display when it lays out and not when it is created.
    eng::App::SetDisplay(1920, 1080);
    Frame();
    EXPECT_NEAR(canvas->Scale(), 1920.0f / 1080.0f, 1e-5f);
    // The size is the display divided by the scale: 1920 / 1.7778 = 1080 and 1080 / 1.7778 =
    // 607.5. The matched side always comes out at its reference length.
    ExpectNear(canvas->Size(), {1080, 607.5f}, "width-matched landscape");
    // A plain field write with no notification; the next frame picks it up. Now the height is
    // matched, so the width becomes 1920 / 0.5625 = 3413.33 units.
    canvas->match = 1;
    Frame();
    EXPECT_NEAR(canvas->Scale(), 0.5625f, 1e-5f);
    ExpectNear(canvas->Size(), {3413.3333f, 1920}, "height-matched landscape", 1e-2f);
    ASSERT_EQ(Ui().DrawList().canvases.size(), 1u);
    EXPECT_NEAR(Ui().DrawList().canvases[0].scale, 0.5625f, 1e-5f);
}

// ---------------------------------------------------------------- rect layout

TEST(UiRectLayout, AnchorsPivotAndSizeDelta) {
    // The first row of vectors is the input, the second the expected box and pivot point in the
    // parent's space.
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        Vec2 min, size, pivotPoint;
    };
    // Parent: 1000 × 2000 at (100, 50).
    const eng::UiBox parent{{100, 50}, {1000, 2000}};
    // Size is parent size times the anchor span plus sizeDelta. The pivot point is the parent's
    // corner plus the anchors blended by the pivot, plus the position. The corner is the pivot
    // point less pivot times size. In the last case: width 1000 - 100 = 900, pivot x 100 + 0.25 *
    // 1000 = 350, corner x 350 - 0.25 * 900 = 125.
    const Case cases[] = {
        {"centre point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {200, 100}, {510, 1020}, {200, 100}, {610, 1070}},
        {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50}, {1000, 2000}, {600, 1050}},
        {"stretch less insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -100}, {120, 100}, {960, 1900}, {600, 1050}},
        {"top-right corner, pivot in the corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {300, 80}, {790, 1950}, {300, 80}, {1090, 2030}},
        {"bottom-left, pivot bottom-left", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {50, 60}, {105, 55}, {50, 60}, {105, 55}},
        {"horizontal band across the middle", {0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {0, 30}, {-20, 120}, {110, 1080}, {980, 120}, {600, 1080}},
        {"top quarter", {0, 0.75f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 1550}, {1000, 500}, {600, 1800}},
        {"pivot off centre in a stretch", {0, 0}, {1, 1}, {0.25f, 0.75f}, {0, 0}, {-100, 0}, {125, 50}, {900, 2000}, {350, 1550}},
    };
    for (const auto& c : cases) {
        // A bare rect with no object or canvas around it. Place() needs nothing but these fields
        // and the parent's box, which lets the arithmetic be tested without running a frame.
        eng::UiRect r;
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.anchoredPosition = c.position;
        r.sizeDelta = c.sizeDelta;
        Vec2 pivotPoint;
        // Returns the box and also writes the pivot point through the second argument; scaling and
        // rotation turn about that point.
        eng::UiBox b = r.Place(parent, &pivotPoint);
        ExpectNear(b.min, c.min, std::string(c.name) + ": min");
        ExpectNear(b.size, c.size, std::string(c.name) + ": size");
        ExpectNear(pivotPoint, c.pivotPoint, std::string(c.name) + ": pivot");
    }
}

TEST_F(UiTest, NestedRectsSitInTheirParents) {
    auto* canvas = MakeCanvas();
    // A panel inset 100 units on each side, a header along its top, a badge in the header's
    // right end.
    auto* panel = Element(canvas, "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-200, -200});
    // The panel spans 100 to 980 across and 100 to 1820 up. The header hangs from its top edge
    // because both its anchors and its pivot have y = 1, so its 150 units of height reach down to
    // 1670.
    auto* header = Element(panel, "Header", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 150});
    // Anchored to the middle of the header's right end: its right edge is 980 - 20 = 960 and its
    // centre 1745, which gives 860 to 960 across and 1695 to 1795 up.
    auto* badge = Element(header, "Badge", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-20, 0}, {100, 100});
    Frame();
    // Corner 0 is the element's own bottom-left and corner 2 its top-right. They keep these roles
    // under rotation, so a turned element's corner 0 need not be the lowest or leftmost point.
    auto corners = [](eng::SceneObject* o) { return o->GetComponent<eng::UiRect>()->PixelCorners(); };
    ExpectNear(corners(panel)[0], {100, 100}, "panel bottom-left");
    ExpectNear(corners(panel)[2], {980, 1820}, "panel top-right");
    ExpectNear(corners(header)[0], {100, 1670}, "header bottom-left");
    ExpectNear(corners(header)[2], {980, 1820}, "header top-right");
    ExpectNear(corners(badge)[0], {860, 1695}, "badge bottom-left");
    ExpectNear(corners(badge)[2], {960, 1795}, "badge top-right");
    // Moving the parent carries the children.
    panel->GetComponent<eng::UiRect>()->anchoredPosition = {0, -50};
    Frame();
    ExpectNear(corners(badge)[0], {860, 1645}, "badge after the panel moved");
}

TEST_F(UiTest, ScaleAndRotationApplyAboutThePivot) {
    auto* canvas = MakeCanvas();
    // Pivot in the lower-left corner: scaling grows up and to the right, and the child follows.
    auto* corner = Element(canvas, "Corner", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {100, 50});
    // Covers the upper right quarter of Corner, from (150, 125) to (200, 150) before scaling.
    // Doubling the distance from Corner's pivot at (100, 100) moves that to (200, 150) and (300,
    // 200).
    auto* inside = Element(corner, "Inside", {0.5f, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    corner->transform().SetLocalScale({2, 2, 1});
    // Pivot in the centre: a pop keeps the centre in place.
    auto* pop = Element(canvas, "Pop", {0, 0}, {0, 0}, {0.5f, 0.5f}, {500, 500}, {100, 40});
    // The 100 by 40 box becomes 150 by 60 around (500, 500), which puts its lower left corner at
    // (425, 470).
    pop->transform().SetLocalScale({1.5f, 1.5f, 1});
    // A quarter turn counter-clockwise about the centre.
    auto* turned = Element(canvas, "Turned", {0, 0}, {0, 0}, {0.5f, 0.5f}, {150, 1125}, {100, 50});
    // A quarter turn takes an offset (x, y) from the pivot to (-y, x). The bottom-left offset
    // (-50, -25) becomes (25, -50), so that corner lands at (175, 1075).
    turned->transform().SetLocalEulerAngles({0, 0, 90});
    Frame();
    auto* r = corner->GetComponent<eng::UiRect>();
    ExpectNear(r->PixelCorners()[0], {100, 100}, "scaled corner keeps its pivot");
    ExpectNear(r->PixelCorners()[2], {300, 200}, "scaled corner grows");
    auto* ri = inside->GetComponent<eng::UiRect>();
    ExpectNear(ri->PixelCorners()[0], {200, 150}, "child scales with its parent");
    ExpectNear(ri->PixelCorners()[2], {300, 200}, "child scales with its parent");
    auto* rp = pop->GetComponent<eng::UiRect>();
    ExpectNear(rp->PixelCenter(), {500, 500}, "pop centre");
    ExpectNear(rp->PixelCorners()[0], {425, 470}, "pop corner");
    auto* rt = turned->GetComponent<eng::UiRect>();
    ExpectNear(rt->PixelCorners()[0], {175, 1075}, "turned bottom-left", 1e-2f);
    ExpectNear(rt->PixelCorners()[2], {125, 1175}, "turned top-right", 1e-2f);
    // Hit tests follow the transformed shape, not the unscaled rect.
    Img(pop);
    Img(turned);
    Frame();
    // Unscaled, the right edge is at x = 550; scaled it is at 575, and 570 lies between the two.
    EXPECT_EQ(HitName({570, 500}), "Pop") << "inside only once scaled";
    // The turned box spans 125 to 175 across and 1075 to 1175 up, against 100 to 200 and 1100 to
    // 1150 before. This point and the next each lie in just one of the two shapes.
    EXPECT_EQ(HitName({150, 1170}), "Turned") << "inside only once turned";
    EXPECT_EQ(HitName({195, 1125}), "-") << "inside only before the turn";
    // A zero scale squashes the element out of hit tests without trouble.
    pop->transform().SetLocalScale({0, 0, 1});
    Frame();
    EXPECT_EQ(HitName({500, 500}), "-");
}

TEST_F(UiTest, DisplayResizeLaysOutAgain) {
    // Match 0 ties the scale to the width alone, which makes the expected pixels below easy to
    // derive for every display.
    auto* canvas = MakeCanvas("Canvas", 0, {1080, 1920}, 0.0f);
    auto* right = Element(canvas, "Right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 0}, {200, 100});
    auto* bar = Element(canvas, "Bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 80});
    Img(right);
    Frame();
    auto* rr = right->GetComponent<eng::UiRect>();
    auto* rb = bar->GetComponent<eng::UiRect>();
    // The right edge is 10 units in from 1080, and the top is 50 units above the middle at 960.
    ExpectNear(rr->PixelCorners()[2], {1070, 1010}, "portrait");
    eng::App::SetDisplay(2160, 3840);
    Frame();
    ExpectNear(rr->PixelCorners()[2], {2140, 2020}, "double density");
    ExpectNear(rb->PixelCorners()[2], {2160, 160}, "bar spans the width");
    eng::App::SetDisplay(1920, 1080);  // landscape, matched on width: s = 1.777…
    Frame();
    // The element is anchored at half the height, and half of the display is 540 pixels whatever
    // the scale. Only the 10 unit inset and the 50 unit half height are multiplied by it.
    ExpectNear(rr->PixelCorners()[2], {1920 - 10 * 1.7777778f, 540 + 50 * 1.7777778f}, "landscape", 1e-2f);
    ExpectNear(rb->PixelCorners()[2], {1920, 80 * 1.7777778f}, "landscape bar", 1e-2f);
    // The draw list of the same frame agrees.
    auto items = ItemsOf("Right");
    ASSERT_EQ(items.size(), 1u);
    ExpectNear(items[0]->corners[2], rr->PixelCorners()[2], "draw list");
    // The list carries the display size it was built for, so a reader can tell what its pixel
    // corners relate to.
    EXPECT_EQ(Ui().DrawList().displayWidth, 1920);
}

// ---------------------------------------------------------------- canvas groups, draw list

TEST_F(UiTest, GroupAlphasMultiplyInTheDrawList) {
    auto* canvas = MakeCanvas();
    auto* screen = Stretch(canvas, "Screen");
    Group(screen, 0.5f);
    auto* panel = Box(screen, "Panel", {540, 960}, {400, 400});
    Group(panel, 0.4f);
    // The image's own alpha of 0.5 counts for this image alone. The icon below is multiplied by
    // the two group alphas and not by the panel's colour: 0.5 * 0.4 = 0.2, where inheriting the
    // colour would give 0.1.
    Img(panel, {1, 0, 0, 0.5f});
    auto* icon = Box(panel, "Icon", {200, 200}, {50, 50});
    Img(icon, {0, 1, 0, 1});
    auto* hidden = Box(canvas, "Hidden", {100, 100}, {10, 10});
    Group(hidden, 0.0f);
    Img(hidden);
    auto* disabledGroup = Box(canvas, "DisabledGroup", {200, 100}, {10, 10});
    // Had this group counted, the image's alpha would be 0.1. Its item is expected at full alpha,
    // so disabling the component takes it out of the product.
    Group(disabledGroup, 0.1f)->SetEnabled(false);
    Img(disabledGroup);
    Frame();
    auto p = ItemsOf("Panel");
    auto i = ItemsOf("Icon");
    ASSERT_EQ(p.size(), 1u);
    ASSERT_EQ(i.size(), 1u);
    EXPECT_NEAR(p[0]->color.a, 0.5f * 0.4f * 0.5f, 1e-6f);
    EXPECT_NEAR(i[0]->color.a, 0.5f * 0.4f, 1e-6f);
    EXPECT_EQ(i[0]->color.g, 1.0f) << "colour channels are left alone";
    EXPECT_TRUE(ItemsOf("Hidden").empty()) << "a fully transparent group draws nothing";
    ASSERT_EQ(ItemsOf("DisabledGroup").size(), 1u);
    EXPECT_EQ(ItemsOf("DisabledGroup")[0]->color.a, 1.0f) << "a disabled group does not count";
    // Tweened alpha shows up in the next frame's list.
    screen->GetComponent<eng::CanvasGroup>()->alpha = 1.0f;
    Frame();
    // Only the panel's 0.4 is left once the screen's alpha is 1. The items are fetched again
    // because the earlier pointers belong to the previous list.
    EXPECT_NEAR(ItemsOf("Icon")[0]->color.a, 0.4f, 1e-6f);
    // Even a hidden group still takes hits.
    EXPECT_EQ(HitName({100, 100}), "Hidden");
}

TEST_F(UiTest, DrawOrderIsSortOrderThenSceneOrderThenPreOrder) {
    // Made first but with the highest sort order, so creation order alone would give the wrong
    // result. First and Second share order 0 and fall back to scene order.
    auto* top = MakeCanvas("Top", 2);
    auto* first = MakeCanvas("First", 0);
    auto* second = MakeCanvas("Second", 0);
    Img(Box(top, "TopImage", {540, 960}, {100, 100}));
    // The images in this canvas are centred on one point on purpose: A spans 390 to 690 across, A1
    // 490 to 590 and A1x 535 to 545. At (540, 960) they overlap, so a hit there shows which is on
    // top.
    auto* a = Box(first, "A", {540, 960}, {300, 300});
    Img(a);
    auto* a1 = Box(a, "A1", {150, 150}, {100, 100});
    Img(a1);
    Img(Box(a1, "A1x", {50, 50}, {10, 10}));
    // This label also covers the centre and is drawn after A1x, yet the later hit test finds A1x.
    // A text label takes no hits unless its raycastTarget is switched on.
    auto* label = Box(a, "A2", {150, 150}, {100, 100});
    label->AddComponent<eng::TextLabel>()->text = "hi";
    Img(Box(second, "B", {540, 960}, {100, 100}));
    auto* off = Box(first, "Off", {1, 1}, {1, 1});
    Img(off);
    // An inactive element must leave no item behind; the item count of 4 for this canvas below
    // relies on that as well.
    off->SetActive(false);
    Frame();
    std::vector<std::string> order;
    // Pre-order means that a parent comes before its children and a whole subtree before the next
    // sibling, so A1x stands ahead of A2.
    for (const auto& item : Ui().DrawList().items) order.push_back(item.object->Name());
    EXPECT_EQ(order, (std::vector<std::string>{"A", "A1", "A1x", "A2", "B", "TopImage"}));
    const auto& canvases = Ui().DrawList().canvases;
    ASSERT_EQ(canvases.size(), 3u);
    // Each canvas owns a contiguous range of the item list. First has A, A1, A1x and A2, so it
    // starts at 0 and holds 4 items.
    EXPECT_EQ(canvases[0].firstItem, 0);
    EXPECT_EQ(canvases[0].itemCount, 4);
    EXPECT_EQ(canvases[2].sortOrder, 2);
    EXPECT_EQ(ItemsOf("A2")[0]->kind, eng::UiDrawItem::Kind::Text);
    // The topmost element is the one drawn last.
    EXPECT_EQ(HitName({540, 960}), "TopImage");
    top->SetActive(false);
    Frame();
    EXPECT_EQ(HitName({540, 960}), "B");
    // Puts Second behind First, so First's elements now win at the centre although Second comes
    // later in scene order.
    second->GetComponent<eng::Canvas>()->sortOrder = -1;
    Frame();
    EXPECT_EQ(HitName({540, 960}), "A1x") << "A1x lies over A1 over A at this point";
    // Inside A1, which starts at (490, 910), but outside the small A1x around the centre.
    EXPECT_EQ(HitName({500, 920}), "A1");
}

TEST_F(UiTest, SubtreesThatBlockNoRaycastsAreInvisibleToHits) {
    auto* canvas = MakeCanvas();
    Img(Stretch(canvas, "Background"));
    auto* popup = Stretch(canvas, "Popup");
    // Switches the raycasts off for everything below the popup. The inner group further down still
    // says true, which must not bring its subtree back.
    auto* group = Group(popup, 1, false);
    auto* inner = Box(popup, "Inner", {540, 960}, {400, 400});
    auto* innerGroup = Group(inner);
    Img(inner);
    auto* deep = Box(inner, "Deep", {200, 200}, {100, 100});
    Img(deep);
    auto* decor = Box(canvas, "Decor", {100, 100}, {50, 50});
    Img(decor)->raycastTarget = false;
    Frame();
    EXPECT_EQ(HitName({540, 960}), "Background") << "the whole subtree is skipped";
    EXPECT_EQ(HitName({100, 100}), "Background") << "not a raycast target";
    group->blocksRaycasts = true;
    // Read at the test itself, without waiting for the next layout.
    EXPECT_EQ(HitName({540, 960}), "Deep");
    // Inner spans 760 to 1160 vertically, so this point lies exactly on its lower edge, and the
    // edge counts as inside. It is well clear of Deep, which starts at 910.
    EXPECT_EQ(HitName({400, 760}), "Inner");
    innerGroup->blocksRaycasts = false;
    EXPECT_EQ(HitName({540, 960}), "Background") << "flags AND down the tree";
    EXPECT_EQ(HitName({-5, -5}), "-") << "outside every canvas element";
}

// ---------------------------------------------------------------- buttons

// A screen (with its own canvas group) holding a button, in front of a full-screen background
// button.
class ClickScene : public UiDriver {
public:
    ClickScene() {
        // The click tests are plain TESTs without the UiTest fixture, so the scene sets the
        // display itself before it makes the canvas.
        eng::App::SetDisplay(1080, 1920);
        canvas = MakeCanvas();
        // Made before the screen and therefore below it. Its click counter shows when a press fell
        // through to what lies behind.
        background = Stretch(canvas, "Background");
        ButtonCounting(background, backgroundClicks);
        screen = Stretch(canvas, "Screen");
        Group(screen);
        button = Box(screen, "Play", {540, 960}, {300, 120});
        ButtonCounting(button, clicks);
        events = MakeEventSystem();
    }
    // The world owns these objects and the pointers are not cleared when one is destroyed, so a
    // test that destroys the screen, the button or the event system must not use its pointer
    // afterwards.
    eng::SceneObject* canvas;
    eng::SceneObject* background;
    eng::SceneObject* screen;
    eng::SceneObject* button;
    eng::EventSystem* events;
    int clicks = 0;
    int backgroundClicks = 0;
};

// The centre of the 300 by 120 Play button, which spans 900 to 1020 vertically. kOff is far below
// it and lands on the background button.
const Vec2 kOn{540, 960};
const Vec2 kOff{540, 200};

TEST(UiButtons, ClickRules) {
    struct Case {
        const char* name;
        Vec2 press, release;
        // The before step runs ahead of the first frame. The between step runs after the press has
        // been handled and gets no frame of its own unless it asks for one, so its change is first
        // seen in the frame that brings the release.
        std::function<void(ClickScene&)> before, between;
        int clicks, backgroundClicks;
    };
    // A click needs the press and the release on the same button, and the button must still be
    // reachable and interactable at the release. Hence a press on Play released over the
    // background counts for neither. The last case also moves 20 pixels, more than the default
    // drag threshold, and still clicks.
    const Case cases[] = {
        {"press and release on the button", kOn, kOn, nullptr, nullptr, 1, 0},
        {"release outside", kOn, kOff, nullptr, nullptr, 0, 0},
        {"press outside, release on it", kOff, kOn, nullptr, nullptr, 0, 0},
        {"dragged off and back", kOn, kOn, nullptr,
         [](ClickScene& s) {
             // Each MoveTo runs a frame, so the button really sees the pointer leave and come
             // back. Only where the release happens decides.
             s.MoveTo(kOff.x, kOff.y);
             s.MoveTo(kOn.x, kOn.y);
         },
         1, 0},
        {"inactive from the start: the press reaches what lies below", kOn, kOn,
         [](ClickScene& s) { s.button->SetActive(false); }, nullptr, 0, 1},
        {"deactivated while held", kOn, kOn, nullptr, [](ClickScene& s) { s.button->SetActive(false); }, 0, 0},
        {"component disabled while held", kOn, kOn, nullptr,
         [](ClickScene& s) { s.button->GetComponent<eng::Button>()->SetEnabled(false); }, 0, 0},
        {"made non-interactable while held", kOn, kOn, nullptr,
         [](ClickScene& s) { s.button->GetComponent<eng::Button>()->interactable = false; }, 0, 0},
        {"screen stops interacting while held", kOn, kOn, nullptr,
         [](ClickScene& s) { s.screen->GetComponent<eng::CanvasGroup>()->interactable = false; }, 0, 0},
        {"screen stops blocking raycasts while held", kOn, kOn, nullptr,
         [](ClickScene& s) { s.screen->GetComponent<eng::CanvasGroup>()->blocksRaycasts = false; }, 0, 0},
        {"non-interactable screen still hides the background", kOn, kOn,
         [](ClickScene& s) { s.screen->GetComponent<eng::CanvasGroup>()->interactable = false; }, nullptr, 0, 0},
        {"covered while held", kOn, kOn, nullptr,
         [](ClickScene& s) { s.Img(s.Box(s.canvas, "Cover", {540, 960}, {50, 50})); }, 0, 0},
        {"press on a child label bubbles to the button", {540, 1000}, {560, 1000},
         [](ClickScene& s) {
             // Covers the whole button, so both the press and the release hit the label. It
             // handles no pointer events, and the press passes up to its parent, the button.
             auto* label = s.Box(s.button, "Label", {150, 60}, {300, 120});
             // Has to be set by hand, because a label is not a raycast target by default; without
             // it the button would be hit directly and nothing would bubble.
             label->AddComponent<eng::TextLabel>()->raycastTarget = true;
         },
         nullptr, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClickScene s;
        if (c.before) c.before(s);
        // Lays the scene out with the before changes in it, so the press meets the state that the
        // case describes.
        s.Frame();
        s.Press(c.press.x, c.press.y);
        EXPECT_EQ(s.clicks, 0) << "nothing fires at the press";
        if (c.between) c.between(s);
        s.Release(c.release.x, c.release.y);
        EXPECT_EQ(s.clicks, c.clicks);
        EXPECT_EQ(s.backgroundClicks, c.backgroundClicks);
        // Has to hold in every case, also where the button was deactivated or disabled while held;
        // otherwise it would stay stuck in its pressed look.
        EXPECT_FALSE(s.button->GetComponent<eng::Button>()->IsPressed());
    }
}

// The click closes the screen; a second tap right behind it, even with its press in the very
// frame the first release fires, does nothing.
TEST(UiButtons, SecondTapOnAClosedScreenDoesNothing) {
    struct Case {
        const char* name;
        std::function<void(ClickScene&)> close;
    };
    const Case cases[] = {
        {"fade out and stop blocking", [](ClickScene& s) {
             auto* g = s.screen->GetComponent<eng::CanvasGroup>();
             g->alpha = 0;
             g->blocksRaycasts = false;
         }},
        {"stop interacting", [](ClickScene& s) { s.screen->GetComponent<eng::CanvasGroup>()->interactable = false; }},
        {"deactivate the screen", [](ClickScene& s) { s.screen->SetActive(false); }},
        {"destroy the screen", [](ClickScene& s) { eng::Destroy(s.screen); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClickScene s;
        // Copied so that the subscribed handler carries its own function and does not refer back
        // to the loop variable.
        auto close = c.close;
        // Subscribed after the click counter. The handler runs while the button's own event is
        // firing, so in the destroy case it removes the object whose event is being dispatched.
        s.button->GetComponent<eng::Button>()->onClick.SubscribeFn([&s, close] { close(s); });
        s.Frame();
        s.Push(Mouse(RawInput::Type::MouseDown, kOn.x, kOn.y));
        s.Frame();
        s.Push(Mouse(RawInput::Type::MouseUp, kOn.x, kOn.y));
        // Shares the frame with the release above. The events must be worked through in order: the
        // release fires the click, which closes the screen, and this press has to be tested
        // against the closed screen.
        s.Push(Mouse(RawInput::Type::MouseDown, kOn.x, kOn.y));
        s.Frame();
        EXPECT_EQ(s.clicks, 1);
        s.Release(kOn.x, kOn.y);
        s.Tap(kOn.x, kOn.y);
        // The background counter is left out on purpose, because it differs between the cases: a
        // screen that stops interacting still covers the background, while one that is gone or
        // lets raycasts through does not.
        EXPECT_EQ(s.clicks, 1);
    }
}

TEST(UiButtons, OddPointerSequences) {
    using T = RawInput::Type;
    using Frames = std::vector<std::vector<RawInput>>;
    // The outer vector is a list of frames and each inner one the events pushed before that frame.
    // An empty inner vector is a frame without input, which gives a press and release squeezed
    // into one frame time to take effect.
    struct Case {
        const char* name;
        Frames frames;
        // The background counter defaults to 0. It is 1 only in the two-finger case, where the
        // first finger taps the background and the second finger's tap on Play is ignored.
        int clicks;
        int backgroundClicks = 0;
    };
    // Says that no mouse is attached. The touch cases send it ahead of the first finger so that
    // the finger acts as the pointer; one mouse case sends it in the middle of a press, which must
    // cancel the click.
    const RawInput noMouse = Simple(T::MousePresent, false);
    const Case cases[] = {
        {"press and release in one frame", {{Mouse(T::MouseDown, 540, 960), Mouse(T::MouseUp, 540, 960)}, {}}, 1},
        {"two taps, the second pressed as the first is released",
         {{Mouse(T::MouseDown, 540, 960)}, {Mouse(T::MouseUp, 540, 960), Mouse(T::MouseDown, 540, 960)}, {Mouse(T::MouseUp, 540, 960)}},
         2},
        {"release without a press", {{Mouse(T::MouseUp, 540, 960)}}, 0},
        {"a second press while held", {{Mouse(T::MouseDown, 540, 960)}, {Mouse(T::MouseDown, 540, 960)}, {Mouse(T::MouseUp, 540, 960)}}, 1},
        {"right mouse button", {{Mouse(T::MouseDown, 540, 960, 1)}, {Mouse(T::MouseUp, 540, 960, 1)}}, 0},
        {"focus lost while held", {{Mouse(T::MouseDown, 540, 960)}, {Simple(T::FocusLost)}, {Mouse(T::MouseUp, 540, 960)}}, 0},
        {"mouse unplugged while held", {{Mouse(T::MouseDown, 540, 960)}, {noMouse}, {Mouse(T::MouseUp, 540, 960)}}, 0},
        {"touch tap", {{noMouse, Finger(T::TouchDown, 4, 540, 960)}, {Finger(T::TouchUp, 4, 540, 960)}}, 1},
        {"touch tap within one frame", {{noMouse, Finger(T::TouchDown, 4, 540, 960), Finger(T::TouchUp, 4, 540, 960)}, {}}, 1},
        {"touch canceled", {{noMouse, Finger(T::TouchDown, 4, 540, 960)}, {Finger(T::TouchCancel, 4, 540, 960)}}, 0},
        {"only the first finger is the pointer",
         {{noMouse, Finger(T::TouchDown, 1, 540, 200)}, {Finger(T::TouchDown, 2, 540, 960)}, {Finger(T::TouchUp, 2, 540, 960)},
          {Finger(T::TouchUp, 1, 540, 200)}},
         0, 1},
        {"moves and releases of an unknown finger", {{noMouse, Finger(T::TouchMove, 9, 540, 960), Finger(T::TouchUp, 9, 540, 960)}}, 0},
        {"absurd coordinates", {{Mouse(T::MouseDown, 1e30f, -1e30f)}, {Mouse(T::MouseUp, NAN, NAN)}}, 0},
        {"press on the button, NaN release", {{Mouse(T::MouseDown, 540, 960)}, {Mouse(T::MouseUp, NAN, INFINITY)}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClickScene s;
        s.Frame();
        for (const auto& frame : c.frames) {
            for (const auto& e : frame) s.Push(e);
            s.Frame();
        }
        // One more frame without input, so that a click fired late would still be counted before
        // the checks.
        s.Frame();
        EXPECT_EQ(s.clicks, c.clicks);
        EXPECT_EQ(s.backgroundClicks, c.backgroundClicks);
    }
}

TEST(UiButtons, HitsDoNotConsumeInputAndThePointerCanBeTaken) {
    ClickScene s;
    s.Frame();
    s.MoveTo(kOn.x, kOn.y);
    EXPECT_TRUE(s.events->IsPointerOverUi()) << "a hovering mouse counts";
    s.Press(kOn.x, kOn.y);
    EXPECT_TRUE(eng::Input::MouseButtonDown(0)) << "the game still sees the press";
    EXPECT_TRUE(s.events->Pointer().pressOverUi);
    // The press remembers the object it hit, held through a handle and not as a plain pointer.
    EXPECT_EQ(s.events->Pointer().pressHit.get(), s.button);
    s.Release(kOn.x, kOn.y);
    EXPECT_TRUE(eng::Input::MouseButtonUp(0));
    EXPECT_EQ(s.clicks, 1);
    // Over nothing at all.
    s.screen->SetActive(false);
    // Both have to go, because the mouse still rests over the centre and either one would count as
    // UI below it.
    s.background->SetActive(false);
    s.Frame();
    EXPECT_FALSE(s.events->IsPointerOverUi());
    // The background stays inactive from here on, so Play is the only thing left to press.
    s.screen->SetActive(true);
    // A full-screen ad takes the pointer: the UI sees none, even mid-press.
    s.Press(kOn.x, kOn.y);
    // Blocked between press and release, so the release below never completes a click. The press
    // must not be kept for later either: the count is still 1 after the block is lifted.
    s.In().SetPointerBlocked(true);
    s.Release(kOn.x, kOn.y);
    EXPECT_FALSE(s.events->IsPointerOverUi());
    s.Tap(kOn.x, kOn.y);
    s.In().SetPointerBlocked(false);
    s.Frame();
    EXPECT_EQ(s.clicks, 1);
    s.Tap(kOn.x, kOn.y);
    EXPECT_EQ(s.clicks, 2);
    // Without an event system nothing is dispatched.
    eng::Destroy(&s.events->object());
    s.Tap(kOn.x, kOn.y);
    EXPECT_EQ(s.clicks, 2);
    // The last event system is gone, so the static accessor gives null. Code that uses it has to
    // check.
    EXPECT_EQ(eng::EventSystem::Current(), nullptr);
}

TEST(UiButtons, FailingAndSelfDestroyingHandlersLeaveThePointerWorking) {
    ClickScene s;
    test::LogCapture log;
    // Spans 25 to 175 in both directions and is created after the background, so a tap at (100,
    // 100) reaches the stick and not the background button below.
    auto* stick = s.Box(s.canvas, "Stick", {100, 100}, {150, 150});
    s.Img(stick);
    auto* thrower = stick->AddComponent<UiThrowingHandler>();
    s.button->GetComponent<eng::Button>()->onClick.SubscribeFn([&s] {
        // Destroys the button and the event system from within the click that both are still busy
        // delivering. The dispatch must not touch either of them once the handler returns.
        eng::Destroy(s.button);
        eng::Destroy(&s.events->object());
    });
    s.Frame();
    s.Tap(100, 100);
    EXPECT_EQ(thrower->downs, 1);
    // The exception is caught and logged during the dispatch and does not leave the frame. The
    // next tap, on Play, shows that the pointer state survived it.
    EXPECT_TRUE(log.Contains("joystick broke"));
    s.Tap(kOn.x, kOn.y);
    EXPECT_EQ(s.clicks, 1);
    // With the button and the event system destroyed this tap must do nothing, and above all not
    // crash. The test does not use s.events or s.button again.
    s.Tap(kOn.x, kOn.y);
    EXPECT_EQ(s.clicks, 1);
}

// ---------------------------------------------------------------- bindings from scene data

TEST_F(UiMenu, ButtonsCallBoundMethodsByName) {
    int codeClicks = 0;
    auto* play = Engine().FindByPath("/Canvas/Home/Play")->GetComponent<eng::Button>();
    play->onClick.SubscribeFn([&] {
        EXPECT_EQ(probe->plays, 1) << "bindings run before the code event";
        ++codeClicks;
    });
    Frame();
    // The positions here and below are where the Menu scene puts its buttons. Moving them in the
    // fixture means changing these numbers.
    Tap(540, 760);
    EXPECT_EQ(probe->plays, 1);
    EXPECT_EQ(codeClicks, 1);
    Tap(540, 560);
    EXPECT_EQ(probe->level, 3) << "the fixed argument";
    EXPECT_EQ(probe->plays, 1);
    // Comes from the scene data: the default is 10, so a value of 12 shows that the field was
    // read.
    EXPECT_EQ(eng::EventSystem::Current()->dragThreshold, 12);
    // A copy of the button keeps its binding to the controller outside it, and draws on top.
    eng::SceneObject* copy = eng::Instantiate(&play->object(), play->object().Parent());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<eng::Button>()->onClickBindings.at(0).target.get(), &probe->object());
    Frame();
    EXPECT_EQ(HitName({540, 760}), copy->Name());
    EXPECT_NE(Ui().HitTest({540, 760}).object, &play->object());
    Tap(540, 760);
    // Goes from 1 to 2 and not to 3: the original lies exactly under the copy, and the topmost
    // button alone gets the click.
    EXPECT_EQ(probe->plays, 2);
    EXPECT_EQ(codeClicks, 1) << "the code subscription belongs to the original";
}

TEST(UiBindings, BrokenBindingsFailTheLoadNamingFileAndPath) {
    struct Case {
        const char* name;
        std::string binding;
        std::string where;  // JSON path below the binding
        std::string error;
    };
    const Case cases[] = {
        {"unknown component type", R"({"target": "/Controller", "component": "MenuBrain", "method": "OnPlay"})", ".component",
         "unknown component type 'MenuBrain'"},
        {"unknown method", R"({"target": "/Controller", "component": "UiMenuProbe", "method": "OnQuit"})", ".method",
         "UiMenuProbe has no method 'OnQuit'"},
        {"argument to a method taking none", R"({"target": "/Controller", "component": "UiMenuProbe", "method": "OnPlay", "arg": 1})",
         ".arg", "takes no argument"},
        {"argument of the wrong kind",
         R"({"target": "/Controller", "component": "UiMenuProbe", "method": "PickLevel", "arg": "three"})", ".arg",
         "expected integer"},
        {"target without the component", R"({"target": "/Canvas", "component": "UiMenuProbe", "method": "OnPlay"})", ".target",
         "'Canvas' has no UiMenuProbe component"},
        {"target that does not exist", R"({"target": "/Nowhere", "component": "UiMenuProbe", "method": "OnPlay"})", ".target",
         "unresolved reference"},
        {"null target", R"({"target": null, "component": "UiMenuProbe", "method": "OnPlay"})", ".target", "needs a target"},
        {"missing method", R"({"target": "/Controller", "component": "UiMenuProbe"})", "", "needs \"method\""},
        {"misspelt key", R"({"target": "/Controller", "component": "UiMenuProbe", "method": "OnPlay", "args": 1})", ".args",
         "unknown key"},
        {"not an object", R"("OnPlay")", "", "expected method binding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a project folder of its own, so no broken scene can affect the next one.
        test::TempDir dir;
        dir.Write("project.json", R"({"appId": "ui-test"})");
        dir.Write("scenes/Broken.json", R"({"objects": [
            {"name": "Controller", "components": [{"type": "UiMenuProbe"}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
              {"name": "Play", "components": [{"type": "UiRect"}, {"type": "UiImage"},
                {"type": "Button", "fields": {"onClick": [)" + c.binding + R"(]}}]}]}]})");
        test::LogCapture log;
        test::World w(dir.Path());
        EXPECT_FALSE(w.engine.LoadSceneNow("Broken"));
        // The indexes follow the scene above: objects[1] is Canvas, its children[0] is Play and
        // components[2] is the Button. Changing the order in that JSON changes this path.
        const std::string path = "$.objects[1].children[0].components[2].fields.onClick[0]" + c.where + ": ";
        // The colon and space at the end of the path matter. A case that expects the binding
        // itself would otherwise also match an error reported on a key below it, such as .method.
        EXPECT_TRUE(log.Contains("scenes/Broken.json: " + path)) << (log.lines.empty() ? "" : log.lines.back().text);
        EXPECT_TRUE(log.Contains(c.error)) << (log.lines.empty() ? "" : log.lines.back().text);
        // A load that fails must leave nothing behind, not even Controller, which was fine on its
        // own and came before the error.
        EXPECT_EQ(w.engine.ObjectCount(), 0u);
    }
}

TEST(UiBindings, BindingsMadeInCodeAndTargetsThatGoAway) {
    test::World w;
    test::LogCapture log;
    auto* controller = w.engine.CreateObject("Controller");
    auto* probe = controller->AddComponent<UiMenuProbe>();
    // The fourth value is the fixed argument and is passed on when Invoke() gets none. The binding
    // for SetName leaves it empty and takes its text from the caller.
    eng::MethodBinding pick{controller, "UiMenuProbe", "PickLevel", 7};
    eng::MethodBinding name{controller, "UiMenuProbe", "SetName", {}};
    EXPECT_TRUE(pick.Invoke());
    EXPECT_TRUE(name.Invoke(std::string("Ada")));
    EXPECT_EQ(probe->level, 7);
    EXPECT_EQ(probe->name, "Ada");
    // An unknown method or component in a binding made from code is reported by a false return.
    // The same mistake in scene data fails the whole load.
    EXPECT_FALSE((eng::MethodBinding{controller, "UiMenuProbe", "Nope", {}}.Invoke()));
    EXPECT_FALSE((eng::MethodBinding{controller, "Nobody", "OnPlay", {}}.Invoke()));
    eng::Destroy(controller);
    // Checked right after the destroy, with no frame in between. The binding notices that its
    // target is gone and does not call into a dead object.
    EXPECT_FALSE(pick.Invoke());
    EXPECT_TRUE(log.Contains("target object is gone"));
}

// ---------------------------------------------------------------- drags

TEST(UiDrag, ThresholdTable) {
    struct Case {
        const char* name;
        int threshold;
        // True where the threshold is zero or below, since the press itself then already starts
        // the drag.
        bool dragAtPress;
        std::vector<Vec2> moves;  // from a press at (100, 100)
        std::vector<bool> dragging;
        int dragSteps;
    };
    // The distance is measured from the press in a straight line: (105, 105) is 7.07 away and
    // stays a press, while (106, 108) is 6 and 8 off, exactly 10, and counts as a drag. Once
    // begun, a drag does not end by coming back within the threshold.
    const Case cases[] = {
        {"short moves stay a press", 10, false, {{105, 105}, {109, 100}, {100, 109.9f}}, {false, false, false}, 0},
        {"exactly the threshold is a drag", 10, false, {{106, 108}}, {true}, 1},
        {"a drag stays a drag back at the start", 10, false, {{100, 130}, {100, 100}, {100, 100}}, {true, true, true}, 2},
        {"zero makes any press a drag", 0, true, {{100, 100}, {101, 100}}, {true, true}, 1},
        {"negative counts as zero", -4, true, {}, {}, 0},
        {"large threshold", 300, false, {{300, 100}, {400, 100}}, {false, true}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClickScene s;
        s.events->dragThreshold = c.threshold;
        int begins = 0, drags = 0, ends = 0;
        s.events->onDragBegin.SubscribeFn([&](const eng::PointerEvent& e) {
            ++begins;
            // The event reports where the pointer went down, not where it crossed the threshold.
            EXPECT_EQ(e.pressPosition, Vec2(100, 100));
        });
        s.events->onDrag.SubscribeFn([&](const eng::PointerEvent&) { ++drags; });
        s.events->onDragEnd.SubscribeFn([&](const eng::PointerEvent&) { ++ends; });
        s.Frame();
        s.Press(100, 100);
        EXPECT_TRUE(s.events->Pointer().pressed);
        EXPECT_EQ(s.events->IsDragging(), c.dragAtPress);
        for (size_t i = 0; i < c.moves.size(); ++i) {
            s.MoveTo(c.moves[i].x, c.moves[i].y);
            EXPECT_EQ(s.events->IsDragging(), c.dragging[i]) << "after move " << i;
        }
        // Taken before the release, which ends the drag and would make this false in every case.
        const bool dragged = s.events->IsDragging();
        s.Release(100, 100);
        EXPECT_FALSE(s.events->IsDragging());
        EXPECT_FALSE(s.events->Pointer().pressed);
        EXPECT_EQ(begins, dragged ? 1 : 0);
        EXPECT_EQ(ends, dragged ? 1 : 0);
        // The release at (100, 100) can itself be a jump, from (400, 100) in the last case, and
        // adds no step. In the third case the final move stays at the same spot, so three moves
        // give two steps.
        EXPECT_EQ(drags, c.dragSteps) << "a step for every move of a drag, none for a move that goes nowhere";
    }
}

TEST(UiDrag, GameCodeChangesTheThresholdMidPress) {
    ClickScene s;
    EXPECT_EQ(s.events->dragThreshold, 10) << "the default";
    s.events->dragThreshold = 50;
    s.Frame();
    s.Press(100, 100);
    // 20 pixels from the press: below the threshold of 50 and above the 15 set next.
    s.MoveTo(120, 100);
    EXPECT_FALSE(s.events->IsDragging());
    s.events->dragThreshold = 15;
    s.Frame();  // the pointer has not moved; the new threshold is read at the next test
    EXPECT_TRUE(s.events->IsDragging());
    // Set for a single frame. Code that reads it has to look every frame, or subscribe to
    // onDragBegin instead.
    EXPECT_TRUE(s.events->Pointer().dragBeganThisFrame);
    s.Frame();
    EXPECT_FALSE(s.events->Pointer().dragBeganThisFrame);
    EXPECT_TRUE(s.events->Pointer().pressOverUi) << "the press landed on the background button";
    s.Release(120, 100);
    // A drag that began on a button still clicks if it ends on it.
    EXPECT_EQ(s.backgroundClicks, 1);
}

// ---------------------------------------------------------------- images and fills

TEST(UiImages, FillAmountIsClampedWhenSet) {
    struct Case {
        float in, out;
    };
    // NaN has to be handled on its own: it fails every comparison, so a plain clamp could let it
    // through. It counts as empty.
    const Case cases[] = {{-1, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {2, 1}, {NAN, 0}, {INFINITY, 1}, {-INFINITY, 0}};
    for (const auto& c : cases) {
        eng::UiImage img;
        img.SetFillAmount(c.in);
        EXPECT_EQ(img.FillAmount(), c.out) << c.in;
    }
}

TEST(UiImages, FillPolygons) {
    using F = eng::FillMethod;
    struct Case {
        const char* name;
        F method;
        float amount;
        std::vector<Vec2> shape;
    };
    // Points are in the unit square with the origin at the lower left. These two begin every
    // radial shape that is not empty.
    const Vec2 c{0.5f, 0.5f}, top{0.5f, 1};
    // The radial fill sweeps clockwise from the top centre and lists the corners it passes, then
    // the point where the final ray meets the edge. An eighth is 45 degrees and ends exactly in
    // the corner (1, 1), which is listed once. A twelfth is 30 degrees and ends at x = 0.5 + 0.5 *
    // tan 30, about 0.789. A full sweep comes back to the top, so that point appears twice.
    const Case cases[] = {
        {"left quarter", F::HorizontalLeft, 0.25f, {{0, 0}, {0.25f, 0}, {0.25f, 1}, {0, 1}}},
        {"right quarter", F::HorizontalRight, 0.25f, {{0.75f, 0}, {1, 0}, {1, 1}, {0.75f, 1}}},
        {"left overfull", F::HorizontalLeft, 3, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"radial eighth", F::Radial360, 0.125f, {c, top, {1, 1}}},
        {"radial quarter", F::Radial360, 0.25f, {c, top, {1, 1}, {1, 0.5f}}},
        {"radial half", F::Radial360, 0.5f, {c, top, {1, 1}, {1, 0}, {0.5f, 0}}},
        {"radial three quarters", F::Radial360, 0.75f, {c, top, {1, 1}, {1, 0}, {0, 0}, {0, 0.5f}}},
        {"radial full", F::Radial360, 1, {c, top, {1, 1}, {1, 0}, {0, 0}, {0, 1}, top}},
        {"radial one twelfth", F::Radial360, 1.0f / 12, {c, top, {0.5f + 0.5f * std::tan(eng::kPi / 6), 1}}},
        {"empty", F::Radial360, 0, {}},
        {"negative", F::HorizontalLeft, -1, {}},
        {"NaN", F::Radial360, NAN, {}},
    };
    for (const auto& k : cases) {
        auto shape = eng::UiImage::FillPolygon(k.method, k.amount);
        // Asserted, not just expected, because the loop below indexes the expected shape by the
        // actual size.
        ASSERT_EQ(shape.size(), k.shape.size()) << k.name;
        for (size_t i = 0; i < shape.size(); ++i) ExpectNear(shape[i], k.shape[i], std::string(k.name) + " point " + std::to_string(i));
    }
}

TEST_F(UiMenu, ImagesCarrySpritesAndFillsIntoTheDrawList) {
    auto* canvas = Engine().FindByPath("/Canvas");
    auto* timer = Box(canvas, "Timer", {100, 100}, {80, 80});
    auto* img = Img(timer, {1, 1, 1, 0.5f});
    img->type = eng::ImageType::Filled;
    img->fillMethod = eng::FillMethod::Radial360;
    img->SetFillAmount(0.3f);
    auto* bad = Img(Box(canvas, "BadCell", {300, 100}, {80, 80}));
    // The set has 104 cells, 0 to 103, so this index is the first one past the end.
    bad->SetSprite(test::AssetsOf(Engine()).LoadAsset<eng::SpriteSet>("flags"), 104);
    auto* empty = Img(Box(canvas, "EmptyBar", {500, 100}, {80, 80}));
    empty->type = eng::ImageType::Filled;
    // A filled image at 0 has no area and must give no draw item at all, which is checked further
    // down.
    empty->SetFillAmount(0);
    Frame();
    auto t = ItemsOf("Timer");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]->imageType, eng::ImageType::Filled);
    EXPECT_EQ(t[0]->fillMethod, eng::FillMethod::Radial360);
    EXPECT_FLOAT_EQ(t[0]->fillAmount, 0.3f);
    EXPECT_EQ(t[0]->sprite, nullptr);
    auto play = ItemsOf("Play");
    ASSERT_EQ(play.size(), 1u);
    ASSERT_NE(play[0]->sprite, nullptr);
    EXPECT_EQ(play[0]->sprite->name, "powers");
    EXPECT_EQ(play[0]->spriteIndex, 0) << "cell 'bolt' by name";
    auto level = ItemsOf("Level3");
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0]->spriteIndex, 12);
    EXPECT_EQ(level[0]->sprite->Cells()[12].name, "dk");
    ASSERT_EQ(ItemsOf("BadCell").size(), 1u);
    EXPECT_EQ(ItemsOf("BadCell")[0]->sprite, nullptr) << "an index past the end draws a plain quad";
    EXPECT_TRUE(ItemsOf("EmptyBar").empty());
    // Fill amounts written by data are clamped once the image is created.
    test::TempDir dir;
    dir.Write("project.json", R"({"appId": "ui-test"})");
    dir.Write("scenes/Bars.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Over", "components": [{"type": "UiRect"}, {"type": "UiImage", "fields": {"type": "Filled", "fillAmount": 7}}]},
        {"name": "Under", "components": [{"type": "UiRect"}, {"type": "UiImage", "fields": {"type": "Filled", "fillAmount": -2}}]}]}]})");
    // A second world beside the one in the fixture. The fill amounts are read right after the
    // load, without a frame, so the clamping cannot depend on the layout or the draw list.
    test::World w(dir.Path());
    ASSERT_TRUE(w.engine.LoadSceneNow("Bars"));
    EXPECT_EQ(w.engine.FindByPath("/Canvas/Over")->GetComponent<eng::UiImage>()->FillAmount(), 1.0f);
    EXPECT_EQ(w.engine.FindByPath("/Canvas/Under")->GetComponent<eng::UiImage>()->FillAmount(), 0.0f);
}

// ---------------------------------------------------------------- sprite sets

TEST(UiSpriteSets, GridAndListedCells) {
    test::World w(FixtureDir());
    auto flags = test::AssetsOf(w.engine).LoadAsset<eng::SpriteSet>("flags");
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->image, "flags.png");
    ASSERT_EQ(flags->Count(), 104);
    EXPECT_EQ(flags->IndexOf("de"), 11);
    EXPECT_EQ(flags->IndexOf("zz"), -1);
    // With 13 cells to a row, 14 is row 1, column 1. A 64 by 48 cell plus 2 of spacing gives x =
    // 66 and y = 50. The last cell, 103, is row 7, column 12, and so sits at y = 350.
    const eng::SpriteCell* c14 = flags->Cell(14);  // second row, second column, 2 px spacing
    ASSERT_NE(c14, nullptr);
    EXPECT_EQ(c14->x, 66);
    EXPECT_EQ(c14->y, 50);
    EXPECT_EQ(c14->w, 64);
    EXPECT_EQ(flags->Cell(103)->y, 7 * 50);
    EXPECT_EQ(flags->Cell(104), nullptr);
    EXPECT_EQ(flags->Cell(-1), nullptr);
    // An index far beyond 32 bits, which must not be cut down to a small number that happens to be
    // a valid cell.
    EXPECT_EQ(flags->Cell(INT64_MAX), nullptr);
    auto powers = test::AssetsOf(w.engine).LoadAsset<eng::SpriteSet>("powers");
    ASSERT_NE(powers, nullptr);
    EXPECT_EQ(powers->IndexOf("crown"), 2);
    // Listed cells carry their own sizes, unlike the uniform cells of a grid.
    EXPECT_EQ(powers->Cell(2)->w, 40);
}

TEST(UiSpriteSets, BrokenSetsAreLoadErrors) {
    struct Case {
        const char* name;
        const char* json;
        const char* error;
    };
    // Errors in a particular value name its JSON path. In the last case the numbers each fit 32
    // bits, but two cells and one gap come to 6442450941, so the total has to be computed in a
    // wider type to be caught.
    const Case cases[] = {
        {"no image", R"({"cells": []})", "needs an \"image\""},
        {"not a png", R"({"image": "flags.jpg"})", "PNG image"},
        {"escapes the folder", R"({"image": "../flags.png"})", "PNG image"},
        {"empty cell", R"({"image": "a.png", "cells": [{"x": 0, "y": 0, "w": 0, "h": 4}]})", "$.cells[0].w: must be at least 1"},
        {"cell name twice", R"({"image": "a.png", "cells": [{"name": "x", "x": 0, "y": 0, "w": 4, "h": 4}, {"name": "x", "x": 4, "y": 0, "w": 4, "h": 4}]})",
         "'x' is used twice"},
        {"too many cells", R"({"image": "a.png", "grid": {"cellWidth": 1, "cellHeight": 1, "columns": 1, "count": 100000000}})",
         "$.grid.count: more than"},
        {"more names than cells", R"({"image": "a.png", "grid": {"cellWidth": 1, "cellHeight": 1, "columns": 1, "count": 1, "names": ["a", "b"]}})",
         "more names than cells"},
        {"unknown key", R"({"image": "a.png", "frames": []})", "$.frames: unknown key"},
        {"grid past any image", R"({"image": "a.png", "grid": {"cellWidth": 2147483647, "cellHeight": 1, "columns": 2,
                                    "count": 2, "spacing": 2147483647}})",
         "$.grid: grid is larger than any image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        dir.Write("project.json", R"({"appId": "ui-test"})");
        dir.Write("sprites/bad.json", c.json);
        test::LogCapture log;
        test::World w(dir.Path());
        // The asset is asked for by its file name without folder or extension. A broken set gives
        // null and a log entry and does not throw.
        EXPECT_EQ(test::AssetsOf(w.engine).LoadAsset<eng::SpriteSet>("bad"), nullptr);
        EXPECT_TRUE(log.Contains("sprites/bad.json")) << (log.lines.empty() ? "" : log.lines.back().text);
        EXPECT_TRUE(log.Contains(c.error)) << (log.lines.empty() ? "" : log.lines.back().text);
    }
}

// ---------------------------------------------------------------- rich text

// Sets known to the parser in these tests: "flags" with 104 cells and "powers" with 3.
eng::SpriteLookup TestSprites() {
    // Built on first use and shared by the tests. The returned lookup captures nothing, as it may
    // refer to these statics directly.
    static std::shared_ptr<eng::SpriteSet> flags = [] {
        auto s = std::make_shared<eng::SpriteSet>();
        s->name = "flags";
        // Cells without names, in rows of 13; the parser tests refer to them by index alone.
        for (int i = 0; i < 104; ++i) s->Add({"", (i % 13) * 64, (i / 13) * 48, 64, 48});
        return s;
    }();
    static std::shared_ptr<eng::SpriteSet> powers = [] {
        auto s = std::make_shared<eng::SpriteSet>();
        s->name = "powers";
        for (int i = 0; i < 3; ++i) s->Add({"", i * 32, 0, 32, 32});
        return s;
    }();
    return [](std::string_view n) -> std::shared_ptr<const eng::SpriteSet> {
        if (n == "flags") return flags;
        if (n == "powers") return powers;
        return nullptr;
    };
}

TEST(UiRichText, ParseTable) {
    using eng::TextRun;
    // After a failed match the parser goes on from the next character and does not skip ahead.
    // This is how a tag is still found after a stray bracket, or inside what looked like the name
    // of another tag.
    struct Case {
        const char* name;
        std::string source;
        // Text on both sides of a removed tag is joined into one run, so "a" and "b" around an
        // unknown sprite give a single "ab". Empty text gives no run at all.
        eng::TextRuns runs;
    };
    // U+FFFD in UTF-8, which stands in for broken input. A cut-off sequence such as E2 82 gives
    // one, while the bytes of a surrogate or an overlong form give one each.
    const std::string fffd = "\xEF\xBF\xBD";
    // A sprite tag must match its form exactly, down to the single space and the double quotes;
    // anything else is drawn as typed. A well-formed tag with an unknown set or index is dropped
    // instead. Entities are decoded once, so an escaped ampersand followed by "lt;" stays as text.
    // C3 and A9 would form an accented letter if the tag between them were cut out first, so the
    // bytes are checked before that.
    const Case cases[] = {
        {"plain", "Stack Arena", {TextRun::Text("Stack Arena")}},
        {"empty", "", {}},
        {"one tag", "Power <sprite=\"powers\" index=1> x3",
         {TextRun::Text("Power "), TextRun::Sprite("powers", 1), TextRun::Text(" x3")}},
        {"tag alone", "<sprite=\"flags\" index=103>", {TextRun::Sprite("flags", 103)}},
        {"two tags back to back", "<sprite=\"flags\" index=0><sprite=\"flags\" index=007>",
         {TextRun::Sprite("flags", 0), TextRun::Sprite("flags", 7)}},
        {"unknown set is consumed", "a<sprite=\"hats\" index=0>b", {TextRun::Text("ab")}},
        {"index out of range is consumed", "a<sprite=\"powers\" index=3>b", {TextRun::Text("ab")}},
        {"huge index is consumed", "a<sprite=\"flags\" index=99999999999999999999999999>b", {TextRun::Text("ab")}},
        {"entities", "&lt;b&gt; &amp; &amp;lt;", {TextRun::Text("<b> & &lt;")}},
        {"unknown entities stay", "&quot; &lt &amp &#60; &", {TextRun::Text("&quot; &lt &amp &#60; &")}},
        {"escaped tag draws literally", "&lt;sprite=\"flags\" index=1&gt;", {TextRun::Text("<sprite=\"flags\" index=1>")}},
        {"other tags draw literally", "<b>bold</b> <color=red>", {TextRun::Text("<b>bold</b> <color=red>")}},
        {"no quotes", "<sprite=flags index=1>", {TextRun::Text("<sprite=flags index=1>")}},
        {"extra space", "<sprite=\"flags\" index=1 >", {TextRun::Text("<sprite=\"flags\" index=1 >")}},
        {"two spaces", "<sprite=\"flags\"  index=1>", {TextRun::Text("<sprite=\"flags\"  index=1>")}},
        {"capitals", "<SPRITE=\"flags\" index=1>", {TextRun::Text("<SPRITE=\"flags\" index=1>")}},
        {"negative index", "<sprite=\"flags\" index=-1>", {TextRun::Text("<sprite=\"flags\" index=-1>")}},
        {"no index digits", "<sprite=\"flags\" index=>", {TextRun::Text("<sprite=\"flags\" index=>")}},
        {"empty name", "<sprite=\"\" index=1>", {TextRun::Text("<sprite=\"\" index=1>")}},
        {"single quotes", "<sprite='flags' index=1>", {TextRun::Text("<sprite='flags' index=1>")}},
        {"unterminated tag", "go <sprite=\"flags\" index=1", {TextRun::Text("go <sprite=\"flags\" index=1")}},
        {"unterminated name", "<sprite=\"flags", {TextRun::Text("<sprite=\"flags")}},
        {"lone bracket", "<", {TextRun::Text("<")}},
        {"nested brackets around a tag", "<<sprite=\"flags\" index=2>>",
         {TextRun::Text("<"), TextRun::Sprite("flags", 2), TextRun::Text(">")}},
        {"tag inside a tag's name", "<sprite=\"<sprite=\"flags\" index=1>\" index=2>",
         {TextRun::Text("<sprite=\""), TextRun::Sprite("flags", 1), TextRun::Text("\" index=2>")}},
        {"invalid byte", "ok\xFFno", {TextRun::Text("ok" + fffd + "no")}},
        {"cut-off sequence", "\xE2\x82", {TextRun::Text(fffd)}},
        {"overlong slash", "\xC0\xAF", {TextRun::Text(fffd + fffd)}},
        {"surrogate", "\xED\xA0\x80", {TextRun::Text(fffd + fffd + fffd)}},
        {"bytes around a removed tag stay apart", "\xC3<sprite=\"hats\" index=0>\xA9", {TextRun::Text(fffd + fffd)}},
        {"invalid bytes in a set name", "<sprite=\"\xFF\xFE\" index=0>x", {TextRun::Text("x")}},
        {"multi-byte text around a sprite", "Zoë <sprite=\"flags\" index=5> 🏆",
         {TextRun::Text("Zoë "), TextRun::Sprite("flags", 5), TextRun::Text(" 🏆")}},
        {"zero byte", std::string("a\0b", 3), {TextRun::Text(std::string("a\0b", 3))}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eng::RichText::Parse(c.source, TestSprites()), c.runs) << c.name;
    }
    // Without a lookup every sprite tag draws nothing.
    EXPECT_EQ(eng::RichText::Parse("a<sprite=\"flags\" index=1>b", nullptr), (eng::TextRuns{TextRun::Text("ab")}));
    // Rich text off: one literal run, entities and all.
    EXPECT_EQ(eng::RichText::Plain("<sprite=\"flags\" index=1> &amp;"),
              (eng::TextRuns{TextRun::Text("<sprite=\"flags\" index=1> &amp;")}));
    // Turning rich text off skips tags and entities but not the UTF-8 repair.
    EXPECT_EQ(eng::RichText::Plain("\xFF"), (eng::TextRuns{TextRun::Text(fffd)}));
}

TEST(UiRichText, EscapedPlayerTextDrawsExactlyAsTyped) {
    const std::string names[] = {
        "<sprite=\"flags\" index=1>", "&lt;", "a&b", "<<>>", "&amp;amp;", "Zoë <3", "", "<sprite=\"powers\" index=0",
    };
    for (const auto& n : names) {
        const std::string escaped = eng::RichText::Escape(n);
        eng::TextRuns runs = eng::RichText::Parse(escaped, TestSprites());
        EXPECT_EQ(eng::RichText::Flatten(runs), n) << escaped;
        // Flattened text could look right by accident, so the runs are checked as well: nothing a
        // player types may turn into a sprite.
        for (const auto& r : runs) EXPECT_EQ(r.kind, eng::TextRun::Kind::Text) << n;
    }
    // Quotes are left alone. A tag cannot begin without its opening bracket, so escaping the
    // brackets and the ampersand is enough.
    EXPECT_EQ(eng::RichText::Escape("<a&b>"), "&lt;a&amp;b&gt;");
}

// Random text built from tag fragments, entities and arbitrary bytes: parsing never fails,
// every text run is valid UTF-8, every sprite is a real cell, and escaping round-trips.
TEST(UiRichText, RandomInputNeverBreaksTheParser) {
    // Chosen to build tags that almost work: indexes on either side of the last valid one, a
    // number too long for any integer, halves of entities and cut-off byte sequences.
    const std::vector<std::string> fragments = {
        "<sprite=\"", "flags", "powers", "\" index=", "1", "0", "103", "104", "99999999999999999999", ">", "<", "&",
        "&lt;", "&gt;", "&amp;", "lt;", "\"", " ", "é", "\xFF", "\xE2\x82", "\xF0\x9F", "\x80", "a", std::string(1, '\0'),
    };
    // A fixed seed, and a generator whose output the standard defines, so a failure comes back on
    // every run and platform.
    std::mt19937 rng(20240611);
    auto lookup = TestSprites();
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::string s;
        // 0 to 23 pieces, so the empty string is tried as well.
        const int n = int(rng() % 24);
        for (int k = 0; k < n; ++k) {
            if (rng() % 6 == 0) s += char(rng() % 256);
            else s += fragments[rng() % fragments.size()];
        }
        eng::TextRuns runs = eng::RichText::Parse(s, lookup);
        for (const auto& r : runs) {
            if (r.kind == eng::TextRun::Kind::Text) {
                EXPECT_TRUE(eng::Utf8::IsValid(r.text)) << s;
                EXPECT_FALSE(r.text.empty());
            } else {
                auto set = lookup(r.spriteSet);
                ASSERT_NE(set, nullptr) << s;
                EXPECT_NE(set->Cell(r.spriteIndex), nullptr) << s;
            }
        }
        // Parsing replaces broken bytes, so only text that is already valid can come back
        // unchanged. The raw string is repaired first and then used as both input and expectation.
        const std::string valid = eng::Utf8::Sanitize(s);
        EXPECT_EQ(eng::RichText::Flatten(eng::RichText::Parse(eng::RichText::Escape(valid), lookup)), valid);
    }
}

TEST_F(UiMenu, LabelsParseOnceAndPickUpSetsAddedLater) {
    Frame();
    auto label = ItemsOf("Label");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(*label[0]->runs, (eng::TextRuns{eng::TextRun::Text("Play "), eng::TextRun::Sprite("powers", 0)}));
    EXPECT_EQ(label[0]->font, "DejaVu Sans");
    EXPECT_EQ(label[0]->fontSize, 48);
    // Keeps the handle to the runs and not their contents. The comparison after the next frame
    // then asks whether the very same object is in use, which equal text alone would not prove.
    auto first = label[0]->runs;
    Frame();
    EXPECT_EQ(ItemsOf("Label")[0]->runs, first) << "unchanged text is not parsed again";
    auto* text = Engine().FindByPath("/Canvas/Home/Play/Label")->GetComponent<eng::TextLabel>();
    text->text = "Go <sprite=\"late\" index=0>";
    Frame();
    // The set does not exist yet, so its tag is dropped and only the text before it, with its
    // trailing space, remains.
    EXPECT_EQ(*ItemsOf("Label")[0]->runs, (eng::TextRuns{eng::TextRun::Text("Go ")}));
    auto late = std::make_shared<eng::SpriteSet>();
    late->Add({"", 0, 0, 8, 8});
    // The label's text stays the same from here, so keeping the parsed runs by text alone would
    // leave the sprite out for good. A change in the known sets has to trigger a new parse too.
    Ui().Sprites().Add("late", late);
    Frame();
    EXPECT_EQ(*ItemsOf("Label")[0]->runs, (eng::TextRuns{eng::TextRun::Text("Go "), eng::TextRun::Sprite("late", 0)}));
    // The switch must also make the kept runs stale, although the text is again unchanged.
    text->richText = false;
    Frame();
    EXPECT_EQ(eng::RichText::Flatten(*ItemsOf("Label")[0]->runs), "Go <sprite=\"late\" index=0>");
}

// ---------------------------------------------------------------- input fields

// A name field with a rich label and a placeholder, and a panel elsewhere to press on.
class UiField : public UiTest {
public:
    void SetUp() override {
        // The base SetUp has to come first, so that the canvas is laid out on the default display.
        UiTest::SetUp();
        canvas = MakeCanvas();
        events = MakeEventSystem();
        auto* o = Box(canvas, "Field", {540, 960}, {600, 100});
        Img(o);
        field = o->AddComponent<eng::InputField>();
        label = Stretch(o, "Text")->AddComponent<eng::TextLabel>();
        hint = Stretch(o, "Hint");
        hint->AddComponent<eng::TextLabel>()->text = "Your name";
        // The field writes its text into this label and shows or hides the placeholder object
        // depending on whether there is any text.
        field->textLabel = label;
        field->placeholder = hint;
        // An image without a handler. Pressing it takes the focus away from the field without
        // triggering anything else.
        Img(Box(canvas, "Elsewhere", {540, 300}, {600, 100}));
        // Both events are recorded with their full text, in order, so tests can check how often
        // they fired as well as the final value.
        field->onValueChanged.SubscribeFn([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.SubscribeFn([this](const std::string& t) { ends.push_back(t); });
        Frame();
    }
    void Focus() { Tap(540, 960); }
    void Type(const std::string& text) {
        Push(Typed(text));
        Frame();
    }
    void Key(eng::Key k) {
        Push(KeyPress(k));
        Frame();
    }

    eng::SceneObject* canvas = nullptr;
    eng::EventSystem* events = nullptr;
    eng::InputField* field = nullptr;
    eng::TextLabel* label = nullptr;
    eng::SceneObject* hint = nullptr;
    std::vector<std::string> changes, ends;
};

TEST_F(UiField, FocusComesWithThePressAndTypingGoesToTheFocusedFieldOnly) {
    Type("lost");
    EXPECT_EQ(field->Text(), "") << "not focused";
    Press(540, 960);
    EXPECT_TRUE(field->IsFocused()) << "focus on press, before the release";
    EXPECT_EQ(events->FocusedField(), field);
    // Typed while the button is still held, which shows that the field does not wait for the
    // release.
    Type("Ada");
    Release(540, 960);
    EXPECT_EQ(field->Text(), "Ada");
    EXPECT_EQ(changes, (std::vector<std::string>{"Ada"}));
    EXPECT_EQ(label->text, "Ada");
    EXPECT_FALSE(hint->ActiveSelf()) << "the placeholder hides once there is text";
    Type(" L");
    // Each event carries the whole new text, not the part that was added.
    EXPECT_EQ(changes.back(), "Ada L");
}

TEST_F(UiField, CharacterLimitCountsCodePoints) {
    field->characterLimit = 5;
    Focus();
    // Five code points fit: Z, o, the e with dots, the trophy and x. They take 9 bytes in UTF-8,
    // so counting bytes would cut the text off earlier.
    Type("Zoë🏆xyz");
    EXPECT_EQ(field->Text(), "Zoë🏆x");
    EXPECT_EQ(eng::Utf8::CodePointCount(field->Text()), 5u);
    Type("more");
    EXPECT_EQ(field->Text(), "Zoë🏆x");
    EXPECT_EQ(changes.size(), 1u) << "a rejected edit tells nobody";
    Key(eng::Key::Backspace);
    // One of the two fits after the Backspace. Typed text is trimmed to the room left, not refused
    // as a whole.
    Type("!!");
    EXPECT_EQ(field->Text(), "Zoë🏆!");
    // Code is held to the limit too, silently.
    field->SetText("abcdefgh");
    EXPECT_EQ(field->Text(), "abcde");
    // The first text, the Backspace and the "!!" make three. The rejected "more" and the SetText
    // from code add none.
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(UiField, NewlinesControlsAndBrokenBytesAreNeverTaken) {
    Focus();
    // The literal is split after the two hex escapes because e and f are hex digits and would
    // otherwise be read as part of them. Broken bytes are dropped here, whereas the rich text
    // parser puts a replacement character in their place.
    Type("a\nb\r\nc\td\x01" "e\x7F" "f\xFF\xC0g\xE2\x82");
    EXPECT_EQ(field->Text(), "abcdefg");
    Type("\n\r");
    EXPECT_EQ(changes.size(), 1u) << "only rejected characters: no edit";
    field->SetText("one\ntwo");
    EXPECT_EQ(field->Text(), "onetwo");
}

TEST_F(UiField, BackspaceRemovesWholeCodePoints) {
    // One, two and four bytes long, so removing a single byte would leave broken text behind after
    // the first Backspace.
    field->SetText("aé😀");
    EXPECT_TRUE(changes.empty()) << "setting from code tells nobody";
    Focus();
    Key(eng::Key::Backspace);
    EXPECT_EQ(field->Text(), "aé");
    Key(eng::Key::Backspace);
    EXPECT_EQ(field->Text(), "a");
    Key(eng::Key::Backspace);
    EXPECT_EQ(field->Text(), "");
    EXPECT_TRUE(hint->ActiveSelf());
    Key(eng::Key::Backspace);
    EXPECT_EQ(changes, (std::vector<std::string>{"aé", "a", ""})) << "nothing to remove: no edit";
    EXPECT_TRUE(ends.empty());
    // Within one frame, text and keys apply in the order they came.
    changes.clear();
    Push(Typed("ab"));
    Push(KeyPress(eng::Key::Backspace));
    Push(Typed("c"));
    Push(KeyPress(eng::Key::Backspace));
    Push(KeyPress(eng::Key::Backspace));
    Push(Typed("dé"));
    Frame();
    EXPECT_EQ(field->Text(), "dé");
    // One notification for each event that changed the text, not one per frame.
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "a", "ac", "a", "", "dé"}));
}

TEST_F(UiField, ReturnEndsTheEditOnce) {
    Focus();
    // Both are in one frame, so the text has to be applied before Return ends the edit; otherwise
    // the end event would carry an empty string.
    Push(Typed("Ada"));
    Push(KeyPress(eng::Key::Return));
    Frame();
    EXPECT_EQ(ends, (std::vector<std::string>{"Ada"})) << "the text typed in the same frame counts";
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(events->FocusedField(), nullptr);
    Type("x");
    // Return without the focus is ignored, so the end event has still fired just once.
    Key(eng::Key::Return);
    EXPECT_EQ(field->Text(), "Ada");
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(UiField, LosingTheFocusEndsTheEdit) {
    struct Case {
        const char* name;
        // Gets the whole fixture, so a case can press, change the field or run a frame as it
        // needs. The first two lose the focus by the press itself.
        std::function<void(UiField&)> lose;
    };
    const Case cases[] = {
        {"press elsewhere", [](UiField& t) { t.Press(540, 300); }},
        {"press on empty space", [](UiField& t) { t.Press(10, 1900); }},
        {"field deactivated", [](UiField& t) {
             t.field->object().SetActive(false);
             // The field's state is looked at while a frame runs, so the edit ends here and not at
             // the call above. Moving the focus by code, in the last case, ends it at once.
             t.Frame();
         }},
        {"field made non-interactable", [](UiField& t) {
             t.field->interactable = false;
             t.Frame();
         }},
        {"focus moved by code", [](UiField& t) { t.events->SetFocus(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one field, so whatever the previous case changed is undone first.
        // SetText tells nobody, and the recorded ends are cleared before the new edit.
        field->object().SetActive(true);
        field->interactable = true;
        field->SetText("");
        ends.clear();
        Focus();
        Type("Bo");
        c.lose(*this);
        EXPECT_EQ(ends, (std::vector<std::string>{"Bo"}));
        EXPECT_FALSE(field->IsFocused());
        // Lifts the pointer that the press cases left down. In the other cases it is a stray
        // release and has no effect.
        Release(540, 300);
        Type("z");
        EXPECT_EQ(field->Text(), "Bo");
    }
    // Pressing the focused field again keeps the edit going.
    ends.clear();
    Focus();
    Focus();
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(ends.empty());
}

TEST_F(UiField, PlayerTextShowsLiterallyInARichLabel) {
    Focus();
    Type("<sprite=\"flags\" index=1> & co");
    EXPECT_EQ(field->Text(), "<sprite=\"flags\" index=1> & co");
    // The label has rich text on, so the field hands it an escaped copy and keeps the raw text for
    // itself. Code that needs the player's input must read the field, not the label.
    EXPECT_EQ(label->text, "&lt;sprite=\"flags\" index=1&gt; &amp; co");
    Frame();
    auto items = ItemsOf("Text");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(eng::RichText::Flatten(*items[0]->runs), "<sprite=\"flags\" index=1> & co");
}

TEST_F(UiMenu, InputFieldBindingsGetTheText) {
    auto* name = Engine().FindByPath("/Canvas/Home/Name")->GetComponent<eng::InputField>();
    EXPECT_TRUE(Engine().FindByPath("/Canvas/Home/Name/Hint")->ActiveSelf());
    Frame();
    // Where the Menu scene puts the name field, so this has to follow the fixture.
    Tap(540, 1160);
    ASSERT_TRUE(name->IsFocused());
    Push(Typed("Zoë the Great and Terrible"));
    Push(KeyPress(eng::Key::Return));
    Frame();
    // The scene's limit of 12 counts the accented letter as one: "Zoë", a space, "the", a space
    // and "Grea".
    EXPECT_EQ(probe->name, "Zoë the Grea") << "12 code points";
    // The typed text and the Return together call the bound method once.
    EXPECT_EQ(probe->names, 1);
    EXPECT_FALSE(Engine().FindByPath("/Canvas/Home/Name/Hint")->ActiveSelf());
}

// ---------------------------------------------------------------- world labels

TEST_F(UiTest, WorldLabelsFollowTheirTransforms) {
    auto* hero = Engine().CreateObject("Hero");
    hero->transform().SetPosition({1, 2, 3});
    auto* tag = Engine().CreateObject("NameTag", hero);
    tag->transform().SetLocalPosition({0, 1.5f, 0});
    tag->transform().SetLocalScale({2, 2, 2});
    auto* label = tag->AddComponent<eng::WorldTextLabel>();
    // The name is escaped and drawn as typed. The sprite set is unknown, so its tag draws nothing
    // and leaves just the space before it.
    label->text = eng::RichText::Escape("<Bo>") + " <sprite=\"nope\" index=0>";
    label->color = {1, 0.5f, 0, 1};
    auto* power = Engine().CreateObject("Power")->AddComponent<eng::WorldTextLabel>();
    power->text = "12";
    Frame();
    // Held by reference, so the checks after the later frames read the new contents of the list
    // and not a copy of the first.
    const auto& labels = Ui().DrawList().worldLabels;
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].object, tag) << "scene order";
    // The label's local offset of 1.5 up is added to the hero's position (1, 2, 3).
    EXPECT_EQ(labels[0].position, eng::Vec3(1, 3.5f, 3));
    EXPECT_EQ(labels[0].scale, eng::Vec3(2, 2, 2));
    EXPECT_EQ(eng::RichText::Flatten(*labels[0].runs), "<Bo> ");
    EXPECT_EQ(labels[0].color, eng::Color(1, 0.5f, 0, 1));
    EXPECT_EQ(labels[0].font, "DejaVu Sans");
    EXPECT_TRUE(Ui().DrawList().items.empty()) << "world labels are not canvas items";
    hero->transform().SetPosition({0, 0, 0});
    // The label sits straight above the hero, on the axis of this turn, so its position stays at
    // (0, 1.5, 0) and only its rotation changes.
    hero->transform().SetRotation(eng::Quat::Euler(0, 90, 0));
    Frame();
    EXPECT_EQ(labels[0].position, eng::Vec3(0, 1.5f, 0));
    EXPECT_EQ(labels[0].rotation, eng::Quat::Euler(0, 90, 0));
    // Deactivates the parent, not the label itself; the name tag has to go with it.
    hero->SetActive(false);
    power->text = "";
    Frame();
    EXPECT_TRUE(Ui().DrawList().worldLabels.empty()) << "inactive and empty labels draw nothing";
}

}  // namespace
