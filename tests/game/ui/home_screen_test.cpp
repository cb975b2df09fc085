// The home screen over the real profile and preference store, one level scene per visit: the
// rank change animated once and not on the next visit, the colour steps stopping at both ends,
// the typed name held to the field's limit, saved and shown again, and Play closing the screen
// before it tells the match to start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/material.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/method_binding.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/world_text_label.h"
#include "game/flow/config.h"
#include "game/flow/profile.h"
#include "game/ui/home_screen.h"
#include "support/game_player_world.h"
#include "support/rank_panel.h"
#include "support/saved_prefs.h"
#include "support/temp_dir.h"

namespace {

// Counts every character, markup included: "<b>Ada</b> L" is 3 + 3 + 4 + 1 + 1 = 12.
constexpr int kNameLimit = 12;

// Each pair is one level's lowest and highest win count, both included. The order matters, since a
// level is shown by its place in the list, starting from 1.
game::Rank MakeRank(const std::string& name, std::vector<std::pair<int, int>> ranges) {
    game::Rank r;
    r.name = name;
    for (auto [min, max] : ranges) {
        game::RankLevel l;
        l.minVictories = min;
        l.maxVictories = max;
        r.levels.push_back(l);
    }
    return r;
}

// One level scene with the home screen as the canvas lays it out, visible at start, and the
// player's fighter whose name label shows the saved name. The field's changes reach the screen
// through a binding, as scene data wires them.
class HomeVisit {
public:
    // Builds the whole scene, switches it on and runs one frame, so a test gets a screen that has
    // already started. Saved preferences that the visit should see must therefore be written
    // before this is constructed.
    explicit HomeVisit(bool withStars = true) {
        eng::Engine& e = w.E();
        user = test::MakeFighter(e, "User", true, {0, 0, 0}, eng::Vec3::Forward(), nullptr, false);
        nameLabel = user.name->object().AddComponent<eng::WorldTextLabel>();

        config = e.CreateObject("Config")->AddComponent<game::Config>();
        // The ranges follow on without gaps: 0 wins is Bronze 1, 1 or 2 wins Bronze 2, 3 or 4 wins
        // Silver 1, and 5 or more Silver 2.
        config->ranks = {MakeRank("Bronze", {{0, 0}, {1, 2}}), MakeRank("Silver", {{3, 4}, {5, 2147483647}})};
        // Both lists get three entries, so colour indices run from 0 to 2, and 2 is the upper end
        // the colour test runs into.
        for (int i = 0; i < 3; ++i) {
            for (auto* list : {&config->characterColors, &config->characterSkyColors}) {
                auto m = std::make_shared<eng::Material>();
                m->name = "Colour" + std::to_string(i);
                list->push_back(m);
            }
        }
        eng::SceneObject* profileObject = e.CreateObject("Profile");
        // Kept inactive until the config and the character are set, so the profile does not go
        // live with those references empty. The home object below is held back in the same way.
        profileObject->SetActive(false);
        profile = profileObject->AddComponent<game::Profile>();
        profile->config = config;
        profile->userCharacter = user.user();

        w.AddEventSystem();
        eng::SceneObject* canvas = e.CreateObject("Canvas");
        auto* c = canvas->AddComponent<eng::Canvas>();
        // The same size as the display the fixture sets, so one canvas unit is one pixel and the
        // tap position in TypeName can be given in pixels.
        c->referenceResolution = {1080, 1920};
        eng::SceneObject* homeObject = e.CreateObject("Home", canvas);
        homeObject->SetActive(false);
        Stretch(homeObject);
        homeObject->AddComponent<eng::CanvasGroup>();
        home = homeObject->AddComponent<game::HomeScreen>();
        home->visibleAtGameStartup = true;

        eng::SceneObject* fieldObject = e.CreateObject("NameField", homeObject);
        auto* rect = fieldObject->AddComponent<eng::UiRect>();
        // Centred in the stretched home object, the field covers x from 240 to 840 and y from 910
        // to 1010, which puts the tap at (540, 960) in its middle.
        rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 0.5f};
        rect->sizeDelta = {600, 100};
        fieldObject->AddComponent<eng::UiImage>();
        field = fieldObject->AddComponent<eng::InputField>();
        field->characterLimit = kNameLimit;
        eng::SceneObject* fieldText = e.CreateObject("Text", fieldObject);
        Stretch(fieldText);
        field->textLabel = fieldText->AddComponent<eng::TextLabel>();
        // The target, component and method are given by name, so a typed name takes the same route
        // to the profile as in a loaded scene: field, binding, PlayerNameChanged, profile.
        eng::MethodBinding toScreen;
        toScreen.target = homeObject;
        toScreen.component = "HomeScreen";
        toScreen.method = "PlayerNameChanged";
        field->onValueChangedBindings.push_back(toScreen);

        eng::SceneObject* rankObject = e.CreateObject("RankName", homeObject);
        rankName = rankObject->AddComponent<game::ShadowedText>();
        for (const char* copy : {"Front", "Shadow"})
            rankName->textElements.emplace_back(e.CreateObject(copy, rankObject)->AddComponent<eng::TextLabel>());

        rig = test::MakeRankPanel(e, {"Bronze", "Silver"}, homeObject);

        home->profile = profile;
        home->playerName = field;
        home->rankName = rankName;
        home->rankInfoPanel = rig.panel;
        // Has to happen before the home object is switched on, because the start-up is what shows
        // the rank on the panel.
        if (!withStars) rig.panel->stars.clear();
        // The profile goes first, so that it is already active when the home screen starts and
        // reads the rank, the name and the colour from it.
        profileObject->SetActive(true);
        homeObject->SetActive(true);
        w.Run(1);
    }

    // The panel, then after every frame for two seconds.
    std::string PanelTimeline() { return test::Timeline(*w.world, [this] { return rig.Summary(); }, 120); }

    // Taps the field, erases what it shows and types `text`.
    void TypeName(const std::string& text) {
        // Press and release are pushed in separate frames, which makes them a tap that gives the
        // field the focus. Without it the keys and text that follow would have no field to go to.
        w.Mouse(eng::RawInput::Type::MouseDown, 540, 960);
        w.Run(1);
        w.Mouse(eng::RawInput::Type::MouseUp, 540, 960);
        w.Run(1);
        // One Backspace for each unit of the current text's size, eight for "Nickname". They are
        // queued together and handled in one frame before the new text is pushed, so nothing of
        // the old name is left in front of it.
        for (size_t i = field->Text().size(); i > 0; --i) {
            eng::RawInput erase;
            erase.type = eng::RawInput::Type::KeyDown;
            erase.key = eng::Key::Backspace;
            w.Input().Push(erase);
        }
        w.Run(1);
        eng::RawInput typed;
        typed.type = eng::RawInput::Type::Text;
        typed.text = text;
        w.Input().Push(typed);
        w.Run(1);
    }

    // Declared first and so destroyed last. The raw pointers below refer to objects living in this
    // world's engine and are valid only as long as the visit is.
    test::GameWorld w;
    test::ControlFighter user;
    eng::WorldTextLabel* nameLabel = nullptr;
    game::Config* config = nullptr;
    game::Profile* profile = nullptr;
    game::HomeScreen* home = nullptr;
    eng::InputField* field = nullptr;
    game::ShadowedText* rankName = nullptr;
    test::RankPanelRig rig;

private:
    // Anchors at the parent's opposite corners make the rectangle follow the parent's size, so the
    // home object fills the canvas and the text fills the field.
    static void Stretch(eng::SceneObject* o) {
        auto* r = o->AddComponent<eng::UiRect>();
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 1};
    }
};

// Holds what outlasts a single visit: the preference store and the display size. Visits made one
// after another in a test share the store, so a later one finds what an earlier one saved, as a
// player returning to the home screen would.
class GameHomeScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // Remembered so that TearDown can put it back; the display belongs to the whole process,
        // not to one test.
        display = eng::App::Display();
        eng::App::SetDisplay(1080, 1920);
    }
    void TearDown() override { eng::App::SetDisplay(display.width, display.height); }

    test::SavedPrefs prefs;
    eng::DisplaySize display{};
};

// The rows depend on their order, because each visit starts from the rank and level the one before
// it stored. With Bronze 1 stored by the first row, one win gives Bronze 2 and is animated; two
// wins are still Bronze 2, so nothing plays; three wins give Silver 1, a change of rank.
TEST_F(GameHomeScreen, ARankOrLevelChangeIsAnimatedOnTheFirstVisitAfterItAndNotOnTheNext) {
    const struct Visit {
        const char* what;
        int victories;  // saved before the visit
        const char* rank;
        // Reads as the panel's state, then one number per star, with "?" for a star not yet given
        // one and "fx" while effects play. " > " separates one distinct reading from the next.
        const char* panel;  // right after start-up, then one entry per change
        int previousLevel;  // stored after the visit
    } visits[] = {
        {"first start, empty store", 0, "Bronze", "At Bronze: 1 ?", 1},
        {"a win raised the level", 1, "Bronze", "At Bronze: 1 ? fx > At Bronze: 1 ? > At Bronze: 2 ?", 2},
        {"a win without a change", 2, "Bronze", "At Bronze: 2 ?", 2},
        {"a win raised the rank", 3, "Silver", "At Bronze: 1 ? fx > At Bronze: 1 1 > Bronze to Silver: 1 1", 1},
        {"the visit after the rank change", 3, "Silver", "At Silver: ? 1", 1},
    };
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.what);
        prefs->SetInt("VICTORIES", v.victories);
        // Made anew for each row and destroyed at its end, so only the preference store links one
        // visit to the next.
        HomeVisit visit;
        EXPECT_EQ(visit.rankName->Text(), v.rank);
        EXPECT_EQ(visit.PanelTimeline(), v.panel);
        EXPECT_EQ(visit.profile->previousRank(), v.rank);
        EXPECT_EQ(visit.profile->previousRankLevel(), v.previousLevel);
        EXPECT_EQ(visit.field->Text(), "Nickname");
        EXPECT_EQ(visit.home->canvasGroup->alpha, 1.0f) << "the home screen opens at start";
    }
}

// The store says Bronze 1 was shown last, while one win now makes Bronze 2. With no star to
// animate, level 2 must still be stored, or the same change would count as new on every later
// visit.
TEST_F(GameHomeScreen, APanelWithoutStarsStillHasTheRankRememberedAsShown) {
    prefs->SetInt("VICTORIES", 1);
    prefs->SetString("PREV_RANK", "Bronze");
    prefs->SetInt("PREV_RANK_LVL", 1);
    HomeVisit visit(false);
    EXPECT_EQ(visit.rankName->Text(), "Bronze");
    EXPECT_EQ(visit.PanelTimeline(), "Empty: ? ?") << "nothing to animate on";
    EXPECT_EQ(visit.profile->previousRank(), "Bronze");
    EXPECT_EQ(visit.profile->previousRankLevel(), 2);
}

TEST_F(GameHomeScreen, TheColourStepsStopAtBothEndsAndTheIdleHandlersChangeNothing) {
    HomeVisit visit;
    // Three colours allow 0 to 2. The first step tries to go below 0, the fourth above 2 and the
    // last below 0 again; in each case the index stays where it was.
    const struct Step {
        const char* handler;
        int colour;
    } steps[] = {{"SelectPreviousColor", 0}, {"SelectNextColor", 1}, {"SelectNextColor", 2}, {"SelectNextColor", 2},
                 {"SelectPreviousColor", 1}, {"SelectPreviousColor", 0}, {"SelectPreviousColor", 0}};
    for (const Step& s : steps) {
        ASSERT_TRUE(eng::CallMethod(*visit.home, s.handler)) << "reached by name, as a button's binding does";
        EXPECT_EQ(visit.profile->playerColor(), s.colour) << s.handler;
    }
    // Moves the colour off 0, so that the snapshot below holds a value that was stepped to and a
    // handler resetting it would be noticed.
    visit.home->SelectNextColor();
    // The fallbacks "-" and -1 stand for keys that were never written. "1 - Bronze 1 -1" therefore
    // means colour 1, no name, Bronze level 1 shown last and no win count.
    auto saved = [&] {
        return std::to_string(prefs->GetInt("COLOR", -1)) + " " + prefs->GetString("NAME", "-") + " " +
               prefs->GetString("PREV_RANK", "-") + " " + std::to_string(prefs->GetInt("PREV_RANK_LVL", -1)) + " " +
               std::to_string(prefs->GetInt("VICTORIES", -1));
    };
    const std::string before = saved();
    for (const char* handler : {"IncreaseRank", "SelectNextArena"}) {
        ASSERT_TRUE(eng::CallMethod(*visit.home, handler));
        EXPECT_EQ(saved(), before) << handler;
    }
    EXPECT_EQ(before, "1 - Bronze 1 -1") << "only the colour and the rank shown were written";
}

TEST_F(GameHomeScreen, TheTypedNameIsHeldToTheFieldsLimitSavedAndShownOnTheNextVisit) {
    const std::string typed = "<b>Ada</b> Lovelace";
    const std::string kept = "<b>Ada</b> L";
    {
        HomeVisit visit;
        EXPECT_EQ(visit.nameLabel->text, "Nickname");
        visit.TypeName(typed);
        EXPECT_EQ(visit.field->Text(), kept);
        EXPECT_EQ(visit.profile->playerName(), kept) << "the binding saved what the field holds";
        EXPECT_EQ(visit.nameLabel->text, eng::RichText::Escape(kept)) << "the character's label draws it literally";
        // Parsing the escaped text and flattening it gives the typed characters back, so the tags
        // survive as plain text instead of turning the name bold.
        EXPECT_EQ(eng::RichText::Flatten(eng::RichText::Parse(visit.nameLabel->text, {})), kept);
    }
    // The first visit and its world are gone by now, so the name can only have come from the
    // store.
    HomeVisit next;
    EXPECT_EQ(next.field->Text(), kept);
    EXPECT_EQ(next.nameLabel->text, eng::RichText::Escape(kept));

    // A name saved longer than the field allows shows cut, and stays whole until edited.
    prefs->SetString("NAME", "Grace Brewster Hopper");
    HomeVisit longer;
    EXPECT_EQ(longer.field->Text(), "Grace Brewst");
    EXPECT_EQ(longer.profile->playerName(), "Grace Brewster Hopper");
}

TEST_F(GameHomeScreen, PlayClosesTheScreenBeforeItAsksForTheMatch) {
    HomeVisit visit;
    std::vector<float> alphaSeen;
    std::vector<bool> interactableSeen;
    // The screen's state is noted inside the event itself; reading it after the call could not
    // tell closing first from closing last. Comparing whole vectors also proves that the event was
    // raised exactly once.
    visit.home->OnPlay.SubscribeFn([&] {
        alphaSeen.push_back(visit.home->canvasGroup->alpha);
        interactableSeen.push_back(visit.home->canvasGroup->interactable);
    });
    ASSERT_TRUE(eng::CallMethod(*visit.home, "Play"));
    // Half a second more at 60 frames a second, to catch a second event or a screen that opens
    // again.
    visit.w.Run(30);
    EXPECT_EQ(alphaSeen, (std::vector<float>{0.0f}));
    EXPECT_EQ(interactableSeen, (std::vector<bool>{false}));
    EXPECT_FALSE(visit.home->canvasGroup->blocksRaycasts) << "and it stays closed";
}

