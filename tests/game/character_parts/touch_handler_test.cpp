// The player's pointer handling and drag joystick: press, drag threshold, release, cancel,
// mouse over touch, the joystick's anchor, leash and direction signs.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/input/input_script.h"
#include "support/game_player_world.h"

using eng::RawInput;
using eng::Vec3;
using Type = eng::RawInput::Type;

namespace {

class GamePlayerTouch : public ::testing::Test {
protected:
    explicit GamePlayerTouch(const std::string& settings = "{}") : w(settings) {
        events = w.AddEventSystem(10);
        touch = w.AddTouchHandler();
        input = w.E().CreateObject("Joystick")->AddComponent<game::UserCharacterInput>();
        input->touchHandler = touch;
        w.Run();
    }

    // A held mouse moved to (x, y), applied at the next frame.
    void MoveMouse(float x, float y) { w.Mouse(Type::MouseMove, x, y); }
    void Step() { w.Run(); }
    // The joystick read once, as the move state does every frame.
    Vec3 Read() { return input->movingDirection(); }
    void ExpectState(bool drag, bool up, Vec3 position, const char* what) {
        EXPECT_EQ(touch->dragActive(), drag) << what;
        EXPECT_EQ(touch->touchUp(), up) << what;
        EXPECT_EQ(touch->touchPosition(), position) << what << ": (" << touch->touchPosition().x << ", "
                                                    << touch->touchPosition().y << ")";
    }
    // Press at `from`, then move past the threshold to `to`: the drag starts there.
    void StartMouseDrag(Vec3 from, Vec3 to) {
        w.Mouse(Type::MouseDown, from.x, from.y);
        Step();
        MoveMouse(to.x, to.y);
        Step();
        ASSERT_TRUE(touch->dragActive());
    }

    test::GameWorld w;
    eng::EventSystem* events = nullptr;
    game::TouchHandler* touch = nullptr;
    game::UserCharacterInput* input = nullptr;
};

// ---------------------------------------------------------------- handler

TEST_F(GamePlayerTouch, MouseTapSetsTouchUpForOneUpdateAndNeverDrags) {
    // Down and up within one frame reach the game over two frames.
    w.Mouse(Type::MouseDown, 40, 50);
    w.Mouse(Type::MouseUp, 41, 50);
    Step();
    ExpectState(false, false, {40, 50, 0}, "press frame: only the press point is stored");
    EXPECT_EQ(Read(), Vec3::Zero());
    Step();
    ExpectState(false, true, {40, 50, 0}, "release frame");
    EXPECT_EQ(Read(), Vec3::Zero());
    Step();
    ExpectState(false, false, {40, 50, 0}, "one update only");
}

TEST_F(GamePlayerTouch, FingerTapSetsTouchUpForOneUpdateAndNeverDrags) {
    w.MousePresent(false);
    w.Finger(Type::TouchDown, 3, 70, 80);
    w.Finger(Type::TouchUp, 3, 70, 80);
    Step();
    ExpectState(false, false, {70, 80, 0}, "began");
    Step();
    ExpectState(false, true, {70, 80, 0}, "ended");
    Step();
    ExpectState(false, false, {70, 80, 0}, "no touch left");
    EXPECT_EQ(Read(), Vec3::Zero());
}

TEST_F(GamePlayerTouch, DragStartsAtTheThresholdAndThenFollows) {
    struct Case {
        int threshold;
        float travel;  // along x from the press point
        bool drags;
    };
    const Case cases[] = {
        {10, 9.99f, false},
        {10, 10.0f, true},  // at least the threshold
        {10, 25.0f, true},
        {25, 24.0f, false},
        {0, 0.0f, true},    // 0: any held pointer drags at its first update after the press
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "threshold " << c.threshold << ", travel " << c.travel);
        events->dragThreshold = c.threshold;
        w.Mouse(Type::MouseDown, 100, 100);
        Step();
        EXPECT_FALSE(touch->dragActive()) << "the press frame never tests the threshold";
        MoveMouse(100 + c.travel, 100);
        Step();
        EXPECT_EQ(touch->dragActive(), c.drags);
        EXPECT_EQ(touch->touchPosition(), (c.drags ? Vec3(100 + c.travel, 100, 0) : Vec3(100, 100, 0)))
            << "the press point stays until the drag is recognised";
        if (c.drags) {
            MoveMouse(300, 20);
            Step();
            EXPECT_EQ(touch->touchPosition(), Vec3(300, 20, 0)) << "during a drag: the latest position";
        }
        w.Mouse(Type::MouseUp, 300, 20);
        Step();
        EXPECT_FALSE(touch->dragActive());
        EXPECT_TRUE(touch->touchUp());
        Step();
    }
}

