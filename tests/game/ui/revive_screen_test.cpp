// The revive offer: the hidden pause, the offer with its emptying timer, the platform's
// advertisement button and the late refusal button, expiry as a refusal, and answers that stop
// the count. The frame time is 1/64 s so that every second boundary falls exactly on a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/method_binding.h"
#include "engine/ui/ui_image.h"
#include "game/ui/revive_screen.h"
#include "support/harness.h"

namespace {

// A power of two, so its multiples are exact in binary: 2 s is 128 frames and the 2.5 s pause is
// 160. A 3.3 s offer is 211.2 frames, so it has to end on the 212th.
constexpr double kDt = 1.0 / 64.0;
constexpr double kEps = 1e-6;

// Keeps the platform a test chose from leaking into the next one.
struct PlatformAs {
    explicit PlatformAs(bool android) { eng::App::OverridePlatform(android, false); }
    // Sets fixed values, not the ones found at construction, so two of these must not be nested:
    // the end of the inner one would also undo the outer one's choice.
    ~PlatformAs() { eng::App::OverridePlatform(false, false); }
};

struct Answer {
    double at;
    bool accepted;
};

// One world serves a whole test, so screens made by earlier passes of a loop stay in it and write
// to the same two lists. A test has to clear both before it makes the next screen.
class GameReviveScreen : public ::testing::Test {
protected:
    // A screen as the scene holds it: refusal button hidden, both advertisement buttons in
    // `adsButtonsActive` so that the count has to set each of them.
    game::ReviveScreen* MakeScreen(float cooldown, bool adsButtonsActive) {
        eng::Engine& e = world.engine;
        eng::SceneObject* o = e.CreateObject("ReviveScreen");
        // Kept inactive while the references are filled in, so that the screen does not run half
        // wired; it is activated once the last button is set.
        o->SetActive(false);
        o->AddComponent<eng::CanvasGroup>();
        auto* s = o->AddComponent<game::ReviveScreen>();
        s->reviveCooldown = cooldown;
        eng::SceneObject* content = e.CreateObject("Content", o);
        s->content = content;
        s->timer = e.CreateObject("Timer", content)->AddComponent<eng::UiImage>();
        // Wires a button by component and method name, so that a Click() in a test reaches the
        // screen through the binding. The names are plain strings: renaming Revive or
        // NoThanksClicked means changing them here as well.
        auto button = [&](const char* name, const char* method, bool active) {
            auto* b = e.CreateObject(name, content)->AddComponent<eng::Button>();
            eng::MethodBinding binding;
            binding.target = o;
            binding.component = "ReviveScreen";
            binding.method = method;
            b->onClickBindings.push_back(binding);
            b->object().SetActive(active);
            return b;
        };
        s->androidAdsButton = button("AndroidAds", "Revive", adsButtonsActive);
        s->defaultAdsButton = button("DefaultAds", "Revive", adsButtonsActive);
        s->noThanks = button("NoThanks", "NoThanksClicked", false);
        o->SetActive(true);
        world.RunFrames(1);
        s->OnOpened.SubscribeFn([this] { opened.push_back(eng::Time::Now()); });
        s->OnClosed.SubscribeFn([this](bool accepted) { closed.push_back({eng::Time::Now(), accepted}); });
        return s;
    }
    // As the revive flow does it: open, then start the screen's count-down on the screen.
    double Start(game::ReviveScreen* s) {
        // The pause already counts as open: the canvas group is on while the content is hidden, so
        // Open comes before the count. No frame runs before the returned time is read, which makes
        // it the zero point for measurements.
        s->Open();
        s->StartRoutine(s->Countdown());
        return eng::Time::Now();
    }
    static bool Active(const eng::Ref<eng::Button>& b) { return b->object().ActiveSelf(); }
    // Open and closed are not opposites here. A group at alpha 0 that still blocks raycasts
    // satisfies neither check, so a half-finished change is noticed.
    static bool IsOpen(const game::ReviveScreen* s) {
        const eng::CanvasGroup* g = s->canvasGroup.get();
        return g->alpha == 1.0f && g->blocksRaycasts && g->interactable;
    }
    static bool IsClosed(const game::ReviveScreen* s) {
        const eng::CanvasGroup* g = s->canvasGroup.get();
        return g->alpha == 0.0f && !g->blocksRaycasts && !g->interactable;
    }

