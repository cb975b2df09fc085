// One frame of a full arena: the player's character and 14 rivals, each carrying 10 blocks,
// running circles through the arena scene with its blocks, fences and holes (null renderer).
//
//   BM_GameArenaFrame   a frame at dt 0.02 (one physics step); counters give the share of
//                       the physics layer (sync, simulation, contact hooks) and of the
//                       animator, and what is left for the game's own logic and the engine;
//                       bare_us is a bare Bullet world holding the same bodies in the same
//                       state stepping once (bench/support/bullet_mirror.h), and the ratios
//                       are the frame's and the physics layer's against it
//
//   BM_BotArenaFrame    the same with the rivals' own bot brains (choice, gather, pursue,
//                       wander, kick, path requests answered by the navigation service) and
//                       the level's 30 blocks scattered over the floor besides the carried
//                       ones; max_frame_us is the slowest frame seen
//
// In the first, rivals steer with a circling stand-in input and never kick; the player's
// character is steered through the pointer like a finger would. The scene is loaded again every 300
// frames (timing paused), so that falls into holes don't thin the crowd out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/runtime.h"
#include "bench/support/arena_run.h"
#include "bench/support/bullet_mirror.h"
#include "engine/core/engine.h"
#include "engine/core/engine_system.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- phase timers

// Two systems sit just before and just after a timed system in the frame order; the one after
// adds the time since the one before last ran.
struct PhaseTimer {
    Clock::time_point mark;
    double seconds = 0;
};
PhaseTimer gPhysics, gAnimation;

class TimerOpen final : public eng::EngineSystem {
public:
    void PhysicsSync() override { gPhysics.mark = Clock::now(); }
    void PhysicsSimulate() override { gPhysics.mark = Clock::now(); }
};
class TimerClose final : public eng::EngineSystem {
public:
    static void Add(PhaseTimer& t) { t.seconds += std::chrono::duration<double>(Clock::now() - t.mark).count(); }
    void PhysicsSync() override { Add(gPhysics); }
    void PhysicsSimulate() override { Add(gPhysics); }
};
class AnimationOpen final : public eng::EngineSystem {
public:
    void AnimateFrame() override { gAnimation.mark = Clock::now(); }
};
class AnimationClose final : public eng::EngineSystem {
public:
    void AnimateFrame() override { TimerClose::Add(gAnimation); }
};
// The bare world steps just before ours; its copy and step are left out of the frame.
bench::MirrorTimes gCapture;

// A timer pair brackets physics and another the animator; nothing else runs between a pair's
// orders (the pair's own cost is a few clock reads).
void AddTimers(eng::Engine& e) {
    e.AddSystem(std::make_unique<bench::MirrorStepSystem>(gCapture), app::SystemOrder::kPhysics - 2);
    e.AddSystem(std::make_unique<TimerOpen>(), app::SystemOrder::kPhysics - 1);
    e.AddSystem(std::make_unique<TimerClose>(), app::SystemOrder::kPhysics + 1);
    e.AddSystem(std::make_unique<AnimationOpen>(), app::SystemOrder::kAnimation - 1);
    e.AddSystem(std::make_unique<AnimationClose>(), app::SystemOrder::kAnimation + 1);
}

struct Arena {
    explicit Arena(bench::ArenaScale scale) : run(scale) { AddTimers(run.engine()); }
    bool Load() { return run.Load(); }
    void Frame() { run.Frame(); }
    int Carried() const { return run.Carried(); }
    bench::ArenaRun run;
};

void ArenaFrames(benchmark::State& state, bench::ArenaScale scale) {
    auto arena = std::make_unique<Arena>(scale);
    if (!arena->Load()) {
        state.SkipWithError("the arena did not load");
        return;
    }
    gPhysics.seconds = gAnimation.seconds = 0;
    auto mirror = std::make_unique<bench::BulletMirror>();
    gCapture = {mirror.get(), 0, 0};
    double total = 0, slowest = 0;
    int frames = 0, sinceLoad = 0;
    long long carried = 0;
    for (auto _ : state) {
        const double captured = gCapture.seconds;
        auto t0 = Clock::now();
        arena->Frame();
        auto t1 = Clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count() - (gCapture.seconds - captured);
        total += seconds;
        slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
        ++frames;
        if (++sinceLoad == 300) {
            state.PauseTiming();
            carried += arena->Carried();
            const double p = gPhysics.seconds, a = gAnimation.seconds;
            gCapture.mirror = nullptr;
            mirror = std::make_unique<bench::BulletMirror>();
            arena.reset();
            arena = std::make_unique<Arena>(scale);
            if (!arena->Load()) {
                state.SkipWithError("the arena did not load again");
                return;
            }
            gPhysics.seconds = p;
            gAnimation.seconds = a;
            gCapture.mirror = mirror.get();
            sinceLoad = 0;
            state.ResumeTiming();
        }
    }
    gCapture.mirror = nullptr;
    if (frames == 0) return;
    const double physics = gPhysics.seconds / frames * 1e6, animation = gAnimation.seconds / frames * 1e6;
    const double frame = total / frames * 1e6;
    state.counters["frame_us"] = frame;
    state.counters["max_frame_us"] = slowest * 1e6;
    state.counters["physics_us"] = physics;
    state.counters["animation_us"] = animation;
    state.counters["logic_us"] = frame - physics - animation;
    const double bareUs = gCapture.bareSeconds / frames * 1e6;
    state.counters["bare_us"] = bareUs;
    state.counters["frame/bare"] = bareUs > 0 ? frame / bareUs : 0;
    state.counters["physics/bare"] = bareUs > 0 ? physics / bareUs : 0;
    state.counters["blocks_carried_at_reload"] = carried > 0 ? double(carried) / double(frames / 300) : arena->Carried();
}

void BM_GameArenaFrame(benchmark::State& state) { ArenaFrames(state, {}); }
BENCHMARK(BM_GameArenaFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_BotArenaFrame(benchmark::State& state) {
    bench::ArenaScale scale;
    scale.botBrains = true;
    ArenaFrames(state, scale);
}
BENCHMARK(BM_BotArenaFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace
