// The screens of the real canvas in the real arena level, driven as the game drives them, so that
// the canvas's wiring is what is under test: each screen's labels, buttons, animators and their
// events must reach the right objects and handlers. Buttons and the name field are used through
// the level's own event system, with taps at their laid-out places; the ads come from the
// mediation stand-in; the player's data lives in a saved store of its own that outlives the
// level's reloads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_rect.h"
#include "game/character_parts/user_character.h"
#include "game/flow/config.h"
#include "game/flow/game_settings.h"
#include "game/flow/profile.h"
#include "game/services/ads_display.h"
#include "game/ui/continue_screen.h"
#include "game/ui/game_play_screen.h"
#include "game/ui/home_screen.h"
#include "game/ui/revive_screen.h"
#include "game/ui/shadowed_text.h"
#include "game/ui/tutorial_screen.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/app_stats.h"
#include "platform/services/attribution.h"
#include "platform/services/service_recorder.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/saved_prefs.h"
#include "support/services_fixture.h"

namespace {

using eng::SceneObject;

const char* const kLevel = "Level01_ARENA";
const double kDt = eng::Time::FixedDelta();
const double kFrame = kDt + 1e-6;  // "within one frame"
constexpr const char* kInterstitial = "0000000000000a01";  // the project's interstitial unit
constexpr double kAdSeconds = 1.0;

struct PlatformAs {
    explicit PlatformAs(bool android) { eng::App::OverridePlatform(android, false); }
    ~PlatformAs() { eng::App::OverridePlatform(false, false); }
};

bool IsOpen(const game::GuiScreen* s) {
    const eng::CanvasGroup* g = s->canvasGroup.get();
    return g && g->alpha == 1.0f && g->blocksRaycasts && g->interactable;
}
bool IsClosed(const game::GuiScreen* s) {
    const eng::CanvasGroup* g = s->canvasGroup.get();
    return g && g->alpha == 0.0f && !g->blocksRaycasts && !g->interactable;
}

// What a shadowed label shows: "<split>" when a label under it, its shadow copy included, reads
// differently from the front, so a copy the group does not write shows too.
std::string Reads(const SceneObject* o) {
    if (!o) return "<missing>";
    const auto* text = o->GetComponent<game::ShadowedText>();
    if (!text || text->textElements.empty()) return "<no text>";
    const std::string front = text->Text();
    for (const auto& l : text->textElements)
        if (!l || l->text != front) return "<split>";
    for (const eng::Transform* child : o->transform().Children())
        if (const auto* l = child->object().GetComponent<eng::TextLabel>(); l && l->text != front) return "<split>";
    return front;
}

class CanvasScreens : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        display = eng::App::Display();
        eng::App::SetDisplay(1080, 1920);
        game::GameSettings::ForgetInstance();
        game::AdsDisplay::interPlace.clear();
        test::InstallRecordedServices(record, sim, stats, attribution);
    }
    void TearDown() override {
        for (const auto& l : log.lines)
            if (l.level == eng::LogLevel::Warning || l.level == eng::LogLevel::Error) ADD_FAILURE() << "logged: " << l.text;
        log.lines.clear();
        world.reset();
        game::GameSettings::ForgetInstance();
        game::AdsDisplay::interPlace.clear();
        eng::App::SetDisplay(display.width, display.height);
        ServicesTest::TearDown();
    }
    // A fresh engine and services, over the same saved store.
    void Restart() {
        TearDown();
        SetUp();
    }

    // Loads the level (again, in the same engine, when one runs) and runs its first frame.
    void Load() {
        if (!world) world.emplace(ARENA_SOURCE_ASSETS, kDt);
        ASSERT_TRUE(world->engine.LoadSceneNow(kLevel));
        world->RunFrames(1);
    }
    // The ad manager, as the boot scene brings it, with its interstitial loaded.
    void AddAds() {
        world->engine.CreateObject("Ads")->AddComponent<game::AdsDisplay>();
        world->RunFrames(30);
        ASSERT_TRUE(game::AdsDisplay::InterstitialReady());
        sim->QueueShowScript(eng::AdFormat::Interstitial, eng::ShowPresets::DisplayedHidden(kAdSeconds));
    }

    SceneObject* Obj(const std::string& path) const {
        SceneObject* o = world->engine.FindByPath("/Canvas/" + path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    template <class T> T* On(const std::string& path) const {
        SceneObject* o = Obj(path);
        T* c = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        return c;
    }
    std::string Reads(const std::string& path) const { return ::Reads(Obj(path)); }
    bool Active(const std::string& path) const {
        SceneObject* o = Obj(path);
        return o && o->ActiveInHierarchy();
    }

    // A finger down and up on the middle of the object's laid-out rect, a frame apart: the
    // level's event system decides what it lands on.
    void Tap(const std::string& path) {
        auto* rect = On<eng::UiRect>(path);
        ASSERT_NE(rect, nullptr);
        ASSERT_TRUE(rect->IsLaidOut()) << path;
        const eng::Vec2 at = rect->PixelCenter();
        Pointer(eng::RawInput::Type::MouseDown, at);
        world->RunFrames(1);
        Pointer(eng::RawInput::Type::MouseUp, at);
        world->RunFrames(1);
    }
    void Pointer(eng::RawInput::Type type, eng::Vec2 at) {
        eng::RawInput e;
        e.type = type;
        e.position = at;
        world->engine.System<eng::InputSystem>()->Push(e);
    }
    void Key(eng::Key key) {
        eng::RawInput e;
        e.type = eng::RawInput::Type::KeyDown;
        e.key = key;
        world->engine.System<eng::InputSystem>()->Push(e);
    }
    void Type(const std::string& text) {
        eng::RawInput e;
        e.type = eng::RawInput::Type::Text;
        e.text = text;
        world->engine.System<eng::InputSystem>()->Push(e);
    }

    // The rank panel's animator state, every star's number in rank order, and "fx" while the
    // effects object shows: "AtRookie: 2 1 1 1 1 1 fx".
    std::string RankSummary() const {
        auto* panelAnimator = On<eng::Animator>("Home/RankPanel");
        if (!panelAnimator) return "<no panel animator>";
        std::string s = panelAnimator->CurrentStateName() + ":";
        for (const game::Rank& r : world->engine.FindFirst<game::Config>()->ranks)
            s += " " + Reads("Home/RankPanel/Stars/" + r.name.value_or("") + "/Level");
        return s + (Active("Home/RankPanel/Effects") ? " fx" : "");
    }

    double Since() const { return eng::Time::Now() - t0; }
    void StartClock() { t0 = eng::Time::Now(); }

    test::LogCapture log;
    test::SavedPrefs prefs;  // declared first: outlives every level loaded over it
    std::unique_ptr<eng::ServiceRecorder> record;
    std::unique_ptr<eng::SimMediation> sim;
    std::unique_ptr<eng::RecordingStats> stats;
    std::unique_ptr<eng::RecordingAttribution> attribution;
    std::optional<test::World> world;
    eng::DisplaySize display{};
    double t0 = 0;
};

// Something seen while frames run: how often it began, and when it first did.
struct Seen {
    int count = 0;
    double at = -1;
    void Note(double now) {
        if (count++ == 0) at = now;
    }
};
// Notes every rise of `now` against what it was.
void Rise(Seen& s, bool& was, bool now, double at) {
    if (now && !was) s.Note(at);
    was = now;
}

TEST_F(CanvasScreens, TheCountDownReadsThreeTwoOneThenClosesOnceAtThreeSeconds) {
    Load();
    auto* countdown = On<game::TutorialScreen>("Countdown");
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(IsClosed(countdown)) << "hidden until the match opens it";
    const std::vector<std::string> texts = {"Countdown/Three", "Countdown/Two", "Countdown/One"};
    auto showing = [&] {
        std::string s;
        for (const std::string& t : texts)
            if (Active(t)) s += (s.empty() ? "" : "+") + Reads(t);
        return s.empty() ? std::string("-") : s;
    };
    ASSERT_EQ(showing(), "-") << "no count text shows before the count";

    struct Closed {
        double at;
        bool screenClosed;
        std::string showing;
    };
    std::vector<Closed> closed;
    countdown->OnClosed.SubscribeFn([&] { closed.push_back({Since(), IsClosed(countdown), showing()}); });
    countdown->Open();
    StartClock();
    countdown->StartAnimation();

    // One entry per change of what shows, with its time and the size it shows at.
    struct Change {
        std::string showing;
        double at;
        float scale;
    };
    auto scaleOfShowing = [&] {
        for (const std::string& t : texts)
            if (Active(t)) return Obj(t)->transform().LocalScale().x;
        return -1.0f;
    };
    std::vector<Change> changes = {{showing(), 0.0, scaleOfShowing()}};
    while (Since() < 4.0) {
        world->RunFrames(1);
        if (showing() != changes.back().showing) changes.push_back({showing(), Since(), scaleOfShowing()});
    }

    const struct {
        const char* showing;
        double at;
    } want[] = {{"3", 0.0}, {"2", 1.0}, {"1", 2.0}, {"-", 3.0}};
    ASSERT_EQ(changes.size(), std::size(want));
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(want[i].showing);
        EXPECT_EQ(changes[i].showing, want[i].showing) << "one text at a time, front and shadow alike";
        EXPECT_NEAR(changes[i].at, want[i].at, kFrame);
        if (i + 1 < changes.size()) { EXPECT_LT(changes[i].scale, 0.05f) << "each pops from nothing"; }
    }
    ASSERT_EQ(closed.size(), 1u) << "OnClosed once per count";
    EXPECT_NEAR(closed[0].at, 3.0, kFrame);
    EXPECT_TRUE(closed[0].screenClosed) << "closed before OnClosed";
    EXPECT_EQ(closed[0].showing, "-") << "all three texts hidden by then";
    EXPECT_TRUE(IsClosed(countdown));
}

