// Animators: ids, parameters and latched triggers, transitions and exit times, clip events,
// state behaviours, lifecycle, re-entrant updates, loading errors and track sampling.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/animation/animator_system.h"
#include "engine/animation/state_behaviour.h"
#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "support/harness.h"
#include "support/temp_dir.h"

using eng::Animator;
using eng::AnimatorController;
using eng::Quat;
using eng::SceneObject;
using eng::Vec3;

namespace {

// The trail is one function-local static list that probes, state behaviours and test lambdas
// append to, so a test can assert how their calls interleave. It outlives each test. The fixture
// constructor clears it, and tests that loop over cases or don't use the fixture must clear it
// themselves.
std::vector<std::string>& Trail() {
    static std::vector<std::string> t;
    return t;
}

// Default stream formatting drops trailing zeros, so 2.0 becomes "2" and 0.5 stays "0.5". The
// expected trails depend on this, since std::to_string would turn the same 2.0 into "2.000000".
std::string Num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Receives animation events and writes them into the trail as "label:what".
class AnimProbe : public eng::Component {
public:
    std::string label = "probe";
    // These callbacks may stay empty, in which case they are skipped. onMark and onPing run after
    // the probe has written its own entry, so whatever they append comes after "label:..." and
    // Trail().back() inside them is the entry just written.
    std::function<void(const std::string&)> onMark;
    std::function<void()> onPing;
    std::function<void()> onEnable;

    // The strings given here are the ones a clip event names in its "method" key. The methods
    // differ in parameter type on purpose (string, none, int, float, none), so the event tests can
    // check how an event's argument reaches each kind of signature.
    static void Describe(eng::Fields<AnimProbe>& f) {
        f.Field("label", &AnimProbe::label)
            .Method("Mark", &AnimProbe::Mark)
            .Method("Ping", &AnimProbe::Ping)
            .Method("Hit", &AnimProbe::Hit)
            .Method("Weigh", &AnimProbe::Weigh)
            .Method("Fail", &AnimProbe::Fail);
    }
    void OnEnable() override {
        if (onEnable) onEnable();
    }

    void Mark(const std::string& text) {
        Note(text);
        if (onMark) onMark(text);
    }
    void Ping() {
        Note("ping");
        if (onPing) onPing();
    }
    void Hit(int n) { Note("hit " + std::to_string(n)); }
    void Weigh(float w) { Note("weigh " + Num(w)); }
    // Throws before anything is noted, so a failing handler leaves no trail entry and can only be
    // seen in the log.
    void Fail() { throw std::runtime_error("boom"); }

private:
    void Note(const std::string& s) { Trail().push_back(label + ":" + s); }
};
ENG_COMPONENT(AnimProbe);

// Not registered: has no methods callable from data.
class AnimBystander : public eng::Component {};

// Writes "<object>: enter <tag> <count>" and "<object>: exit <tag>" into the trail.
class AnimTrace : public eng::StateBehaviour {
public:
    // The initial values here apply when a state's JSON leaves the field out. With "count": 10 in
    // the data the first entry is reported as 11, without it as 1.
    std::string tag = "?";
    int count = 0;  // entries so far; starts from the state's field value
    // Static because the animators create the behaviour instances and a test has no pointer to
    // them. It is therefore shared by every instance, and the fixture destructor resets it so that
    // a hook can't run in a later test.
    static inline std::function<void(Animator&, AnimTrace&, bool enter)> hook;

    static void Describe(eng::Fields<AnimTrace>& f) { f.Field("tag", &AnimTrace::tag).Field("count", &AnimTrace::count); }

    // The count goes up first and the hook runs last, so an entry that ends in an exception from
    // the hook has still been counted and written to the trail.
    void OnStateEnter(Animator& a, const eng::StateInfo& s, int layer) override {
        ++count;
        Check(a, s, layer);
        Trail().push_back(a.object().Name() + ": enter " + tag + " " + std::to_string(count));
        if (hook) hook(a, *this, true);
    }
    void OnStateExit(Animator& a, const eng::StateInfo& s, int layer) override {
        Check(a, s, layer);
        Trail().push_back(a.object().Name() + ": exit " + tag);
        if (hook) hook(a, *this, false);
    }

private:
    // Enter sees the new state, exit the old one: both are the animator's current state.
    static void Check(const Animator& a, const eng::StateInfo& s, int layer) {
        // Runs on each enter and exit in every test that uses this behaviour, so a wrong layer
        // index or a current state switched too early or too late fails those tests as well, not
        // just the ones about behaviours.
        EXPECT_EQ(layer, 0);
        EXPECT_TRUE(s.IsName(a.CurrentStateName())) << "state info does not match " << a.CurrentStateName();
    }
};
ENG_STATE_BEHAVIOUR(AnimTrace);

struct AssetsFolder : test::TempDir {
    // The TempDir base is built first, so the folder exists when this body writes the project
    // file. By the time a World is constructed from the path, the project file is there.
    AssetsFolder() { Write("project.json", R"({"layers": ["Default"]})"); }
};

// Holds plain pointers and owns nothing; they are valid only while the object lives. Pos
// dereferences the result of Find without a check, so its path must name an existing descendant.
struct Rig {
    SceneObject* root = nullptr;
    AnimProbe* probe = nullptr;
    Animator* anim = nullptr;

    SceneObject* Find(const std::string& path) const {
        return root->FindDescendant(path);
    }
    Vec3 Pos(const std::string& path) const { return Find(path)->transform().LocalPosition(); }
    float Normalized() const { return anim->GetCurrentStateInfo().normalizedTime; }
};

class AnimTest : public ::testing::Test {
protected:
    // The step of 0.125 s is an exact binary fraction, so sums of frames land exactly on 0.25, 0.5
    // and 1. Events and keys at those times are reached in a known frame, and positions can be
    // compared with exact equality.
    AnimTest() : world(folder.Path(), 0.125) { Trail().clear(); }
    ~AnimTest() override { AnimTrace::hook = nullptr; }

    // Writes animators/<name>.json and loads it.
    std::shared_ptr<AnimatorController> Load(const std::string& json, const std::string& name = "Test") {
        // A name that is loaded already can give back the same asset, as the "Good" check in the
        // loading tests shows. A test that needs several controllers therefore gives each its own
        // name. The result is null when the JSON is refused.
        folder.Write("animators/" + name + ".json", json);
        return test::AssetsOf(world.engine).LoadAsset<AnimatorController>(name);
    }

    // An object with a probe, then an animator, and children "Body", "Body/Leg" and "Fx".
    Rig MakeRig(const std::string& name, std::shared_ptr<AnimatorController> ctrl, SceneObject* parent = nullptr) {
        Rig r;
        r.root = world.engine.CreateObject(name, parent);
        SceneObject* body = world.engine.CreateObject("Body", r.root);
        world.engine.CreateObject("Leg", body);
        world.engine.CreateObject("Fx", r.root);
        // The probe goes on before the animator because component order matters: the lifecycle
        // test relies on the probe's OnEnable running first. The label equals the object's name,
        // so probe entries read "Rig:..." and behaviour entries "Rig: ...", with a space after the
        // colon.
        r.probe = r.root->AddComponent<AnimProbe>();
        r.probe->label = name;
        r.anim = r.root->AddComponent<Animator>();
        // Assigned after the component already exists, so the animator has to pick up the
        // controller later than its own creation. Null is allowed and gives an animator on which
        // every call is a no-op.
        r.anim->controller = std::move(ctrl);
        return r;
    }

