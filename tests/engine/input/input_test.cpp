// Input: frame rules of the pointer and touches, scripts replayed through the live path.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>
#include <algorithm>

#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "support/harness.h"

using eng::Input;
using eng::RawInput;
using eng::TouchPhase;

namespace {

// Builds a pointer event and leaves the other fields at their defaults. For mouse events id is the
// button, so without setting it the event is for the default button.
RawInput Mouse(RawInput::Type t, float x, float y) {
    RawInput e;
    e.type = t;
    e.position = {x, y};
    return e;
}
// The same event layout with id as the finger's number.
RawInput Finger(RawInput::Type t, int id, float x, float y) {
    RawInput e = Mouse(t, x, y);
    e.id = id;
    return e;
}

// A compact picture of one frame's input state.
std::string Snapshot() {
    // Three digits for button down, held and released, then the pointer, then each touch as id,
    // phase and position. "010@30,20 t4:1@30,20" is a held button at (30, 20) with finger 4 moved
    // there. The phases print as 0 began, 1 moved, 2 stationary, 3 ended and 4 canceled.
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
    // Tests push raw events into this system, run a frame, and read the outcome through Input's
    // static functions, as game code would.
    eng::InputSystem& Sys() { return *world.engine.System<eng::InputSystem>(); }
    test::World world;
};

// A frame never shows a press and its release together, or code that polls the held state would
// miss a quick click. The release and its position wait for the second frame, and the third shows
// neither.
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

// A key reads as down in the frame its press arrives, once however often it came, and not after.
TEST_F(InputFrames, AKeyIsDownOnlyInTheFrameItWentDown) {
    // Pushes a key press only; no test here sends a matching release.
    auto press = [&](eng::Key k) {
        RawInput e;
        e.type = RawInput::Type::KeyDown;
        e.key = k;
        Sys().Push(e);
    };
    press(eng::Key::D);
    press(eng::Key::D);
    press(eng::Key::A);
    world.RunFrames(1);
    EXPECT_TRUE(Input::KeyDown(eng::Key::D));
    EXPECT_TRUE(Input::KeyDown(eng::Key::A));
    EXPECT_FALSE(Input::KeyDown(eng::Key::S));
    // Looks at the list itself, because KeyDown would answer the same for one entry or two.
    EXPECT_EQ(std::count(Sys().keysDown.begin(), Sys().keysDown.end(), eng::Key::D), 1);
    world.RunFrames(1);
    EXPECT_FALSE(Input::KeyDown(eng::Key::D));
    EXPECT_FALSE(Input::KeyDown(eng::Key::A));
    // D is reported again although no release came in between: the list holds presses of one
    // frame, not keys being held.
    press(eng::Key::D);
    world.RunFrames(1);
    EXPECT_TRUE(Input::KeyDown(eng::Key::D)) << "a new press is down again";
}

// Beside a mouse the first finger also works the left button, once, under the same frame
// rules; it stays a touch too. Without a mouse it is only a touch.
TEST_F(InputFrames, AFingerBesideAMouseWorksTheLeftButton) {
    using T = RawInput::Type;
    // One frame: the events pushed before it and the state expected after it. Steps build on each
    // other, since the world is kept between them.
    struct Step {
        std::vector<RawInput> events;
        const char* expected;  // Snapshot() after the frame
    };
    // Finger 4 lands first and owns the button until it lifts in the third frame; finger 5 stays a
    // plain touch even when it is the only one left. Once 5 lifts, 6 counts as a first finger and
    // presses again. Its down and cancel arrive in one frame and are spread over two. The canceled
    // touch reports (55, 50) while the pointer stays at (50, 50).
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

    // Until now the steps relied on a mouse being present from the start, with no event to say so.
    RawInput absent;
    absent.type = T::MousePresent;
    absent.flag = false;
    Sys().Push(absent);
    Sys().Push(Finger(T::TouchDown, 7, 5, 5));
    world.RunFrames(1);
    // The pointer keeps its last position, and the new finger neither moves it nor presses the
    // button.
    EXPECT_EQ(Snapshot(), "000@50,50 t7:0@5,5") << "no mouse: a touch only";
}

TEST_F(InputFrames, TouchPhasesOverFrames) {
    Sys().Push(Finger(RawInput::Type::TouchDown, 7, 1, 1));
    Sys().Push(Finger(RawInput::Type::TouchDown, 3, 5, 5));
    // As with a mouse click, the tap is stretched: began in this frame, ended in the next, gone in
    // the third.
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
    // Finger 7 is still down but sent nothing this frame, so it falls back from Moved to
    // Stationary.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    // Losing focus cancels every touch and lets go of the mouse.
    Sys().Push(Mouse(RawInput::Type::MouseDown, 0, 0));
    // Gives the press a frame of its own, so the button is held when the focus goes.
    world.RunFrames(1);
    RawInput lost;
    lost.type = RawInput::Type::FocusLost;
    Sys().Push(lost);
    world.RunFrames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    // Losing the focus does report a release, unlike a canceled finger, which lets go of the
    // button silently.
    EXPECT_TRUE(Input::MouseButtonUp(0));
    // Odd sequences: moves and ends of unknown fingers, a repeated press.
    Sys().Push(Finger(RawInput::Type::TouchMove, 99, 1, 1));
    Sys().Push(Finger(RawInput::Type::TouchUp, 98, 1, 1));
    // A release with no button held must not be reported as one.
    Sys().Push(Mouse(RawInput::Type::MouseUp, 0, 0));
    world.RunFrames(1);
    // Covers two things: the canceled touch 7 is gone a frame later, and the unknown fingers 99
    // and 98 did not create touches.
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::MouseButtonUp(0));
}