TEST_F(CanvasScreens, TheHudWritesItsOwnLabelsAndPopsTheFightText) {
    Load();
    auto* hud = On<game::GamePlayScreen>("HUD");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(game::GamePlayScreen::instance(), hud);
    EXPECT_TRUE(IsClosed(hud)) << "the match opens it when play begins";
    hud->Open();
    EXPECT_TRUE(IsOpen(hud));

    auto labels = [&] { return Reads("HUD/Victims/Amount") + " " + Reads("HUD/Blocks/Amount") + " " + Reads("HUD/Alive/Amount"); };
    const struct {
        const char* what;
        std::function<void()> act;
        const char* shows;  // victims, blocks, alive
    } steps[] = {
        {"play begins", [&] { hud->SetVictimsAmount(0), hud->SetBlocksAmount(4), hud->SetAliveTotal(8); }, "0 4 8/8"},
        {"three characters fell", [&] { hud->SetAliveAmount(5); }, "0 4 5/8"},
        {"two of them were the player's victims", [&] { hud->SetVictimsAmount(2); }, "2 4 5/8"},
        {"the player's stack grew", [&] { hud->SetBlocksAmount(9); }, "2 9 5/8"},
        {"after a revive", [&] { hud->SetAliveAmount(3); }, "2 9 3/8"},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(labels(), s.shows) << s.what;
    }
    EXPECT_EQ(game::GamePlayScreen::AliveTotalOfCurrent(), 8);

    ASSERT_FALSE(Active("HUD/FightText"));
    StartClock();
    hud->AnimateFightText();
    EXPECT_TRUE(Active("HUD/FightText"));
    EXPECT_EQ(Reads("HUD/FightText"), "FIGHT!");
    SceneObject* fight = Obj("HUD/FightText");
    EXPECT_EQ(fight->transform().LocalScale().x, 0.0f) << "from nothing";
    double hiddenAt = -1;
    float scaleAtHalf = -1, scaleWhenHidden = -1;
    while (Since() < 2.0 && hiddenAt < 0) {
        world->RunFrames(1);
        if (scaleAtHalf < 0 && Since() >= 0.5 - 1e-6) scaleAtHalf = fight->transform().LocalScale().x;
        if (!fight->ActiveSelf()) {
            hiddenAt = Since();
            scaleWhenHidden = fight->transform().LocalScale().x;
        }
    }
    EXPECT_NEAR(hiddenAt, 1.0, kFrame) << "hidden the moment it reached full size";
    EXPECT_GT(scaleAtHalf, 0.1f);
    EXPECT_LT(scaleAtHalf, 0.9f);
    EXPECT_FLOAT_EQ(scaleWhenHidden, 1.0f);
    EXPECT_EQ(labels(), "2 9 3/8") << "the pop writes no label";
}