    // Declaration order matters: members are built in this order and destroyed in reverse, so the
    // folder and its project file exist before the world reads them and outlast the world.
    AssetsFolder folder;
    test::World world;
};

using Trace = std::vector<std::string>;

// ---------------------------------------------------------------- ids

TEST(AnimHash, StringToHashIsFnv1aOverTheUtf8Bytes) {
    // The static_assert breaks the build if StringToHash stops being constexpr. For each byte,
    // FNV-1a XORs it into the hash and then multiplies by 0x01000193 modulo 2^32, so the order of
    // the bytes matters.
    static_assert(Animator::StringToHash("") == 0x811c9dc5u, "usable in constant expressions");
    struct Case {
        const char* text;
        uint32_t hash;
    };
    // The bytes c3 a4 are the UTF-8 form of "ä", and the escape ends there because "u" is no hex
    // digit. This case fails if bytes above 0x7f are sign-extended before the XOR, as a plain
    // signed char would be; the pure ASCII cases would not notice.
    const Case cases[] = {{"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}, {"Speed", 0x0a6b8020u}, {"L\xc3\xa4ufer", 0x3150a204u}};
    for (const Case& c : cases) EXPECT_EQ(Animator::StringToHash(c.text), c.hash) << c.text;
}

// ---------------------------------------------------------------- parameters

TEST_F(AnimTest, ParametersUnknownNamesAreNoOpsAndTypeMismatchesWarnOnce) {
    auto ctrl = Load(R"({
      "parameters": [ { "name": "Speed", "type": "float", "default": 1.5 }, { "name": "Count", "type": "int", "default": 4 },
                      { "name": "Armed", "type": "bool", "default": true }, { "name": "Go", "type": "trigger" } ],
      "states": [ { "name": "A" } ] })");
    ASSERT_TRUE(ctrl);
    Rig r = MakeRig("Rig", ctrl);
    // Created after loading and rig setup, so the log counts below cover only the parameter calls.
    test::LogCapture log;

    // Defaults read before the first update.
    EXPECT_EQ(r.anim->GetFloat("Speed"), 1.5f);
    EXPECT_EQ(r.anim->GetInt("Count"), 4);
    EXPECT_TRUE(r.anim->GetBool("Armed"));
    EXPECT_FALSE(r.anim->GetBool("Go"));

    // Names and raw ids are mixed here because both overloads must ignore an unknown parameter.
    // Reads of an unknown parameter give zero or false, and the empty log shows that neither reads
    // nor writes complain.
    r.anim->SetFloat("Nope", 1);
    r.anim->SetInt(12345u, 2);
    r.anim->SetBool("Nope", true);
    r.anim->SetTrigger("Nope");
    r.anim->ResetTrigger(Animator::StringToHash("Nope"));
    EXPECT_EQ(r.anim->GetFloat("Nope"), 0.0f);
    EXPECT_EQ(r.anim->GetInt(99u), 0);
    EXPECT_FALSE(r.anim->GetBool("Nope"));
    EXPECT_FALSE(r.anim->HasParameter("Nope"));
    EXPECT_TRUE(log.lines.empty()) << "unknown names are silent no-ops";

    // Names and ids reach the same slot.
    static const uint32_t kSpeed = Animator::StringToHash("Speed");
    // Written through the id and read back through the name, which works only if both lead to the
    // same stored value.
    r.anim->SetFloat(kSpeed, 2.5f);
    EXPECT_EQ(r.anim->GetFloat("Speed"), 2.5f);
    r.anim->SetTrigger("Go");
    EXPECT_TRUE(r.anim->GetBool("Go")) << "GetBool reads a trigger's latch";

    // The wrong type changes nothing and warns once per parameter.
    r.anim->SetFloat("Count", 9);
    r.anim->SetFloat("Count", 9);
    r.anim->SetBool("Go", false);
    EXPECT_EQ(r.anim->GetInt("Count"), 4);
    EXPECT_EQ(r.anim->GetFloat("Count"), 0.0f);
    EXPECT_TRUE(r.anim->GetBool("Go"));
    // Three wrong-typed writes give two warnings: the repeat on Count is silent, and Go gets its
    // own. Reading Count as a float gives 0 rather than its 4 converted, and the total stays at
    // two.
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains("SetFloat on int parameter 'Count'"));

    // Without a controller everything is a no-op.
    Rig bare = MakeRig("Bare", nullptr);
    bare.anim->SetFloat("Speed", 1);
    bare.anim->SetTrigger("Go");
    bare.anim->Update(0.5f);
    bare.anim->Play("A");
    EXPECT_EQ(bare.anim->GetFloat("Speed"), 0.0f);
    EXPECT_EQ(bare.anim->GetCurrentStateInfo().nameHash, 0u);
    EXPECT_FALSE(bare.anim->IsInState("A"));
}

// ---------------------------------------------------------------- transitions

TEST_F(AnimTest, TransitionsLatchedTriggerWaitsForATransitionThatCanTakeItAndResetClearsIt) {
    // A condition without a "mode" asks for true, and "mode": "false" turns that round. B -> C
    // tests both parameters, so it can show that a trigger is used up only when the whole
    // transition is taken, not when its own condition happens to hold.
    auto ctrl = Load(R"({
      "parameters": [ { "name": "Go", "type": "bool" }, { "name": "Fire", "type": "trigger" } ],
      "states": [ { "name": "A" }, { "name": "B" }, { "name": "C" } ],
      "transitions": [
        { "from": "A", "to": "B", "conditions": [ { "parameter": "Go" } ] },
        { "from": "B", "to": "C", "conditions": [ { "parameter": "Fire" }, { "parameter": "Go", "mode": "false" } ] },
        { "from": "C", "to": "A", "conditions": [ { "parameter": "Fire" } ] } ] })");
    ASSERT_TRUE(ctrl);
    Rig r = MakeRig("Rig", ctrl);
    Animator& a = *r.anim;

    // This update enters A, the only state that can be the start as no default is named and A is
    // listed first. Fire is set afterwards, so the three updates that follow are real checks made
    // while in A.
    a.Update(0.1f);
    a.SetTrigger("Fire");
    for (int i = 0; i < 3; ++i) a.Update(0.1f);
    EXPECT_TRUE(a.IsInState("A"));
    EXPECT_TRUE(a.GetBool("Fire")) << "no transition out of A tests Fire: it stays set";

    a.SetBool("Go", true);
    a.Update(0.1f);
    EXPECT_TRUE(a.IsInState("B"));
    EXPECT_TRUE(a.GetBool("Fire")) << "A -> B does not test Fire";
    a.Update(0.1f);
    EXPECT_TRUE(a.IsInState("B")) << "B -> C also needs Go false";
    EXPECT_TRUE(a.GetBool("Fire")) << "a transition not taken consumes nothing";

    a.SetBool("Go", false);
    a.Update(0.1f);
    EXPECT_TRUE(a.IsInState("C"));
    EXPECT_FALSE(a.GetBool("Fire")) << "taking B -> C consumed the trigger";
    // Fire was used up by B -> C in the update before, so C -> A finds it false. If consuming were
    // delayed or skipped, the animator would run on through C to A here.
    a.Update(0.1f);
    EXPECT_TRUE(a.IsInState("C")) << "a consumed trigger does not also take C -> A";

    // Set and reset with no update in between, so no check sees the trigger. The second SetTrigger
    // proves that C -> A does work once the latch survives until a check.
    a.SetTrigger("Fire");
    a.ResetTrigger("Fire");
    a.Update(0.1f);
    EXPECT_TRUE(a.IsInState("C"));
    a.SetTrigger("Fire");
    a.Update(0.1f);
    EXPECT_TRUE(a.IsInState("A"));
}

TEST_F(AnimTest, TransitionsExitTimeIsReachedAtNormalisedTime) {
    struct Case {
        bool loop;
        // Kept as text because it is spliced into the JSON as it stands.
        const char* exitTime;
        int takenInUpdate;  // -1: never
    };
    // The state is entered in update 1; update k checks transitions at playhead (k - 1) x 0.25 s
    // of a 1 s clip, before advancing.
    const Case cases[] = {
        {false, "0", 1}, {false, "0.5", 3}, {false, "1", 5}, {false, "1.2", -1} /* clamped at 1 */, {true, "1.5", 7},
    };
    // Worked example for exit time 0.5: update 3 checks at (3 - 1) x 0.25 = 0.5, so B is reached
    // in update 3. For the looping clip with 1.5, update 7 checks at 1.5: normalised time keeps
    // counting past 1, so an exit time can lie in a later loop.
    int n = 0;
    for (const Case& c : cases) {
        std::string json = std::string(R"({ "states": [ { "name": "A", "clip": { "length": 1 }, "loop": )") +
                           (c.loop ? "true" : "false") + R"( }, { "name": "B" } ],
                 "transitions": [ { "from": "A", "to": "B", "exitTime": )" + c.exitTime + " } ] }";
        // Each case gets its own file name, so a case can't be handed the controller of the case
        // before.
        auto ctrl = Load(json, "Exit" + std::to_string(n++));
        ASSERT_TRUE(ctrl);
        Rig r = MakeRig("Rig" + std::to_string(n), ctrl);
        int taken = -1;
        // The bound of 20 ends the case that never leaves A. It lies well beyond update 7, the
        // latest expected transition, so a late one would still be caught and reported with its
        // number.
        for (int k = 1; k <= 20 && taken < 0; ++k) {
            r.anim->Update(0.25f);
            if (r.anim->IsInState("B")) taken = k;
        }
        EXPECT_EQ(taken, c.takenInUpdate) << "loop " << c.loop << ", exit time " << c.exitTime;
        if (c.takenInUpdate < 0) {
            EXPECT_EQ(r.Normalized(), 1.0f) << "a non-looping clip holds at 1";
        }
    }
}

// The any-state transition is written last in the file on purpose. File order alone would put it
// behind A -> B, so reaching D from A proves that any-state transitions are looked at first.
TEST_F(AnimTest, TransitionsAnyStateFirstThenFileOrderOnePerUpdate) {
    auto ctrl = Load(R"({
      "parameters": [ { "name": "Hurt", "type": "bool" } ],
      "states": [ { "name": "A" }, { "name": "B" }, { "name": "C" }, { "name": "D" } ],
      "transitions": [
        { "from": "A", "to": "B" },
        { "from": "A", "to": "C" },
        { "from": "B", "to": "C" },
        { "from": "*", "to": "D", "conditions": [ { "parameter": "Hurt" } ] } ] })");
    ASSERT_TRUE(ctrl);
    Rig r = MakeRig("Rig", ctrl);
    // Updates of zero keep time out of the picture. This one enters A and checks transitions in
    // the same call, so B is already current afterwards; B -> C is ready too but has to wait for
    // the next update.
    r.anim->Update(0);
    EXPECT_TRUE(r.anim->IsInState("B")) << "entry, then the first ready transition of A in file order";
    r.anim->Update(0);
    EXPECT_TRUE(r.anim->IsInState("C")) << "one transition per update";
    r.anim->SetBool("Hurt", true);
    r.anim->Update(0);
    EXPECT_TRUE(r.anim->IsInState("D"));
    // Hurt is a bool and is still true, so the any-state transition stays ready while D is
    // current. The animator must simply remain in D.
    r.anim->Update(0);
    EXPECT_TRUE(r.anim->IsInState("D"));

    // A second animator on the same controller starts at A with its own parameters, whatever the
    // first one has done. Hurt is set before its first update and must still count in that
    // update's check.
    Rig other = MakeRig("Other", ctrl);
    other.anim->SetBool("Hurt", true);
    other.anim->Update(0);
    EXPECT_TRUE(other.anim->IsInState("D")) << "any-state transitions are checked before the state's own";
}

TEST_F(AnimTest, TransitionsAnyStateRestartsItsTargetOnlyWithCanTransitionToSelf) {
    for (bool self : {false, true}) {
        SCOPED_TRACE(self ? "canTransitionToSelf" : "default");
        Trail().clear();
        auto ctrl = Load(std::string(R"({
          "parameters": [ { "name": "Hit", "type": "trigger" } ],
          "states": [ { "name": "Idle" },
                      { "name": "Stagger", "clip": { "length": 1 },
                        "behaviours": [ { "type": "AnimTrace", "fields": { "tag": "stagger" } } ] } ],
          "transitions": [
            { "from": "*", "to": "Stagger", "conditions": [ { "parameter": "Hit" } ], "canTransitionToSelf": )") +
                             (self ? "true" : "false") + R"( },
            { "from": "Stagger", "to": "Idle", "exitTime": 1 } ] })",
                         self ? "Self" : "NoSelf");
        ASSERT_TRUE(ctrl);
        Rig r = MakeRig(self ? "Self" : "NoSelf", ctrl);
        Animator& a = *r.anim;
        // AnimTrace writes the object's name, which differs between the two passes, so the
        // expected entries are built from it.
        const std::string who = r.root->Name() + ": ";
        a.Update(0.25f);
        a.SetTrigger("Hit");
        a.Update(0.25f);
        ASSERT_TRUE(a.IsInState("Stagger"));
        a.SetTrigger("Hit");
        a.Update(0.25f);
        if (self) {
            EXPECT_EQ(Trail(), (Trace{who + "enter stagger 1", who + "exit stagger", who + "enter stagger 2"}));
            // The playhead was at 0.25 when Hit came again. The restart puts it back to 0 and the
            // same update then advances 0.25, while an animator that had just kept playing would
            // show 0.5.
            EXPECT_EQ(r.Normalized(), 0.25f) << "restarted, then advanced";
            EXPECT_FALSE(a.GetBool("Hit"));
        } else {
            EXPECT_EQ(Trail(), (Trace{who + "enter stagger 1"}));
            EXPECT_EQ(r.Normalized(), 0.5f) << "kept playing";
            EXPECT_TRUE(a.GetBool("Hit")) << "not taken, so still latched";
            // Once Stagger has ended and gone back to Idle, the latched trigger is taken.
            for (int i = 0; i < 4; ++i) a.Update(0.25f);
            // The four updates check at 0.5, at 0.75, at 1, where the exit time leads back to
            // Idle, and then in Idle, where Hit is taken. The restart needs that fourth update
            // because only one transition is taken per update.
            EXPECT_EQ(Trail(), (Trace{who + "enter stagger 1", who + "exit stagger", who + "enter stagger 2"}));
            EXPECT_TRUE(a.IsInState("Stagger"));
            EXPECT_FALSE(a.GetBool("Hit"));
        }
    }
}

TEST_F(AnimTest, TransitionsUpdateOfZeroAppliesPendingTransitionsAndPlay) {
    // "Kick" names both the trigger and a state. That is allowed although both give the same id,
    // because the id is shared only between identical names.
    auto ctrl = Load(R"({
      "parameters": [ { "name": "Kick", "type": "trigger" } ],
      "states": [ { "name": "Idle" },
                  { "name": "Kick",
                    "clip": { "length": 0.5,
                              "tracks": [ { "path": "Body", "property": "position",
                                            "keys": [ { "time": 0, "value": [0, 1, 0] }, { "time": 0.5, "value": [0, 2, 0] } ] } ],
                              "events": [ { "time": 0, "method": "Mark", "text": "kick-start" } ] },
                    "behaviours": [ { "type": "AnimTrace", "fields": { "tag": "kick" } } ] } ],
      "transitions": [ { "from": "Idle", "to": "Kick", "conditions": [ { "parameter": "Kick" } ] } ] })");
    ASSERT_TRUE(ctrl);
    Rig r = MakeRig("Rig", ctrl);
    r.anim->Update(0.1f);
    ASSERT_TRUE(r.anim->IsInState("Idle"));

    r.anim->SetTrigger("Kick");
    // With a step of zero the whole entry still takes place: the transition is taken, behaviours
    // are entered, events at time 0 fire and the tracks are sampled at 0. Only the playhead stays
    // where it is.
    r.anim->Update(0);
    EXPECT_TRUE(r.anim->IsInState("Kick"));
    EXPECT_EQ(Trail(), (Trace{"Rig: enter kick 1", "Rig:kick-start"}));
    EXPECT_EQ(r.Pos("Body"), Vec3(0, 1, 0)) << "sampled at time 0";
    EXPECT_EQ(r.Normalized(), 0.0f);

    // Moves the playhead to 0.25, so the Kick state is partly played when Play asks for Idle.
    // There is no transition from Kick to Idle, so the change of state can only come from Play.
    r.anim->Update(0.25f);
    r.anim->Play("Idle");
    EXPECT_TRUE(r.anim->IsInState("Kick")) << "Play takes effect at the next update";
    r.anim->Update(0);
    EXPECT_TRUE(r.anim->IsInState("Idle"));
    EXPECT_EQ(Trail().back(), "Rig: exit kick");

    test::LogCapture log;
    // An unknown state name is logged and leaves the current state alone. This differs from
    // unknown parameter names, which are ignored without a word.
    r.anim->Play("Nope");
    r.anim->Update(0);
    EXPECT_TRUE(r.anim->IsInState("Idle"));
    EXPECT_TRUE(log.Contains("no state 'Nope'"));

    // Play takes the id of a state as well as its name. The trail must end in the event at 0, so a
    // jump runs the same entry steps as a transition.
    r.anim->Play(Animator::StringToHash("Kick"));
    r.anim->Update(0);
    EXPECT_TRUE(r.anim->IsInState("Kick"));
    EXPECT_EQ(Trail().back(), "Rig:kick-start") << "a jump is an entry too: events at 0 fire";
}