TEST_F(InputFrames, PointerGrabHidesThePointer) {
    Sys().Push(Mouse(RawInput::Type::MouseDown, 1, 1));
    // Blocking comes after the press was pushed but before the frame takes it in, and the press
    // must still be hidden.
    Sys().SetPointerBlocked(true);
    world.RunFrames(1);
    EXPECT_FALSE(Input::MouseButtonDown(0));
    Sys().SetPointerBlocked(false);
    // No frame runs after the block is lifted, so the button was tracked as held all along and the
    // block only hid it from readers.
    EXPECT_TRUE(Input::MouseButton(0));
}

TEST(InputScripts, ReplayEqualsLiveInput) {
    // Each pair is a frame number and an event for it. Frame 6 holds a press and its release, and
    // frame 8 a move and a lift, so the replay must also match where events share a frame.
    const std::vector<std::pair<int, RawInput>> events = {
        {2, Mouse(RawInput::Type::MouseDown, 100, 200)}, {3, Mouse(RawInput::Type::MouseMove, 110, 200)},
        {3, Mouse(RawInput::Type::MouseMove, 130, 210)}, {5, Mouse(RawInput::Type::MouseUp, 130, 210)},
        {6, Mouse(RawInput::Type::MouseDown, 5, 5)},     {6, Mouse(RawInput::Type::MouseUp, 5, 5)},
        {7, Finger(RawInput::Type::TouchDown, 1, 9, 9)}, {8, Finger(RawInput::Type::TouchMove, 1, 19, 9)},
        {8, Finger(RawInput::Type::TouchUp, 1, 19, 9)},
    };
    // Pushes the events just before their frame runs. Frames count from 1 here, to line up with
    // the script's numbering.
    auto runLive = [&] {
        test::World w;
        std::vector<std::string> frames;
        // Goes on past the last event, so that endings which take effect in a later frame are
        // compared too.
        for (int f = 1; f <= 10; ++f) {
            for (const auto& [frame, e] : events)
                if (frame == f) w.engine.System<eng::InputSystem>()->Push(e);
            w.RunFrames(1);
            frames.push_back(Snapshot());
        }
        return frames;
    };
    std::string text;
    // The script is made by Format from the same events, so the comparison covers writing and
    // parsing as well as replay.
    for (const auto& [frame, e] : events) text += eng::InputScript::Format(frame, e) + "\n";
    auto runScript = [&] {
        test::World w;
        std::vector<eng::InputSystem::Scripted> script;
        std::string error;
        // A comment line and an empty line are put in front; the parser has to pass over both.
        EXPECT_TRUE(eng::InputScript::Parse("# a comment\n\n" + text, "drag.jsonl", script, error)) << error;
        w.engine.System<eng::InputSystem>()->SetScript(script);
        std::vector<std::string> frames;
        for (int f = 1; f <= 10; ++f) {
            w.RunFrames(1);
            frames.push_back(Snapshot());
        }
        return frames;
    };
    // Compares all ten snapshots, so an event replayed one frame early or late fails even if the
    // end state agrees.
    EXPECT_EQ(runLive(), runScript());
}

TEST(InputScripts, RecordingReplaysTheSameFrames) {
    std::string recorded;
    // Filled in the block below, whose end destroys the recorded world. The replay world is then
    // the only one alive when its snapshots are taken.
    std::vector<std::string> live;
    {
        test::World w;
        auto* sys = w.engine.System<eng::InputSystem>();
        // The system supplies the frame number along with the event, so the recording needs no
        // clock of its own. Both captured strings outlive the world that calls this.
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
    // An ASSERT, as replaying a script that did not parse would only add confusing differences.
    ASSERT_TRUE(eng::InputScript::Parse(recorded, "rec", script, error)) << error;
    w.engine.System<eng::InputSystem>()->SetScript(script);
    std::vector<std::string> replayed;
    for (int i = 0; i < 2; ++i) {
        w.RunFrames(1);
        replayed.push_back(Snapshot());
    }
    EXPECT_EQ(live, replayed);
}

// Every key has its own name and reads back from it; the letters are named by their upper-case
// letter, in alphabetical order, and a script line names them so.
TEST(InputScripts, EveryKeyReadsBackFromItsNameAndTheLettersAreAToZ) {
    std::set<std::string> names;
    // Walks the enum by its integer values, so a value between Escape and Z without a name fails
    // as "Unknown".
    for (int k = int(eng::Key::Escape); k <= int(eng::Key::Z); ++k) {
        const eng::Key key = eng::Key(k);
        const std::string name = eng::KeyName(key);
        EXPECT_NE(name, "Unknown") << k;
        // insert reports false for a name already in the set, which is how a duplicate shows.
        EXPECT_TRUE(names.insert(name).second) << "two keys named " << name;
        EXPECT_EQ(eng::KeyFromName(name), key) << name;
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        const std::string name(1, c);
        // Takes the letters as consecutive enum values: 'D' is Key::A + 3. A key placed among them
        // would break this.
        const eng::Key key = eng::Key(int(eng::Key::A) + (c - 'A'));
        EXPECT_EQ(eng::KeyName(key), name);
        std::vector<eng::InputSystem::Scripted> out;
        std::string error;
        ASSERT_TRUE(eng::InputScript::Parse(R"({"frame": 3, "type": "key_down", "key": ")" + name + "\"}",
                                            "keys.jsonl", out, error))
            << error;
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].event.key, key) << name;
        // The fields come out in alphabetical order, frame, key, type, although the parsed line
        // had them in another order.
        EXPECT_EQ(eng::InputScript::Format(3, out[0].event), R"({"frame":3,"key":")" + name + R"(","type":"key_down"})");
    }
}

TEST(InputScripts, BadLinesAreReportedWithTheirLine) {
    // expected is a fragment to be found in the error, not the whole message.
    struct Case {
        std::string line;
        std::string expected;
    };
    // Frame 0 is refused because frames start at 1, and 1.5 because it is not whole. The key "d"
    // shows that key names are case-sensitive.
    const Case cases[] = {
        {"not json", "s.jsonl:1: not a JSON object"},
        {R"({"type":"mouse_down","x":1,"y":1})", "\"frame\""},
        {R"({"frame":0,"type":"mouse_down","x":1,"y":1})", "\"frame\""},
        {R"({"frame":1.5,"type":"mouse_down","x":1,"y":1})", "\"frame\""},
        {R"({"frame":1,"type":"jump"})", "unknown or missing \"type\""},
        {R"({"frame":1,"type":"mouse_down","x":"a","y":1})", "\"x\" and \"y\""},
        {R"({"frame":1,"type":"touch_down","x":1,"y":1})", "\"id\""},
        {R"({"frame":1,"type":"key_down","key":"Hyper"})", "unknown key 'Hyper'"},
        {R"({"frame":1,"type":"key_down","key":"d"})", "unknown key 'd'"},
        {R"({"frame":1,"type":"mouse_present"})", "boolean"},
        {R"([1,2,3])", "not a JSON object"},
    };
    for (const auto& c : cases) {
        std::vector<eng::InputSystem::Scripted> out;
        std::string error;
        EXPECT_FALSE(eng::InputScript::Parse(c.line, "s.jsonl", out, error)) << c.line;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // A failed parse must leave no events behind for the caller to replay by mistake.
        EXPECT_TRUE(out.empty());
    }
}

// Values that fit the JSON number but not the event's field are refused, never cast: a float
// beyond range would become infinity, which the recorder then writes as null.
TEST(InputScripts, ValuesBeyondTheirFieldsAreRefusedWithTheirLine) {
    struct Case {
        std::string line;
        std::string expected;
    };
    // Values sit just past a limit where that matters: 3.4028236e38 is slightly above the largest
    // float, 2147483648 is 2^31 and 9223372036854775808 is 2^63, each one more than its signed
    // type holds. 1e309 does not even fit a double, so it is refused as a JSON number, with a
    // different message, before any field is looked at.
    const Case cases[] = {
        {R"({"frame":1,"type":"mouse_move","x":1e39,"y":1})", "\"x\" is beyond the range of a float"},
        {R"({"frame":1,"type":"touch_down","id":1,"x":1,"y":-1e39})", "\"y\" is beyond the range of a float"},
        {R"({"frame":1,"type":"mouse_down","x":3.4028236e38,"y":1})", "\"x\" is beyond the range of a float"},
        {R"({"frame":1,"type":"mouse_down","x":1e309,"y":1})", "number out of range"},
        {R"({"frame":-1e309,"type":"focus_lost"})", "number out of range"},
        {R"({"frame":9223372036854775808,"type":"focus_lost"})", "\"frame\" must be a whole number"},
        {R"({"frame":1e19,"type":"focus_lost"})", "\"frame\" must be a whole number"},
        {R"({"frame":2.5,"type":"focus_lost"})", "\"frame\" must be a whole number"},
        {R"({"frame":1,"type":"touch_down","id":2147483648,"x":1,"y":1})", "\"id\" must be a whole number"},
        {R"({"frame":1,"type":"touch_up","id":-1,"x":1,"y":1})", "\"id\" must be a whole number"},
        {R"({"frame":1,"type":"touch_move","id":0.5,"x":1,"y":1})", "\"id\" must be a whole number"},
        {R"({"frame":1,"type":"mouse_up","button":3e9,"x":1,"y":1})", "\"button\" must be a whole number"},
        {R"({"frame":1,"type":"mouse_up","button":1.25,"x":1,"y":1})", "\"button\" must be a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<eng::InputSystem::Scripted> out;
        std::string error;
        // A good line first: the error names the line it is on.
        EXPECT_FALSE(eng::InputScript::Parse("{\"frame\":1,\"type\":\"focus_lost\"}\n" + c.line, "s.jsonl", out, error));
        EXPECT_EQ(error.rfind("s.jsonl:2: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // The valid first line is not handed out either: one bad line refuses the whole script.
        EXPECT_TRUE(out.empty());
    }
}

// Everything the recorder can write reads back as the same event, floats to the last bit.
TEST(InputScripts, EveryRecordedEventReadsBackExactly) {
    using T = RawInput::Type;
    // Picked to be hard to print and read back: a negative zero, 0.1 with no exact binary form,
    // the largest and smallest normal values, and denormals such as 1e-40. 16777217 is 2^24 + 1,
    // which a float cannot hold, so it is stored as 16777216.
    const float extremes[] = {0.0f,           -0.0f,          0.1f,          -1234.5678f,
                              FLT_MAX,        -FLT_MAX,       FLT_MIN,       std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(),     1e-40f,
                              16777217.0f,    3.4028233e38f};
    std::vector<std::pair<int64_t, RawInput>> events;
    int64_t frame = 1;
    // Gives each event a frame of its own, counting up from 1, so a swapped or lost line shows up
    // in the frame numbers too.
    auto add = [&](RawInput e) { events.emplace_back(frame++, std::move(e)); };
    for (float v : extremes) {
        for (T t : {T::MouseDown, T::MouseUp, T::MouseMove}) {
            for (int button : {0, 1, 2}) {
                RawInput e = Mouse(t, v, -v);
                // For mouse events the button travels in id.
                e.id = button;
                add(e);
            }
        }
        for (T t : {T::TouchDown, T::TouchMove, T::TouchUp, T::TouchCancel})
            for (int id : {0, 7, 0x7fffffff}) add(Finger(t, id, -v, v));
    }
    for (int k = int(eng::Key::Escape); k <= int(eng::Key::F12); ++k) {
        RawInput e;
        e.type = T::KeyDown;
        e.key = eng::Key(k);
        add(e);
    }
    // The text must survive JSON escaping: UTF-8 sequences of two, three and four bytes, quotes,
    // backslashes and control characters. Line breaks matter most, as a raw one would split the
    // event over two script lines. The last string looks like a script line itself and must stay
    // plain text.
    for (const char* text : {"", "a", "h\xc3\xa9llo \xe2\x9c\x93 \xf0\x9f\x99\x82", "\"quoted\" \\back\\slash\\",
                             "tab\tline\nend\r", "\x01\x1f/\x7f", "{\"frame\":1}"}) {
        RawInput e;
        e.type = T::Text;
        e.text = text;
        add(e);
    }
    for (bool present : {true, false}) {
        RawInput e;
        e.type = T::MousePresent;
        e.flag = present;
        add(e);
    }
    RawInput lost;
    lost.type = T::FocusLost;
    add(lost);
    // Added directly rather than through add, to use the largest frame number. 2^63 - 1 has no
    // exact double, so a reader that went through floating point would not return it.
    events.emplace_back(std::numeric_limits<int64_t>::max(), lost);

    std::string text;
    for (const auto& [f, e] : events) text += eng::InputScript::Format(f, e) + "\n";
    std::vector<eng::InputSystem::Scripted> script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::Parse(text, "rec.jsonl", script, error)) << error;
    // Must hold before the loop, which indexes both lists with the same i.
    ASSERT_EQ(script.size(), events.size());
    // Compares the raw bits, because == treats 0.0 and -0.0 as equal and would hide a lost sign.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    for (size_t i = 0; i < events.size(); ++i) {
        const RawInput& want = events[i].second;
        const RawInput& got = script[i].event;
        SCOPED_TRACE(eng::InputScript::Format(events[i].first, want));
        EXPECT_EQ(script[i].frame, events[i].first);
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(bits(got.position.x), bits(want.position.x));
        EXPECT_EQ(bits(got.position.y), bits(want.position.y));
        // From here on, fields the event type does not use are compared as well; they must come
        // back with the defaults they had.
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.key, want.key);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.flag, want.flag);
    }
}

