// The home screen's buttons pressed through an input script on the real canvas of the first
// level, headless: the colour steps stop at both ends, and Play closes the home screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/time.h"
#include "game/flow/profile.h"
#include "game/ui/home_screen.h"
#include "support/home_clicks.h"
#include "support/saved_prefs.h"

namespace {

// The button places are worked out first and turned into a script of clicks, each carrying the
// frame it belongs to and the colour expected after it. The world then plays that script as input,
// while the test itself presses nothing: it waits for each click's frame to pass and reads the
// profile and the screen's canvas group.
TEST(GameHomeButtons, AScriptStepsTheColoursBetweenBothEndsAndPlayClosesTheScreen) {
    const test::HomeButtons buttons = test::LayOutHomeButtons(540, 960);
    ASSERT_TRUE(buttons.found);

    test::SavedPrefs prefs;
    const eng::DisplaySize before = eng::App::Display();
    eng::App::SetDisplay(540, 960);
    // Dropped here and again once the world's block has ended, so no settings instance is carried
    // into this test or out of it.
    game::GameSettings::ForgetInstance();
    {
        test::World world{ARENA_SOURCE_ASSETS};
        std::vector<test::HomeClick> clicks;
        const std::string text = test::HomeClickScript(buttons, 10, 8, &clicks);
        std::vector<eng::InputSystem::Scripted> script;
        std::string error;
        ASSERT_TRUE(eng::InputScript::Parse(text, "home.jsonl", script, error)) << error;
        world.engine.System<eng::InputSystem>()->SetScript(script);
        ASSERT_TRUE(world.engine.LoadSceneNow("Level01_ARENA"));
        auto* home = world.engine.FindFirst<game::HomeScreen>();
        auto* profile = world.engine.FindFirst<game::Profile>();
        ASSERT_TRUE(home && profile);
        EXPECT_EQ(profile->playerColor(), 0);
        for (const test::HomeClick& click : clicks) {
            // Waits until the frame counter is past the click's frame: a click for frame 10 is
            // checked at frame 11 or later.
            ASSERT_TRUE(world.RunUntil([&] { return eng::Time::Frame() > click.frame; }, 200));
            EXPECT_EQ(profile->playerColor(), click.colourAfter) << click.what;
            const bool closed = home->canvasGroup->alpha == 0.0f && !home->canvasGroup->blocksRaycasts;
            EXPECT_EQ(closed, std::string(click.what) == "play") << click.what;
        }
        // Colours count from 0, so with three of them the last is 2.
        EXPECT_EQ(clicks[clicks.size() - 3].colourAfter, buttons.colours - 1) << "the last colour was reached";
    }
    game::GameSettings::ForgetInstance();
    eng::App::SetDisplay(before.width, before.height);
}

}  // namespace