TEST_F(AnimTest, TransitionsSpeedMultiplierParameterScalesThePlayhead) {
    auto ctrl = Load(R"({
      "parameters": [ { "name": "Mul", "type": "float", "default": 1 } ],
      "states": [ { "name": "Run", "clip": { "length": 2 }, "loop": true, "speed": 2, "speedParameter": "Mul" } ] })");
    ASSERT_TRUE(ctrl);
    Rig r = MakeRig("Rig", ctrl);
    struct Step {
        // The rows build on each other, as the playhead is never reset. It stands at 0.5, 0.75,
        // 0.75, 0.75, 1.75 and 2.75 s, and dividing by the 2 s clip gives the normalised values
        // listed.
        float mul, animatorSpeed, dt, normalized;
    };
    // Advance = dt x 2 (state) x Mul x animator speed, over a 2 s clip.
    const Step steps[] = {
        {1, 1, 0.25f, 0.25f},   // +0.5 s
        {0.5f, 1, 0.25f, 0.375f},  // +0.25 s
        {0, 1, 1, 0.375f},      // stands still
        {-3, 1, 1, 0.375f},     // no playing backwards
        {1, 2, 0.25f, 0.875f},  // +1 s
        {1, 1, 0.5f, 1.375f},   // looping: past 1
    };
    for (const Step& s : steps) {
        // Set before the update, so the new multiplier already scales this step. A multiplier of
        // zero holds the playhead, and a negative one acts like zero instead of moving it back.
        r.anim->SetFloat("Mul", s.mul);
        r.anim->speed = s.animatorSpeed;
        r.anim->Update(s.dt);
        EXPECT_FLOAT_EQ(r.Normalized(), s.normalized) << "Mul " << s.mul << ", speed " << s.animatorSpeed;
    }
    // The reported length is that of the clip alone: neither the state's speed of 2 nor Mul nor
    // the animator's speed shortens it.
    EXPECT_FLOAT_EQ(r.anim->GetCurrentStateInfo().length, 2.0f);
}

// ---------------------------------------------------------------- events

constexpr const char* kSwing = R"({
  "states": [ { "name": "Swing", "clip": { "length": 1, "events": [
    { "time": 1, "method": "Mark", "text": "end" },
    { "time": 0.5, "method": "Mark", "text": "half" },
    { "time": 0, "method": "Mark", "text": "start" },
    { "time": 0.25, "method": "Mark", "text": "quarter" } ] } } ] })";

TEST_F(AnimTest, EventsFireOnceAtTheirExactTimesAcrossFrames) {
    // The clip lists its events as end, half, start, quarter. The expected order below is by time,
    // so firing them in file order would fail.
    Rig r = MakeRig("Rig", Load(kSwing));
    std::vector<std::string> fired;
    r.probe->onMark = [&](const std::string& what) { fired.push_back(what + "@" + std::to_string(eng::Time::Frame())); };
    // Frame n ends at n x 0.125 s, so 0.25 is reached in frame 2, 0.5 in frame 4 and 1 in frame 8.
    // The start fires in frame 1, on entry. The remaining twelve frames run with the clip held at
    // its end and must fire nothing.
    world.RunFrames(20);  // 0.125 s frames
    EXPECT_EQ(fired, (Trace{"start@1", "quarter@2", "half@4", "end@8"})) << "the end of a non-looping clip fires once";

    // One big manual update passes all of them, once each.
    Rig big = MakeRig("Big", Load(kSwing, "Swing2"));
    Trail().clear();
    // A step five times the clip's length must pass every event once and stop at the end. The
    // second large step then begins at the end already and adds nothing.
    big.anim->Update(5);
    EXPECT_EQ(Trail(), (Trace{"Big:start", "Big:quarter", "Big:half", "Big:end"}));
    big.anim->Update(5);
    EXPECT_EQ(Trail().size(), 4u);
}

TEST_F(AnimTest, EventsLoopingClipFiresOnEveryLoopSeveralInOneUpdate) {
    auto ctrl = Load(R"({
      "states": [ { "name": "Walk", "loop": true, "clip": { "length": 0.5, "events": [
        { "time": 0, "method": "Mark", "text": "start" }, { "time": 0.25, "method": "Mark", "text": "mid" },
        { "time": 0.5, "method": "Mark", "text": "end" } ] } } ] })");
    Rig r = MakeRig("W", ctrl);
    r.anim->Update(0.25f);
    EXPECT_EQ(Trail(), (Trace{"W:start", "W:mid"})) << "t = 0 fires on entry";
    Trail().clear();
    // Going from 0.25 to 0.5 includes the time it lands on. The next loop's start shares that
    // instant and fires now too, so the following update begins with "mid" and doesn't repeat
    // "start".
    r.anim->Update(0.25f);
    EXPECT_EQ(Trail(), (Trace{"W:end", "W:start"})) << "the end of one loop, then the start of the next";
    Trail().clear();
    r.anim->Update(1.25f);  // 0.5 -> 1.75: the rest of loop 2, loop 3 whole, half of loop 4
    EXPECT_EQ(Trail(), (Trace{"W:mid", "W:end", "W:start", "W:mid", "W:end", "W:start", "W:mid"}));
    // The playhead is at 1.75 s of a 0.5 s clip, so the normalised time is 3.5: three whole loops
    // and half of the fourth. It isn't wrapped back below 1.
    EXPECT_FLOAT_EQ(r.Normalized(), 3.5f);
}

TEST_F(AnimTest, EventsReachEveryEnabledReceiverInComponentOrderWithTheirArgument) {
    // The argument is converted to what the method takes. "int": 2 reaches Weigh as the float 2,
    // and "float": 2.6 reaches Hit as 3, so it is rounded and not cut off. "Nobody" has no
    // receiver and must not add to the errors counted below.
    auto ctrl = Load(R"({
      "states": [ { "name": "S", "clip": { "length": 1, "events": [
        { "time": 0, "method": "Ping" }, { "time": 0, "method": "Hit", "int": 3 },
        { "time": 0, "method": "Weigh", "int": 2 }, { "time": 0, "method": "Hit", "float": 2.6 },
        { "time": 0, "method": "Mark", "text": "hi" }, { "time": 0, "method": "Nobody" },
        { "time": 0, "method": "Fail" }, { "time": 0.5, "method": "Mark", "text": "after" } ] } } ] })");
    ASSERT_TRUE(ctrl);
    SceneObject* o = world.engine.CreateObject("Hero");
    o->AddComponent<AnimProbe>()->label = "p1";
    auto* anim = o->AddComponent<Animator>();
    // The component order is p1, the animator, the bystander, the disabled probe and p3. Events
    // must go to probes on both sides of the animator, pass over the bystander, which has no
    // callable methods, and leave out the disabled probe.
    o->AddComponent<AnimBystander>();
    auto* off = o->AddComponent<AnimProbe>();
    off->label = "off";
    off->SetEnabled(false);
    o->AddComponent<AnimProbe>()->label = "p3";
    anim->controller = ctrl;

    test::LogCapture log;
    anim->Update(0.75f);  // a manual update: the handlers run inside the call
    EXPECT_EQ(Trail(), (Trace{"p1:ping", "p3:ping", "p1:hit 3", "p3:hit 3", "p1:weigh 2", "p3:weigh 2", "p1:hit 3",
                              "p3:hit 3", "p1:hi", "p3:hi", "p1:after", "p3:after"}));
    // The two errors are Fail on p1 and on p3. The first exception doesn't keep the event from p3,
    // and the event at 0.5 still fires in the same update.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2) << "each throwing handler is logged; the rest still run";
    EXPECT_TRUE(log.Contains("'Hero' AnimProbe.Fail failed: boom"));
}

TEST_F(AnimTest, EventsParameterSetInsideAnEventIsSeenAtTheNextCheck) {
    auto ctrl = Load(R"({
      "parameters": [ { "name": "Next", "type": "trigger" } ],
      "states": [ { "name": "A", "clip": { "length": 1, "events": [ { "time": 0.5, "method": "Ping" } ] } }, { "name": "B" } ],
      "transitions": [ { "from": "A", "to": "B", "conditions": [ { "parameter": "Next" } ] } ] })");
    Rig r = MakeRig("Rig", ctrl);
    r.probe->onPing = [&] { r.anim->SetTrigger("Next"); };
    // Transitions are checked before the playhead advances, so a trigger set by the event at 0.5
    // comes too late for this update. The update of zero that follows makes the next check without
    // moving time.
    r.anim->Update(0.5f);
    EXPECT_TRUE(r.anim->IsInState("A"));
    EXPECT_FLOAT_EQ(r.Normalized(), 0.5f);
    r.anim->Update(0);
    EXPECT_TRUE(r.anim->IsInState("B"));
}

// ---------------------------------------------------------------- behaviours

