// Animation events raised by the clips, the animator state callbacks (leg hit box, leg
// trails, indicator) and the appearance's environment materials.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/character_parts/character_appearance.h"
#include "support/game_parts_world.h"
#include "support/physics_fixture.h"

namespace {

using eng::Animator;
using game::CharacterAnimationsEvents;

using Trace = std::vector<std::string>;

// Fixture for tests that drive an animated model. A test writes a controller as JSON, loads it,
// hangs it on a fresh model and then steps the model's animator by hand, or the whole world when
// physics must take part. Results are read from the events component, from a Trace filled by
// subscribed handlers, or from the objects that the state behaviours switch.
class GamePartsAnimation : public test::GamePartsTest {
protected:
    // The JSON must be on disk before the load, because the asset is looked up by the same name
    // without folder or extension. Callers test the result with ASSERT_TRUE, so a controller that
    // fails to load ends the test before a model uses it.
    std::shared_ptr<eng::AnimatorController> Controller(const std::string& name, const std::string& json) {
        assets.Write("animators/" + name + ".json", json);
        return test::AssetsOf(E()).LoadAsset<eng::AnimatorController>(name);
    }
    // The character's animated model: the events component and the animator on one object.
    struct Model {
        eng::SceneObject* object = nullptr;
        // Stays null when the model is made with withEvents false, so such a model must not be
        // given to Listen.
        CharacterAnimationsEvents* events = nullptr;
        Animator* animator = nullptr;
    };
    // A null controller is allowed: tests that call the event methods directly need no states.
    Model MakeModel(std::shared_ptr<eng::AnimatorController> ctrl, bool withEvents = true) {
        Model m;
        m.object = E().CreateObject("Model");
        if (withEvents) m.events = m.object->AddComponent<CharacterAnimationsEvents>();
        m.animator = m.object->AddComponent<Animator>();
        m.animator->controller = std::move(ctrl);
        return m;
    }
    // Enters a state at once (its exits and enters run inside).
    static void Enter(Animator* a, const char* state) {
        // The zero step makes the animator act on Play without moving clip time, so callers can
        // check the effect of the state callbacks straight away.
        a->Play(state);
        a->Update(0);
    }
    // All six events write to one list, which makes their relative order visible. The handlers
    // keep a reference to the trace, so it must live as long as the events can still be raised.
    void Listen(CharacterAnimationsEvents* e, Trace& trace) {
        e->OnKickAnimationFinished.SubscribeFn([&trace] { trace.push_back("kick"); });
        e->OnWakeUpAnimationFinished.SubscribeFn([&trace] { trace.push_back("wake"); });
        e->OnBottomKickAnimationAchievedKeyFrame.SubscribeFn([&trace] { trace.push_back("bottom"); });
        e->OnWinAnimationFinished.SubscribeFn([&trace] { trace.push_back("win"); });
        e->OnLeftLegStep.SubscribeFn([&trace] { trace.push_back("left"); });
        e->OnRightLegStep.SubscribeFn([&trace] { trace.push_back("right"); });
    }
};

// ---------------------------------------------------------------- animation events

TEST_F(GamePartsAnimation, ClipEventsReachTheReceiversByNameAndRaiseTheirEvents) {
    struct Case {
        const char* method;
        // Expected trace in order, using the words that Listen pushes.
        Trace raised;
    };
    const Case cases[] = {
        {"KickAnimationFinished", {"kick"}},
        {"WakeUpAnimationFinished", {"wake"}},
        {"BottomKickAnimationAchievedKeyFrame", {"bottom"}},
        {"WinAnimationFinished", {"win"}},
        {"LeftLegOnGround", {"left"}},
        {"RightLegOnGround", {"right"}},
        {"BothLegOnGround", {"left", "right"}},
    };
    // Every case has its own controller name and model, so no handler or clip time carries over
    // from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const std::string name = std::string("Clip") + c.method;
        // The method name is spliced into the clip's event, so the call has to be found by its
        // text. No default state is named; the test relies on the only state being entered by
        // itself.
        auto ctrl = Controller(name, R"({ "states": [ { "name": "Play", "clip": { "length": 0.5,
            "events": [ { "time": 0.25, "method": ")" + std::string(c.method) + R"(" } ] } } ] })");
        ASSERT_TRUE(ctrl);
        Model m = MakeModel(ctrl);
        Trace trace;
        Listen(m.events, trace);
        // Clip time is 0.2 here, short of the event at 0.25. The next step takes it to 0.3, which
        // passes the event once and stays inside the 0.5 long clip, so neither its end nor a loop
        // plays a part.
        m.animator->Update(0.2f);
        EXPECT_TRUE(trace.empty());
        m.animator->Update(0.1f);
        EXPECT_EQ(trace, c.raised);
    }
}

