// The count-down: three one-second pops without gaps, the screen closing itself before it
// reports, and the screen's event keeping its subscribers' order while one leaves mid-raise.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text_label.h"
#include "game/ui/shadowed_text.h"
#include "game/ui/tutorial_screen.h"
#include "support/harness.h"

namespace {

// Runs a test's callback from within a frame, so that a count can be started in the middle of the
// engine's update and not between two frames.
class InFrame final : public eng::Component {
public:
    std::function<void()> call;
    void OnFrame() override {
        // The callback is moved out before it runs, so it runs once and may set a new one for a
        // later frame. An empty function tests false, which makes idle frames do nothing.
        if (auto c = std::exchange(call, {})) c();
    }
};

// A subscriber the way the match flow is one: it may leave the event from inside its call.
struct Listener : std::enable_shared_from_this<Listener> {
    std::string name;
    std::vector<std::string>* heard = nullptr;
    eng::Event<>* event = nullptr;
    bool leaveWhenCalled = false;
    std::shared_ptr<Listener> removeOther;  // taken out of the event during this one's call
    // The name is recorded before anything is removed, so a listener that leaves still shows up
    // for the current raise. It must be owned by a shared_ptr, or shared_from_this() throws.
    void Heard() {
        heard->push_back(name);
        if (leaveWhenCalled) event->Unsubscribe(shared_from_this(), &Listener::Heard);
        if (removeOther) event->Unsubscribe(removeOther, &Listener::Heard);
    }
};

class GameTutorialScreen : public ::testing::Test {
protected:
    void SetUp() override {
        eng::SceneObject* o = world.engine.CreateObject("TutorialScreen");
        o->SetActive(false);
        o->AddComponent<eng::CanvasGroup>();
        screen = o->AddComponent<game::TutorialScreen>();
        // Pairs a member pointer with its digit, so that one loop can build the three texts and
        // store each in its own field through screen->*field.
        for (auto [field, digit] : {std::pair{&game::TutorialScreen::one, "1"}, {&game::TutorialScreen::two, "2"},
                                    {&game::TutorialScreen::three, "3"}}) {
            eng::SceneObject* t = world.engine.CreateObject(std::string("Count") + digit, o);
            auto* text = t->AddComponent<game::ShadowedText>();
            text->textElements.emplace_back(world.engine.CreateObject("Front", t)->AddComponent<eng::TextLabel>());
            text->SetText(digit);
            t->SetActive(false);
            screen->*field = text;
        }
        o->SetActive(true);
        starter = world.engine.CreateObject("Starter")->AddComponent<InFrame>();
        world.RunFrames(1);
    }
    // Which count texts are active, as "321" with '-' for hidden ones.
    std::string Showing() const {
        std::string s;
        for (const auto* t : {screen->three.get(), screen->two.get(), screen->one.get()})
            s += t->object().ActiveSelf() ? t->Text()[0] : '-';
        return s;
    }
    // Starts a count inside the next frame and returns its game time.
    double StartCount(bool openFirst) {
        double start = -1;
        // Captures the local start by reference, which holds because the callback runs and is
        // dropped within the RunFrames(1) below. If it did not run, the result would stay -1.
        starter->call = [&, openFirst] {
            if (openFirst) screen->Open();
            screen->StartAnimation();
            start = eng::Time::Now();
        };
        world.RunFrames(1);
        return start;
    }