TEST_F(AnimTest, BehavioursExitRunsBeforeEnterAndEveryAnimatorHasItsOwnInstances) {
    // "count": 10 makes the first entry report 11. If instances were shared, the second animator
    // would go on from the first one's 12; its own 11 shows that each animator has separate
    // behaviours filled from the same data.
    auto ctrl = Load(R"({
      "parameters": [ { "name": "Go", "type": "trigger" } ],
      "states": [
        { "name": "A", "behaviours": [ { "type": "AnimTrace", "fields": { "tag": "a", "count": 10 } },
                                       { "type": "AnimTrace", "fields": { "tag": "a2" } } ] },
        { "name": "B", "behaviours": [ { "type": "AnimTrace", "fields": { "tag": "b" } } ] } ],
      "transitions": [ { "from": "A", "to": "B", "conditions": [ { "parameter": "Go" } ] },
                       { "from": "B", "to": "A", "conditions": [ { "parameter": "Go" } ] } ] })");
    ASSERT_TRUE(ctrl);
    Rig one = MakeRig("One", ctrl);
    Rig two = MakeRig("Two", ctrl);
    one.anim->Update(0);
    one.anim->SetTrigger("Go");
    one.anim->Update(0);
    one.anim->SetTrigger("Go");
    one.anim->Update(0);
    two.anim->Update(0);
    // On a transition the old state's behaviours all exit, in the order listed, before the new
    // state's enter. The counts 12 and 2 on coming back to A show that an animator keeps its
    // instances between visits and doesn't make new ones.
    EXPECT_EQ(Trail(), (Trace{"One: enter a 11", "One: enter a2 1",                                   //
                              "One: exit a", "One: exit a2", "One: enter b 1",                        //
                              "One: exit b", "One: enter a 12", "One: enter a2 2",                    //
                              "Two: enter a 11", "Two: enter a2 1"}));
}

TEST_F(AnimTest, BehavioursThatThrowAreLoggedAndTheUpdateGoesOn) {
    auto ctrl = Load(R"({
      "states": [ { "name": "A", "behaviours": [ { "type": "AnimTrace", "fields": { "tag": "bad" } },
                                                 { "type": "AnimTrace", "fields": { "tag": "good" } } ] } ] })");
    Rig r = MakeRig("Rig", ctrl);
    // AnimTrace writes its entry before it calls the hook, so "enter bad 1" is in the trail
    // although the call fails. The entry of "good" shows that the state's next behaviour still
    // runs.
    AnimTrace::hook = [](Animator&, AnimTrace& b, bool) {
        if (b.tag == "bad") throw std::runtime_error("no leg");
    };
    test::LogCapture log;
    r.anim->Update(0);
    EXPECT_EQ(Trail(), (Trace{"Rig: enter bad 1", "Rig: enter good 1"}));
    EXPECT_TRUE(log.Contains("AnimTrace.OnStateEnter in state 'A' failed: no leg"));
}

// ---------------------------------------------------------------- lifecycle

TEST_F(AnimTest, LifecycleInactiveAnimatorIsNotUpdatedAndReactivationStartsFromDefaults) {
    auto ctrl = Load(R"({
      "parameters": [ { "name": "Speed", "type": "float" }, { "name": "Armed", "type": "bool" } ],
      "states": [ { "name": "Idle", "loop": true,
                    "clip": { "length": 1, "events": [ { "time": 0.5, "method": "Mark", "text": "idle-step" } ] },
                    "behaviours": [ { "type": "AnimTrace", "fields": { "tag": "idle" } } ] },
                  { "name": "Run", "behaviours": [ { "type": "AnimTrace", "fields": { "tag": "run" } } ] } ],
      "transitions": [ { "from": "Idle", "to": "Run", "conditions": [ { "parameter": "Speed", "mode": "greater", "threshold": 0.5 } ] } ] })");
    ASSERT_TRUE(ctrl);
    SceneObject* team = world.engine.CreateObject("Team");
    Rig r = MakeRig("Rig", ctrl, team);
    // The first frame enters Idle with Speed at 0. Speed is then raised above the threshold of
    // 0.5, so the next frame's check takes Idle -> Run.
    world.RunFrames(1);
    r.anim->SetFloat("Speed", 1);
    r.anim->SetBool("Armed", true);
    world.RunFrames(1);
    ASSERT_TRUE(r.anim->IsInState("Run"));

    // Switches off the parent, not the rig itself, so the animator has to react to becoming
    // inactive through its hierarchy. Reads made from here on give the defaults at once, with no
    // update needed.
    team->SetActive(false);
    EXPECT_EQ(r.anim->GetFloat("Speed"), 0.0f) << "forgotten with the state";
    EXPECT_FALSE(r.anim->GetBool("Armed"));
    EXPECT_TRUE(r.anim->CurrentStateName().empty());
    r.anim->Update(1);
    // Eight frames are a full second, enough to pass Idle's event at 0.5 if the animator were
    // still running.
    world.RunFrames(8);
    EXPECT_EQ(Trail(), (Trace{"Rig: enter idle 1", "Rig: exit idle", "Rig: enter run 1"}))
        << "nothing runs while inactive, and forgetting the state runs no exits";
    EXPECT_TRUE(r.anim->CurrentStateName().empty());

    r.anim->SetBool("Armed", true);  // set while inactive: gone after reactivation
    // The two values pull in opposite directions. Armed, set while inactive, must be gone, while
    // Speed, set in the probe's OnEnable before the animator's turn comes, must survive. Clearing
    // the parameters when the animator itself is enabled would therefore lose Speed.
    r.probe->onEnable = [&] { r.anim->SetFloat("Speed", 0.25f); };  // the probe comes before the animator
    team->SetActive(true);
    EXPECT_EQ(r.anim->GetFloat("Speed"), 0.25f) << "set in OnEnable after reactivation: kept";
    EXPECT_FALSE(r.anim->GetBool("Armed"));
    r.anim->SetBool("Armed", true);
    world.RunFrames(1);
    // Speed is 0.25, which is not greater than 0.5, so Idle -> Run isn't taken and the state
    // entered is still visible. The entry is number 2, so the behaviour instance outlived the
    // inactive time even though the state and parameters didn't.
    EXPECT_TRUE(r.anim->IsInState("Idle"));
    EXPECT_TRUE(r.anim->GetBool("Armed"));
    EXPECT_EQ(Trail(), (Trace{"Rig: enter idle 1", "Rig: exit idle", "Rig: enter run 1", "Rig: enter idle 2"}))
        << "the default state is entered again";
}

// ---------------------------------------------------------------- re-entrancy

TEST_F(AnimTest, ReentrancyUpdateOnAnotherAnimatorFromAnEventRunsAtOnce) {
    auto pusher = Load(R"({ "states": [ { "name": "Push", "clip": { "length": 1, "events": [ { "time": 0.5, "method": "Ping" } ] } } ] })",
                       "Pusher");
    auto pushed = Load(R"({ "states": [ { "name": "Slide", "clip": { "length": 1,
        "tracks": [ { "path": "Body", "property": "position", "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [0, 2, 0] } ] } ],
        "events": [ { "time": 0.5, "method": "Mark", "text": "half" } ] } } ] })",
                       "Pushed");
    Rig a = MakeRig("A", pusher);
    Rig b = MakeRig("B", pushed);
    // The body is already in place when the handler reads it, so the other animator's update has
    // run completely inside the call, sampling included. At 0.5 the track from 0 to 2 gives y = 1.
    a.probe->onPing = [&] {
        b.anim->Update(0.5f);
        Trail().push_back("B at " + Num(b.Normalized()) + ", body y " + Num(b.Pos("Body").y));
    };
    a.anim->Update(0.5f);
    EXPECT_EQ(Trail(), (Trace{"A:ping", "B:half", "B at 0.5, body y 1"}));
}

TEST_F(AnimTest, ReentrancyUpdateOnItselfFromItsOwnEventWaitsForTheOuterUpdate) {
    auto ctrl = Load(R"({ "states": [ { "name": "S", "clip": { "length": 1, "events": [
        { "time": 0.25, "method": "Ping" }, { "time": 0.5, "method": "Mark", "text": "half" },
        { "time": 0.75, "method": "Mark", "text": "late" } ] } } ] })");
    Rig r = MakeRig("R", ctrl);
    r.probe->onPing = [&] {
        // This call returns without moving the playhead, as "ping returned" comes before "half".
        // Once the outer step to 0.5 has finished, the queued 0.5 takes the clip to 1 and passes
        // "late" at 0.75.
        r.anim->Update(0.5f);
        Trail().push_back("ping returned");
    };
    r.anim->Update(0.5f);
    EXPECT_EQ(Trail(), (Trace{"R:ping", "ping returned", "R:half", "R:late"}));
    EXPECT_FLOAT_EQ(r.Normalized(), 1.0f) << "the queued update ran after the outer one";
}

