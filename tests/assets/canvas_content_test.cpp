// The screens' canvas as the arena scene places it: five screens under one canvas, each with its
// own canvas group and only the home screen showing; every label bold over a shadow copy; the
// name field's limit; one star per rank of the rank table; and the three animators of the rank
// display played for real: the panel's rank states and joined-name transitions, the effects'
// bursts ending in their event, and the level number changing while it is too small to read.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_rect.h"
#include "game/flow/config.h"
#include "game/ui/gui_fitter.h"
#include "game/ui/ranks_stars_animator.h"
#include "game/ui/shadowed_text.h"
#include "support/harness.h"

namespace {

using eng::SceneObject;

// Stands in for the rank display's components on the animated objects: it hears the animation
// events by name, as they will, and notes when and at what size each came.
class RankEventProbe : public eng::Component {
public:
    std::vector<double> effectsFinished;
    // Takes one entry per event, so its length tells how often the event came as well as at what
    // scale.
    std::vector<float> levelChangedAtScale;
    void EffectsFinished() {
        effectsFinished.push_back(eng::Time::Now());
        object().SetActive(false);
    }
    // The scale has to be read inside the handler: by the time a test looks, the animation has
    // brought the label back to its full size.
    void RankLevelChangedByAnimation() { levelChangedAtScale.push_back(transform().LocalScale().x); }
    // Events are matched by these strings, not by the C++ method names, so renaming a method is
    // harmless while changing a string cuts it off from the animation's event.
    static void Describe(eng::Fields<RankEventProbe>& f) {
        f.Method("EffectsFinished", &RankEventProbe::EffectsFinished)
            .Method("RankLevelChangedByAnimation", &RankEventProbe::RankLevelChangedByAnimation);
    }
};
ENG_COMPONENT(RankEventProbe);

// gtest builds a new fixture for each test, so each one begins with its own world and a freshly
// loaded scene, whatever triggers or bursts the test before it set off.
class CanvasContent : public ::testing::Test {
protected:
    // A failed load is fatal here, and gtest then skips the test body, so the tests can count on a
    // scene that has run one frame.
    void SetUp() override {
        ASSERT_TRUE(world.engine.LoadSceneNow("Level01_ARENA"));
        world.RunFrames(1);
    }
    // Takes a path relative to the canvas. A miss is recorded as a failure but does not end the
    // test, because ASSERT cannot be used in a function that returns a value; null still comes
    // back, which is why callers assert on the result before using it.
    SceneObject* Find(const std::string& path) {
        SceneObject* o = world.engine.FindByPath("/Canvas/" + path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // Reads the rank table of the loaded scene instead of a list written out here, so the rank
    // tests follow the table when a rank is added or renamed. The order is the table's, and a rank
    // without a name gives an empty string.
    std::vector<std::string> RankNames() {
        std::vector<std::string> names;
        for (const game::Rank& r : world.engine.FindFirst<game::Config>()->ranks) names.push_back(r.name.value_or(""));
        return names;
    }

    test::World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
};

template <class T> std::vector<T*> Under(SceneObject& root) {
    std::vector<T*> out;
    root.GetComponentsInChildren(out, true);
    return out;
}

TEST_F(CanvasContent, FiveScreensEachUnderItsOwnGroupWithOnlyHomeShowing) {
    ASSERT_EQ(world.engine.FindAll<eng::Canvas>().size(), 1u);
    SceneObject* canvasObject = world.engine.FindByPath("/Canvas");
    ASSERT_NE(canvasObject, nullptr);
    auto* canvas = canvasObject->GetComponent<eng::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->referenceResolution, eng::Vec2(1080, 1920)) << "laid out for a portrait phone";
    EXPECT_NE(canvasObject->GetComponent<game::GuiFitter>(), nullptr);

    struct Case {
        const char* screen;
        bool showing;
    };
    // The one flag drives all three group values below. They have to agree: alpha 0 makes a screen
    // invisible but says nothing about whether it still takes presses meant for the screen that
    // shows.
    const Case cases[] = {{"Home", true}, {"Countdown", false}, {"HUD", false}, {"Results", false}, {"Revive", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        SceneObject* s = Find(c.screen);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Parent(), canvasObject);
        EXPECT_TRUE(s->ActiveSelf()) << "screens show and hide through their group only";
        auto* g = s->GetComponent<eng::CanvasGroup>();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->alpha, c.showing ? 1.0f : 0.0f);
        EXPECT_EQ(g->blocksRaycasts, c.showing);
        EXPECT_EQ(g->interactable, c.showing);
    }
    // Each of the five screens was found with a group of its own above, so a total of five under
    // the canvas leaves no room for another one deeper down.
    EXPECT_EQ(Under<eng::CanvasGroup>(*canvasObject).size(), std::size(cases)) << "no group inside a screen";
}

TEST_F(CanvasContent, LabelsAreBoldOverAShadowCopyAndControlsCatchTheirPresses) {
    SceneObject* canvas = world.engine.FindByPath("/Canvas");
    ASSERT_NE(canvas, nullptr);
    // Gathers both labels of each pair. The first loop goes from the pairs to their labels; the
    // label loop further down goes the other way and uses this set to find a label that belongs to
    // no pair.
    std::set<const eng::TextLabel*> shadowed;
    for (game::ShadowedText* s : Under<game::ShadowedText>(*canvas)) {
        SCOPED_TRACE(s->object().Name());
        // Position carries the meaning: element 0 is the front label and element 1 the shadow. The
        // size is asserted first because both are indexed right after.
        ASSERT_EQ(s->textElements.size(), 2u) << "a front label and its shadow";
        const eng::TextLabel* front = s->textElements[0].get();
        const eng::TextLabel* shadow = s->textElements[1].get();
        ASSERT_TRUE(front && shadow);
        EXPECT_EQ(front->object().Parent(), &s->object());
        EXPECT_EQ(shadow->object().Parent(), &s->object());
        EXPECT_EQ(front->text, shadow->text);
        EXPECT_LT(shadow->object().SceneOrder(), front->object().SceneOrder()) << "the shadow draws first";
        EXPECT_LT(shadow->object().GetComponent<eng::UiRect>()->anchoredPosition.y, 0.0f) << "and lies lower";
        EXPECT_LT(shadow->color.a, 1.0f);
        shadowed.insert(front);
        shadowed.insert(shadow);
    }
    auto* field = world.engine.FindByPath("/Canvas/Home/PlayerName")->GetComponent<eng::InputField>();
    ASSERT_NE(field, nullptr);
    for (eng::TextLabel* l : Under<eng::TextLabel>(*canvas)) {
        SCOPED_TRACE(l->object().Name() + " of " + l->object().Parent()->Name());
        EXPECT_NE(l->font.find("Bold"), std::string::npos);
        // Labels directly under the name field are let off the shadow rule, though not the bold
        // one. Only the direct parent is compared, so a label nested deeper in the field would
        // need a shadow.
        const bool inField = l->object().Parent() == &field->object();
        EXPECT_TRUE(inField || shadowed.count(l)) << "every label a player reads has its shadow";
    }
    for (eng::Button* b : Under<eng::Button>(*canvas)) {
        SCOPED_TRACE(b->object().Name());
        auto* face = b->GetComponent<eng::UiImage>();
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->raycastTarget) << "the button's own face takes the tap";
        EXPECT_NE(face->sprite.set, nullptr);
    }

