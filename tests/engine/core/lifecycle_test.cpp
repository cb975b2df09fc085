// Object lifecycle and the frame's hook order.
#include <gtest/gtest.h>

#include "engine/assets/instantiate.h"
#include "support/harness.h"
#include "support/recorder.h"

using test::Journal;
using test::Recorder;
using test::TreeBuilder;

namespace {

// The journal since the last call; physics steps left out unless asked for.
std::vector<std::string> Take(bool withSteps = false) {
    // Filtered steps are discarded, not kept for a later call, since the whole journal is cleared.
    // With "r.Step", "r.Frame" recorded, the default call returns "r.Frame" alone. Tests about
    // other hooks thus need not know how many steps their frames happened to run.
    std::vector<std::string> j;
    for (auto& e : Journal())
        if (withSteps || e.find(".Step") == std::string::npos) j.push_back(e);
    Journal().clear();
    return j;
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
    void TearDown() override { Journal().clear(); }
    // A member of the fixture, so it is destroyed after TearDown has run. Anything journalled
    // during that destruction is cleared by the next SetUp.
    test::World world;
};

TEST_F(Lifecycle, SceneCreatesEverythingBeforeAnyStart) {
    // The builder assembles objects outside the engine, where no hook runs. That leaves time to
    // install callbacks such as onCreate, which AddComponent on a live object would already have
    // passed.
    TreeBuilder b;
    auto* a = b.Add("A");
    b.Rec(a, "a1");
    b.Rec(a, "a2");
    auto* child = b.Add("Child", a);
    b.Rec(child, "c");
    auto* sleeper = b.Add("Sleeper", nullptr, false);
    b.Rec(sleeper, "s");
    auto* c = b.Add("C");
    b.Rec(c, "x");
    // A search made during creation sees objects whose OnCreate has not run yet.
    size_t seen = 0;
    a->GetComponent<Recorder>()->onCreate = [&](Recorder&) { seen = eng::Scene::FindAll<Recorder>().size(); };
    // Runs the creation hooks before returning, so seen is already set on the next line.
    world.engine.Adopt(std::move(b.tree));
    EXPECT_EQ(seen, 4u);  // a1, a2, c, x; the inactive one is not found
    world.RunFrames(1);
    // Create and Enable come as a pair per component, with a parent's components before its
    // child's and the child before the next root. Starts wait for the frame and finish before its
    // first Frame hook. The sleeper's "s" is absent throughout.
    std::vector<std::string> expected = {"a1.Create", "a1.Enable", "a2.Create", "a2.Enable", "c.Create", "c.Enable",
                                         "x.Create",  "x.Enable",  "a1.Start",  "a2.Start",  "c.Start",  "x.Start",
                                         "a1.Frame",  "a2.Frame",  "c.Frame",   "x.Frame",   "a1.After", "a2.After",
                                         "c.After",   "x.After"};
    EXPECT_EQ(Take(), expected);
}

TEST_F(Lifecycle, HookOrderPerFrameWithZeroOneAndTwoSteps) {
    struct Case {
        double dt;
        std::vector<std::string> frame;
    };
    // After a first frame of 1/60 s (no step yet: 16.7 ms accumulated).
    const std::vector<Case> cases = {
        {0.0, {"r.Frame", "r.After"}},                          // nothing accumulates
        {0.004, {"r.Step", "r.Frame", "r.After"}},              // 16.7 + 4 ms crosses 20 ms
        {0.04, {"r.Step", "r.Step", "r.Frame", "r.After"}},     // two whole steps due
    };
    for (const auto& c : cases) {
        // Uses its own world instead of the fixture's, so each case begins with no accumulated
        // step time.
        test::World w;
        Journal().clear();
        auto* o = w.engine.CreateObject("O");
        auto* r = o->AddComponent<Recorder>();
        // The label is still the default "R" at this point, because both hooks ran before
        // AddComponent returned.
        EXPECT_EQ(Take(), (std::vector<std::string>{"R.Create", "R.Enable"})) << "created inside AddComponent";
        r->label = "r";
        w.RunFrame(1.0 / 60.0);
        // Asks for steps as well, so an unexpected one in the first frame would fail here and not
        // distort the next comparison.
        EXPECT_EQ(Take(true), (std::vector<std::string>{"r.Start", "r.Frame", "r.After"}));
        // With steps of 20 ms, 16.7 + 40 = 56.7 ms gives two steps and leaves 16.7 ms over, while
        // 16.7 + 4 = 20.7 ms gives one.
        w.RunFrame(c.dt);
        EXPECT_EQ(Take(true), c.frame) << "dt " << c.dt;
    }
}

TEST_F(Lifecycle, StepsAreCappedAtEightAndTheBacklogDropped) {
    int steps = 0;
    auto* r = world.engine.CreateObject("O")->AddComponent<Recorder>();
    r->onStep = [&](Recorder&) { ++steps; };
    // A frame of zero length starts the component without adding to the step time, so the next
    // frame's sum is exact.
    world.RunFrame(0.0);  // start
    // Of the 12 whole steps due, 8 run and 4 are dropped. The half step, 0.01 s, is kept.
    world.RunFrame(0.25);  // 12.5 steps due
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(world.engine.StepsThisFrame(), 8);
    // Had the four surplus steps been kept, this frame would run five instead of one.
    world.RunFrame(0.01);  // the 0.01 remainder plus this frame: exactly one step
    EXPECT_EQ(steps, 9);
    // 50 frames of 0.02 s are exactly 50 steps and exactly one second.
    double t0 = eng::Time::Now();
    for (int i = 0; i < 50; ++i) world.RunFrame(0.02);
    // 9 steps so far plus 50.
    EXPECT_EQ(steps, 59);
    EXPECT_DOUBLE_EQ(eng::Time::Now() - t0, 1.0);
}

TEST_F(Lifecycle, InactiveAtLoadIsCreatedInsideSetActive) {
    TreeBuilder b;
    auto* parent = b.Add("P", nullptr, false);
    // Active itself but below an inactive parent, which is why the two activity queries further
    // down disagree.
    auto* child = b.Add("C", parent);
    b.Rec(child, "c");
    world.engine.Adopt(std::move(b.tree));
    // Two frames show that the wait is not merely a delay: no hook runs for as long as the parent
    // is inactive.
    world.RunFrames(2);
    EXPECT_TRUE(Take().empty());
    // The builder's pointers still work after the move, since the engine takes over these very
    // objects.
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
    // Create and Enable run inside this call, while Start is left to the next frame.
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Create", "c.Enable"}));
    world.RunFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Start", "c.Frame", "c.After"}));
    parent->SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Disable"}));
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Enable"})) << "created and started only once";
}

TEST_F(Lifecycle, InstantiateInsideAHookCreatesTheCopyBeforeReturning) {
    auto* tmplObj = world.engine.CreateObject("Template");
    auto* tmpl = tmplObj->AddComponent<Recorder>();
    tmpl->label = "t";
    tmplObj->SetActive(false);  // an inactive template gives an inactive copy
    auto* spawner = world.engine.CreateObject("Spawner")->AddComponent<Recorder>();
    spawner->label = "s";
    Take();
    eng::SceneObject* copy = nullptr;
    bool copyCreatedInCall = false;
    spawner->onStart = [&](Recorder&) {
        // Activated here so that the copy is active too and its hooks run during Instantiate.
        tmplObj->SetActive(true);
        // Removes the template's own Enable entry. The copy carries the same label "t", so
        // otherwise the check below could not tell the two apart.
        Take();
        copy = eng::Instantiate(tmplObj);
        // The emptiness test must come first, as back() on an empty vector is undefined. Enable
        // being the last entry means that the copy's hooks had finished when Instantiate returned.
        copyCreatedInCall = !Journal().empty() && Journal().back() == "t.Enable";
    };
    world.RunFrames(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copyCreatedInCall);
    // The copy is placed behind the object whose hook made it.
    EXPECT_GT(copy->SceneOrder(), spawner->object().SceneOrder());
    tmplObj->SetActive(false);
    auto* inactiveCopy = eng::Instantiate(tmplObj);
    EXPECT_FALSE(inactiveCopy->ActiveSelf());
}

TEST_F(Lifecycle, DisabledComponentsAreCreatedButNotStarted) {
    TreeBuilder b;
    auto* o = b.Add("O");
    auto* r = b.Rec(o, "d");
    // Done before adoption, so there is no Enable to undo and no Disable is journalled. Create
    // still runs.
    r->SetEnabled(false);
    world.engine.Adopt(std::move(b.tree));
    world.RunFrames(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"d.Create"}));
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"d.Enable"}));
    world.RunFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"d.Start", "d.Frame", "d.After"}));
    r->SetEnabled(false);
    world.RunFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"d.Disable"}));
}

