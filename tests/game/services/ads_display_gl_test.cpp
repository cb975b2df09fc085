// The ad manager in a window: its interstitial and rewarded requests put up the desktop
// placeholders, and each callback arrives when the player closes the placeholder with its button.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input.h"
#include "game/flow/game_settings.h"
#include "game/services/ads_display.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/services.h"
#include "support/gl_window.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

using game::AdsDisplay;

// Has no behaviour; it is the component that the callbacks below are tied to.
class AdsWindowCaller : public eng::Component {};
// The scene text in the test creates the component by this type name.
ENG_COMPONENT(AdsWindowCaller);

// Presses the placeholder's button (below the middle of the window) and lets go a frame later.
void PressClose(test::World& world, test::GlWindow& win, const eng::Image& frame) {
    // The frame serves just for its size. The release is queued but not yet processed when this
    // returns, so the caller has to run more frames before the placeholder can close.
    auto* input = world.engine.System<eng::InputSystem>();
    eng::RawInput press;
    press.type = eng::RawInput::Type::MouseDown;
    // The vertical position grows upwards: in a window 720 high the press lands at 360 - 97.2 =
    // 262.8.
    press.position = {float(frame.width) / 2, float(frame.height) / 2 - 0.135f * float(frame.height)};
    input->Push(press);
    win.Frame();
    // Copying the press keeps the release at the same point, over the same button.
    eng::RawInput release = press;
    release.type = eng::RawInput::Type::MouseUp;
    input->Push(release);
}

TEST(AdsDisplayWindow, PlaceholdersShowAndCallbacksArriveWhenTheyClose) {
    test::TempDir dir;
    dir.Write("project.json", R"({"appId": "test", "bootScene": "Level", "settings": {"ads": {
        "interstitialAdUnitId": "00000000000000a1", "rewardedAdUnitId": "00000000000000c1",
        "bannerAdUnitId": "00000000000000b1"}, "http": {"probeUrl": ""}}})");
    dir.Write("resources/GameSettings.json", R"({"adsOff": false})");
    dir.Write("scenes/Level.json", R"({"objects": [{"name": "Ads", "components": [{"type": "AdsDisplay"}]},
                                                   {"name": "Caller", "components": [{"type": "AdsWindowCaller"}]}]})");
    game::GameSettings::ForgetInstance();
    test::World world(dir.Path());
    test::GlWindow win;
    REQUIRE_GL(win, world.engine);
    eng::Services::Reset();
    // Has to come after the reset and before the scene load, because the manager in the scene
    // starts the mediation service.
    eng::Services::UseDesktopPlaceholders(true);
    ASSERT_TRUE(world.engine.LoadSceneNow("Level"));
    auto* sim = dynamic_cast<eng::SimMediation*>(&eng::Services::Mediation());
    ASSERT_NE(sim, nullptr);
    for (int i = 0; i < 120 && !(AdsDisplay::InterstitialReady() && sim->IsRewardedReady("00000000000000c1")); ++i)
        win.Frame();
    ASSERT_TRUE(AdsDisplay::InterstitialReady());
    ASSERT_NE(sim->ShownBanner(), nullptr) << "the banner bar is up";
    auto* caller = eng::Scene::FindFirst<AdsWindowCaller>();

    int closed = 0;
    AdsDisplay::ShowInterstitial(game::InterstitialClosed(caller, [&] { ++closed; }), "ads_on_levelend");
    win.Frame();
    eng::Image shown = win.Frame();
    ASSERT_TRUE(sim->Overlay().visible);
    EXPECT_EQ(sim->Overlay().format, eng::AdFormat::Interstitial);
    const test::Rgb dark = test::PixelAt(shown, 5, shown.height / 2);
    // The sum of the three channels can reach 765, so below 100 is close to black.
    EXPECT_LT(dark.r + dark.g + dark.b, 100) << "the placeholder covers the game";
    for (int i = 0; i < 10; ++i) win.Frame();
    EXPECT_EQ(closed, 0) << "nothing before the player closes it";
    PressClose(world, win, shown);
    for (int i = 0; i < 5; ++i) win.Frame();
    EXPECT_FALSE(sim->Overlay().visible);
    EXPECT_EQ(closed, 1);

    for (int i = 0; i < 120 && !sim->IsRewardedReady("00000000000000c1"); ++i) win.Frame();
    int granted = 0;
    // A grant adds 1 and a refusal adds 100, so the total tells both the number and the kind of
    // calls: two grants make 2, one of each makes 101, and just a single grant makes 1.
    AdsDisplay::ShowRewarded(game::RewardedClosed(caller, [&](bool g) { granted += g ? 1 : 100; }));
    win.Frame();
    shown = win.Frame();
    ASSERT_TRUE(sim->Overlay().visible);
    EXPECT_EQ(sim->Overlay().format, eng::AdFormat::Rewarded);
    EXPECT_EQ(granted, 0);
    PressClose(world, win, shown);  // before the countdown ends: closed early
    for (int i = 0; i < 5; ++i) win.Frame();
    EXPECT_FALSE(sim->Overlay().visible);
    EXPECT_EQ(granted, 1) << "one callback, granted, at the close";
    // Gives a late second callback of either kind time to show up in the counts.
    for (int i = 0; i < 10; ++i) win.Frame();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(granted, 1);
    eng::Services::Reset();
    game::GameSettings::ForgetInstance();
}

}  // namespace