    EXPECT_EQ(field->characterLimit, 12);
    // Compares pointers, so the field must be linked to this very label; another label with the
    // same text would not do.
    EXPECT_EQ(field->textLabel.get(), world.engine.FindByPath("/Canvas/Home/PlayerName/Text")->GetComponent<eng::TextLabel>());
    EXPECT_NE(field->placeholder.get(), nullptr);

    // What a player reads, and what shows before any screen code runs.
    struct Text {
        const char* path;
        const char* text;
        bool active;
    };
    // The active column is the object's own flag, whatever its parents are. The Continue caption
    // is therefore true here although ResultsPanel above it is switched off, as the list after
    // this one checks.
    const Text texts[] = {
        {"Countdown/Three", "3", false},         {"Countdown/Two", "2", false},
        {"Countdown/One", "1", false},           {"HUD/FightText", "FIGHT!", false},
        {"HUD/Alive/Amount", "8/8", true},       {"Home/Play/Caption", "PLAY", true},
        {"Results/ResultsPanel/Continue/Caption", "CONTINUE", true},
        {"Revive/Content/DefaultAdsButton/Caption", "REVIVE", true},
        {"Revive/Content/AndroidAdsButton/Caption", "REVIVE", true},
        {"Revive/Content/NoThanks/Caption", "No thanks", true},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.path);
        SceneObject* o = Find(t.path);
        ASSERT_NE(o, nullptr);
        auto* s = o->GetComponent<game::ShadowedText>();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Text(), t.text);
        EXPECT_EQ(o->ActiveSelf(), t.active);
    }
    // Shown by the screens' own code when their moment comes.
    for (const char* hidden : {"Results/VictoryLogo", "Results/ResultsPanel", "Revive/Content/AndroidAdsButton",
                               "Revive/Content/NoThanks", "Home/RankPanel/Effects"}) {
        SCOPED_TRACE(hidden);
        SceneObject* o = Find(hidden);
        ASSERT_NE(o, nullptr);
        // These parts are switched off as objects, unlike the screens, which stay active and are
        // hidden by their group.
        EXPECT_FALSE(o->ActiveSelf());
    }
    auto* timer = Find("Revive/Content/Timer/Fill")->GetComponent<eng::UiImage>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->type, eng::ImageType::Filled);
    EXPECT_EQ(timer->fillMethod, eng::FillMethod::Radial360);
}