    test::World world{"", kDt};
    std::vector<double> opened;
    std::vector<Answer> closed;
};

TEST_F(GameReviveScreen, UnansweredTheOfferShowsAfterThePauseEmptiesItsTimerAndEndsAsARefusal) {
    const struct {
        const char* name;
        bool android;
        float cooldown;
    } cases[] = {
        {"other platform, 10 s", false, 10.0f},
        {"Android, 10 s", true, 10.0f},
        {"3.3 s: the last frame overshoots", false, 3.3f},
        {"no time at all", false, 0.0f},
        {"a negative time", true, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformAs platform(c.android);
        opened.clear();
        closed.clear();
        // On Android both advertisement buttons start hidden, so the count must switch the Android
        // one on; elsewhere both start shown, so it must switch that one off.
        game::ReviveScreen* s = MakeScreen(c.cooldown, !c.android);
        const double start = Start(s);
        EXPECT_FALSE(s->content->ActiveSelf()) << "hidden from the first step";

        float lastFill = 1.0f;
        // The longest case ends about 12.5 s after its start; the limit of 20 s keeps a count that
        // never reports from hanging the test.
        while (closed.empty() && eng::Time::Now() - start < 20.0) {
            world.RunFrames(1);
            const double at = eng::Time::Now() - start;
            if (at < 2.5 - kEps) {
                ASSERT_FALSE(s->content->ActiveSelf()) << at;
                ASSERT_TRUE(opened.empty()) << at;
                ASSERT_TRUE(IsOpen(s)) << at;
                continue;
            }
            ASSERT_EQ(opened.size(), 1u) << "once, when the pause ends, at " << at;
            EXPECT_NEAR(opened[0] - start, 2.5, kEps);
            ASSERT_TRUE(s->content->ActiveSelf());
            ASSERT_EQ(Active(s->androidAdsButton), c.android);
            ASSERT_EQ(Active(s->defaultAdsButton), !c.android);
            // The offer's own clock counts the frame in which it opened.
            const double offered = eng::Time::Now() - opened[0] + kDt;
            const float fill = s->timer->FillAmount();
            ASSERT_FALSE(std::isnan(fill));
            if (c.cooldown > 0) {
                // With 10 s the opening frame gives (10 - 0.015625) / 10 = 0.9984375, not 1. With
                // 3.3 s the last frame has offered = 3.3125, and the raw value of about -0.004
                // must be held at 0.
                EXPECT_NEAR(fill, std::max(0.0, (c.cooldown - offered) / c.cooldown), 1e-4) << offered;
                EXPECT_LE(fill, lastFill) << offered;
                EXPECT_GE(fill, 0.0f) << offered;
                // With the opening frame counted as the first, 2 s are reached on the 128th frame
                // of the offer. The check also runs in the closing frame: closing switches the
                // canvas group and leaves the content and this button active.
                ASSERT_EQ(Active(s->noThanks), offered >= 2.0 - kEps) << "refusal button at " << offered;
            } else {
                EXPECT_EQ(fill, 1.0f) << "never divided by a time of zero or less";
                EXPECT_FALSE(Active(s->noThanks));
            }
            lastFill = fill;
            // Fails for an early end as well as a late one. With a time of zero or less the
            // condition holds in the opening frame, where offered is already 0.015625.
            ASSERT_EQ(closed.size(), offered >= c.cooldown - kEps ? 1u : 0u) << "expiry at " << offered;
        }
        ASSERT_EQ(closed.size(), 1u);
        EXPECT_FALSE(closed[0].accepted) << "running out counts as a refusal";
        EXPECT_TRUE(IsClosed(s));
        if (c.cooldown > 0) {
            EXPECT_EQ(s->timer->FillAmount(), 0.0f);
        } else {
            EXPECT_NEAR(closed[0].at - start, 2.5, kEps) << "finished in the step that showed it";
        }
        const float fillAtEnd = s->timer->FillAmount();
        world.RunFrames(320);
        EXPECT_EQ(closed.size(), 1u) << "the count is over";
        EXPECT_EQ(opened.size(), 1u);
        EXPECT_EQ(s->timer->FillAmount(), fillAtEnd);
    }
}

TEST_F(GameReviveScreen, AnAnswerStopsTheCountClosesTheScreenAndReportsOnce) {
    using Screen = game::ReviveScreen;
    // Two rows go through a button's binding, the others call the screen directly. At 3.0 s the
    // offer is half a second old, so that refusal arrives while noThanks is still hidden.
    const struct {
        const char* name;
        double at;  // seconds after the start
        std::function<void(Screen&)> answer;
        bool accepted;
    } cases[] = {
        {"Revive during the pause", 1.0, [](Screen& s) { s.Revive(); }, true},
        {"Revive during the offer", 5.0, [](Screen& s) { s.Revive(); }, true},
        {"the advertisement button", 6.0, [](Screen& s) { s.defaultAdsButton->Click(); }, true},
        {"no thanks before its button shows", 3.0, [](Screen& s) { s.NoThanksClicked(); }, false},
        {"the no thanks button", 7.5, [](Screen& s) { s.noThanks->Click(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        closed.clear();
        Screen* s = MakeScreen(10.0f, true);
        const double start = Start(s);
        world.RunUntil([&] { return eng::Time::Now() - start >= c.at - kEps; });
        ASSERT_TRUE(closed.empty());
        c.answer(*s);
        ASSERT_EQ(closed.size(), 1u) << "reported before the answer returns";
        EXPECT_EQ(closed[0].accepted, c.accepted);
        EXPECT_TRUE(IsClosed(s)) << "closed before it reports";

        // The state left by the answer must not move again, whatever it is. After an answer at 1.0
        // s the content is hidden and stays hidden; after one at 7.5 s the content and the refusal
        // button stay active inside a closed group.
        const float fill = s->timer->FillAmount();
        const bool content = s->content->ActiveSelf(), refusal = Active(s->noThanks);
        const size_t openings = opened.size();
        EXPECT_EQ(openings, c.at > 2.5 ? 1u : 0u);
        world.RunFrames(int(15.0 / kDt));
        EXPECT_EQ(closed.size(), 1u) << "no expiry after an answer";
        EXPECT_EQ(opened.size(), openings) << "a pause answered never opens";
        EXPECT_EQ(s->timer->FillAmount(), fill) << "the timer stops with the count";
        EXPECT_EQ(s->content->ActiveSelf(), content);
        EXPECT_EQ(Active(s->noThanks), refusal);
    }
}

TEST_F(GameReviveScreen, AnAnswerGivenWhileTheOfferOpensIsTheOnlyOne) {
    for (float cooldown : {10.0f, 0.0f}) {
        SCOPED_TRACE(cooldown);
        opened.clear();
        closed.clear();
        game::ReviveScreen* s = MakeScreen(cooldown, true);
        // Revive runs inside the raise of OnOpened, and so inside the count's own step. Once it
        // returns, that step must do nothing more: neither lower the timer to 0.9984375 nor, with
        // a cooldown of 0, finish at once with a refusal.
        s->OnOpened.SubscribeFn([s] { s->Revive(); });
        Start(s);
        world.RunFrames(int(15.0 / kDt));
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_EQ(closed.size(), 1u) << "neither the count nor a zero time finishes a second time";
        EXPECT_TRUE(closed[0].accepted);
        EXPECT_EQ(s->timer->FillAmount(), 1.0f);
    }
}

TEST_F(GameReviveScreen, TheFirstEndStopsEveryCountOfTheScreen) {
    game::ReviveScreen* s = MakeScreen(10.0f, true);
    const double start = Start(s);
    world.RunFrames(int(1.0 / kDt));
    eng::MethodBinding second;  // as a button or an animation of the scene would start one
    second.target = &s->object();
    second.component = "ReviveScreen";
    second.method = "StartTimer";
    // This count has its own pause, from 1.0 s to 3.5 s. Left alone it would expire at 13.484375
    // s, one second after the first; the run below lasts until 21 s, so a second report would be
    // seen.
    ASSERT_TRUE(second.Invoke());
    world.RunFrames(int(20.0 / kDt));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NEAR(opened[0] - start, 2.5, kEps);
    EXPECT_NEAR(opened[1] - start, 3.5, kEps);
    ASSERT_EQ(closed.size(), 1u) << "the first expiry ends the later count too";
    EXPECT_FALSE(closed[0].accepted);
    EXPECT_NEAR(closed[0].at - start, 2.5 + 10.0 - kDt, kEps);

    // Removes the fixture's recorder too, so the refusal below has nobody to report to. The screen
    // must also open and close again after a finished count.
    s->OnClosed.Clear();
    s->Open();
    s->NoThanksClicked();
    EXPECT_TRUE(IsClosed(s)) << "without handlers an answer only closes";
}

}  // namespace