TEST_F(AnimTest, ReentrancyEventThatDeactivatesOrDestroysItsObjectStopsTheUpdate) {
    enum class Stop { Deactivate, Destroy, DisableAnimator };
    for (Stop how : {Stop::Deactivate, Stop::Destroy, Stop::DisableAnimator}) {
        SCOPED_TRACE(how == Stop::Deactivate ? "deactivate" : how == Stop::Destroy ? "destroy" : "disable the animator");
        // Each pass has a world of its own, so objects stopped or destroyed in one pass can't
        // affect the next. The folder is shared, and the clip file is written again with the same
        // text.
        test::World w(folder.Path(), 0.125);
        Trail().clear();
        folder.Write("animators/Fx.json", R"({ "states": [ { "name": "Burst", "clip": { "length": 1,
            "tracks": [ { "path": "Body", "property": "position", "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [0, 4, 0] } ] } ],
            "events": [ { "time": 0.5, "method": "Ping" }, { "time": 0.5, "method": "Mark", "text": "same time" },
                        { "time": 0.75, "method": "Mark", "text": "later" } ] } } ] })");
        auto ctrl = test::AssetsOf(w.engine).LoadAsset<AnimatorController>("Fx");
        ASSERT_TRUE(ctrl);
        auto make = [&](const std::string& name) {
            Rig r;
            r.root = w.engine.CreateObject(name);
            w.engine.CreateObject("Body", r.root);
            r.probe = r.root->AddComponent<AnimProbe>();
            r.probe->label = name;
            r.anim = r.root->AddComponent<Animator>();
            r.anim->controller = ctrl;
            return r;
        };
        Rig fx = make("Fx");
        Rig after = make("After");  // later in scene order: still animated in that frame
        // The reason to stop is copied into the lambda, while the rig and the other locals are
        // reached by reference. They live until the end of the pass, which covers every call of
        // the handler.
        fx.probe->onPing = [&, how] {
            fx.anim->Update(0.25f);  // queued, then dropped
            if (how == Stop::Destroy) eng::Destroy(fx.root);
            else if (how == Stop::Deactivate) fx.root->SetActive(false);
            else fx.anim->SetEnabled(false);  // the probe itself stays enabled
        };
        // A plain pointer can't tell that its object is gone. This reference tests false after the
        // destruction, which the check further down uses in place of the rig's pointers.
        eng::Ref<SceneObject> fxRoot(fx.root);
        // Three frames bring the playhead to 0.375, so the track from 0 to 4 gives y = 1.5.
        w.RunFrames(3);
        EXPECT_EQ(fx.Pos("Body"), Vec3(0, 1.5f, 0));
        // Fx stops inside its first event, so its second event at the same 0.5 must not fire, not
        // even when only the animator is disabled and the probe could still receive it. The other
        // object gets both events in this very frame.
        w.RunFrames(1);  // reaches 0.5
        EXPECT_EQ(Trail(), (Trace{"Fx:ping", "After:ping", "After:same time"}));
        if (how != Stop::Destroy) {
            // The body keeps the value of the previous frame; sampling at 0.5 would have given 2.
            // Events therefore fire before the tracks are written, and a stop in between leaves
            // the pose as it was.
            EXPECT_EQ(fx.Pos("Body"), Vec3(0, 1.5f, 0)) << "not sampled after the handler";
        }
        w.RunFrames(8);
        EXPECT_EQ(Trail(), (Trace{"Fx:ping", "After:ping", "After:same time", "After:later"}));
        // Twelve frames are 1.5 s, so this clip has reached its end and holds the last key.
        EXPECT_EQ(after.Pos("Body"), Vec3(0, 4, 0));
        if (how == Stop::Destroy) {
            EXPECT_FALSE(fxRoot);
            // After a destroy the rig's pointers must not be used any more, so the pass ends here
            // and the restart checks are left to the other two cases.
            continue;
        }
        fx.anim->Update(1);
        EXPECT_EQ(Trail().size(), 4u) << "a stopped animator ignores manual updates too";
        if (how == Stop::Deactivate) fx.root->SetActive(true);
        else fx.anim->SetEnabled(true);
        // A step of zero shows where the playhead restarts. Had the 0.25 queued in the handler or
        // the ignored step of 1 been kept, the normalised time would be above 0.
        fx.anim->Update(0);
        EXPECT_EQ(fx.Normalized(), 0.0f) << "restarted; the queued update was dropped";
        EXPECT_EQ(fx.Pos("Body"), Vec3(0, 0, 0));
    }
}

// ---------------------------------------------------------------- sampling

TEST_F(AnimTest, SamplingPositionRotationScaleAndActiveTracks) {
    // An empty path stands for the animator's own object, so the rotation track turns the root.
    // The tracks have different last keys: scale ends at 0.5 and must hold its 3 from there to the
    // end of the clip.
    const char* clip = R"({ "length": 1, "tracks": [
        { "path": "Body", "property": "position", "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [2, 4, 0] } ] },
        { "path": "", "property": "rotation",
          "keys": [ { "time": 0, "value": [0, 350, 0] }, { "time": 0.5, "value": [0, 10, 0] }, { "time": 1, "value": [0, 10, 0] } ] },
        { "path": "Body/Leg", "property": "scale", "keys": [ { "time": 0, "value": [1, 1, 1] }, { "time": 0.5, "value": [3, 1, 1] } ] },
        { "path": "Fx", "property": "active",
          "keys": [ { "time": 0, "value": false }, { "time": 0.5, "value": true }, { "time": 0.75, "value": false } ] } ] })";
    auto once = Load(std::string(R"({ "states": [ { "name": "S", "clip": )") + clip + " } ] }", "Once");
    auto looped = Load(std::string(R"({ "states": [ { "name": "S", "loop": true, "clip": )") + clip + " } ] }", "Looped");
    ASSERT_TRUE(once && looped);
    Rig r = MakeRig("Rig", once);
    struct Row {
        float dt;  // advance before sampling
        Vec3 pos;
        float yaw, scaleX;
        bool fx;
    };
    // An active track isn't interpolated: the last key at or before the time counts. Fx is off
    // until 0.5, on from exactly 0.5 up to just before 0.75, and off again from 0.75. The steps
    // add up to 0, 0.25, 0.5, 0.625, 0.75, 1 and 1.5 s.
    const Row rows[] = {
        {0, {0, 0, 0}, 350, 1, false},
        {0.25f, {0.5f, 1, 0}, 0, 2, false},  // 350 -> 10 the short way: through 0
        {0.25f, {1, 2, 0}, 10, 3, true},     // a key at exactly t counts
        {0.125f, {1.25f, 2.5f, 0}, 10, 3, true},
        {0.125f, {1.5f, 3, 0}, 10, 3, false},
        {0.25f, {2, 4, 0}, 10, 3, false},
        {0.5f, {2, 4, 0}, 10, 3, false},  // held at the end
    };
    float t = 0;
    for (const Row& row : rows) {
        r.anim->Update(row.dt);
        t += row.dt;
        SCOPED_TRACE("t = " + Num(t));
        EXPECT_EQ(r.Pos("Body"), row.pos);
        EXPECT_EQ(r.root->transform().LocalRotation(), Quat::Euler(0, row.yaw, 0));
        EXPECT_NEAR(r.Find("Body/Leg")->transform().LocalScale().x, row.scaleX, 1e-5f);
        EXPECT_EQ(r.Find("Fx")->ActiveSelf(), row.fx);
    }

    Rig l = MakeRig("Loop", looped);
    // 1.25 s into a looping 1 s clip is sampled at 0.25, a quarter of the way to (2, 4, 0).
    l.anim->Update(1.25f);
    EXPECT_EQ(l.Pos("Body"), Vec3(0.5f, 1, 0)) << "a looping clip samples the wrapped time";

    // A clip that switches its own object off stops there, like an event doing it.
    auto vanish = Load(R"({ "states": [ { "name": "S", "clip": { "length": 1, "tracks": [
        { "path": "", "property": "active", "keys": [ { "time": 0, "value": true }, { "time": 0.5, "value": false } ] },
        { "path": "Body", "property": "position", "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [0, 2, 0] } ] } ] } } ] })",
                       "Vanish");
    Rig v = MakeRig("Vanish", vanish);
    // At 0.25 the body is at y = 0.5. The next step reaches 0.75, where the active track, listed
    // first, turns the root off. The position track after it would have written 1.5, so the body
    // staying at 0.5 proves that the order of tracks matters.
    v.anim->Update(0.25f);
    v.anim->Update(0.5f);
    EXPECT_FALSE(v.root->ActiveSelf());
    EXPECT_EQ(v.Pos("Body"), Vec3(0, 0.5f, 0)) << "tracks after the switch are not written";
}