TEST_F(GamePlayerTouch, ThresholdIsMeasuredFromThePressNotFromTheLastPosition) {
    w.Mouse(Type::MouseDown, 100, 100);
    Step();
    for (float x : {104.0f, 108.0f, 109.5f}) {  // small steps, each under the threshold
        MoveMouse(x, 100);
        Step();
        EXPECT_FALSE(touch->dragActive()) << x;
    }
    MoveMouse(106, 108);  // 10 from the press point, diagonally
    Step();
    EXPECT_TRUE(touch->dragActive());
    EXPECT_EQ(touch->touchPosition(), Vec3(106, 108, 0));
}

TEST_F(GamePlayerTouch, ThresholdIsReadAtEveryTest) {
    w.Mouse(Type::MouseDown, 0, 0);
    Step();
    MoveMouse(30, 0);
    Step();
    EXPECT_TRUE(touch->dragActive()) << "30 >= 10";
    w.Mouse(Type::MouseUp, 30, 0);
    Step();

    events->dragThreshold = 50;
    w.Mouse(Type::MouseDown, 0, 0);
    Step();
    MoveMouse(30, 0);
    Step();
    EXPECT_FALSE(touch->dragActive()) << "the raised threshold holds at once";
    events->dragThreshold = 20;
    Step();  // held still: the next test uses the lowered value
    EXPECT_TRUE(touch->dragActive());
}

TEST_F(GamePlayerTouch, TouchDragFollowsTheFirstFingerOnly) {
    w.MousePresent(false);
    w.Finger(Type::TouchDown, 1, 100, 100);
    Step();
    w.Finger(Type::TouchDown, 2, 500, 500);  // a second finger
    w.Finger(Type::TouchMove, 1, 100, 130);
    Step();
    ExpectState(true, false, {100, 130, 0}, "first finger dragged");
    w.Finger(Type::TouchMove, 2, 700, 700);
    Step();
    ExpectState(true, false, {100, 130, 0}, "the second finger is ignored");
    w.Finger(Type::TouchUp, 2, 700, 700);
    Step();
    EXPECT_FALSE(touch->touchUp()) << "lifting the second finger is no release";
    EXPECT_TRUE(touch->dragActive());
    w.Finger(Type::TouchUp, 1, 100, 140);
    Step();
    ExpectState(false, true, {100, 130, 0}, "release: the drag ends, the last stored position stays");
}

// A finger that rests reaches the handler as stationary, which is tested like a moving one.
TEST_F(GamePlayerTouch, RestingFingerIsTestedAgainstTheThresholdEveryUpdate) {
    w.MousePresent(false);
    events->dragThreshold = 0;
    w.Finger(Type::TouchDown, 1, 50, 60);
    Step();
    ExpectState(false, false, {50, 60, 0}, "began: only the position");
    Step();
    ASSERT_EQ(w.Input().touches.size(), 1u);
    ASSERT_EQ(w.Input().touches[0].phase, eng::TouchPhase::Stationary);
    ExpectState(true, false, {50, 60, 0}, "threshold 0: a drag at the first update after the press");
    w.Finger(Type::TouchUp, 1, 50, 60);
    Step();
    ExpectState(false, true, {50, 60, 0}, "ended");
    Step();

    events->dragThreshold = 50;
    w.Finger(Type::TouchDown, 2, 100, 100);
    Step();
    w.Finger(Type::TouchMove, 2, 130, 100);
    Step();
    ExpectState(false, false, {100, 100, 0}, "30 px under a threshold of 50");
    events->dragThreshold = 20;
    Step();
    ASSERT_EQ(w.Input().touches[0].phase, eng::TouchPhase::Stationary);
    ExpectState(true, false, {130, 100, 0}, "resting, and now past the lowered threshold");
}

