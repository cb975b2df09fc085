// The fire indicator's arc: Fill turns a value into the angle "_Arc1" on the sprite renderer's
// own material, reached by name as animation events reach it.
#include <memory>

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/assets/reflect.h"
#include "engine/core/engine.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/flow/fire_indicator.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

// The sprites here share a material whose "_Arc1" starts at 360, and each indicator takes its
// renderer's own copy of it. Fill is then driven directly, by method name, from an animation clip
// and in a loaded scene. The angle expected is 360 * (1 - value), so 0.25 gives 270. Shared
// materials and untouched indicators must still read 360 afterwards, because a write to the shared
// one would move the arc of other sprites drawn with it.
std::shared_ptr<eng::Material> ArcMaterial() {
    auto m = std::make_shared<eng::Material>();
    m->shader = "Sprite";
    m->SetFloat("_Arc1", 360.0f);
    return m;
}

// An indicator as a scene lays one out: the sprite renderer first, the indicator beside it.
struct Indicator {
    // Both pointers are borrowed from the scene object that holds the components, so they must not
    // be used once its world is gone.
    eng::SpriteRenderer* sprite = nullptr;
    game::FireIndicator* fire = nullptr;
};

Indicator MakeIndicator(eng::Engine& e, const char* name, const std::shared_ptr<eng::Material>& shared) {
    eng::SceneObject* o = e.CreateObject(name);
    // The object stays inactive until the renderer has its shared material, because the indicator
    // takes its copy once, at creation, and would otherwise find nothing to copy.
    o->SetActive(false);
    Indicator i;
    i.sprite = o->AddComponent<eng::SpriteRenderer>();
    i.sprite->sharedMaterials = {shared};
    i.fire = o->AddComponent<game::FireIndicator>();
    o->SetActive(true);
    return i;
}

class GameFlowFireIndicator : public ::testing::Test {
protected:
    test::World world;
};