TEST_F(GamePartsAnimation, BothLegsRaiseEveryLeftHandlerBeforeAnyRightOne) {
    Model m = MakeModel(nullptr);
    Trace trace;
    // Right and left are subscribed in turn, right first. Handlers run purely in order of
    // subscription would give right 1, left 1, right 2, left 2, which the check rejects.
    m.events->OnRightLegStep.SubscribeFn([&] { trace.push_back("right 1"); });
    m.events->OnLeftLegStep.SubscribeFn([&] { trace.push_back("left 1"); });
    m.events->OnRightLegStep.SubscribeFn([&] { trace.push_back("right 2"); });
    m.events->OnLeftLegStep.SubscribeFn([&] { trace.push_back("left 2"); });
    m.events->BothLegOnGround();
    EXPECT_EQ(trace, (Trace{"left 1", "left 2", "right 1", "right 2"}));

    // With no left handler at all, the right event must still be raised.
    Model lone = MakeModel(nullptr);
    Trace rightOnly;
    lone.events->OnRightLegStep.SubscribeFn([&] { rightOnly.push_back("right"); });
    lone.events->BothLegOnGround();
    lone.events->KickAnimationFinished();  // nobody listens: nothing happens
    EXPECT_EQ(rightOnly, (Trace{"right"}));
}

// ---------------------------------------------------------------- leg hit box

// Counts trigger entries on a body.
class TriggerCount : public eng::Component {
public:
    int entries = 0;
    // The collider is ignored: any trigger that enters counts, so the scene must hold no trigger
    // but the leg.
    void OnTriggerEnter(eng::Collider&) override { ++entries; }
};

TEST_F(GamePartsAnimation, LegHitBoxIsOnWhileItsStatePlaysAndEachSwitchOnIsANewEntry) {
    // Both kick states carry the same behaviour and so switch the same collider. Kick can be cut
    // short by Again into Kick2, or run to its end; either way the path finishes in Idle, which
    // has no behaviour.
    auto ctrl = Controller("Legs", R"({
        "parameters": [ { "name": "Kick", "type": "trigger" }, { "name": "Again", "type": "trigger" } ],
        "defaultState": "Idle",
        "states": [ { "name": "Idle" },
                    { "name": "Kick", "behaviours": [ { "type": "Collider_OnOff" } ] },
                    { "name": "Kick2", "behaviours": [ { "type": "Collider_OnOff" } ] } ],
        "transitions": [ { "from": "Idle", "to": "Kick", "conditions": [ { "parameter": "Kick" } ] },
                         { "from": "Kick", "to": "Kick2", "conditions": [ { "parameter": "Again" } ] },
                         { "from": "Kick", "to": "Idle", "exitTime": 1 },
                         { "from": "Kick2", "to": "Idle", "exitTime": 1 } ] })");
    ASSERT_TRUE(ctrl);
    Model m = MakeModel(ctrl);
    eng::SceneObject* legObject = E().CreateObject("Leg", m.object);
    legObject->SetTag("Leg");
    auto* leg = legObject->AddComponent<eng::BoxCollider>();
    leg->isTrigger = true;
    leg->size = {0.4f, 0.4f, 0.4f};
    m.events->KickCollider_Leg = leg;
    // Starts switched off, so the first five frames must give no entry although the shapes already
    // overlap.
    leg->SetEnabled(false);

    // The sphere sits at the origin inside the leg's box and has no gravity. Nothing moves in this
    // test, so an entry can come only from the collider being switched on.
    eng::RigidBody* target = test::SphereBody(E(), "Target", {0, 0, 0}, 0.3f);
    target->SetUseGravity(false);
    auto* count = target->object().AddComponent<TriggerCount>();

    Run(5);
    EXPECT_EQ(count->entries, 0);
    m.animator->SetTrigger("Kick");
    Run(1);
    ASSERT_TRUE(m.animator->IsInState("Kick"));
    EXPECT_TRUE(leg->Enabled());
    Run(5);
    // Still one after several frames of overlap: staying inside is not counted again.
    EXPECT_EQ(count->entries, 1);
    EXPECT_TRUE(m.animator->IsInState("Kick"));

    // Both callbacks act on one collider in the same change of state. Were the entry run before
    // the exit, the leg would end up off while Kick2 plays.
    m.animator->SetTrigger("Again");  // Kick's exit, then Kick2's entry
    Run(1);
    ASSERT_TRUE(m.animator->IsInState("Kick2"));
    EXPECT_TRUE(leg->Enabled()) << "the latest call wins";
    // The limit of 200 makes a missing exit transition fail the test instead of looping for ever.
    ASSERT_TRUE(world.RunUntil([&] { return m.animator->IsInState("Idle"); }, 200));
    EXPECT_FALSE(leg->Enabled());
    Run(5);
    // Taken as a base because the switch from Kick to Kick2 may or may not have given an entry of
    // its own; the test leaves that open and checks only the one that follows.
    const int before = count->entries;

    m.animator->SetTrigger("Kick");
    Run(5);
    EXPECT_EQ(count->entries, before + 1) << "switched off and on again: a new entry";
}