TEST_F(CanvasContent, OneStarPerRankAndThePanelMovesBetweenRankStates) {
    const std::vector<std::string> ranks = RankNames();
    // With a single rank the from-and-to loops below would find no pair and pass without having
    // checked anything.
    ASSERT_GE(ranks.size(), 2u);
    SceneObject* stars = Find("Home/RankPanel/Stars");
    ASSERT_NE(stars, nullptr);
    // Together with the lookup by name in the loop, the equal count rules out a star left over
    // from a rank that is no longer in the table.
    ASSERT_EQ(stars->transform().Children().size(), ranks.size());
    for (const std::string& r : ranks) {
        SCOPED_TRACE(r);
        SceneObject* level = Find("Home/RankPanel/Stars/" + r + "/Level");
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->GetComponent<game::ShadowedText>(), nullptr);
        auto* a = level->GetComponent<eng::Animator>();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->controller, nullptr);
        // All stars must share this controller, which is what lets the level test play the first
        // rank's star alone.
        EXPECT_EQ(a->controller->name, "RankLevel");
    }
    auto* panel = Find("Home/RankPanel")->GetComponent<eng::Animator>();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->controller, nullptr);
    EXPECT_EQ(panel->controller->name, "RankPanel");

    // The star of the rank the panel stands at is the largest one, with its glow lit.
    auto expectAt = [&](const std::string& current) {
        // Goes through all the stars, not just the current one: with ranks A, B and C and the
        // panel at B, a star A still enlarged or still glowing fails too.
        for (const std::string& r : ranks) {
            SceneObject* star = Find("Home/RankPanel/Stars/" + r);
            const bool me = r == current;
            EXPECT_EQ(star->transform().LocalScale().x > 1.0f, me) << r << " while at " << current;
            EXPECT_EQ(star->FindChild("Glow")->ActiveSelf(), me) << r << " while at " << current;
        }
    };
    const float dt = eng::Time::FixedDelta();
    for (const std::string& r : ranks) {
        SCOPED_TRACE("trigger " + r);
        panel->SetTrigger(r);
        // A single hand-made step must both enter the state and apply its pose, since the stars
        // are checked right after it.
        panel->Update(dt);
        EXPECT_EQ(panel->CurrentStateName(), "At" + r);
        expectAt(r);
    }
    // Every change of rank, up or down: the old rank's state, then the joined trigger plays
    // the new star's pop and settles at the new rank.
    for (const std::string& from : ranks)
        for (const std::string& to : ranks) {
            // What remains is every ordered pair, so three ranks give six changes and each is
            // played both up and down.
            if (from == to) continue;
            SCOPED_TRACE(from + " to " + to);
            // The plain trigger puts the panel at a known rank first, so a pair does not depend on
            // where the one before it ended.
            panel->SetTrigger(from);
            panel->Update(dt);
            ASSERT_EQ(panel->CurrentStateName(), "At" + from);
            // The trigger is the two names joined with nothing between them: from A to B it is AB,
            // which plays PromotedToB and then rests at AtB. A renamed rank needs the controller's
            // triggers and states renamed with it.
            panel->SetTrigger(from + to);
            // Two frames must land inside the pop and 60 more must outlast it, so a pop clip
            // longer than about 60 frames would fail the AtB check.
            world.RunFrames(2);
            EXPECT_EQ(panel->CurrentStateName(), "PromotedTo" + to);
            world.RunFrames(60);
            EXPECT_EQ(panel->CurrentStateName(), "At" + to);
            expectAt(to);
            // A trigger reads as true until a transition uses it up.
            EXPECT_FALSE(panel->GetBool(from)) << "no trigger is left over to pull the panel back";
        }
}

