// Footprint marks: shown faint and black, left in place, faded and hidden on their own, and
// taken again in any state.
#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "game/arena/step.h"
#include "support/game_player_world.h"

using eng::Vec3;

namespace {

// dt 0.1 s; a life of 1 s and a fade of 0.5 s keep the timelines short.
class GameArenaStep : public ::testing::Test {
protected:
    GameArenaStep() : w(R"({"stepsLifeTimeDuration": 1.0, "stepsDisappearDuration": 0.5})", 0.1) {
        walker = w.E().CreateObject("Walker");
        walker->transform().SetPosition({5, 0, 5});
        // Neither black nor faint, so a mark that wrote to the shared material instead of its own
        // copy would be noticed.
        shared = std::make_shared<eng::Material>();
        shared->shader = "Transparent";
        shared->color = eng::Color(0.3f, 0.6f, 0.9f, 1.0f);
        step = MakeFootprint(walker);
        w.Run();
    }

    // A footprint as the scene prepares it: inactive, under the character.
    game::Step* MakeFootprint(eng::SceneObject* parent) {
        // Switched off before the components are added, so Step does not wake here; the first test
        // relies on its settings being null until ShowAt.
        auto* o = w.E().CreateObject("Step", parent);
        o->SetActive(false);
        o->AddComponent<eng::MeshRenderer>()->sharedMaterials = {shared};
        auto* s = o->AddComponent<game::Step>();
        return s;
    }
    // Reads the renderer's own material, not the shared one, and goes through `step`, so a test
    // that makes another footprint must point `step` at it first.
    float Alpha() { return step->object().GetComponent<eng::MeshRenderer>()->GetMaterial()->color.a; }
    bool Shown() { return step->object().ActiveSelf(); }

