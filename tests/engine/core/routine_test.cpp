// Routines: inline first step, the waits' frame phases, stopping.
#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/recorder.h"

using test::Journal;
using test::Recorder;

namespace {

// The fixture gives each test a running world and one Recorder component to own its routines. The
// journal is reached through a free function rather than held by the fixture, so entries left by
// one test would show up in the next; it is emptied both before and after.
class Routines : public ::testing::Test {
protected:
    void SetUp() override {
        Journal().clear();
        owner = world.engine.CreateObject("Owner")->AddComponent<Recorder>();
        owner->label = "o";
        // Runs the owner's first frame here, so that whatever it journals while starting up is
        // dropped by the clear that follows. The tests can then compare whole frames exactly.
        world.RunFrames(1);
        Journal().clear();
    }
    void TearDown() override { Journal().clear(); }
    std::vector<std::string> Take() {
        std::vector<std::string> j;
        // Entries containing ".Step" are left out, so the exact comparisons do not depend on how
        // many of them a frame writes.
        for (auto& e : Journal())
            if (e.find(".Step") == std::string::npos) j.push_back(e);
        // Emptying on each call makes the next result cover only what ran since this one.
        Journal().clear();
        return j;
    }
    test::World world;
    Recorder* owner = nullptr;
};


TEST_F(Routines, EachWaitResumesInItsPhase) {
    // The journal shows where a resume lands relative to OnFrame ("o.Frame") and
    // OnAfterFrame ("o.After"): phase 7 resumes sit between them, phase 12 after.
    auto r = [](std::string n) -> eng::Routine {
        // The lambda captures nothing and takes n by value, so the name lives in the coroutine's
        // own frame and outlasts the call that started it.
        Journal().push_back(n + ":0");
        co_await eng::NextFrame();
        Journal().push_back(n + ":next");
        co_await eng::EndOfFrame();
        Journal().push_back(n + ":eof");
        // Awaited at the end of frame 1, so even a wait of zero seconds cannot resume before frame
        // 2, where it lands between OnFrame and OnAfterFrame.
        co_await eng::WaitSeconds(0);
        Journal().push_back(n + ":zero");
        // Awaited in the middle of frame 2, with that frame's end still to come, so "eof2" belongs
        // to the same frame as "zero".
        co_await eng::EndOfFrame();
        Journal().push_back(n + ":eof2");
        co_await eng::EndOfFrame();  // issued inside the end-of-frame phase: next frame
        Journal().push_back(n + ":eof3");
    };
    owner->StartRoutine(r("r"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:0"})) << "first step inline";
    world.RunFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"o.Frame", "r:next", "o.After", "r:eof"}));
    world.RunFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"o.Frame", "r:zero", "o.After", "r:eof2"}));
    world.RunFrames(1);
    // Nothing resumes between the two callbacks here, as the routine is waiting for the end of the
    // frame.
    EXPECT_EQ(Take(), (std::vector<std::string>{"o.Frame", "o.After", "r:eof3"}));
}

// At 0.02 s a frame, one second is exactly 50 frames. Rounding that builds up in summed time could
// make it 51 or 49, which the two checks around frame 50 would catch.
TEST_F(Routines, SecondWaitsCountGameTimeExactly) {
    world.SetDt(0.02);
    int resumedAtFrame = 0;
    auto r = [](int& at) -> eng::Routine {
        co_await eng::WaitSeconds(1.0);
        at = int(eng::Time::Frame());
    };
    int64_t start = eng::Time::Frame();
    owner->StartRoutine(r(resumedAtFrame));
    // 49 frames make 0.98 s, just short of the wait.
    world.RunFrames(49);
    EXPECT_EQ(resumedAtFrame, 0);
    world.RunFrames(1);
    EXPECT_EQ(resumedAtFrame, start + 50);
}

