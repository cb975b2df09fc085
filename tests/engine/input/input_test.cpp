// Input: frame rules of the pointer and touches, scripts replayed through the live path.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "support/harness.h"

using eng::Input;
using eng::RawInput;
using eng::TouchPhase;

namespace {

RawInput Mouse(RawInput::Type t, float x, float y) {
    RawInput e;
    e.type = t;
    e.position = {x, y};
    return e;
}
RawInput Finger(RawInput::Type t, int id, float x, float y) {
    RawInput e = Mouse(t, x, y);
    e.id = id;
    return e;
}

// A compact picture of one frame's input state.
std::string Snapshot() {
    std::string s = eng::Str(Input::MouseButtonDown(0), Input::MouseButton(0), Input::MouseButtonUp(0), "@",
                             Input::MousePosition().x, ",", Input::MousePosition().y);
    for (int i = 0; i < Input::TouchCount(); ++i) {
        auto t = Input::GetTouch(i);
        s += eng::Str(" t", t.fingerId, ":", int(t.phase), "@", t.position.x, ",", t.position.y);
    }
    return s;
}

class InputFrames : public ::testing::Test {
protected:
    eng::InputSystem& Sys() { return *world.engine.System<eng::InputSystem>(); }
    test::World world;
};

TEST_F(InputFrames, PressAndReleaseInOneFrameSpanTwoFrames) {
    Sys().Push(Mouse(RawInput::Type::MouseDown, 10, 20));
    Sys().Push(Mouse(RawInput::Type::MouseUp, 12, 22));
    world.RunFrames(1);
    EXPECT_TRUE(Input::MouseButtonDown(0));
    EXPECT_TRUE(Input::MouseButton(0));
    EXPECT_FALSE(Input::MouseButtonUp(0));
    EXPECT_EQ(Input::MousePosition(), eng::Vec2(10, 20)) << "the press position is what the frame sees";
    world.RunFrames(1);
    EXPECT_FALSE(Input::MouseButtonDown(0));
    EXPECT_FALSE(Input::MouseButton(0));
    EXPECT_TRUE(Input::MouseButtonUp(0));
    EXPECT_EQ(Input::MousePosition(), eng::Vec2(12, 22));
    world.RunFrames(1);
    EXPECT_FALSE(Input::MouseButtonUp(0));
}

// Beside a mouse the first finger also works the left button, once, under the same frame
// rules; it stays a touch too. Without a mouse it is only a touch.
TEST_F(InputFrames, AFingerBesideAMouseWorksTheLeftButton) {
    using T = RawInput::Type;
    struct Step {
        std::vector<RawInput> events;
        const char* expected;  // Snapshot() after the frame
    };
    const Step steps[] = {
        {{Finger(T::TouchDown, 4, 10, 20), Finger(T::TouchDown, 5, 90, 90)}, "110@10,20 t4:0@10,20 t5:0@90,90"},
        {{Finger(T::TouchMove, 5, 80, 80), Finger(T::TouchMove, 4, 30, 20)}, "010@30,20 t4:1@30,20 t5:1@80,80"},
        {{Finger(T::TouchUp, 4, 31, 20)}, "001@31,20 t4:3@31,20 t5:2@80,80"},
        {{Finger(T::TouchMove, 5, 70, 70)}, "000@31,20 t5:1@70,70"},  // a second finger never takes over
        {{Finger(T::TouchUp, 5, 70, 70), Finger(T::TouchDown, 6, 50, 50), Finger(T::TouchCancel, 6, 55, 50)},
         "110@50,50 t5:3@70,70 t6:0@50,50"},
        {{}, "000@50,50 t6:4@55,50"},  // a cancel lets go without a release
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        for (const RawInput& e : steps[i].events) Sys().Push(e);
        world.RunFrames(1);
        EXPECT_EQ(Snapshot(), steps[i].expected) << "frame " << i;
    }

    RawInput absent;
    absent.type = T::MousePresent;
    absent.flag = false;
    Sys().Push(absent);
    Sys().Push(Finger(T::TouchDown, 7, 5, 5));
    world.RunFrames(1);
    EXPECT_EQ(Snapshot(), "000@50,50 t7:0@5,5") << "no mouse: a touch only";
}

TEST_F(InputFrames, TouchPhasesOverFrames) {
    Sys().Push(Finger(RawInput::Type::TouchDown, 7, 1, 1));
    Sys().Push(Finger(RawInput::Type::TouchDown, 3, 5, 5));
    Sys().Push(Finger(RawInput::Type::TouchUp, 3, 5, 5));  // a tap within one frame
    world.RunFrames(1);
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7) << "ordered by when they began";
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    Sys().Push(Finger(RawInput::Type::TouchMove, 7, 4, 1));
    world.RunFrames(1);
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
    world.RunFrames(1);
    ASSERT_EQ(Input::TouchCount(), 1) << "an ended touch is gone the frame after";
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    // Losing focus cancels every touch and lets go of the mouse.
    Sys().Push(Mouse(RawInput::Type::MouseDown, 0, 0));
    world.RunFrames(1);
    RawInput lost;
    lost.type = RawInput::Type::FocusLost;
    Sys().Push(lost);
    world.RunFrames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::MouseButtonUp(0));
    // Odd sequences: moves and ends of unknown fingers, a repeated press.
    Sys().Push(Finger(RawInput::Type::TouchMove, 99, 1, 1));
    Sys().Push(Finger(RawInput::Type::TouchUp, 98, 1, 1));
    Sys().Push(Mouse(RawInput::Type::MouseUp, 0, 0));
    world.RunFrames(1);
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::MouseButtonUp(0));
}