// Values no backend makes still leave a line that loads: one unreadable line would lose the
// whole recording.
TEST(InputScripts, RecordedLinesLoadEvenForValuesNoBackendMakes) {
    // JSON has no way to write infinity or NaN as a number, so Format has to replace them with
    // something the parser accepts.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        RawInput event;
        // States what the replaced value must read back as, since it cannot equal the one that was
        // written.
        std::function<void(const RawInput&)> check;
    };
    RawInput badText;
    badText.type = RawInput::Type::Text;
    // The bytes ff and fe never occur in valid UTF-8.
    badText.text = "ok \xff\xfe end";
    // Infinity becomes the largest float with its sign kept, NaN becomes 0, and each invalid byte
    // turns into one replacement character, so two bytes give two. The rest of the event, such as
    // y = 2 beside the NaN, is unchanged.
    const Case cases[] = {
        {Mouse(RawInput::Type::MouseMove, inf, -inf),
         [](const RawInput& e) { EXPECT_EQ(e.position.x, FLT_MAX); EXPECT_EQ(e.position.y, -FLT_MAX); }},
        {Finger(RawInput::Type::TouchDown, 3, std::nanf(""), 2),
         [](const RawInput& e) { EXPECT_EQ(e.position.x, 0.0f); EXPECT_EQ(e.position.y, 2.0f); }},
        {badText, [](const RawInput& e) { EXPECT_EQ(e.text, "ok \xef\xbf\xbd\xef\xbf\xbd end"); }},
    };
    for (const auto& c : cases) {
        const std::string line = eng::InputScript::Format(5, c.event);
        SCOPED_TRACE(line);
        std::vector<eng::InputSystem::Scripted> script;
        std::string error;
        // The line is parsed without a newline at its end, which the other tests add themselves.
        ASSERT_TRUE(eng::InputScript::Parse(line, "rec.jsonl", script, error)) << error;
        ASSERT_EQ(script.size(), 1u);
        EXPECT_EQ(script[0].frame, 5);
        EXPECT_EQ(script[0].event.type, c.event.type);
        c.check(script[0].event);
    }
}

}  // namespace