TEST_F(AnimTest, SamplingMissingTrackPathIsWarnedOnceAndIgnored) {
    auto ctrl = Load(R"({ "states": [ { "name": "S", "clip": { "length": 1, "tracks": [
        { "path": "Body/Nope", "property": "position", "keys": [ { "time": 0, "value": [9, 9, 9] } ] },
        { "path": "Body", "property": "position", "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [1, 0, 0] } ] } ] } } ] })");
    Rig r = MakeRig("Rig", ctrl);
    test::LogCapture log;
    r.anim->Update(0.5f);
    // The track with the missing path comes first in the clip, so this also shows that the tracks
    // after it are still applied.
    EXPECT_EQ(r.Pos("Body"), Vec3(0.5f, 0, 0));
    ASSERT_EQ(log.Count(eng::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("'Body/Nope'"));
    EXPECT_TRUE(log.Contains("'Rig'"));
    // Switching the object off and on starts the animator afresh, and the next update plays the
    // same clip with the same missing path. The warning count must stay at one through that.
    r.root->SetActive(false);
    r.root->SetActive(true);
    r.anim->Update(0.5f);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
}

// Paths are resolved again when an object moves into, out of or deep inside an animator's
// subtree, whichever animator the move leaves or reaches.
TEST_F(AnimTest, SamplingFollowsObjectsMovedIntoOrOutOfTheAnimatedSubtree) {
    auto ctrl = Load(R"({ "states": [ { "name": "S", "loop": true, "clip": { "length": 1, "tracks": [
        { "path": "Body/Leg", "property": "position", "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [4, 0, 0] } ] } ] } } ] })");
    Rig a = MakeRig("A", ctrl);
    Rig b = MakeRig("B", ctrl);
    SceneObject* legA = a.Find("Body/Leg");
    // A quarter of the way along the track from 0 to 4 gives x = 1. The steps to 0.5 and 0.75
    // later give 2 and 3, so each position tells which update last wrote it.
    a.anim->Update(0.25f);
    ASSERT_EQ(legA->transform().LocalPosition(), Vec3(1, 0, 0));

    legA->transform().SetParent(nullptr, false);  // out of A
    // The name is what matters: "Body/Leg" is looked up by name, so any object called Leg placed
    // under the body becomes the target of the track.
    SceneObject* spare = world.engine.CreateObject("Leg");
    spare->transform().SetParent(&a.Find("Body")->transform(), false);  // deep into A
    a.anim->Update(0.25f);
    EXPECT_EQ(legA->transform().LocalPosition(), Vec3(1, 0, 0)) << "a leg taken away is no longer driven";
    EXPECT_EQ(spare->transform().LocalPosition(), Vec3(2, 0, 0)) << "the leg put in its place is";

    // B's body goes to A's side: B loses its leg track, and nothing else of A changes.
    SceneObject* bodyB = b.Find("Body");
    // Both pointers are taken before the move, since afterwards the path no longer leads from B's
    // root to the leg.
    SceneObject* legB = b.Find("Body/Leg");
    b.anim->Update(0.25f);
    bodyB->transform().SetParent(&world.engine.CreateObject("Shelf")->transform(), false);
    // The clip is now at 0.5 and would put a bound leg at x = 2. The leg staying at 1 shows that
    // moving its parent away, not the leg itself, is enough to end the binding.
    b.anim->Update(0.25f);
    a.anim->Update(0.25f);
    EXPECT_EQ(legB->transform().LocalPosition(), Vec3(1, 0, 0));
    EXPECT_EQ(spare->transform().LocalPosition(), Vec3(3, 0, 0));
}

// ---------------------------------------------------------------- loading

TEST_F(AnimTest, LoadingMalformedControllersNameFileJsonPathAndWhatWasExpected) {
    // The event at 2 s lies outside a clip of 1 s. The clip has a file of its own, so the error
    // has to name the controller's "clip" key as well as the place inside the clip file.
    folder.Write("clips/Broken.json", R"({ "length": 1, "events": [ { "time": 2, "method": "Mark" } ] })");
    struct Case {
        const char* json;
        // Each part is searched for on its own, so the rest of the message may change without
        // breaking the test.
        std::vector<std::string> want;  // parts of the one error line, besides the file
    };
    const Case cases[] = {
        {"[1]", {"$: expected controller object, found array"}},
        {R"({"states": [{"name": "A"}], "layers": []})", {"$.layers: unknown key"}},
        {R"({"parameters": []})", {"$: missing \"states\""}},
        {R"({"states": [{"name": "A", "speed": "fast"}]})", {"$.states[0].speed: expected number, found string"}},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", {"$.states[1].name: duplicate state 'A'"}},
        {R"({"parameters": [{"name": "P", "type": "double"}], "states": [{"name": "A"}]})",
         {"$.parameters[0].type: unknown parameter type 'double'"}},
        {R"({"parameters": [{"name": "N", "type": "int", "default": true}], "states": [{"name": "A"}]})",
         {"$.parameters[0].default: expected integer, found boolean"}},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "Nope"}]})",
         {"$.transitions[0].to: unknown state 'Nope'"}},
        {R"({"states": [{"name": "A"}], "defaultState": "Nope"})", {"$.defaultState: unknown state 'Nope'"}},
        {R"({"parameters": [{"name": "Speed", "type": "float"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "Sped", "mode": "greater", "threshold": 1}]}]})",
         {"$.transitions[0].conditions[0].parameter: unknown parameter 'Sped'"}},
        {R"({"parameters": [{"name": "Speed", "type": "float"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "Speed", "mode": "equals", "threshold": 1}]}]})",
         {"$.transitions[0].conditions[0].mode: mode 'equals' does not apply to float parameter 'Speed'"}},
        {R"({"parameters": [{"name": "N", "type": "int"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "N", "mode": "equals", "threshold": 1.5}]}]})",
         {"$.transitions[0].conditions[0].threshold: expected integer, found number"}},
        {R"({"parameters": [{"name": "Hit", "type": "trigger"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "Hit"}], "canTransitionToSelf": true}]})",
         {"$.transitions[0].canTransitionToSelf: only any-state transitions"}},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A"}]})",
         {"$.transitions[0]: an any-state transition needs at least one condition"}},
        {R"({"parameters": [{"name": "N", "type": "int"}], "states": [{"name": "A", "speedParameter": "N"}]})",
         {"$.states[0].speedParameter: speed parameter 'N' must be a float parameter"}},
        {R"({"states": [{"name": "A", "clip": {"length": 1, "tracks": [{"path": "Body", "property": "position",
             "keys": [{"time": 0.5, "value": [0, 0, 0]}, {"time": 0.25, "value": [0, 1, 0]}]}]}}]})",
         {"$.states[0].clip.tracks[0].keys[1].time: key times must be ascending"}},
        {R"({"states": [{"name": "A", "clip": {"length": 1, "tracks": [{"path": "Body", "property": "colour", "keys": []}]}}]})",
         {"$.states[0].clip.tracks[0].property: unknown track property 'colour'"}},
        {R"({"states": [{"name": "A", "clip": {"length": 0}}]})", {"$.states[0].clip.length: expected a length above 0"}},
        {R"({"states": [{"name": "A", "clip": {"length": 1, "events": [{"time": 0, "method": "Hit", "int": 1, "text": "x"}]}}]})",
         {"$.states[0].clip.events[0]: an event takes at most one"}},
        {R"({"states": [{"name": "A", "behaviours": [{"type": "Nope"}]}]})",
         {"$.states[0].behaviours[0].type: unknown state behaviour type 'Nope'"}},
        {R"({"states": [{"name": "A", "behaviours": [{"type": "AnimTrace", "fields": {"colour": 1}}]}]})",
         {"$.states[0].behaviours[0].fields.colour: unknown field"}},
        {R"({"states": [{"name": "A", "clip": "Ghost"}]})", {"$.states[0].clip: ", "clips/Ghost.json: cannot be opened"}},
        {R"({"states": [{"name": "A", "clip": "Broken"}]})",
         {"$.states[0].clip: ", "clips/Broken.json: $.events[0].time: event time"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Bad" + std::to_string(n++);
        SCOPED_TRACE(c.json);
        test::LogCapture log;
        EXPECT_FALSE(Load(c.json, name));
        // A refused controller gives exactly one error line. This holds for a bad clip file too,
        // whose file and JSON path appear in the same line as the controller's own.
        ASSERT_EQ(log.Count(eng::LogLevel::Error), 1);
        const std::string& line = log.lines.back().text;
        EXPECT_NE(line.find(folder / ("animators/" + name + ".json")), std::string::npos) << line;
        for (const std::string& part : c.want) EXPECT_NE(line.find(part), std::string::npos) << line;
    }
}