// The names a scene wires the home screen and its rank panel by: fields, records and the
// handlers buttons, the name field and animation events call.
TEST(GameHomeScreenScene, ASceneWiresTheScreenAndItsPanelByName) {
    test::SavedPrefs prefs;
    // One win falls in the second Bronze level. That level gives no maxVictories in the data and
    // so keeps its default upper end, which is why the label reads "2" below.
    prefs->SetInt("VICTORIES", 1);
    test::TempDir dir;
    dir.Write("project.json", R"({"layers": ["Default"]})");
    // References are paths from the scene's root and may name objects listed further down, as the
    // panel does with "/Effects". That object starts inactive, so a change to its state shows that
    // effects were started.
    dir.Write("scenes/Home.json", R"({"objects": [
        {"name": "Config", "components": [{"type": "Config", "fields": {"ranks": [
            {"name": "Bronze", "levels": [{"minVictories": 0, "maxVictories": 0}, {"minVictories": 1}]}]}}]},
        {"name": "Profile", "components": [{"type": "Profile", "fields": {"config": "/Config"}}]},
        {"name": "Home", "components": [
            {"type": "CanvasGroup"},
            {"type": "HomeScreen", "fields": {"visibleAtGameStartup": true, "profile": "/Profile",
                "playerName": "/Home/Name", "rankName": "/Home/RankName", "rankInfoPanel": "/Home/Panel"}}],
         "children": [
            {"name": "Name", "components": [{"type": "InputField", "fields": {"characterLimit": 12,
                "onValueChanged": [{"target": "/Home", "component": "HomeScreen", "method": "PlayerNameChanged"}]}}]},
            {"name": "Play", "components": [{"type": "Button", "fields": {"onClick": [
                {"target": "/Home", "component": "HomeScreen", "method": "Play"}]}}]},
            {"name": "RankName", "components": [{"type": "TextLabel"},
                {"type": "ShadowedText", "fields": {"textElements": ["/Home/RankName"]}}]},
            {"name": "Panel", "components": [{"type": "RankInfoPanel", "fields": {
                "stars": [{"rankName": "Bronze", "rankLevel": "/Home/Panel/Level"}], "starsAnimators": "/Effects"}}],
             "children": [{"name": "Level", "components": [{"type": "TextLabel"},
                {"type": "ShadowedText", "fields": {"textElements": ["/Home/Panel/Level"]}},
                {"type": "RankLevelLabel", "fields": {"rankLevel": "/Home/Panel/Level", "starsAnimators": "/Effects"}}]}]}]},
        {"name": "Effects", "active": false, "components": [{"type": "RanksStarsAnimator"}]}]})");
    // Set up before the world, so the counts at the end cover loading the scene and resolving its
    // names as well as the calls made afterwards.
    test::LogCapture log;
    test::World w(dir.Path());
    ASSERT_TRUE(w.engine.LoadSceneNow("Home"));
    w.RunFrames(1);
    auto* home = w.engine.FindByPath("/Home")->GetComponent<game::HomeScreen>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->playerName->characterLimit, 12);
    EXPECT_EQ(home->rankName->Text(), "Bronze");
    auto* level = w.engine.FindByPath("/Home/Panel/Level")->GetComponent<game::RankLevelLabel>();
    EXPECT_EQ(level->rankLevel->Text(), "2") << "nothing shown before: the level shows at once";
    EXPECT_EQ(home->rankInfoPanel->stars.at(0).rankLevel.get(), level);

    // The effects of a level change end by name; the label has no animation to wait for.
    level->Set("1", "3");
    EXPECT_EQ(level->rankLevel->Text(), "1");
    eng::SceneObject* effects = w.engine.FindByPath("/Effects");
    EXPECT_TRUE(effects->ActiveSelf());
    ASSERT_TRUE(eng::CallMethod(*effects->GetComponent<game::RanksStarsAnimator>(), "EffectsFinished"));
    EXPECT_FALSE(effects->ActiveSelf());
    EXPECT_TRUE(eng::CallMethod(*level, "RankLevelChangedByAnimation"));
    EXPECT_EQ(level->rankLevel->Text(), "3");

    auto* play = w.engine.FindByPath("/Home/Play")->GetComponent<eng::Button>();
    int plays = 0;
    home->OnPlay.SubscribeFn([&] { ++plays; });
    // Goes through the onClick binding read from the scene data, so it also proves that the
    // component and method names there lead to Play.
    play->Click();
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(home->canvasGroup->alpha, 0.0f);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0);
}

}  // namespace