TEST_F(InputFrames, PointerGrabHidesThePointer) {
    Sys().Push(Mouse(RawInput::Type::MouseDown, 1, 1));
    Sys().SetPointerBlocked(true);
    world.RunFrames(1);
    EXPECT_FALSE(Input::MouseButtonDown(0));
    Sys().SetPointerBlocked(false);
    EXPECT_TRUE(Input::MouseButton(0));
}

TEST(InputScripts, ReplayEqualsLiveInput) {
    const std::vector<std::pair<int, RawInput>> events = {
        {2, Mouse(RawInput::Type::MouseDown, 100, 200)}, {3, Mouse(RawInput::Type::MouseMove, 110, 200)},
        {3, Mouse(RawInput::Type::MouseMove, 130, 210)}, {5, Mouse(RawInput::Type::MouseUp, 130, 210)},
        {6, Mouse(RawInput::Type::MouseDown, 5, 5)},     {6, Mouse(RawInput::Type::MouseUp, 5, 5)},
        {7, Finger(RawInput::Type::TouchDown, 1, 9, 9)}, {8, Finger(RawInput::Type::TouchMove, 1, 19, 9)},
        {8, Finger(RawInput::Type::TouchUp, 1, 19, 9)},
    };
    auto runLive = [&] {
        test::World w;
        std::vector<std::string> frames;
        for (int f = 1; f <= 10; ++f) {
            for (const auto& [frame, e] : events)
                if (frame == f) w.engine.System<eng::InputSystem>()->Push(e);
            w.RunFrames(1);
            frames.push_back(Snapshot());
        }
        return frames;
    };
    std::string text;
    for (const auto& [frame, e] : events) text += eng::InputScript::Format(frame, e) + "\n";
    auto runScript = [&] {
        test::World w;
        std::vector<eng::InputSystem::Scripted> script;
        std::string error;
        EXPECT_TRUE(eng::InputScript::Parse("# a comment\n\n" + text, "drag.jsonl", script, error)) << error;
        w.engine.System<eng::InputSystem>()->SetScript(script);
        std::vector<std::string> frames;
        for (int f = 1; f <= 10; ++f) {
            w.RunFrames(1);
            frames.push_back(Snapshot());
        }
        return frames;
    };
    EXPECT_EQ(runLive(), runScript());
}

TEST(InputScripts, RecordingReplaysTheSameFrames) {
    std::string recorded;
    std::vector<std::string> live;
    {
        test::World w;
        auto* sys = w.engine.System<eng::InputSystem>();
        sys->SetRecorder([&](int64_t frame, const RawInput& e) { recorded += eng::InputScript::Format(frame, e) + "\n"; });
        sys->Push(Mouse(RawInput::Type::MouseDown, 3, 4));
        w.RunFrames(1);
        live.push_back(Snapshot());
        sys->Push(Mouse(RawInput::Type::MouseUp, 3, 4));
        w.RunFrames(1);
        live.push_back(Snapshot());
    }
    test::World w;
    std::vector<eng::InputSystem::Scripted> script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::Parse(recorded, "rec", script, error)) << error;
    w.engine.System<eng::InputSystem>()->SetScript(script);
    std::vector<std::string> replayed;
    for (int i = 0; i < 2; ++i) {
        w.RunFrames(1);
        replayed.push_back(Snapshot());
    }
    EXPECT_EQ(live, replayed);
}

TEST(InputScripts, BadLinesAreReportedWithTheirLine) {
    struct Case {
        std::string line;
        std::string expected;
    };
    const Case cases[] = {
        {"not json", "s.jsonl:1: not a JSON object"},
        {R"({"type":"mouse_down","x":1,"y":1})", "\"frame\""},
        {R"({"frame":0,"type":"mouse_down","x":1,"y":1})", "\"frame\""},
        {R"({"frame":1.5,"type":"mouse_down","x":1,"y":1})", "\"frame\""},
        {R"({"frame":1,"type":"jump"})", "unknown or missing \"type\""},
        {R"({"frame":1,"type":"mouse_down","x":"a","y":1})", "\"x\" and \"y\""},
        {R"({"frame":1,"type":"touch_down","x":1,"y":1})", "\"id\""},
        {R"({"frame":1,"type":"key_down","key":"Hyper"})", "unknown key 'Hyper'"},
        {R"({"frame":1,"type":"mouse_present"})", "boolean"},
        {R"([1,2,3])", "not a JSON object"},
    };
    for (const auto& c : cases) {
        std::vector<eng::InputSystem::Scripted> out;
        std::string error;
        EXPECT_FALSE(eng::InputScript::Parse(c.line, "s.jsonl", out, error)) << c.line;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