    test::World world{"", eng::Time::FixedDelta()};
    game::TutorialScreen* screen = nullptr;
    InFrame* starter = nullptr;
};

TEST_F(GameTutorialScreen, CountsThreeTwoOneAndReportsOnceAtThreeSecondsClosedWithEveryTextHidden) {
    struct Raise {
        double at;
        float alpha;
        bool blocks, interactable;
        std::string showing;
    };
    for (bool openFirst : {true, false}) {
        SCOPED_TRACE(openFirst ? "opened first" : "left closed");
        std::vector<Raise> raises;
        // Copies the screen's state at the moment of the raise. Looking after the frame could not
        // tell whether the screen closed before or after it reported.
        const auto token = screen->OnClosed.SubscribeFn([&] {
            const eng::CanvasGroup* g = screen->canvasGroup.get();
            raises.push_back({eng::Time::Now(), g->alpha, g->blocksRaycasts, g->interactable, Showing()});
        });
        const double start = StartCount(openFirst);
        EXPECT_FLOAT_EQ(screen->canvasGroup->alpha, openFirst ? 1.0f : 0.0f) << "the count never opens the screen";

        // One text at a time, each for exactly its own second.
        const struct {
            double at;
            const char* showing;
        } samples[] = {{0.0, "3--"}, {0.5, "3--"}, {0.98, "3--"}, {1.0, "-2-"}, {1.5, "-2-"},
                       {1.98, "-2-"}, {2.0, "--1"}, {2.98, "--1"}, {3.0, "---"}, {4.0, "---"}};
        // Time only moves forward here, so the samples must stay in ascending order. The 1e-9
        // absorbs rounding in the summed frame times, which could otherwise cost one frame too
        // many.
        for (const auto& s : samples) {
            while (eng::Time::Now() - start < s.at - 1e-9) world.RunFrames(1);
            EXPECT_EQ(Showing(), s.showing) << "at " << s.at << " s";
            EXPECT_EQ(raises.size(), s.at < 3.0 - 1e-9 ? 0u : 1u) << "at " << s.at << " s";
        }
        ASSERT_EQ(raises.size(), 1u);
        EXPECT_NEAR(raises[0].at - start, 3.0, 1e-9);
        EXPECT_EQ(raises[0].alpha, 0.0f) << "closed before it reports";
        EXPECT_FALSE(raises[0].blocks);
        EXPECT_FALSE(raises[0].interactable);
        EXPECT_EQ(raises[0].showing, "---") << "all three texts hidden when it reports";
        world.RunFrames(100);
        EXPECT_EQ(raises.size(), 1u) << "once per count";
        // The handler refers to the raises of this pass, so it has to go before that vector does;
        // the next pass would otherwise call it with a dangling reference.
        screen->OnClosed.Unsubscribe(token);
    }
}

TEST_F(GameTutorialScreen, EachTextGrowsFromNothingToFullSizeWithinItsSecond) {
    const double start = StartCount(true);
    for (const game::ShadowedText* text : {screen->three.get(), screen->two.get(), screen->one.get()}) {
        const eng::Transform& t = text->transform();
        // Returns at once for "3", which is already showing, and for the later texts too when
        // there is no gap, since each appears in the frame that hides the one before. The expected
        // times are 0, 1 and 2 s.
        world.RunUntil([&] { return text->object().ActiveSelf(); });
        const double shownAt = eng::Time::Now() - start;
        EXPECT_EQ(t.LocalScale().x, 0.0f) << text->Text() << " starts at zero size";
        float last = 0.0f;
        while (text->object().ActiveSelf()) {
            world.RunFrames(1);
            // In the frame that hides the text its scale is already 1, which the check for less
            // than 1 would reject; the full size is checked after the loop instead.
            if (!text->object().ActiveSelf()) break;
            EXPECT_GE(t.LocalScale().x, last) << text->Text();
            EXPECT_LT(t.LocalScale().x, 1.0f) << text->Text() << " is full size only as it vanishes";
            last = t.LocalScale().x;
        }
        EXPECT_NEAR(eng::Time::Now() - start - shownAt, 1.0, 1e-9) << text->Text();
        EXPECT_EQ(t.LocalScale().x, 1.0f) << text->Text() << " ends at full size";
    }
}

TEST_F(GameTutorialScreen, HandlersRunInSubscriptionOrderAndOneLeavingMidRaiseMissesOnlyLaterCounts) {
    std::vector<std::string> heard;
    auto make = [&](const char* name) {
        auto l = std::make_shared<Listener>();
        l->name = name;
        l->heard = &heard;
        l->event = &screen->OnClosed;
        return l;
    };
    auto flow = make("flow"), leaver = make("leaver"), last = make("last"), remover = make("remover");
    leaver->leaveWhenCalled = true;
    remover->removeOther = last;  // "last" comes after it in the list, yet this raise still calls it
    // Subscription order is the expected call order. The leaver stands before others on purpose:
    // its removal during the raise must not make the event skip the remover behind it.
    for (const auto& l : {flow, leaver, remover, last}) screen->OnClosed.Subscribe(l, &Listener::Heard);

    StartCount(true);
    // Has to outlast the three-second count, because the names heard are read right after it.
    world.RunFrames(160);
    EXPECT_EQ(heard, (std::vector<std::string>{"flow", "leaver", "remover", "last"}));

    heard.clear();
    // The remover still holds "last" and unsubscribes it a second time here, so removing a
    // listener that is already gone must do no harm.
    StartCount(true);
    world.RunFrames(160);
    EXPECT_EQ(heard, (std::vector<std::string>{"flow", "remover"})) << "the ones removed are not called again";

    // Takes out the two still subscribed, which leaves the event empty for the last count. That
    // count must still hide its texts and close the screen.
    for (const auto& l : {flow, remover}) screen->OnClosed.Unsubscribe(l, &Listener::Heard);
    heard.clear();
    StartCount(true);
    world.RunFrames(160);
    EXPECT_TRUE(heard.empty()) << "a count without handlers still runs, and reports to nobody";
    EXPECT_EQ(Showing(), "---");
    EXPECT_EQ(screen->canvasGroup->alpha, 0.0f);
}

}  // namespace