TEST_F(CanvasScreens, TheResultsRevealOnTheRealScreenAndItsContinueButton) {
    const struct Row {
        const char* name;
        bool won, delayed, adReady;
        double openedAt;        // 0: inside ShowResults
        const char* placement;  // empty: no interstitial is shown
        double panelAt;         // without an ad; with one the panel waits for its end
    } rows[] = {
        {"won, delayed, no ad", true, true, false, 1.0, "", 3.5},
        {"lost, at once, no ad", false, false, false, 0, "", 0},
        {"lost, delayed, ad ready", false, true, true, 0.5, "ads_on_replay", -1},
        {"won, at once, ad ready", true, false, true, 1.0, "ads_on_levelend", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        Load();
        if (r.adReady) AddAds();
        auto* results = On<game::ContinueScreen>("Results");
        ASSERT_NE(results, nullptr);
        ASSERT_TRUE(IsClosed(results));
        auto* user = world->engine.FindFirst<game::UserCharacter>();
        ASSERT_NE(user, nullptr);
        ASSERT_EQ(results->userCharacter.get(), user) << "the panel counts the player's kills";
        // The level's confetti, moved under the camera after the first frame and hidden there.
        SceneObject* confetti = world->engine.FindByPath("/MainCamera/Confetti");
        ASSERT_NE(confetti, nullptr);
        ASSERT_EQ(results->confetti.get(), confetti);
        ASSERT_FALSE(confetti->ActiveSelf());

        bool inCall = false;
        Seen opened, logo, panel, request;
        bool openedInCall = false, panelInCall = false;
        results->OnOpened.SubscribeFn([&] {
            opened.Note(Since());
            openedInCall = inCall;
        });
        bool logoWas = Active("Results/VictoryLogo"), panelWas = Active("Results/ResultsPanel"), requestWas = false;
        std::string panelReads;
        auto observe = [&] {
            Rise(logo, logoWas, Active("Results/VictoryLogo"), Since());
            const bool panelNow = Active("Results/ResultsPanel");
            if (panelNow && !panelWas) {
                panelInCall = inCall;
                panelReads = Reads("Results/ResultsPanel/Kills/Value") + " " + Reads("Results/ResultsPanel/Place/Value") +
                             " " + Reads("Results/ResultsPanel/Blocks/Value");
            }
            Rise(panel, panelWas, panelNow, Since());
            Rise(request, requestWas, !game::AdsDisplay::interPlace.empty(), Since());
        };

        user->IncreaseVictims(0);
        user->IncreaseVictims(0);
        const int place = r.won ? 1 : 4;
        StartClock();
        inCall = true;
        results->ShowResults(r.won, place, 7, r.delayed);
        observe();
        inCall = false;
        EXPECT_TRUE(IsOpen(results)) << "open at once";
        EXPECT_EQ(confetti->ActiveSelf(), r.won) << "the level's confetti at once after a win only";
        while (Since() < 6.0) {
            world->RunFrames(1);
            observe();
        }

        ASSERT_EQ(opened.count, 1);
        if (r.openedAt == 0) {
            EXPECT_TRUE(openedInCall);
        } else {
            EXPECT_FALSE(openedInCall);
            EXPECT_NEAR(opened.at, r.openedAt, kFrame);
        }
        if (r.won) {
            ASSERT_EQ(logo.count, 1);
            EXPECT_NEAR(logo.at, 1.0, kFrame);
            EXPECT_EQ(Reads("Results/VictoryLogo/Title"), "VICTORY!");
        } else {
            EXPECT_EQ(logo.count, 0) << "no victory logo after a loss";
        }
        ASSERT_EQ(panel.count, 1) << "the panel shows once";
        if (r.placement[0]) {
            ASSERT_EQ(request.count, 1);
            EXPECT_EQ(game::AdsDisplay::interPlace, r.placement);
            EXPECT_NEAR(request.at, r.openedAt == 1.0 && !r.delayed ? 1.0 : r.openedAt, kFrame);
            EXPECT_GE(panel.at, request.at + kAdSeconds - kFrame) << "the panel waits for the ad's end";
            EXPECT_LE(panel.at, request.at + kAdSeconds + 3 * kDt);
        } else {
            EXPECT_EQ(request.count, 0) << "no interstitial";
            if (r.panelAt == 0) {
                EXPECT_TRUE(panelInCall);
            } else {
                EXPECT_NEAR(panel.at, r.panelAt, kFrame);
            }
        }
        EXPECT_EQ(panelReads, "2 " + std::to_string(place) + " 7") << "kills, place and blocks on their own labels";

        std::vector<bool> closedWhenRaised;
        results->OnClosed.SubscribeFn([&] { closedWhenRaised.push_back(IsClosed(results)); });
        Tap("Results/ResultsPanel/Continue");
        EXPECT_EQ(closedWhenRaised, std::vector<bool>{true}) << "the button's binding: closed, then OnClosed once";
        EXPECT_TRUE(IsClosed(results));
    }
}

TEST_F(CanvasScreens, TheReviveOfferShowsTheTimerAndTheButtonsAndAnswersOnce) {
    const struct Case {
        const char* name;
        bool android;
        const char* tap;  // nullptr: nobody answers
        double tapAt;
        bool accepted;
        double answerAt;
    } cases[] = {
        {"other platform, nobody answers", false, nullptr, 0, false, 12.5},
        {"Android, nobody answers", true, nullptr, 0, false, 12.5},
        {"other platform, Revive mid-count", false, "Revive/Content/DefaultAdsButton", 6.0, true, 6.0},
        {"Android, Revive as soon as it shows", true, "Revive/Content/AndroidAdsButton", 2.6, true, 2.6},
        {"No thanks", false, "Revive/Content/NoThanks", 5.0, false, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        PlatformAs platform(c.android);
        Load();
        auto* revive = On<game::ReviveScreen>("Revive");
        ASSERT_NE(revive, nullptr);
        ASSERT_TRUE(IsClosed(revive));
        auto* fill = On<eng::UiImage>("Revive/Content/Timer/Fill");
        ASSERT_EQ(revive->timer.get(), fill);
        EXPECT_FALSE(Active("Revive/Content/NoThanks")) << "hidden as the level loads";

        Seen opened, content, noThanks;
        std::vector<std::pair<double, bool>> answers;
        std::string buttonsAtOpened;
        revive->OnOpened.SubscribeFn([&] {
            opened.Note(Since());
            buttonsAtOpened = std::string(Active("Revive/Content/AndroidAdsButton") ? "android" : "") +
                              (Active("Revive/Content/DefaultAdsButton") ? "default" : "");
        });
        std::vector<bool> closedWhenAnswered;
        revive->OnClosed.SubscribeFn([&](bool accepted) {
            answers.push_back({Since(), accepted});
            closedWhenAnswered.push_back(IsClosed(revive));
        });
        revive->Open();
        StartClock();
        revive->StartRoutine(revive->Countdown());
        EXPECT_FALSE(Active("Revive/Content")) << "hidden during the pause";

        bool contentWas = false, noThanksWas = false, tapped = false;
        float fillAtOpened = -1, fillAt7 = -1, lastFill = 2;
        bool fillRose = false;
        while (Since() < 14.0) {
            if (c.tap && !tapped && Since() >= c.tapAt - 1e-6) {
                tapped = true;
                Tap(c.tap);  // runs two frames; the click lands on the second
            } else {
                world->RunFrames(1);
            }
            Rise(content, contentWas, Active("Revive/Content"), Since());
            Rise(noThanks, noThanksWas, Active("Revive/Content/NoThanks"), Since());
            if (opened.count && fillAtOpened < 0) fillAtOpened = fill->FillAmount();
            if (fillAt7 < 0 && Since() >= 7.5 - 1e-6) fillAt7 = fill->FillAmount();
            if (answers.empty() && opened.count) {
                if (fill->FillAmount() > lastFill) fillRose = true;
                lastFill = fill->FillAmount();
            }
        }

        ASSERT_EQ(opened.count, 1) << "OnOpened once";
        EXPECT_NEAR(opened.at, 2.5, kFrame);
        EXPECT_EQ(content.count, 1);
        EXPECT_NEAR(content.at, 2.5, kFrame);
        EXPECT_EQ(buttonsAtOpened, c.android ? "android" : "default") << "the platform's button only";
        EXPECT_NEAR(fillAtOpened, 1.0f, 0.01f);
        EXPECT_FALSE(fillRose) << "the timer only empties";
        if (c.answerAt > 4.5) {
            ASSERT_EQ(noThanks.count, 1);
            EXPECT_NEAR(noThanks.at, 4.5, kFrame) << "two seconds into the offer";
        } else {
            EXPECT_EQ(noThanks.count, 0);
        }
        if (c.answerAt > 7.5) { EXPECT_NEAR(fillAt7, 0.5f, 0.01f) << "half the offer's time left"; }

        ASSERT_EQ(answers.size(), 1u) << "one answer, and the count stops with it";
        EXPECT_EQ(answers[0].second, c.accepted);
        EXPECT_NEAR(answers[0].first, c.answerAt, c.tap ? 2 * kDt + 1e-6 : kFrame);
        EXPECT_EQ(closedWhenAnswered, std::vector<bool>{true}) << "closed before OnClosed";
        if (!c.tap) { EXPECT_GE(fill->FillAmount(), 0.0f) << "the last frame's overshoot is clamped"; }
    }
}

// The rank panel as the real home screen shows it, over the real rank table, one level load
// per visit over the same saved store: what the panel's animator, each star's number and the
// effects show right after start-up and after every change.
TEST_F(CanvasScreens, TheHomeScreenAnimatesARankOrLevelChangeOnceThroughTheRealAnimators) {
    const struct Visit {
        const char* what;
        int victories;
        const char* rank;
        const char* timeline;  // "<panel state>: <the stars' numbers>[ fx]", one entry per change
        const char* popped;    // the star whose number the label's own animation changes, if any
    } visits[] = {
        {"first start", 0, "Rookie", "AtRookie: 1 1 1 1 1 1", nullptr},
        {"a win raised the level", 2, "Rookie",
         "AtRookie: 1 1 1 1 1 1 fx > AtRookie: 1 1 1 1 1 1 > AtRookie: 2 1 1 1 1 1", "Rookie"},
        {"a win without a change", 3, "Rookie", "AtRookie: 2 1 1 1 1 1", nullptr},
        {"wins raised the rank, to its second level", 10, "Brawler",
         "AtRookie: 1 1 1 1 1 1 fx > AtRookie: 1 2 1 1 1 1 > PromotedToBrawler: 1 2 1 1 1 1 > AtBrawler: 1 2 1 1 1 1",
         nullptr},
        {"the visit after the rank change", 10, "Brawler", "AtBrawler: 1 2 1 1 1 1", nullptr},
        {"a level within the new rank", 14, "Brawler",
         "AtBrawler: 1 2 1 1 1 1 fx > AtBrawler: 1 2 1 1 1 1 > AtBrawler: 1 3 1 1 1 1", "Brawler"},
    };
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.what);
        prefs->SetInt("VICTORIES", v.victories);
        Load();
        auto* home = On<game::HomeScreen>("Home");
        ASSERT_NE(home, nullptr);
        EXPECT_TRUE(IsOpen(home)) << "the screen a level opens on";
        ASSERT_EQ(world->engine.FindFirst<game::Config>()->ranks.size(), 6u);
        auto summary = [&] { return RankSummary(); };
        // Run from the start-up step's result for three seconds; the popped star's size is
        // noted when its number changes.
        std::string timeline = summary(), last = timeline;
        float poppedScale = -1;
        const std::string poppedPath = v.popped ? std::string("Home/RankPanel/Stars/") + v.popped + "/Level" : "";
        std::string poppedReads = v.popped ? Reads(poppedPath) : "";
        for (int i = 0; i < int(3.0 / kDt); ++i) {
            world->RunFrames(1);
            const std::string now = summary();
            if (now != last) timeline += " > " + now;
            last = now;
            if (v.popped && Reads(poppedPath) != poppedReads) {
                poppedReads = Reads(poppedPath);
                poppedScale = Obj(poppedPath)->transform().LocalScale().x;
            }
        }
        EXPECT_EQ(timeline, v.timeline);
        if (v.popped) { EXPECT_LT(poppedScale, 0.2f) << "the number changes at the label animation's event, small"; }
        EXPECT_EQ(Reads("Home/RankName"), v.rank);
        auto* profile = world->engine.FindFirst<game::Profile>();
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->previousRank(), v.rank) << "remembered as shown";
        EXPECT_EQ(profile->previousRankLevel(), profile->rankLevel());
    }

    // Nothing shown before, at a rank other than the panel's default state: the rank's own
    // trigger takes the panel there at once.
    prefs->SetString("PREV_RANK", "");
    prefs->SetInt("PREV_RANK_LVL", 0);
    prefs->SetInt("VICTORIES", 25);
    Load();
    EXPECT_EQ(RankSummary(), "AtFighter: 1 1 2 1 1 1");
    world->RunFrames(int(3.0 / kDt));
    EXPECT_EQ(RankSummary(), "AtFighter: 1 1 2 1 1 1");

    // A refresh within one visit, after the old star came to read a higher level (here after a
    // change down to it): a rank change still drops the old star to "1" at once.
    prefs->SetInt("VICTORIES", 4);
    Load();
    world->RunFrames(int(3.0 / kDt));
    ASSERT_EQ(RankSummary(), "AtRookie: 3 1 1 1 1 1");
    prefs->SetInt("VICTORIES", 25);
    On<game::HomeScreen>("Home")->RefreshRank();
    EXPECT_EQ(RankSummary(), "AtRookie: 1 1 1 1 1 1 fx");
    world->RunFrames(int(3.0 / kDt));
    EXPECT_EQ(RankSummary(), "AtFighter: 1 1 2 1 1 1");
    EXPECT_EQ(Reads("Home/RankName"), "Fighter");
}