TEST_F(GamePlayerTouch, CancelAndFocusLossEndTheDrag) {
    struct Case {
        const char* what;
        bool mouse;       // a mouse is present
        bool useFinger;   // the drag is made with a finger
        bool focusLoss;
        bool touchUp;  // the lost pointer counts as a release
    };
    const Case cases[] = {
        {"touch canceled", false, true, false, false},
        {"touch lost with the focus", false, true, true, false},
        // The input system lets go of a held button when the focus goes, and reports it as
        // released in that frame.
        {"mouse lost with the focus", true, false, true, true},
        // A finger beside a mouse works the button: a cancel lets go without a release.
        {"finger canceled beside a mouse", true, true, false, false},
        {"finger lost with the focus beside a mouse", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.MousePresent(c.mouse);
        if (!c.useFinger) {
            w.Mouse(Type::MouseDown, 10, 10);
            Step();
            MoveMouse(60, 10);
        } else {
            w.Finger(Type::TouchDown, 4, 10, 10);
            Step();
            w.Finger(Type::TouchMove, 4, 60, 10);
        }
        Step();
        ASSERT_TRUE(touch->dragActive());
        EXPECT_EQ(Read(), Vec3::Zero()) << "the anchor goes down";
        if (c.focusLoss) w.LoseFocus();
        else w.Finger(Type::TouchCancel, 4, 60, 10);
        Step();
        EXPECT_FALSE(touch->dragActive());
        EXPECT_EQ(touch->touchUp(), c.touchUp);
        EXPECT_EQ(Read(), Vec3::Zero());
        EXPECT_EQ(input->joystickAnchor, Vec3::Zero()) << "no drag, no anchor";
        Step();
        EXPECT_FALSE(touch->touchUp());
    }
}

TEST_F(GamePlayerTouch, MouseWinsOverTouchesWhilePresent) {
    // Mouse present (the default, a desktop): the first finger works the left button, so a
    // touchscreen beside a mouse steers, and its drag arrives once.
    w.Finger(Type::TouchDown, 1, 100, 100);
    Step();
    ExpectState(false, false, {100, 100, 0}, "a finger beside a mouse presses");
    w.Finger(Type::TouchMove, 1, 200, 100);
    Step();
    ExpectState(true, false, {200, 100, 0}, "and drags");
    w.Finger(Type::TouchUp, 1, 200, 100);
    Step();
    ExpectState(false, true, {200, 100, 0}, "and releases");
    Step();

    // While the mouse holds the button, fingers change nothing.
    w.Mouse(Type::MouseDown, 10, 10);
    Step();
    w.Finger(Type::TouchDown, 2, 300, 300);
    Step();
    w.Finger(Type::TouchMove, 2, 400, 300);
    Step();
    ExpectState(false, false, {10, 10, 0}, "the mouse keeps the pointer");
    w.Finger(Type::TouchUp, 2, 400, 300);
    Step();
    ExpectState(false, false, {10, 10, 0}, "the finger's release is not the mouse's");
    w.Mouse(Type::MouseUp, 10, 10);
    Step();
    ExpectState(false, true, {10, 10, 0}, "the mouse's own release");

    // Without a mouse, the first touch drives the handler; the mouse is then ignored.
    w.MousePresent(false);
    w.Mouse(Type::MouseDown, 5, 5);
    Step();
    w.Mouse(Type::MouseUp, 5, 5);
    Step();
    ExpectState(false, false, {10, 10, 0}, "the mouse is ignored without presence");
    w.Finger(Type::TouchDown, 1, 100, 100);
    Step();
    ExpectState(false, false, {100, 100, 0}, "the touch is read");
}

// A recorded or hand-written script of finger events needs no "mouse_present" line to steer.
TEST_F(GamePlayerTouch, AFingerScriptSteersWithTheDefaultMouse) {
    const int64_t f = eng::Time::Frame() + 1;
    const std::string text = "{\"frame\": " + std::to_string(f) + R"(, "type": "touch_down", "id": 1, "x": 100, "y": 100})" "\n" +
                             "{\"frame\": " + std::to_string(f + 2) + R"(, "type": "touch_move", "id": 1, "x": 200, "y": 100})" "\n" +
                             "{\"frame\": " + std::to_string(f + 4) + R"(, "type": "touch_up", "id": 1, "x": 200, "y": 100})" "\n";
    std::vector<eng::InputSystem::Scripted> script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::Parse(text, "finger.jsonl", script, error)) << error;
    w.E().System<eng::InputSystem>()->SetScript(script);
    struct Seen {
        bool drag, up;
        float x;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 8; ++i) {
        Step();
        Seen now{touch->dragActive(), touch->touchUp(), touch->touchPosition().x};
        if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
    }
    const std::vector<Seen> expected = {{false, false, 100}, {true, false, 200}, {false, true, 200}, {false, false, 200}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i] == expected[i]) << i << ": drag " << seen[i].drag << " up " << seen[i].up << " x " << seen[i].x;
}