// ---------------------------------------------------------------- leg trails

TEST_F(GamePartsAnimation, TrailsTakeTheEnteredStatesSwitchAndKeepItWhenItIsLeft) {
    // There are no transitions, so states change only through Enter. The state On leaves out the
    // OnOff field to test its default.
    auto ctrl = Controller("Trails", R"({
        "defaultState": "Idle",
        "states": [ { "name": "Idle" },
                    { "name": "Off", "behaviours": [ { "type": "ActivateTrails", "fields": { "OnOff": false } } ] },
                    { "name": "On", "behaviours": [ { "type": "ActivateTrails" } ] } ] })");
    ASSERT_TRUE(ctrl);
    Model m = MakeModel(ctrl);
    m.events->Trail_L = E().CreateObject("TrailL", m.object);
    m.events->Trail_R = E().CreateObject("TrailR", m.object);
    // Reads both pointers on each call, so it must not be used once Trail_R is set to null below.
    auto trails = [&] { return std::make_pair(m.events->Trail_L->ActiveSelf(), m.events->Trail_R->ActiveSelf()); };

    Enter(m.animator, "Off");
    EXPECT_EQ(trails(), std::make_pair(false, false));
    Enter(m.animator, "Idle");
    EXPECT_EQ(trails(), std::make_pair(false, false)) << "leaving changes nothing";
    Enter(m.animator, "On");
    EXPECT_EQ(trails(), std::make_pair(true, true)) << "OnOff defaults to true";

    // The left trail is on at this point, so finding it off afterwards proves that the missing
    // right one did not stop the callback.
    m.events->Trail_R = nullptr;
    Enter(m.animator, "Off");
    EXPECT_FALSE(m.events->Trail_L->ActiveSelf()) << "a missing trail is skipped";

    Model bare = MakeModel(ctrl, false);
    Enter(bare.animator, "Off");  // no events component: nothing happens
    Enter(bare.animator, "On");
}

// ---------------------------------------------------------------- indicator