TEST_F(CanvasScreens, TheHomeScreensButtonsReachTheirHandlersThroughTheirBindings) {
    Load();
    auto* home = On<game::HomeScreen>("Home");
    auto* profile = world->engine.FindFirst<game::Profile>();
    ASSERT_TRUE(home && profile);
    const int colours = int(world->engine.FindFirst<game::Config>()->characterColors.size());
    ASSERT_GE(colours, 2);
    const struct Step {
        int from;  // saved before the tap
        const char* button;
        int colour;
    } steps[] = {
        {colours - 2, "Home/NextColor", colours - 1}, {colours - 1, "Home/NextColor", colours - 1},
        {1, "Home/PreviousColor", 0},                 {0, "Home/PreviousColor", 0},
        {0, "Home/NextColor", 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.button) + " from " + std::to_string(s.from));
        profile->SetPlayerColor(s.from);
        Tap(s.button);
        EXPECT_EQ(profile->playerColor(), s.colour);
        EXPECT_EQ(prefs->GetInt("COLOR", -1), s.colour);
    }
    EXPECT_TRUE(IsOpen(home)) << "the colour steps leave the screen up";

    int plays = 0;
    home->OnPlay.SubscribeFn([&] {
        ++plays;
        EXPECT_TRUE(IsClosed(home)) << "closed before the match is asked for";
    });
    Tap("Home/Play");
    EXPECT_EQ(plays, 1);
    EXPECT_TRUE(IsClosed(home));
    Tap("Home/Play");
    EXPECT_EQ(plays, 1) << "a closed screen's button takes no tap";
}

