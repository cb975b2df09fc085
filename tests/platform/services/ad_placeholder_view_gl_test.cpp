// The desktop ad placeholder: drawn over the game, takes the pointer, closes on its button.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/services.h"
#include "support/gl_window.h"
#include "support/harness.h"

namespace {

// Frames are captured before, during and after the placeholder, so its drawing is judged by pixels
// and its result by the overlay flag and the two events. Services is reset at both ends to keep
// the desktop placeholders out of other tests.
TEST(AdPlaceholder, RewardedPlaceholderCoversTheGameAndClosesEarlyWithoutReward) {
    test::World world;
    test::GlWindow win;
    REQUIRE_GL(win, world.engine);
    eng::Services::Reset();
    eng::Services::UseDesktopPlaceholders(true);
    // Mediation() hands back the interface; the cast to the simulated one gives access to its
    // events and overlay, and a null result stops the test before it is used.
    auto* sim = dynamic_cast<eng::SimMediation*>(&eng::Services::Mediation());
    ASSERT_NE(sim, nullptr);
    bool rewarded = false, hidden = false;
    sim->rewarded.rewardReceived.SubscribeFn([&](const std::string&, const eng::AdReward&) { rewarded = true; });
    sim->rewarded.hidden.SubscribeFn([&](const std::string&) { hidden = true; });
    sim->Initialize();
    sim->LoadRewarded("revive");
    // The wait is bounded: a load that never completes fails the assertion below after 60 frames
    // and does not hang the run.
    for (int i = 0; i < 60 && !sim->IsRewardedReady("revive"); ++i) win.Frame();
    ASSERT_TRUE(sim->IsRewardedReady("revive"));
    auto before = win.Frame();
    sim->ShowRewarded("revive");
    auto shown = win.Frame();
    shown = win.Frame();
    ASSERT_TRUE(sim->Overlay().visible);
    // Dark over the whole window.
    auto p = test::PixelAt(shown, 5, shown.height / 2);
    EXPECT_LT(p.r + p.g + p.b, 100);
    // The game sees no pointer while it is up.
    auto* input = world.engine.System<eng::InputSystem>();
    // The press at (5, 5) is away from the button, so the placeholder stays up. It is released
    // again so that the later press starts from an unpressed button.
    eng::RawInput down;
    down.type = eng::RawInput::Type::MouseDown;
    down.position = {5, 5};
    input->Push(down);
    win.Frame();
    EXPECT_FALSE(eng::Input::MouseButton(0));
    eng::RawInput up = down;
    up.type = eng::RawInput::Type::MouseUp;
    input->Push(up);
    win.Frame();
    // Pressing the button (below the middle) before the countdown ends: hidden, no reward.
    eng::RawInput press;
    press.type = eng::RawInput::Type::MouseDown;
    // The y coordinate grows upwards: in a window 600 high this is 300 - 81 = 219, which lies
    // below the middle.
    press.position = {float(shown.width) / 2, float(shown.height) / 2 - 0.135f * float(shown.height)};
    input->Push(press);
    for (int i = 0; i < 5; ++i) win.Frame();
    EXPECT_FALSE(sim->Overlay().visible);
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(rewarded);
    auto after = win.Frame();
    auto q = test::PixelAt(after, 5, after.height / 2);
    auto b = test::PixelAt(before, 5, before.height / 2);
    EXPECT_EQ(q.r, b.r) << "the placeholder is gone";
    eng::Services::Reset();
}

}  // namespace