// ---------------------------------------------------------------- joystick

TEST_F(GamePlayerTouch, AnchorIsPlacedAtTheFirstReadOfADrag) {
    StartMouseDrag({100, 100, 0}, {120, 100, 0});
    EXPECT_EQ(Read(), Vec3::Zero()) << "the first read places the anchor";
    EXPECT_EQ(input->joystickAnchor, Vec3(120, 100, 0)) << "where the drag was recognised";
    EXPECT_EQ(Read(), Vec3::Zero()) << "finger still on the anchor";
}

TEST_F(GamePlayerTouch, DirectionSignsMapScreenToWorld) {
    // The result is the forward axis to turn to; the character runs the opposite way, so
    // it travels along the drag: screen x -> world x, screen y -> world z.
    const float r = 0.70710678f;
    struct Case {
        const char* what;
        float dx, dy;   // finger minus anchor, pixels
        Vec3 facing;    // movingDirection
    };
    const Case cases[] = {
        {"right", 50, 0, {-1, 0, 0}},
        {"left", -50, 0, {1, 0, 0}},
        {"up", 0, 50, {0, 0, -1}},
        {"down", 0, -50, {0, 0, 1}},
        {"up-right", 30, 30, {-r, 0, -r}},
        {"short and down-left", -1, -1, {r, 0, r}},  // no dead zone, no scaling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartMouseDrag({400, 400, 0}, {400, 420, 0});
        ASSERT_EQ(Read(), Vec3::Zero());
        MoveMouse(400 + c.dx, 420 + c.dy);
        Step();
        const Vec3 d = Read();
        EXPECT_NEAR(d.x, c.facing.x, 1e-5f);
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_NEAR(d.z, c.facing.z, 1e-5f);
        EXPECT_NEAR(d.Magnitude(), 1.0f, 1e-5f);
        w.Mouse(Type::MouseUp, 0, 0);
        Step();
        EXPECT_EQ(Read(), Vec3::Zero()) << "the release drops the anchor";
        EXPECT_EQ(input->joystickAnchor, Vec3::Zero());
    }
}

TEST_F(GamePlayerTouch, FingerOnTheAnchorThenPastItFlipsAtOnce) {
    StartMouseDrag({100, 100, 0}, {200, 100, 0});
    Read();
    MoveMouse(260, 100);
    Step();
    EXPECT_NEAR(Read().x, -1.0f, 1e-6f);
    MoveMouse(200, 100);  // back on the anchor
    Step();
    EXPECT_EQ(Read(), Vec3::Zero());
    EXPECT_EQ(input->joystickAnchor, Vec3(200, 100, 0)) << "the anchor stays";
    MoveMouse(199, 100);  // one pixel past it
    Step();
    EXPECT_NEAR(Read().x, 1.0f, 1e-6f);
}