// The name is typed into the real field; the scene saves it when the edit ends, by Return or by
// the tap on Play that takes the focus away.
TEST_F(CanvasScreens, TheTypedNameIsHeldToTheFieldsLimitAndSavedThroughItsBinding) {
    const struct Case {
        const char* name;
        bool pressReturn;
    } cases[] = {{"Return ends the edit", true}, {"a tap on Play ends the edit", false}};
    const std::string typed = "Ada Lovelace-Byron";
    const std::string kept = "Ada Lovelace";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->SetString("NAME", "Grace");
        Load();
        auto* field = On<eng::InputField>("Home/PlayerName");
        auto* profile = world->engine.FindFirst<game::Profile>();
        ASSERT_TRUE(field && profile);
        EXPECT_EQ(field->characterLimit, 12);
        EXPECT_EQ(field->Text(), "Grace") << "the start-up step fills the field";
        Tap("Home/PlayerName");
        ASSERT_TRUE(field->IsFocused());
        for (size_t i = field->Text().size(); i > 0; --i) Key(eng::Key::Backspace);
        Type(typed);
        world->RunFrames(1);
        EXPECT_EQ(field->Text(), kept) << "held to the limit";
        if (c.pressReturn) {
            Key(eng::Key::Return);
            world->RunFrames(1);
        } else {
            Tap("Home/Play");
            EXPECT_TRUE(IsClosed(On<game::HomeScreen>("Home")));
        }
        EXPECT_FALSE(field->IsFocused());
        EXPECT_EQ(profile->playerName(), kept);
        EXPECT_EQ(prefs->GetString("NAME", ""), kept);

        Load();
        EXPECT_EQ(On<eng::InputField>("Home/PlayerName")->Text(), kept) << "the next visit shows it";
    }
}

}  // namespace
