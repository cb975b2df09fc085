/*
 * Runs coroutines one step at a time. Start takes the frame out of a Routine and runs its first
 * step; a co_await then files a Wait through the state pointer in the promise, and a later phase
 * pass hands it to Resume. The shared RoutineState owns the coroutine frame, while the owner's
 * list and the queued wait keep that state alive. Stopping a routine leaves its wait queued, so
 * the passes skip waits whose routine has ended.
 */
#include "engine/core/routine.h"

#include <exception>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace eng {

RoutineState::~RoutineState() {
    if (handle) handle.destroy();
}

// The handle is cleared before the destroy, because destroying the frame runs the destructors of
// the coroutine's locals, and one that leads back here must find nothing left to destroy. For a
// running frame, Resume calls this again once the step returns.
void RoutineState::DestroyFrameIfIdle() {
    if (running || !handle) return;
    Routine::Handle h = handle;
    handle = {};
    h.destroy();
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& w : framePhase_) w.state->stopped = true;
    for (auto& w : endOfFrame_) w.state->stopped = true;
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto s = std::make_shared<RoutineState>();
    s->handle = h;
    s->owner = &owner;
    s->scheduler = this;
    // Must be set before Resume, since the first co_await reads it. It is a raw pointer because
    // the state owns the frame, and a shared one inside the frame would form a cycle.
    h.promise().state = s.get();
    owner.routines_.push_back(s);
    Resume(s);
    return RoutineHandle(s);
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& s) {
    if (!s || s->stopped || s->finished) return;
    s->stopped = true;
    if (s->owner) s->owner->ForgetRoutine(s.get());
    s->DestroyFrameIfIdle();
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
    if (s->stopped || s->finished || !s->handle) return;
    s->running = true;
    s->handle.resume();
    s->running = false;
    if (s->stopped) {
        // Stopped from inside its own step, or its owner went away meanwhile.
        s->DestroyFrameIfIdle();
        return;
    }
    if (s->handle.done()) {
        s->finished = true;
        // The error lives in the promise, inside the frame, so it is copied out before the frame
        // is destroyed.
        std::exception_ptr error = s->handle.promise().error;
        Component* owner = s->owner;
        s->DestroyFrameIfIdle();
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Engine::ReportFailure(owner, "routine", e.what());
            } catch (...) {
                Engine::ReportFailure(owner, "routine", "unknown exception");
            }
        }
        if (owner) owner->ForgetRoutine(s.get());
    }
}

void RoutineScheduler::Enqueue(RoutineState* state, WaitKind kind, int64_t dueMicros,
                               std::function<bool()> pred) {
    Wait w{state->shared_from_this(), kind, dueMicros, Time::Frame(), std::move(pred)};
    if (kind == WaitKind::EndOfFrame) endOfFrame_.push_back(std::move(w));
    else framePhase_.push_back(std::move(w));
}

void RoutineScheduler::ResumeFramePhase() {
    if (framePhase_.empty()) return;
    // Resumed routines enqueue into framePhase_, which takes over the (empty) buffer of the last
    // batch; keep_ and batch_ keep theirs, so a steady frame allocates nothing.
    std::vector<Wait>& batch = batch_;
    std::vector<Wait>& keep = keep_;
    batch.swap(framePhase_);
    keep.clear();
    const int64_t now = Time::NowMicros();
    const int64_t frame = Time::Frame();
    for (auto& w : batch) {
        auto& s = w.state;
        if (s->stopped || s->finished) continue;
        bool due = false;
        // A wait is never met in the frame that issued it: one issued in frame 10 is first tested
        // in frame 11, even for zero seconds.
        if (frame > w.issueFrame) {
            switch (w.kind) {
                case WaitKind::Seconds: due = now >= w.dueMicros; break;
                case WaitKind::NextFrame: due = true; break;
                case WaitKind::Until:
                    try {
                        due = !w.pred || w.pred();
                    } catch (const std::exception& e) {
                        Engine::ReportFailure(s->owner, "routine wait condition", e.what());
                        // A condition that throws ends its routine, and the continue drops the
                        // wait by not keeping it.
                        Stop(s);
                        continue;
                    }
                    break;
                case WaitKind::EndOfFrame: break;
            }
        }
        if (due) Resume(s);
        else keep.push_back(std::move(w));
    }
    batch.clear();
    // Waits issued during this pass come after the ones still waiting from before.
    for (auto& w : framePhase_) keep.push_back(std::move(w));
    framePhase_.swap(keep);
    keep.clear();
}

void RoutineScheduler::ResumeEndOfFrame() {
    if (endOfFrame_.empty()) return;
    std::vector<Wait> batch;
    // Taking the queue first means a routine that loops on EndOfFrame files its next wait for the
    // following frame, instead of being resumed here without end.
    batch.swap(endOfFrame_);
    for (auto& w : batch) Resume(w.state);
}

void WaitSeconds::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    // With the clock at 2000000, WaitSeconds(0.5) is due at 2500000 and resumes in the first pass
    // at or after that time.
    s->scheduler->Enqueue(s, WaitKind::Seconds, Time::NowMicros() + SecondsToMicros(seconds), {});
}

void NextFrame::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    s->scheduler->Enqueue(s, WaitKind::NextFrame, 0, {});
}

void EndOfFrame::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    s->scheduler->Enqueue(s, WaitKind::EndOfFrame, 0, {});
}

void WaitUntil::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    s->scheduler->Enqueue(s, WaitKind::Until, 0, std::move(pred));
}

}  // namespace eng