// Numbers beyond what a double or the field holds fail the controller (or the clip it names)
// with the file and the JSON path; a controller loaded before stays as it was.
TEST_F(AnimTest, LoadingNumbersBeyondTheirFieldsNameFileAndJsonPath) {
    auto good = Load(R"({"parameters": [{"name": "Go", "type": "trigger"}], "states": [{"name": "Idle"}, {"name": "Run"}],
                        "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"parameter": "Go"}]}]})",
                     "Good");
    ASSERT_TRUE(good);
    Rig rig = MakeRig("Kept", good);
    // Puts an animator to use on the good controller before the loads that fail, so the end of the
    // test can check that it wasn't disturbed.
    rig.anim->Update(0.1f);
    folder.Write("clips/Huge.json", R"({"length": 1, "tracks": [{"path": "Body", "property": "position",
                                        "keys": [{"time": 0, "value": [0, 1e309, 0]}]}]})");
    struct Case {
        const char* json;
        // The limits differ by field. 1e309 is beyond a double, whose maximum is about 1.8e308.
        // 1e39 fits a double but not a float, whose maximum is about 3.4e38. -3000000000 is below
        // the 32-bit minimum of -2147483648. 3e9 is refused for its form, as a number where an
        // integer is expected.
        std::vector<std::string> want;  // parts of the one error line, besides the file
    };
    const Case cases[] = {
        {"1e309", {"$: number out of range (1e309)"}},
        {R"({"states": [{"name": "A", "speed": 1e309}]})", {"$.states[0].speed: number out of range (1e309)"}},
        {R"({"parameters": [{"name": "F", "type": "float", "default": -1e309}], "states": [{"name": "A"}]})",
         {"$.parameters[0].default: number out of range (-1e309)"}},
        {R"({"parameters": [{"name": "F", "type": "float", "default": 1e39}], "states": [{"name": "A"}]})",
         {"$.parameters[0].default: number out of range"}},
        {R"({"parameters": [{"name": "N", "type": "int", "default": -3000000000}], "states": [{"name": "A"}]})",
         {"$.parameters[0].default: integer out of range"}},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "exitTime": 1e309}]})",
         {"$.transitions[0].exitTime: number out of range (1e309)"}},
        {R"({"states": [{"name": "A", "clip": {"length": 1, "events": [{"time": 1e309, "method": "Mark"}]}}]})",
         {"$.states[0].clip.events[0].time: number out of range (1e309)"}},
        {R"({"states": [{"name": "A", "clip": {"length": 1, "events": [{"time": 0, "method": "Mark", "int": 3e9}]}}]})",
         {"$.states[0].clip.events[0].int: expected integer, found number"}},
        {R"({"states": [{"name": "A", "clip": "Huge"}]})",
         {"$.states[0].clip: ", "clips/Huge.json: $.tracks[0].keys[0].value[1]: number out of range (1e309)"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Huge" + std::to_string(n++);
        SCOPED_TRACE(c.json);
        test::LogCapture log;
        EXPECT_FALSE(Load(c.json, name));
        ASSERT_EQ(log.Count(eng::LogLevel::Error), 1);
        const std::string& line = log.lines.back().text;
        // rfind with a start position of 0 can match only at the very beginning, so the line has
        // to start with the controller's path, even when the fault lies in a clip file.
        EXPECT_EQ(line.rfind(folder / ("animators/" + name + ".json"), 0), 0u) << line;
        for (const std::string& part : c.want) EXPECT_NE(line.find(part), std::string::npos) << line;
    }
    // Loading the name again gives the same object as before the failures, and the rig can still
    // take the transition that this controller defines.
    EXPECT_EQ(test::AssetsOf(world.engine).LoadAsset<AnimatorController>("Good"), good);
    rig.anim->SetTrigger("Go");
    rig.anim->Update(0.1f);
    EXPECT_TRUE(rig.anim->IsInState("Run"));
}

// Parameters and states share one set of ids, so the cases cover a clash between two parameters,
// between a parameter and a state, and between two states. The error points at the name that comes
// second. The last case uses one name for both kinds, which is allowed.
TEST_F(AnimTest, LoadingRefusesTwoNamesWithOneId) {
    struct Case {
        const char* json;
        const char* error;  // empty: loads
    };
    // FNV-1a pairs: costarring/liquid, declinate/macallums, altarage/zinke.
    const Case cases[] = {
        {R"({"parameters": [{"name": "costarring", "type": "bool"}, {"name": "liquid", "type": "float"}], "states": [{"name": "A"}]})",
         "$.parameters[1].name: name 'liquid' has the same id"},
        {R"({"parameters": [{"name": "declinate", "type": "bool"}], "states": [{"name": "macallums"}]})",
         "$.states[0].name: name 'macallums' has the same id"},
        {R"({"states": [{"name": "altarage"}, {"name": "zinke"}]})", "$.states[1].name: name 'zinke' has the same id"},
        {R"({"parameters": [{"name": "Kick", "type": "trigger"}], "states": [{"name": "Kick"}]})", ""},
    };
    // Makes sure that the chosen words do collide. If the hash function changed, the test would
    // stop here and not report confusing load results.
    ASSERT_EQ(Animator::StringToHash("costarring"), Animator::StringToHash("liquid"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        test::LogCapture log;
        auto ctrl = Load(c.json, "Ids" + std::to_string(n++));
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(ctrl);
            EXPECT_TRUE(log.lines.empty());
        } else {
            EXPECT_FALSE(ctrl);
            EXPECT_TRUE(log.Contains(c.error));
        }
    }
}

// ---------------------------------------------------------------- scene data and the frame

TEST(AnimScene, ControllerBindsByNameAndAnimatorsRunInSceneOrderInPhase8) {
    // This test doesn't use the fixture, so nothing has cleared the trail left by earlier tests.
    Trail().clear();
    test::World w(std::string(ARENA_TEST_DIR) + "/fixtures/animation", 0.125);
    test::LogCapture log;
    ASSERT_TRUE(w.engine.LoadSceneNow("Arena"));
    SceneObject* hero = w.engine.FindByPath("/Hero");
    SceneObject* rival = w.engine.FindByPath("/Rival");
    ASSERT_TRUE(hero && rival);
    auto* heroAnim = hero->GetComponent<Animator>();
    auto* rivalAnim = rival->GetComponent<Animator>();
    ASSERT_TRUE(heroAnim->controller);
    EXPECT_EQ(heroAnim->controller->name, "Brawler");
    EXPECT_EQ(heroAnim->controller, rivalAnim->controller) << "one asset, shared";
    // The callback extends the entry that Mark has just written, so the phase is read while the
    // event is being delivered.
    for (auto* probe : {hero->GetComponent<AnimProbe>(), rival->GetComponent<AnimProbe>()})
        probe->onMark = [](const std::string&) { Trail().back() += " in phase " + std::to_string(eng::Engine::Current()->Phase()); };

    // Registered last now, still updated in scene order.
    heroAnim->SetEnabled(false);
    heroAnim->SetEnabled(true);

    w.RunFrames(4);  // Idle's step at 0.5 s
    EXPECT_EQ(Trail(), (Trace{"hero:step in phase 8", "rival:step in phase 8"}));
    // Both animators use the same controller, so the warning about a missing path is kept per
    // animator and not per asset. Disabling and enabling one of them must not add a third.
    int tailWarnings = 0;
    for (const auto& l : log.lines)
        if (l.level == eng::LogLevel::Warning && l.text.find("'Body/Tail'") != std::string::npos) ++tailWarnings;
    EXPECT_EQ(tailWarnings, 2) << "one per animator, when it binds";

    Trail().clear();
    heroAnim->SetTrigger("Kick");
    w.RunFrames(1);  // any state -> Kick, then 0.125 s: the hit
    // The entries differ in case because the behaviour writes the object's name, "Hero", while the
    // probe writes its label, "hero".
    EXPECT_EQ(Trail(), (Trace{"Hero: enter kick 1", "hero:kick-hit in phase 8"}));
    EXPECT_EQ(hero->FindChild("Body")->FindChild("Leg")->transform().LocalPosition(), Vec3(0, 0.45f, 0.4f));
    w.RunFrames(2);  // the end, then the exit time
    EXPECT_TRUE(heroAnim->IsInState("Idle"));
    // The trigger was set on one animator only, and the other stays in Idle although the
    // controller is shared.
    EXPECT_TRUE(rivalAnim->IsInState("Idle"));
    EXPECT_EQ(Trail().back(), "Hero: exit kick");
    // The count is still two, so the animator that was disabled and enabled again is registered
    // once.
    EXPECT_EQ(w.engine.System<eng::AnimatorSystem>()->Count(), 2);
}

}  // namespace
