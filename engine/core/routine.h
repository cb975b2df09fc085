// Routines: C++20 coroutines bound to the component that starts them.
//
//   Routine Blink(Light* l) { while (true) { l->Toggle(); co_await WaitSeconds(0.5); } }
//   StartRoutine(Blink(light));
//
// The first step runs inside StartRoutine; later steps resume at the frame phase of the wait.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Component;
class RoutineScheduler;
struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

enum class WaitKind { Seconds, NextFrame, EndOfFrame, Until };

struct RoutineState : std::enable_shared_from_this<RoutineState> {
    Routine::Handle handle;
    Component* owner = nullptr;  // valid while the routine lives: the owner ends it when it goes
    RoutineScheduler* scheduler = nullptr;
    bool running = false;
    bool stopped = false;
    bool finished = false;

    ~RoutineState();
    // Destroys the coroutine frame unless it is executing right now.
    void DestroyFrameIfIdle();
};

// What StartRoutine gives back; empty when nothing was started.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    // True while the routine has neither finished nor been stopped.
    bool IsRunning() const {
        auto s = state_.lock();
        return s && !s->stopped && !s->finished;
    }
    explicit operator bool() const { return !state_.expired(); }
    std::shared_ptr<RoutineState> State() const { return state_.lock(); }
    bool operator==(const RoutineHandle& o) const {
        return !state_.owner_before(o.state_) && !o.state_.owner_before(state_);
    }

private:
    std::weak_ptr<RoutineState> state_;
};

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the first step at once; the routine belongs to `owner`.
    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(const std::shared_ptr<RoutineState>& state);

    void Enqueue(RoutineState* state, WaitKind kind, int64_t dueMicros, std::function<bool()> pred);

    // Phase 7: second waits, next-frame waits and predicates, in the order they were issued.
    void ResumeFramePhase();
    // Phase 12: only the end-of-frame waits issued before this phase began.
    void ResumeEndOfFrame();

    size_t PendingCount() const { return framePhase_.size() + endOfFrame_.size(); }

private:
    struct Wait {
        std::shared_ptr<RoutineState> state;
        WaitKind kind;
        int64_t dueMicros;
        int64_t issueFrame;
        std::function<bool()> pred;
    };
    void Resume(const std::shared_ptr<RoutineState>& state);
    std::shared_ptr<RoutineState> Shared(RoutineState* s);

    std::vector<Wait> framePhase_;
    std::vector<Wait> endOfFrame_;
    // Reused every frame so that their capacity stays.
    std::vector<Wait> batch_;
    std::vector<Wait> keep_;
};

// Awaitables.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};

struct WaitSeconds : WaitBase {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    void await_suspend(Routine::Handle h);
};

struct NextFrame : WaitBase {
    void await_suspend(Routine::Handle h);
};

struct EndOfFrame : WaitBase {
    void await_suspend(Routine::Handle h);
};

struct WaitUntil : WaitBase {
    explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
    std::function<bool()> pred;
    void await_suspend(Routine::Handle h);
};

}  // namespace eng