TEST_F(GamePlayerTouch, LeashPullsTheAnchorAfterTheFinger) {
    StartMouseDrag({100, 100, 0}, {100, 120, 0});
    Read();  // anchor (100, 120)
    struct Case {
        Vec3 finger;
        Vec3 anchorAfter;
    };
    const Case cases[] = {
        {{370, 120, 0}, {100, 120, 0}},  // exactly 270 away: not beyond, the anchor stays
        {{370.5f, 120, 0}, {100.5f, 120, 0}},  // just beyond: pulled
        {{500, 120, 0}, {230, 120, 0}},  // 400 away: pulled to exactly 270 on the same line
        {{230, 520, 0}, {230, 250, 0}},  // straight up from the new anchor
        {{230, 400, 0}, {230, 250, 0}},  // back inside: nothing moves
    };
    for (const Case& c : cases) {
        MoveMouse(c.finger.x, c.finger.y);
        Step();
        const Vec3 before = input->joystickAnchor;
        const Vec3 expected = (before - c.finger).Normalized();
        const Vec3 d = Read();
        EXPECT_NEAR(d.x, expected.x, 1e-5f) << "the direction of the pulling read is unchanged";
        EXPECT_NEAR(d.z, expected.y, 1e-5f);
        EXPECT_NEAR(input->joystickAnchor.x, c.anchorAfter.x, 1e-3f) << c.finger.x << "," << c.finger.y;
        EXPECT_NEAR(input->joystickAnchor.y, c.anchorAfter.y, 1e-3f) << c.finger.x << "," << c.finger.y;
    }
}

TEST_F(GamePlayerTouch, DragAtTheScreenOriginIsMeasuredFromTheFirstPointAwayFromIt) {
    events->dragThreshold = 0;
    w.Mouse(Type::MouseDown, 0, 0);
    Step();
    Step();  // held still: a drag at threshold 0, recognised at (0, 0)
    ASSERT_TRUE(touch->dragActive());
    EXPECT_EQ(Read(), Vec3::Zero());
    EXPECT_EQ(input->joystickAnchor, Vec3::Zero()) << "an anchor at the origin reads as none";
    MoveMouse(30, 0);
    Step();
    EXPECT_EQ(Read(), Vec3::Zero()) << "placed again, now at (30, 0)";
    EXPECT_EQ(input->joystickAnchor, Vec3(30, 0, 0));
    MoveMouse(60, 0);
    Step();
    EXPECT_NEAR(Read().x, -1.0f, 1e-6f);
}

TEST_F(GamePlayerTouch, ClearKeepsTheAnchor) {
    StartMouseDrag({100, 100, 0}, {100, 150, 0});
    Read();
    input->Clear();  // the move state clears its input at each entry
    EXPECT_EQ(input->joystickAnchor, Vec3(100, 150, 0));
    MoveMouse(100, 200);
    Step();
    EXPECT_NEAR(Read().z, -1.0f, 1e-6f) << "still measured from the old centre";
}

TEST_F(GamePlayerTouch, AnchorMayLandOneFrameAfterTheDragIsRecognised) {
    // The joystick is read once per frame; a read that comes a frame late places the anchor
    // at the finger's later position.
    w.Mouse(Type::MouseDown, 100, 100);
    Step();
    MoveMouse(120, 100);
    Step();
    MoveMouse(150, 100);
    Step();
    EXPECT_EQ(Read(), Vec3::Zero());
    EXPECT_EQ(input->joystickAnchor, Vec3(150, 100, 0));
}

class GamePlayerTouchShortLeash : public GamePlayerTouch {
protected:
    GamePlayerTouchShortLeash() : GamePlayerTouch(R"({"inputControllerRadius": 40})") {}
};

TEST_F(GamePlayerTouchShortLeash, LeashLengthComesFromTheSettings) {
    StartMouseDrag({100, 100, 0}, {100, 120, 0});
    Read();
    MoveMouse(100, 200);
    Step();
    Read();
    EXPECT_NEAR(input->joystickAnchor.y, 160.0f, 1e-3f) << "40 px behind the finger";
    EXPECT_NEAR(input->joystickAnchor.x, 100.0f, 1e-3f);
}

}  // namespace