    test::GameWorld w;
    eng::SceneObject* walker = nullptr;
    std::shared_ptr<eng::Material> shared;
    game::Step* step = nullptr;
};

TEST_F(GameArenaStep, ShowPlacesAFaintBlackMarkThatStaysBehind) {
    ASSERT_FALSE(step->object().ActiveSelf());
    ASSERT_EQ(step->settings, nullptr) << "never woken yet";
    const eng::Quat turn = eng::Quat::Euler(0, 40, 0);
    step->ShowAt({1, 0.05f, 2}, turn);

    EXPECT_NE(step->settings, nullptr) << "woken by the show, before its expiry reads them";
    EXPECT_TRUE(step->object().ActiveInHierarchy());
    EXPECT_EQ(step->object().Parent(), nullptr) << "detached from the character";
    EXPECT_EQ(step->transform().Position(), Vec3(1, 0.05f, 2));
    EXPECT_EQ(step->transform().Rotation(), turn);
    const eng::Color c = step->object().GetComponent<eng::MeshRenderer>()->GetMaterial()->color;
    EXPECT_EQ(c, eng::Color(0, 0, 0, 0.1f));
    EXPECT_EQ(shared->color, eng::Color(0.3f, 0.6f, 0.9f, 1.0f)) << "the shared material is left alone";

    // The walker moves by (-8, 0, 3), and a mark still parented to it would move along. Three
    // frames are 0.3 s, well inside the life, so no fade has begun.
    walker->transform().SetPosition({-3, 0, 8});
    w.Run(3);
    EXPECT_EQ(step->transform().Position(), Vec3(1, 0.05f, 2)) << "stays where it was put";
}

TEST_F(GameArenaStep, LivesThenFadesThenHides) {
    step->ShowAt({0, 0.05f, 0}, eng::Quat::Identity());
    // Life 1 s: ten frames of 0.1 s at full strength; the fade starts in the tenth.
    for (int i = 1; i <= 10; ++i) {
        w.Run();
        EXPECT_FLOAT_EQ(Alpha(), 0.1f) << "frame " << i;
        EXPECT_TRUE(Shown());
    }
    // The tween exists from frame 10 on, but the alpha has not moved yet; the first drop shows in
    // frame 11.
    EXPECT_TRUE(step->fadeTween.IsActive()) << "the fade runs from the end of the life";
    float last = Alpha();
    // Frames 11 to 14, up to 0.4 s of the fade. Only a steady drop is asked for, so the shape of
    // the fade may change without breaking this.
    for (int i = 1; i <= 4; ++i) {
        w.Run();
        EXPECT_LT(Alpha(), last) << "fading, frame " << i;
        EXPECT_GT(Alpha(), 0.0f);
        EXPECT_TRUE(Shown());
        last = Alpha();
    }
    w.Run();  // 0.5 s of fade
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(Shown()) << "hidden at life + fade";
    EXPECT_FALSE(step->fadeTween) << "cleared by the hide";
}

TEST_F(GameArenaStep, HiddenFootprintShowsAgainAtFullStrength) {
    step->ShowAt({0, 0.05f, 0}, eng::Quat::Identity());
    w.Run(15);
    ASSERT_FALSE(Shown());
    ASSERT_FLOAT_EQ(Alpha(), 0.0f);
    step->ShowAt({2, 0.05f, 0}, eng::Quat::Identity());
    EXPECT_TRUE(Shown());
    EXPECT_FLOAT_EQ(Alpha(), 0.1f);
    // 14 frames are 1.4 s of the 1.5 s that life and fade take together; the frame after them
    // hides the mark, so the second show runs as long as the first.
    w.Run(14);
    EXPECT_TRUE(Shown()) << "a whole new life";
    w.Run();
    EXPECT_FALSE(Shown());
}

// Taken again before its earlier expiry has run out, a footprint starts over: the earlier
// wait and fade end, so it neither fades nor hides on the earlier schedule.
TEST_F(GameArenaStep, ShowingAgainGivesEveryShowItsFullLife) {
    struct Case {
        const char* what;
        int framesBeforeSecondShow;
    };
    // At 5 frames (0.5 s) the first wait is still running; at 12 the life is over and 0.2 s of the
    // fade are done. Left alone, the first show would hide the mark at its frame 15, which is 10
    // or 3 frames after the second show, so the ten-frame loop below would catch it.
    const Case cases[] = {
        {"while it waits", 5},
        {"while it fades", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::Step* s = MakeFootprint(walker);
        step = s;
        s->ShowAt({0, 0.05f, 0}, eng::Quat::Identity());
        w.Run(c.framesBeforeSecondShow);
        s->ShowAt({3, 0.05f, 0}, eng::Quat::Identity());
        EXPECT_FLOAT_EQ(Alpha(), 0.1f);
        EXPECT_FALSE(s->fadeTween) << "the earlier fade is dropped";
        // The second show's life is 10 frames; nothing of the first may cut it short.
        for (int i = 1; i <= 10; ++i) {
            w.Run();
            EXPECT_FLOAT_EQ(Alpha(), 0.1f) << "frame " << i << " after the second show";
            ASSERT_TRUE(Shown()) << "frame " << i << " after the second show";
        }
        w.Run(4);
        EXPECT_TRUE(Shown());
        EXPECT_LT(Alpha(), 0.1f);
        w.Run();
        EXPECT_FALSE(Shown()) << "hidden once, on the second show's schedule";
        // The count is not tied to this footprint, so the first show's fade must be gone too, and
        // a case must leave none behind for the next.
        EXPECT_EQ(eng::Tweens::ActiveCount(), 0) << "no fade left running";
        w.Run(20);
        EXPECT_FALSE(Shown());
    }
}

TEST_F(GameArenaStep, DestroyedWhileFadingStopsTheFade) {
    step->ShowAt({0, 0.05f, 0}, eng::Quat::Identity());
    w.Run(12);
    ASSERT_TRUE(step->fadeTween.IsActive());
    // Copied before the destroy, since the footprint's own member must not be read after it. No
    // frame runs before the check, so the fade has to end with the destroy itself.
    const eng::Tween fade = step->fadeTween;
    eng::Destroy(&step->object());
    EXPECT_FALSE(fade.IsActive()) << "killed when the footprint goes";
    w.Run(10);
    EXPECT_EQ(eng::Tweens::ActiveCount(), 0);
}

TEST_F(GameArenaStep, DestroyedWhileWaitingStartsNoFade) {
    step->ShowAt({0, 0.05f, 0}, eng::Quat::Identity());
    w.Run(3);
    eng::Destroy(&step->object());
    w.Run(20);
    EXPECT_EQ(eng::Tweens::ActiveCount(), 0);
}

TEST(GameArenaStepDefaults, LifeIsThreeSecondsAndFadeTwo) {
    // Frames of 0.5 s add up without rounding, so 6, 9 and 10 frames are exactly 3, 4.5 and 5 s.
    // The empty settings leave both durations at their defaults.
    test::GameWorld defaults("{}", 0.5);
    auto* o = defaults.E().CreateObject("Step");
    o->SetActive(false);
    o->AddComponent<eng::MeshRenderer>()->sharedMaterials = {std::make_shared<eng::Material>()};
    auto* s = o->AddComponent<game::Step>();
    s->ShowAt({}, eng::Quat::Identity());
    defaults.Run(6);  // 3 s
    EXPECT_FLOAT_EQ(o->GetComponent<eng::MeshRenderer>()->GetMaterial()->color.a, 0.1f);
    defaults.Run(3);
    EXPECT_TRUE(o->ActiveSelf()) << "4.5 s: fading";
    defaults.Run(1);
    EXPECT_FALSE(o->ActiveSelf()) << "5 s: hidden";
}

}  // namespace
