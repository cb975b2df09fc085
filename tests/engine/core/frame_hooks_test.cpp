// Which components the per-frame hooks visit: the type's overrides, scene order, and changes
// made by other components in the middle of a walk.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "engine/assets/instantiate.h"
#include "engine/assets/reflect.h"
#include "support/harness.h"
#include "support/recorder.h"

using test::Journal;
using test::Recorder;

namespace {

// A recorder whose label is known before its OnCreate runs inside AddComponent.
class Named : public Recorder {
public:
    // Assigned in the body because label belongs to Recorder, and an initializer list cannot name
    // a base's member. AddComponent journals Create and Enable before it returns, so a label set
    // afterwards would miss those two entries.
    explicit Named(std::string name) { label = std::move(name); }
};

// Hook probes that write "<label>.<hook>" like the recorder, each overriding a single hook.
class HooksStepOnly : public eng::Component {
public:
    // Read when the hook runs, so a test may still change it after AddComponent and before the
    // next frame.
    std::string label = "step";
    void OnPhysicsStep() override { Journal().push_back(label + ".Step"); }
};
class HooksFrameOnly : public eng::Component {
public:
    std::string label = "frame";
    void OnFrame() override { Journal().push_back(label + ".Frame"); }
};
class HooksAfterOnly : public eng::Component {
public:
    std::string label = "after";
    void OnAfterFrame() override { Journal().push_back(label + ".After"); }
};
// Gets its hook from the base between it and Component.
class HooksAfterDerived : public HooksAfterOnly {
public:
    // Replaces the inherited "after" during construction, so an instance made with no further
    // setup already journals as "derived.After".
    HooksAfterDerived() { label = "derived"; }
};
// Overrides hooks the frame never walks.
class HooksNone : public eng::Component {
public:
    // Starting is not part of the frame hook mask: this type's mask is 0, yet its OnStart still
    // runs and leaves "none.Start" in the journal.
    void OnStart() override { Journal().push_back("none.Start"); }
};
// One hook comes from the base and one from this class, so its mask has to combine both levels.
// Looking at the most derived class alone would lose the step.
class HooksStepAndAfter : public HooksStepOnly {
public:
    void OnAfterFrame() override { Journal().push_back(label + ".After"); }
};
// Listens to some contacts only; the derived type inherits that.
class HooksContacts : public eng::Component {
public:
    // The bodies stay empty because the tests look at the type's mask, not at calls. Being
    // overridden is enough to set the bit.
    void OnCollisionStay(const eng::Collision&) override {}
    void OnTriggerEnter(eng::Collider&) override {}
};
class HooksContactsDerived : public HooksContacts {};

// These three are looked up in the registry by name below, and the copy made by Instantiate needs
// HooksFrameOnly there too. The other probes are used through their C++ type alone.
ENG_COMPONENT(HooksFrameOnly);
ENG_COMPONENT(HooksAfterDerived);
ENG_COMPONENT(HooksNone);

// Entries separated by spaces; "|" may split the walks for the reader and is dropped.
std::vector<std::string> Trace(const std::string& text) {
    // Extraction skips any run of whitespace, so the trailing spaces of split literals do no harm
    // and an empty text gives an empty list. A bar must stand alone: "a1.Step | a1.Frame" gives
    // two entries, but "a1.Step|a1.Frame" would stay one word.
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        if (word != "|") out.push_back(word);
    return out;
}

// Returns what was journalled since the last call and leaves the journal empty, so successive
// calls cut the record into stretches, here one per frame.
std::vector<std::string> Take() {
    // A moved-from vector is valid but its contents are unspecified, hence the explicit clear
    // before the next entries arrive.
    std::vector<std::string> j = std::move(Journal());
    Journal().clear();
    return j;
}

class FrameHooks : public ::testing::Test {
protected:
    // The journal is shared by the tests in this program, so entries left by an earlier one must
    // go before this one starts.
    void SetUp() override { Journal().clear(); }
    void TearDown() override { Journal().clear(); }
};

// Object A holds a1 and a2, object B (after it in scene order) holds b1.
struct Stage {
    eng::SceneObject* A = nullptr;
    eng::SceneObject* B = nullptr;
    // Plain pointers that own nothing. Once a case has destroyed A or B, the matching entries must
    // not be followed past the end of that frame, so the runner stops using the stage after the
    // act.
    std::map<std::string, Recorder*> rec;
    // Uses at, not the map's own operator[], so a misspelt label throws instead of inserting a
    // null pointer that would then be dereferenced.
    Recorder& operator[](const std::string& label) { return *rec.at(label); }
};

enum class Hook { Step, Frame, After };

// Runs a table of cases through three frames. The first lets the components start, the second has
// the actor make its change, and the third shows the state that results. Comparing two whole
// journals catches hooks that are missing, repeated or out of order.
TEST_F(FrameHooks, ChangesMadeInsideAWalkGiveEachComponentTheHooksOfTheFrameOrder) {
    struct Case {
        const char* name;
        Hook hook;           // the walk in which the actor acts, once
        const char* actor;
        std::function<void(Stage&)> act;
        std::string frame;   // that frame's journal
        std::string next;    // the frame after it
        // Empty by default, so the runner tests both setup functions before calling them. A case
        // that needs the second one alone passes {} here.
        std::function<void(Stage&)> beforeStart = {};  // before the first frame
        std::function<void(Stage&)> beforeFrame = {};  // after the first frame
    };
    // The order is walk by walk, not component by component: every Step comes before the first
    // Frame, and every Frame before the first After. Within a walk A's components come in the
    // order they were added, then B's.
    const std::string all =
        "a1.Step a2.Step b1.Step | a1.Frame a2.Frame b1.Frame | a1.After a2.After b1.After";
    const std::string onlyA = "a1.Step a2.Step | a1.Frame a2.Frame | a1.After a2.After";
    const std::string onlyB = "b1.Step | b1.Frame | b1.After";
    // Scene order, not age, decides the place of n: though added last it comes after a2 and before
    // b1. Its Start precedes the whole step walk.
    const std::string withNOnA =
        "n.Start a1.Step a2.Step n.Step b1.Step | a1.Frame a2.Frame n.Frame b1.Frame | "
        "a1.After a2.After n.After b1.After";
    // Serves two cases, n added to B behind b1 and n on a new object C behind B, because both put
    // it last in scene order.
    const std::string withNLast =
        "n.Start a1.Step a2.Step b1.Step n.Step | a1.Frame a2.Frame b1.Frame n.Frame | "
        "a1.After a2.After b1.After n.After";
    // Disable, Enable, Create and Destroy entries appear right after the actor's own entry, since
    // those hooks run inside the call. A component switched off loses the visits still ahead, and
    // one switched on gains them if it has started. One that has not started waits for the next
    // frame. With a1 disabling b1 in Frame, b1.Step is already recorded but b1.Frame and b1.After
    // are missing.
    const std::vector<Case> cases = {
        // disabling
        {"an earlier one disables one on another object", Hook::Frame, "a1",
         [](Stage& s) { s["b1"].SetEnabled(false); },
         "a1.Step a2.Step b1.Step | a1.Frame b1.Disable a2.Frame | a1.After a2.After", onlyA},
        {"a later one disables one on another object", Hook::Step, "b1",
         [](Stage& s) { s["a1"].SetEnabled(false); },
         "a1.Step a2.Step b1.Step a1.Disable | a2.Frame b1.Frame | a2.After b1.After",
         "a2.Step b1.Step | a2.Frame b1.Frame | a2.After b1.After"},
        {"an earlier one disables one on its own object", Hook::After, "a1",
         [](Stage& s) { s["a2"].SetEnabled(false); },
         "a1.Step a2.Step b1.Step | a1.Frame a2.Frame b1.Frame | a1.After a2.Disable b1.After",
         "a1.Step b1.Step | a1.Frame b1.Frame | a1.After b1.After"},
        {"a later one disables one on its own object", Hook::Frame, "a2",
         [](Stage& s) { s["a1"].SetEnabled(false); },
         "a1.Step a2.Step b1.Step | a1.Frame a2.Frame a1.Disable b1.Frame | a2.After b1.After",
         "a2.Step b1.Step | a2.Frame b1.Frame | a2.After b1.After"},
        {"disabled and enabled again by an earlier one", Hook::Frame, "a1",
         [](Stage& s) {
             // The walk has not reached b1 yet, so after this round trip it still gets its Frame
             // in its usual place behind a2. No second Start appears.
             s["b1"].SetEnabled(false);
             s["b1"].SetEnabled(true);
         },
         "a1.Step a2.Step b1.Step | a1.Frame b1.Disable b1.Enable a2.Frame b1.Frame | a1.After a2.After b1.After",
         all},
        {"disabled and enabled again by a later one", Hook::Step, "a2",
         [](Stage& s) {
             // The step walk is already past a1, so enabling it again must not earn a second Step.
             // It rejoins with the Frame walk.
             s["a1"].SetEnabled(false);
             s["a1"].SetEnabled(true);
         },
         "a1.Step a2.Step a1.Disable a1.Enable b1.Step | a1.Frame a2.Frame b1.Frame | a1.After a2.After b1.After",
         all},
        // enabling
        {"a started one enabled by an earlier one", Hook::After, "a2",
         [](Stage& s) { s["b1"].SetEnabled(true); },
         "a1.Step a2.Step | a1.Frame a2.Frame | a1.After a2.After b1.Enable b1.After", all, {},
         [](Stage& s) { s["b1"].SetEnabled(false); }},
        {"a started one enabled by a later one", Hook::Step, "b1",
         [](Stage& s) { s["a1"].SetEnabled(true); },
         "a2.Step b1.Step a1.Enable | a1.Frame a2.Frame b1.Frame | a1.After a2.After b1.After", all, {},
         [](Stage& s) { s["a1"].SetEnabled(false); }},
        {"a never started one enabled by an earlier one", Hook::Frame, "a1",
         [](Stage& s) { s["b1"].SetEnabled(true); },
         "a1.Step a2.Step | a1.Frame b1.Enable a2.Frame | a1.After a2.After",
         "b1.Start " + all, [](Stage& s) { s["b1"].SetEnabled(false); }},
        {"a never started one enabled on its own object by a later one", Hook::After, "a2",
         [](Stage& s) { s["a1"].SetEnabled(true); },
         "a2.Step b1.Step | a2.Frame b1.Frame | a2.After a1.Enable b1.After",
         "a1.Start " + all, [](Stage& s) { s["a1"].SetEnabled(false); }},
        // destroying and deactivating
        {"an earlier one destroys another object", Hook::Frame, "a2",
         [](Stage& s) { eng::Destroy(s.B); },
         "a1.Step a2.Step b1.Step | a1.Frame a2.Frame b1.Disable b1.Destroy | a1.After a2.After", onlyA},
        {"a later one destroys another object", Hook::After, "b1",
         [](Stage& s) { eng::Destroy(s.A); },
         "a1.Step a2.Step b1.Step | a1.Frame a2.Frame b1.Frame | "
         "a1.After a2.After b1.After a1.Disable a1.Destroy a2.Disable a2.Destroy",
         onlyB},
        {"an earlier one destroys its own object", Hook::Step, "a1",
         [](Stage& s) { eng::Destroy(s.A); },
         "a1.Step a1.Disable a1.Destroy a2.Disable a2.Destroy b1.Step | b1.Frame | b1.After", onlyB},
        {"a later one destroys its own object", Hook::Frame, "a2",
         [](Stage& s) { eng::Destroy(s.A); },
         "a1.Step a2.Step b1.Step | a1.Frame a2.Frame a1.Disable a1.Destroy a2.Disable a2.Destroy b1.Frame | b1.After",
         onlyB},
        {"an earlier one deactivates its own object", Hook::Frame, "a1",
         [](Stage& s) { s.A->SetActive(false); },
         "a1.Step a2.Step b1.Step | a1.Frame a1.Disable a2.Disable b1.Frame | b1.After", onlyB},
        {"its own object deactivated and activated again at once", Hook::Frame, "a1",
         [](Stage& s) {
             // Switching the object reaches both of its components: two Disable entries, then two
             // Enable entries. a1 is in the middle of its own Frame and is not visited again,
             // while a2 still lies ahead and is.
             s.A->SetActive(false);
             s.A->SetActive(true);
         },
         "a1.Step a2.Step b1.Step | a1.Frame a1.Disable a2.Disable a1.Enable a2.Enable a2.Frame b1.Frame | "
         "a1.After a2.After b1.After",
         all},
        {"a later one deactivates another object", Hook::Step, "b1",
         [](Stage& s) { s.A->SetActive(false); },
         "a1.Step a2.Step b1.Step a1.Disable a2.Disable | b1.Frame | b1.After", onlyB},
        // adding
        {"an earlier one adds to its own object", Hook::Frame, "a1",
         [](Stage& s) { s.A->AddComponent<Named>("n"); },
         "a1.Step a2.Step b1.Step | a1.Frame n.Create n.Enable a2.Frame b1.Frame | a1.After a2.After b1.After",
         withNOnA},
        {"a later one adds to an earlier object", Hook::Step, "b1",
         [](Stage& s) { s.A->AddComponent<Named>("n"); },
         "a1.Step a2.Step b1.Step n.Create n.Enable | a1.Frame a2.Frame b1.Frame | a1.After a2.After b1.After",
         withNOnA},
        {"an earlier one adds to a later object", Hook::After, "a2",
         [](Stage& s) { s.B->AddComponent<Named>("n"); },
         "a1.Step a2.Step b1.Step | a1.Frame a2.Frame b1.Frame | a1.After a2.After n.Create n.Enable b1.After",
         withNLast},
        {"an earlier one makes a new object", Hook::Step, "a1",
         [](Stage& s) { s.A->World()->CreateObject("C")->AddComponent<Named>("n"); },
         "a1.Step n.Create n.Enable a2.Step b1.Step | a1.Frame a2.Frame b1.Frame | a1.After a2.After b1.After",
         withNLast},
        {"added and destroyed in the same hook", Hook::Frame, "a1",
         [](Stage& s) {
             // The whole life of n passes inside a1's OnFrame. It is gone before the next frame
             // could start it, so no n.Start appears and the following frame is the plain one.
             eng::SceneObject* c = s.A->World()->CreateObject("C");
             c->AddComponent<Named>("n");
             eng::Destroy(c);
         },
         "a1.Step a2.Step b1.Step | a1.Frame n.Create n.Enable n.Disable n.Destroy a2.Frame b1.Frame | "
         "a1.After a2.After b1.After",
         all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per case keeps objects and accumulated step time from leaking into the next
        // case. The journal is shared between worlds, which is why it is emptied separately below.
        test::World world("", 0.02);  // one physics step every frame
        Stage s;
        s.A = world.engine.CreateObject("A");
        s.B = world.engine.CreateObject("B");
        // The order of these calls fixes the expected order, a1 before a2.
        for (const char* label : {"a1", "a2"}) s.rec[label] = s.A->AddComponent<Named>(label);
        s.rec["b1"] = s.B->AddComponent<Named>("b1");
        // Has to come before the first frame: a component disabled here has had its OnCreate but
        // not its OnStart, which is what the "never started" cases need.
        if (c.beforeStart) c.beforeStart(s);
        // Gets the Start entries out of the way, so that the frame under test begins with its Step
        // walk.
        world.RunFrames(1);
        if (c.beforeFrame) c.beforeFrame(s);
        // Drops the first frame together with anything beforeFrame journalled, such as the
        // b1.Disable of a case that enables b1 later.
        Take();
        bool acted = false;
        // The callback stays installed for the third frame as well. Without the flag a case that
        // adds n would add another one there, and the journal would no longer show the effect of a
        // single change.
        auto once = [&](Recorder&) {
            if (acted) return;
            acted = true;
            c.act(s);
        };
        // Actors are a1, a2 or b1, the labels put in the map above. The recorder journals its own
        // entry before calling the callback, so a1.Frame precedes whatever a1 causes.
        Recorder& actor = s[c.actor];
        (c.hook == Hook::Step ? actor.onStep : c.hook == Hook::Frame ? actor.onFrame : actor.onAfter) = once;
        world.RunFrames(1);
        // Tells an actor that was not visited at all from a change that had the wrong effect.
        EXPECT_TRUE(acted);
        EXPECT_EQ(Take(), Trace(c.frame));
        world.RunFrames(1);
        EXPECT_EQ(Take(), Trace(c.next));
    }
}

TEST_F(FrameHooks, ATypeGetsTheHooksItOrABaseOverrides) {
    // The three walks that make up a frame. Recorder must match this exactly, so a contact bit in
    // its mask would fail the test too.
    constexpr eng::FrameHooks kFrameWalks = eng::kHookFrame | eng::kHookPhysicsStep | eng::kHookAfterFrame;
    struct Case {
        const char* type;
        eng::FrameHooks found;
        eng::FrameHooks expected;
    };
    // The masks are computed from the types alone, with no instance made. The rows cover no
    // override, a single one, an inherited one, a mix of both, and contact hooks, which share the
    // mask with the frame walks.
    const std::vector<Case> cases = {
        {"Component", eng::FrameHooksOf<eng::Component>(), 0},
        {"HooksNone", eng::FrameHooksOf<HooksNone>(), 0},
        {"HooksStepOnly", eng::FrameHooksOf<HooksStepOnly>(), eng::kHookPhysicsStep},
        {"HooksFrameOnly", eng::FrameHooksOf<HooksFrameOnly>(), eng::kHookFrame},
        {"HooksAfterOnly", eng::FrameHooksOf<HooksAfterOnly>(), eng::kHookAfterFrame},
        {"HooksAfterDerived", eng::FrameHooksOf<HooksAfterDerived>(), eng::kHookAfterFrame},
        {"HooksStepAndAfter", eng::FrameHooksOf<HooksStepAndAfter>(), eng::kHookPhysicsStep | eng::kHookAfterFrame},
        {"Recorder", eng::FrameHooksOf<Recorder>(), kFrameWalks},
        {"Named", eng::FrameHooksOf<Named>(), kFrameWalks},
        {"HooksContacts", eng::FrameHooksOf<HooksContacts>(), eng::kHookCollisionStay | eng::kHookTriggerEnter},
        {"HooksContactsDerived", eng::FrameHooksOf<HooksContactsDerived>(), eng::kHookCollisionStay | eng::kHookTriggerEnter},
    };
    // Converted to int so that a failure prints numbers whatever integer type the mask has. The
    // type name identifies the row.
    for (const Case& c : cases) EXPECT_EQ(int(c.found), int(c.expected)) << c.type;
    // Components made from data by type name carry the same sets.
    const auto& registry = eng::TypeRegistry::Instance();
    // A bit missing here would leave components built by name out of a walk, even though the same
    // type works when added through AddComponent.
    EXPECT_EQ(int(registry.Component("HooksFrameOnly")->hooks), int(eng::kHookFrame));
    EXPECT_EQ(int(registry.Component("HooksAfterDerived")->hooks), int(eng::kHookAfterFrame));
    EXPECT_EQ(int(registry.Component("HooksNone")->hooks), 0);
    EXPECT_EQ(int(registry.Component("Recorder")->hooks), int(kFrameWalks));
}

TEST_F(FrameHooks, SingleHookTypesAreVisitedForTheirHookInSceneOrder) {
    test::World world("", 0.02);
    auto* first = world.engine.CreateObject("First");
    first->AddComponent<HooksNone>();
    // Setting the label late is fine here, because this probe journals nothing while it is being
    // added.
    first->AddComponent<HooksStepOnly>()->label = "s";
    first->AddComponent<Named>("r");
    auto* second = world.engine.CreateObject("Second");
    second->AddComponent<HooksAfterDerived>();
    // Attached without its type known: offered every hook, and takes the one it has.
    auto erased = std::make_unique<HooksFrameOnly>();
    // Has to happen before the move below, which leaves this pointer null.
    erased->label = "erased";
    second->Attach(std::move(erased));
    second->AddComponent<HooksStepAndAfter>()->label = "both";
    // Copies are made from the registry by type name (the label is no field: the copy's is "frame").
    auto* tmpl = world.engine.CreateObject("Template");
    // A label of its own makes a mistake visible: "template.Frame" in the journal would mean that
    // the inactive template had been visited.
    tmpl->AddComponent<HooksFrameOnly>()->label = "template";
    // Switched off before copying, so the copy starts inactive as well and is activated on its own
    // below. The template stays out of the frame.
    tmpl->SetActive(false);
    eng::SceneObject* copy = eng::Instantiate(tmpl);
    ASSERT_NE(copy, nullptr);
    copy->SetActive(true);
    Take();
    world.RunFrames(1);
    // Each probe appears just in the walks it overrides: "both" has a Step and an After but no
    // Frame. The copy's object was made last, so its entry closes the Frame walk.
    EXPECT_EQ(Take(), Trace("none.Start r.Start | s.Step r.Step both.Step | r.Frame erased.Frame frame.Frame | "
                            "r.After derived.After both.After"));
}

}  // namespace