TEST_F(Lifecycle, DestroyingItsOwnObjectInOnCreateSilencesTheRest) {
    TreeBuilder b;
    auto* o = b.Add("O");
    auto* first = b.Rec(o, "first");
    b.Rec(o, "second");
    // Destruction hits the component between its Create and its Enable. It gets Destroy without a
    // Disable, since it was not enabled, and "second" gets nothing because it was not created yet.
    first->onCreate = [](Recorder& r) { eng::Destroy(&r.object()); };
    world.engine.Adopt(std::move(b.tree));
    world.RunFrames(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"first.Create", "first.Destroy"}));
}

TEST_F(Lifecycle, DestroyRunsHooksAtOnceAndFreesAtTheEndOfTheFrame) {
    auto* o = world.engine.CreateObject("O");
    auto* child = world.engine.CreateObject("Child", o);
    auto* r = o->AddComponent<Recorder>();
    r->label = "o";
    child->AddComponent<Recorder>()->label = "c";
    world.RunFrames(1);
    Take();
    // The handles must turn false as soon as the object is destroyed, although its memory remains.
    // They cover the object, its component and its child, as destruction reaches all three.
    eng::Ref<eng::SceneObject> ref(o);
    eng::Ref<Recorder> compRef(r);
    eng::Ref<eng::SceneObject> childRef(child);
    eng::Destroy(o);
    // Disable and Destroy are paired per component, and the parent's pair comes before the
    // child's.
    EXPECT_EQ(Take(), (std::vector<std::string>{"o.Disable", "o.Destroy", "c.Disable", "c.Destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(o->IsDestroyed());  // memory still valid until the end of the frame
    eng::Destroy(o);                 // a second destroy is a no-op
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(eng::Scene::FindAll<Recorder>().empty());
    // The raw pointers must not be used from here on, because the frame's end frees what they
    // point to. The count of 0 below shows that the child went too.
    world.RunFrames(2);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(world.engine.ObjectCount(), 0u);
}

TEST_F(Lifecycle, DestroyAfterFiresWhenGameTimeIsReached) {
    auto* o = world.engine.CreateObject("O");
    eng::Ref<eng::SceneObject> ref(o);
    world.SetDt(0.1);
    world.RunFrames(1);
    // Due 0.25 s from now at 0.1 s a frame: two frames reach 0.2 s and the object lives, the third
    // reaches 0.3 s and it is gone.
    eng::DestroyAfter(o, 0.25);
    world.RunFrames(2);
    EXPECT_TRUE(ref);
    world.RunFrames(1);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DeactivationEndsRoutinesForGood) {
    auto* o = world.engine.CreateObject("O");
    auto* r = o->AddComponent<Recorder>();
    int ticks = 0;
    // The counter is a parameter, so the reference is stored with the coroutine itself. A capture
    // would live in the lambda object, which the coroutine does not keep alive.
    auto loop = [](int& t) -> eng::Routine {
        while (true) {
            ++t;
            co_await eng::NextFrame();
        }
    };
    // The body runs at once up to its first co_await, which counts 1. Two frames then bring it to
    // 3.
    r->StartRoutine(loop(ticks));
    world.RunFrames(2);
    EXPECT_EQ(ticks, 3);
    o->SetActive(false);
    // Activating again does not revive the routine, so three more frames leave the count at 3.
    o->SetActive(true);
    world.RunFrames(3);
    EXPECT_EQ(ticks, 3);
    // Disabling only the component does not stop them.
    r->StartRoutine(loop(ticks));
    // The new routine has counted once by now, making 4, and two frames with the component
    // disabled still take it to 6.
    r->SetEnabled(false);
    world.RunFrames(2);
    EXPECT_EQ(ticks, 6);
    // Starting on an inactive object does nothing.
    o->SetActive(false);
    // The refused routine does not even run up to its first co_await, so the count stays at 6.
    EXPECT_FALSE(r->StartRoutine(loop(ticks)));
    EXPECT_EQ(ticks, 6);
}

TEST_F(Lifecycle, LookupsFollowTheirRules) {
    struct Base : eng::Component {};
    struct Derived : Base {};
    auto* root = world.engine.CreateObject("Root");
    auto* a = world.engine.CreateObject("A", root);
    auto* b = world.engine.CreateObject("B", root);
    auto* deep = world.engine.CreateObject("Deep", b);
    // Added before the component on A, yet the search below finds A's first: position in the tree
    // decides, not age.
    auto* d = deep->AddComponent<Derived>();
    auto* onA = a->AddComponent<Base>();
    EXPECT_EQ(root->Child(1), b);
    EXPECT_EQ(root->Child(2), nullptr);
    EXPECT_EQ(root->FindChild("B"), b);
    EXPECT_EQ(root->GetComponentInChildren<Base>(), onA);  // pre-order
    EXPECT_EQ(root->GetComponentInChildren<Derived>(), d);
    // The upward search begins with the object itself, not with its parent.
    EXPECT_EQ(deep->GetComponentInParent<Derived>(), d);
    EXPECT_EQ(world.engine.FindByPath("/Root/B/Deep"), deep);
    a->SetActive(false);
    // With A skipped, the search goes on to B's subtree and accepts the Derived there as a Base.
    EXPECT_EQ(root->GetComponentInChildren<Base>(), d) << "inactive objects are skipped";
    EXPECT_EQ(a->GetComponent<Base>(), onA) << "GetComponent ignores activity";
    auto all = eng::Scene::FindAll<Base>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], d);
}

TEST_F(Lifecycle, ExceptionsInHooksAreLoggedAndTheFrameGoesOn) {
    test::LogCapture log;
    auto* bad = world.engine.CreateObject("Bad")->AddComponent<Recorder>();
    bad->label = "bad";
    bad->onFrame = [](Recorder&) { throw std::runtime_error("boom"); };
    auto* good = world.engine.CreateObject("Good")->AddComponent<Recorder>();
    good->label = "good";
    Take();
    // Bad comes before Good in scene order, so good.Frame can appear only if the walk went on
    // after the exception.
    world.RunFrames(1);
    auto j = Take();
    EXPECT_NE(std::find(j.begin(), j.end(), "good.Frame"), j.end());
    // The message takes the object's name, the component type, the hook and the exception's text.
    // The recorder's label "bad" is not part of it.
    EXPECT_TRUE(log.Contains("'Bad' Recorder.OnFrame failed: boom"));
}

TEST_F(Lifecycle, ReparentingKeepsTheWorldPoseAndMovesActivity) {
    auto* p = world.engine.CreateObject("P");
    p->transform().SetPosition({1, 2, 3});
    p->transform().SetRotation(eng::Quat::Euler(0, 90, 0));
    p->transform().SetLocalScale({2, 2, 2});
    auto* c = world.engine.CreateObject("C");
    c->transform().SetPosition({4, 0, 0});
    c->transform().SetRotation(eng::Quat::Euler(10, 20, 30));
    eng::Quat before = c->transform().Rotation();
    // The parent is moved, turned and scaled by 2, so the child's local values must all change for
    // its world pose to stay. The lossy scale of 1 below means a local scale of 0.5.
    c->transform().SetParent(&p->transform());
    EXPECT_EQ(c->transform().Position(), eng::Vec3(4, 0, 0));
    EXPECT_TRUE(c->transform().Rotation() == before);
    EXPECT_NEAR(c->transform().LossyScale().x, 1.0f, 1e-5f);
    // The child's world pose follows the parent at once.
    p->transform().SetPosition({1, 2, 4});
    EXPECT_EQ(c->transform().Position(), eng::Vec3(4, 0, 1));
    // Detach keeps the pose; reparent under an inactive parent deactivates.
    c->transform().SetParent(nullptr);
    EXPECT_EQ(c->transform().Position(), eng::Vec3(4, 0, 1));
    auto* r = c->AddComponent<Recorder>();
    r->label = "c";
    Take();
    p->SetActive(false);
    // Moving below an inactive parent switches c off during the call, just as deactivating the
    // parent would.
    c->transform().SetParent(&p->transform());
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Disable"}));
    EXPECT_FALSE(c->ActiveInHierarchy());
    // A parent cannot become its own descendant.
    test::LogCapture log;
    // c is a child of p here, so this would close a loop. The call leaves p where it was, at the
    // root.
    p->transform().SetParent(&c->transform());
    EXPECT_EQ(p->Parent(), nullptr);
}

TEST_F(Lifecycle, RotateAroundAndRotate) {
    auto* o = world.engine.CreateObject("O");
    o->transform().SetPosition({1, 0, 0});
    // Both position and facing turn: the point on +X moves to -Z, and forward turns from +Z to +X.
    o->transform().RotateAround({0, 0, 0}, {0, 1, 0}, 90);
    EXPECT_EQ(o->transform().Position(), eng::Vec3(0, 0, -1));
    EXPECT_EQ(o->transform().Forward(), eng::Vec3(1, 0, 0));
    // Forward lies along the world X axis by now, so a turn about that axis would change nothing.
    // About the object's own right axis it pitches straight down.
    o->transform().Rotate({1, 0, 0}, 90);  // about its own right axis
    EXPECT_EQ(o->transform().Forward(), eng::Vec3(0, -1, 0));
}

}  // namespace