TEST_F(Routines, BatchesAtTheEndOfEachFrame) {
    // Ten in the call, ten at the end of that frame, ten at the end of the next.
    std::vector<int64_t> spawnedAt;
    auto spawner = [](std::vector<int64_t>& out) -> eng::Routine {
        for (int batch = 0; batch < 3; ++batch) {
            for (int i = 0; i < 10; ++i) out.push_back(eng::Time::Frame());
            co_await eng::EndOfFrame();
        }
    };
    int64_t startFrame = 0;
    owner->onFrame = [&](Recorder& r) {
        // Zero doubles as "not started yet". This relies on the frame number being above zero by
        // now, or a second spawner would start in the next frame.
        if (startFrame == 0) {
            startFrame = eng::Time::Frame();
            r.StartRoutine(spawner(spawnedAt));
            // The first batch is already there when StartRoutine returns, because the routine runs
            // up to its first wait inside the call.
            EXPECT_EQ(spawnedAt.size(), 10u);
        }
    };
    world.RunFrames(1);
    EXPECT_EQ(spawnedAt.size(), 20u);
    world.RunFrames(1);
    // An ASSERT, since the indexing below would read past the end of a shorter vector.
    ASSERT_EQ(spawnedAt.size(), 30u);
    // Index 19 is the last entry of the second batch, written at the end of the starting frame; 29
    // closes the third, one frame later.
    EXPECT_EQ(spawnedAt[19], startFrame);
    EXPECT_EQ(spawnedAt[29], startFrame + 1);
}

TEST_F(Routines, StopAllFromInsideEndsAfterTheCurrentStep) {
    // Lives as a local of the coroutine, so its destructor counts when the coroutine's frame is
    // destroyed.
    struct Guard {
        int* destroyed;
        ~Guard() { ++*destroyed; }
    };
    int destroyed = 0, after = 0, other = 0;
    auto self = [](Recorder* o, int& d, int& a) -> eng::Routine {
        Guard g{&d};
        co_await eng::NextFrame();
        o->StopAllRoutines();
        ++a;  // the rest of this step still runs
        // The stopped routine suspends here and is never resumed, which is why the count stays at
        // 1.
        co_await eng::NextFrame();
        ++a;
    };
    auto loop = [](int& n) -> eng::Routine {
        while (true) {
            co_await eng::NextFrame();
            ++n;
        }
    };
    // Started first on purpose: routines resume in issue order, so this one counts once before the
    // other stops both.
    owner->StartRoutine(loop(other));
    owner->StartRoutine(self(owner, destroyed, after));
    world.RunFrames(3);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(destroyed, 1) << "the routine's frame and locals are destroyed once it suspends";
    EXPECT_EQ(other, 1) << "the earlier routine resumed in the first frame, before the stop";
}

TEST_F(Routines, StopOneResumesInIssueOrderAndPredicates) {
    std::vector<std::string> order;
    auto waiter = [](std::vector<std::string>& o, std::string n) -> eng::Routine {
        co_await eng::NextFrame();
        o.push_back(n);
    };
    auto h1 = owner->StartRoutine(waiter(order, "a"));
    owner->StartRoutine(waiter(order, "b"));
    owner->StartRoutine(waiter(order, "c"));
    EXPECT_TRUE(h1.IsRunning());
    owner->StopRoutine(h1);
    EXPECT_FALSE(h1.IsRunning());
    bool flag = false;
    auto until = [](bool& f, std::vector<std::string>& o) -> eng::Routine {
        // f refers to the test's own flag, so the predicate sees a change made between frames.
        co_await eng::WaitUntil([&f] { return f; });
        o.push_back("until");
    };
    owner->StartRoutine(until(flag, order));
    // Two frames with the flag still false: "b" and "c" resume in order, the stopped "a" does not,
    // and the predicate keeps waiting.
    world.RunFrames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c"}));
    flag = true;
    world.RunFrames(1);
    EXPECT_EQ(order.back(), "until");
}

TEST_F(Routines, ThrowingRoutineIsLoggedAndEnded) {
    test::LogCapture log;
    auto bad = []() -> eng::Routine {
        co_await eng::NextFrame();
        throw std::runtime_error("routine broke");
    };
    auto h = owner->StartRoutine(bad());
    // The exception must not leave RunFrames, or the test would end here.
    world.RunFrames(2);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(log.Contains("Recorder.routine failed: routine broke"));
}

TEST_F(Routines, DestroyingTheOwnerInsideItsRoutine) {
    int after = 0;
    auto r = [](Recorder* o, int& a) -> eng::Routine {
        co_await eng::NextFrame();
        eng::Destroy(&o->object());
        // The counter is a local of the test, not a member of the owner, so it can be written
        // after the owner's object was destroyed.
        ++a;
        co_await eng::NextFrame();
        ++a;
    };
    owner->StartRoutine(r(owner, after));
    world.RunFrames(3);
    EXPECT_EQ(after, 1);
}

}  // namespace