TEST_F(CanvasContent, EffectBurstsEndInTheirEventAndTheLevelChangesWhenSmall) {
    struct Case {
        bool rankChange;
        double minSeconds, maxSeconds;
    };
    // The two ranges overlap from 0.5 to 1.0 seconds: a burst of 0.7 seconds fits either case, so
    // the test bounds each length without comparing the two.
    const Case cases[] = {{true, 0.5, 1.5}, {false, 0.25, 1.0}};
    SceneObject* effects = Find("Home/RankPanel/Effects");
    ASSERT_NE(effects, nullptr);
    auto* player = effects->GetComponent<game::RanksStarsAnimator>();
    ASSERT_NE(player, nullptr) << "the effects object plays the bursts";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rankChange ? "RankChanged" : "RankLevelChanged");
        std::vector<double> finished;
        const double start = eng::Time::Now();
        // Writes into this case's own list, which stays alive through the 30 extra frames below,
        // so a late second call is still counted.
        auto done = [&] { finished.push_back(eng::Time::Now()); };
        c.rankChange ? player->ShowRankChangeEffects(done) : player->ShowRankLevelChangeEffects(done);
        // The effects object is inactive in the scene and again after each burst, so the call
        // itself has to switch it on.
        EXPECT_TRUE(effects->ActiveSelf());
        ASSERT_TRUE(world.RunUntil([&] { return !finished.empty(); }, 240)) << "the burst ends in its event";
        const double took = finished[0] - start;
        EXPECT_GE(took, c.minSeconds);
        EXPECT_LE(took, c.maxSeconds);
        // Runs on past the end so that a clip that loops or fires its event twice shows up as a
        // second entry.
        world.RunFrames(30);
        EXPECT_EQ(finished.size(), 1u) << "one event per burst";
        EXPECT_FALSE(effects->ActiveSelf());
    }

    SceneObject* level = Find("Home/RankPanel/Stars/" + RankNames()[0] + "/Level");
    ASSERT_NE(level, nullptr);
    // The probe sits on the object that has the animator, so it hears the event there and the
    // scale it notes is the label's own.
    auto* labelProbe = level->AddComponent<RankEventProbe>();
    // The second round shows that the label can be animated again from where the first round left
    // it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Without this the second round would count the first round's event as well and find two
        // entries.
        labelProbe->levelChangedAtScale.clear();
        level->GetComponent<eng::Animator>()->SetTrigger("Animate");
        world.RunFrames(90);
        ASSERT_EQ(labelProbe->levelChangedAtScale.size(), 1u);
        // The two checks look at different moments, the event and the end of the 90 frames: a
        // change at scale 0.15 passes and one at 0.25 fails, however well the label recovers
        // afterwards.
        EXPECT_LT(labelProbe->levelChangedAtScale[0], 0.2f) << "the number changes while too small to read";
        EXPECT_NEAR(level->transform().LocalScale().x, 1.0f, 1e-4f) << "and ends at its full size";
    }
}

}  // namespace
