// SDL events as the engine sees them: y flipped, touch coordinates scaled, the events SDL
// makes up between mouse and touch dropped, a finger beside a mouse working the button.
#include <string>

#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/input.h"
#include "engine/window/sdl_window.h"
#include "support/gl_window.h"
#include "support/harness.h"

namespace {

SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

SDL_Event Finger(Uint32 type, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = 5;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(WindowInput, TranslationFlipsAndScales) {
    // A high-density window: 540 x 960 points drawn into 1080 x 1920 pixels.
    eng::WindowMetrics m{540, 960, 1080, 1920};
    eng::RawInput r;
    ASSERT_TRUE(eng::TranslateSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 900), m, r));
    EXPECT_EQ(r.type, eng::RawInput::Type::MouseDown);
    EXPECT_EQ(r.position, eng::Vec2(200, 120)) << "pixels, y up";
    ASSERT_TRUE(eng::TranslateSdlEvent(Finger(SDL_FINGERDOWN, 0.25f, 0.25f), m, r));
    EXPECT_EQ(r.type, eng::RawInput::Type::TouchDown);
    EXPECT_EQ(r.position, eng::Vec2(270, 1440));
    // Made-up duplicates are dropped.
    EXPECT_FALSE(eng::TranslateSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID), m, r));
    EXPECT_FALSE(eng::TranslateSdlEvent(Finger(SDL_FINGERDOWN, 0.5f, 0.5f, SDL_MOUSE_TOUCHID), m, r));
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.keysym.sym = SDLK_ESCAPE;
    repeat.key.repeat = 1;
    EXPECT_FALSE(eng::TranslateSdlEvent(repeat, m, r)) << "key repeats are not new presses";
}

// SDL names letter keys by their lower-case character; each reaches the game as its own key,
// a held letter only once, and keys the game has no name for not at all.
TEST(WindowInput, LetterKeysArriveAsTheirKeys) {
    const eng::WindowMetrics m{540, 960, 540, 960};
    auto key = [](SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    };
    eng::RawInput r;
    for (char c = 'a'; c <= 'z'; ++c) {
        ASSERT_TRUE(eng::TranslateSdlEvent(key(SDL_Keycode(c)), m, r)) << c;
        EXPECT_EQ(r.type, eng::RawInput::Type::KeyDown);
        EXPECT_EQ(std::string(eng::KeyName(r.key)), std::string(1, char(c - 'a' + 'A'))) << c;
        EXPECT_FALSE(eng::TranslateSdlEvent(key(SDL_Keycode(c), true), m, r)) << "a repeat of " << c;
    }
    for (SDL_Keycode other : {SDL_Keycode(SDLK_0), SDL_Keycode(SDLK_LSHIFT), SDL_Keycode(SDLK_BACKQUOTE),
                              SDL_Keycode(SDLK_LEFTBRACKET), SDL_Keycode(SDLK_F4)})
        EXPECT_FALSE(eng::TranslateSdlEvent(key(other), m, r)) << other;
}

TEST(WindowInput, ADragThroughTheWindowIsSeenOnce) {
    test::World world;
    test::GlWindow win;
    REQUIRE_GL(win, world.engine);
    const auto& m = win.window->Metrics();
    // Let whatever the display sends at start-up (pointer position, focus) pass first.
    for (int i = 0; i < 3; ++i) {
        win.window->PumpEvents(world.engine);
        world.RunFrames(1);
    }
    // The drag arrives twice, once as mouse and once as SDL's synthesised touch.
    SDL_Event down = MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    SDL_Event fakeTouch = Finger(SDL_FINGERDOWN, 0.5f, 0.5f, SDL_MOUSE_TOUCHID);
    SDL_PushEvent(&down);
    SDL_PushEvent(&fakeTouch);
    win.window->PumpEvents(world.engine);
    world.RunFrames(1);
    EXPECT_TRUE(eng::Input::MouseButtonDown(0));
    EXPECT_EQ(eng::Input::TouchCount(), 0);
    float scale = float(m.drawableHeight) / float(m.windowHeight);
    EXPECT_NEAR(eng::Input::MousePosition().y, float(m.drawableHeight) - 20 * scale, 0.01f);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 30;
    move.motion.y = 20;
    SDL_Event fakeMouse{};
    fakeMouse.type = SDL_MOUSEMOTION;
    fakeMouse.motion.which = SDL_TOUCH_MOUSEID;
    fakeMouse.motion.x = 500;
    SDL_PushEvent(&move);
    SDL_PushEvent(&fakeMouse);
    win.window->PumpEvents(world.engine);
    world.RunFrames(1);
    EXPECT_NEAR(eng::Input::MousePosition().x, 30 * scale, 0.01f);
    auto* sys = world.engine.System<eng::InputSystem>();
    for (const auto& e : sys->AppliedThisFrame()) EXPECT_NE(e.position.x, 500 * scale) << "the synthesised move got through";
}

// A touchscreen beside a mouse: SDL's real finger events reach the game as the left button
// (once: the button events SDL makes up from a touch stay dropped) and as a touch.
TEST(WindowInput, AFingerBesideAMouseSteersOnce) {
    test::World world;
    test::GlWindow win;
    REQUIRE_GL(win, world.engine);
    const auto& m = win.window->Metrics();
    for (int i = 0; i < 3; ++i) {
        win.window->PumpEvents(world.engine);
        world.RunFrames(1);
    }
    ASSERT_TRUE(eng::Input::MousePresent());
    auto* sys = world.engine.System<eng::InputSystem>();
    auto mouseEvents = [&](eng::RawInput::Type type) {
        int n = 0;
        for (const auto& e : sys->AppliedThisFrame()) n += e.type == type;
        return n;
    };
    const float w = float(m.drawableWidth), h = float(m.drawableHeight);
    struct Step {
        Uint32 type;
        float x, y;  // normalised, y down, as SDL reports fingers
        bool held, up;
    };
    const Step steps[] = {
        {SDL_FINGERDOWN, 0.25f, 0.5f, true, false},
        {SDL_FINGERMOTION, 0.5f, 0.25f, true, false},
        {SDL_FINGERUP, 0.5f, 0.25f, false, true},
    };
    for (const Step& st : steps) {
        SDL_Event finger = Finger(st.type, st.x, st.y);
        SDL_Event madeUp = st.type == SDL_FINGERDOWN ? MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID)
                           : st.type == SDL_FINGERUP ? MouseButton(SDL_MOUSEBUTTONUP, 1, 1, SDL_TOUCH_MOUSEID)
                                                     : SDL_Event{};
        SDL_PushEvent(&finger);
        if (madeUp.type) SDL_PushEvent(&madeUp);
        win.window->PumpEvents(world.engine);
        world.RunFrames(1);
        SCOPED_TRACE(st.type);
        EXPECT_EQ(eng::Input::MouseButton(0), st.held);
        EXPECT_EQ(eng::Input::MouseButtonUp(0), st.up);
        EXPECT_NEAR(eng::Input::MousePosition().x, st.x * w, 0.01f);
        EXPECT_NEAR(eng::Input::MousePosition().y, (1 - st.y) * h, 0.01f);
        EXPECT_EQ(eng::Input::TouchCount(), 1);
        const auto mouseType = st.type == SDL_FINGERDOWN ? eng::RawInput::Type::MouseDown
                               : st.type == SDL_FINGERUP ? eng::RawInput::Type::MouseUp
                                                         : eng::RawInput::Type::MouseMove;
        EXPECT_EQ(mouseEvents(mouseType), 1) << "the finger's button event arrives once";
    }
}

}  // namespace