TEST_F(GameFlowFireIndicator, FillSetsTheArcToWhatIsLeftOfTheCircleInDegrees) {
    const auto shared = ArcMaterial();
    const Indicator i = MakeIndicator(world.engine, "Indicator", shared);
    ASSERT_NE(i.fire->arcMaterial, nullptr);
    struct Case {
        float value;
        float degrees;
    };
    // Values outside 0 to 1 are not clamped: -0.5 gives 360 * 1.5 = 540 and 1.5 gives 360 * -0.5 =
    // -180.
    const Case cases[] = {{0.0f, 360.0f}, {1.0f, 0.0f}, {0.25f, 270.0f}, {-0.5f, 540.0f}, {1.5f, -180.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // By name, the way scene wiring reaches it.
        ASSERT_TRUE(eng::CallMethod(*i.fire, "Fill", eng::MethodArg(c.value)));
        // The fallback of -1 matches none of the expected angles, so a missing "_Arc1" cannot pass
        // for a filled one.
        EXPECT_FLOAT_EQ(i.fire->arcMaterial->GetFloat("_Arc1", -1.0f), c.degrees);
        EXPECT_FLOAT_EQ(i.sprite->DrawMaterial(0)->GetFloat("_Arc1", -1.0f), c.degrees) << "what the sprite draws";
    }
    EXPECT_FLOAT_EQ(shared->GetFloat("_Arc1", -1.0f), 360.0f) << "the shared material stays as it is";
}

TEST_F(GameFlowFireIndicator, EachIndicatorFillsItsOwnCopyAndOneWithoutASpriteDoesNothing) {
    const auto shared = ArcMaterial();
    const Indicator a = MakeIndicator(world.engine, "A", shared);
    const Indicator b = MakeIndicator(world.engine, "B", shared);
    ASSERT_NE(a.fire->arcMaterial, nullptr);
    ASSERT_NE(b.fire->arcMaterial, nullptr);
    EXPECT_NE(a.fire->arcMaterial, shared);
    EXPECT_NE(a.fire->arcMaterial, b.fire->arcMaterial);
    EXPECT_EQ(a.fire->arcMaterial, a.sprite->GetMaterial()) << "the renderer's own copy, taken at creation";
    EXPECT_EQ(a.fire->arcMaterial->shader, "Sprite");

    a.fire->Fill(0.5f);
    EXPECT_FLOAT_EQ(a.fire->arcMaterial->GetFloat("_Arc1"), 180.0f);
    EXPECT_FLOAT_EQ(b.fire->arcMaterial->GetFloat("_Arc1"), 360.0f);
    EXPECT_FLOAT_EQ(shared->GetFloat("_Arc1"), 360.0f);

    // With no sprite renderer beside it there is no material to copy, so Fill has to cope with a
    // null arcMaterial.
    auto* bare = world.engine.CreateObject("Bare")->AddComponent<game::FireIndicator>();
    EXPECT_EQ(bare->arcMaterial, nullptr);
    bare->Fill(0.5f);
    world.RunFrames(1);
}

TEST_F(GameFlowFireIndicator, AnAnimationEventFillsTheArcByName) {
    // The events carry their value in "float", which arrives as Fill's argument. The two values
    // differ so that the arc shows which event fired last.
    const eng::Json j = eng::Json::parse(R"({
        "parameters": [],
        "states": [ { "name": "Burn", "clip": { "length": 1.0, "events": [
            { "time": 0.05, "method": "Fill", "float": 0.25 },
            { "time": 0.5, "method": "Fill", "float": 0.75 } ] } } ] })");
    eng::ReadContext ctx("test indicator controller", nullptr);
    const auto controller = eng::AnimatorController::Parse(j, ctx, "TestIndicator");
    ASSERT_NE(controller, nullptr);

    const Indicator i = MakeIndicator(world.engine, "Indicator", ArcMaterial());
    // The animator sits on the indicator's own object, where the clip's events find Fill.
    auto* animator = i.fire->object().AddComponent<eng::Animator>();
    animator->controller = controller;
    struct Case {
        float seconds;  // of clip time (the clip lasts one second)
        float degrees;
    };
    // Each sample falls after one event and before the next: 0.1 is past the event at 0.05, giving
    // 360 * 0.75 = 270, and 0.6 is past the one at 0.5, giving 360 * 0.25 = 90.
    const Case cases[] = {{0.1f, 270.0f}, {0.6f, 90.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The clip lasts one second, so normalized time can be compared with seconds directly. The
        // wait stops at the first frame at or past the sample.
        ASSERT_TRUE(world.RunUntil([&] { return animator->GetCurrentStateInfo().normalizedTime >= c.seconds; }, 120));
        EXPECT_FLOAT_EQ(i.fire->arcMaterial->GetFloat("_Arc1"), c.degrees);
    }
}

TEST_F(GameFlowFireIndicator, ALevelSceneGivesEachIndicatorItsOwnArc) {
    test::TempDir dir;
    dir.Write("project.json", R"({"layers": ["Default"]})");
    // Both objects name this one material, so separate arcs can only come from the copies.
    dir.Write("materials/Arc.json", R"({"shader": "Sprite", "color": [1, 0.5, 0, 1], "floats": {"_Arc1": 360}})");
    dir.Write("scenes/Level.json", R"({"objects": [
        {"name": "FireA", "components": [{"type": "SpriteRenderer", "fields": {"materials": ["Arc"]}},
                                         {"type": "FireIndicator"}]},
        {"name": "FireB", "components": [{"type": "SpriteRenderer", "fields": {"materials": ["Arc"]}},
                                         {"type": "FireIndicator"}]}]})");
    // Capturing starts before the world is made, so warnings from reading the project and the
    // scene count as well.
    test::LogCapture log;
    test::World w(dir.Path());
    ASSERT_TRUE(w.engine.LoadSceneNow("Level"));
    const auto fires = w.engine.FindAll<game::FireIndicator>();
    ASSERT_EQ(fires.size(), 2u);
    // Taken from the first indicator's renderer, and compared with the copies of both.
    const auto shared = fires[0]->GetComponent<eng::SpriteRenderer>()->sharedMaterials.at(0);
    ASSERT_NE(shared, nullptr);
    for (auto* f : fires) {
        ASSERT_NE(f->arcMaterial, nullptr);
        EXPECT_NE(f->arcMaterial, shared);
        EXPECT_EQ(f->arcMaterial->shader, "Sprite");
    }
    // Only one of the two is filled, and the check holds whichever object FindAll lists first.
    ASSERT_TRUE(eng::CallMethod(*fires[0], "Fill", eng::MethodArg(0.25f)));
    w.RunFrames(1);
    EXPECT_FLOAT_EQ(fires[0]->arcMaterial->GetFloat("_Arc1"), 270.0f);
    EXPECT_FLOAT_EQ(fires[1]->arcMaterial->GetFloat("_Arc1"), 360.0f);
    EXPECT_FLOAT_EQ(shared->GetFloat("_Arc1"), 360.0f);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0);
}

}  // namespace