TEST_F(GamePartsAnimation, IndicatorFollowsTheStatesWhileTheSwitchIsPositiveThenLatches) {
    // S0 leaves out OnOff, and the cases below expect it to act as 0. Only Mark names a child; the
    // others fall back to one called "Indicator".
    auto ctrl = Controller("Indicator", R"({
        "defaultState": "Idle",
        "states": [ { "name": "Idle" },
                    { "name": "S1", "behaviours": [ { "type": "Indicator_Chk", "fields": { "OnOff": 1 } } ] },
                    { "name": "S2", "behaviours": [ { "type": "Indicator_Chk", "fields": { "OnOff": 2 } } ] },
                    { "name": "S0", "behaviours": [ { "type": "Indicator_Chk" } ] },
                    { "name": "Sm1", "behaviours": [ { "type": "Indicator_Chk", "fields": { "OnOff": -1 } } ] },
                    { "name": "Mark", "behaviours": [ { "type": "Indicator_Chk",
                        "fields": { "OnOff": 1, "IndicatorName": "Marker" } } ] } ] })");
    ASSERT_TRUE(ctrl);
    struct Case {
        const char* name;
        // Value of Indicator_State before the first entry. Zero or less means that the callbacks
        // no longer act.
        int startState;
        bool startShown;
        std::vector<const char*> states;
        std::vector<bool> shown;  // after each entry
        int endState;
    };
    // In the second case S1 shows the indicator, then S0 hides it and stores 0. The next S1 finds
    // 0 and does nothing, so the indicator stays hidden and the stored value ends at 0, not 1.
    const Case cases[] = {
        {"1, 2, 1 shows, hides, shows", 1, false, {"S1", "S2", "S1"}, {true, false, true}, 1},
        {"1, 0, 1 latches hidden", 1, false, {"S1", "S0", "S1"}, {true, false, false}, 0},
        {"-1 latches like 0", 1, true, {"Sm1", "S1"}, {false, false}, -1},
        {"from 3, 1 shows", 3, false, {"S1"}, {true}, 1},
        {"from 0 nothing changes (shown)", 0, true, {"S0", "S2"}, {true, true}, 0},
        {"from 0 nothing changes (hidden)", 0, false, {"S1"}, {false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, since a latched switch would block all later cases.
        Model m = MakeModel(ctrl);
        m.events->Indicator_State = c.startState;
        auto* indicator = E().CreateObject("Indicator", m.object)->AddComponent<eng::MeshRenderer>();
        indicator->SetEnabled(c.startShown);
        for (size_t i = 0; i < c.states.size(); ++i) {
            Enter(m.animator, c.states[i]);
            EXPECT_EQ(indicator->Enabled(), c.shown[i]) << "after " << c.states[i];
        }
        EXPECT_EQ(m.events->Indicator_State, c.endState);
    }

    // Another child name, and a missing child: the switch is still written.
    Model m = MakeModel(ctrl);
    // Must be positive, or the callback would leave the marker alone.
    m.events->Indicator_State = 1;
    auto* marker = E().CreateObject("Marker", m.object)->AddComponent<eng::MeshRenderer>();
    marker->SetEnabled(false);
    Enter(m.animator, "Mark");
    EXPECT_TRUE(marker->Enabled());
    // S2 would hide its target, but it looks for "Indicator" and not "Marker", so the marker stays
    // shown while the 2 is stored.
    Enter(m.animator, "S2");  // no child "Indicator"
    EXPECT_EQ(m.events->Indicator_State, 2);
    EXPECT_TRUE(marker->Enabled());
}

// ---------------------------------------------------------------- appearance

TEST_F(GamePartsAnimation, AppearanceDressesLegsShoesAndSolesForTheEnvironment) {
    // Writes the material file before asking for it. The checks further down fetch the same names
    // again and need the same asset back.
    auto mat = [&](const char* name, eng::Color c) {
        assets.Write(std::string("materials/") + name + ".json", test::MaterialJson(c));
        return Material(name);
    };
    eng::SceneObject* root = E().CreateObject("Root");
    auto* look = root->AddComponent<game::CharacterAppearance>();
    look->legsSkyMaterial = mat("LegsSky", {1, 0, 0, 1});
    look->legsWaterMaterial = mat("LegsWater", {0, 1, 0, 1});
    look->shoesSkyMaterial = mat("ShoesSky", {0, 0, 1, 1});
    look->shoesWaterMaterial = mat("ShoesWater", {1, 1, 0, 1});
    look->soleSkyMaterial = mat("SoleSky", {0, 1, 1, 1});
    look->soleWaterMaterial = mat("SoleWater", {1, 0, 1, 1});
    // Belongs to neither environment, so a slot that SetEnvironment misses still holds it and
    // fails the check.
    auto start = mat("Start", {0.5f, 0.5f, 0.5f, 1});
    auto* legs = E().CreateObject("Legs", root)->AddComponent<eng::MeshRenderer>();
    legs->sharedMaterials = {start};
    auto* shoe = E().CreateObject("Shoe", root)->AddComponent<eng::MeshRenderer>();
    // Slot 0 is the shoe and slot 1 its sole. The plain shoe below has only slot 0, which tests
    // that the sole is skipped there.
    shoe->sharedMaterials = {start, start};
    auto* plainShoe = E().CreateObject("PlainShoe", root)->AddComponent<eng::MeshRenderer>();
    plainShoe->sharedMaterials = {start};
    look->legsRenderers = {legs};
    look->shoesRenderers = {shoe, plainShoe};

    struct Case {
        const char* env;
        const char* legs;
        const char* shoes;
        const char* sole;
    };
    // The rows run in sequence on the same object. "Sky" comes right after "sky", so it has to
    // change every slot back to water to pass.
    const Case cases[] = {{"water", "LegsWater", "ShoesWater", "SoleWater"},
                          {"sky", "LegsSky", "ShoesSky", "SoleSky"},
                          {"Sky", "LegsWater", "ShoesWater", "SoleWater"},  // only the exact "sky" is sky
                          {"", "LegsWater", "ShoesWater", "SoleWater"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        look->SetEnvironment(c.env);
        EXPECT_EQ(legs->Materials()[0], Material(c.legs));
        EXPECT_EQ(shoe->Materials()[0], Material(c.shoes));
        EXPECT_EQ(shoe->Materials()[1], Material(c.sole));
        EXPECT_EQ(plainShoe->SlotCount(), 1u) << "no sole slot is added";
        EXPECT_EQ(plainShoe->Materials()[0], Material(c.shoes));
    }
}

}  // namespace
