// Whole headless runs of the arena at the scale of a match, with the null renderer.
//
//   BM_HeadlessMatch/frames:N   the arena with the player's character and 14 rivals carrying
//                               10 blocks each, loaded and played for N frames at dt 0.02
//                               (3,000 frames = 60 s of game time, 4,500 = a 90 s match);
//                               counters: times faster than real time (load included) and
//                               the run's peak resident memory (goals: 250x, about 25 MB)
//   BM_HeadlessMatchBesideBare  the same run with a bare Bullet world of the same bodies
//                               stepping beside ours every frame (bench/support/
//                               bullet_mirror.h): bare_x_real_time is what Bullet's own step
//                               alone allows, the ceiling for any engine on these bodies;
//                               x_real_time is ours with the bare world's time taken out
//   BM_WanderingMatch           whole matches of the first level, booted, then played from
//                               Play to the results panel by the soak test's wandering finger
//                               (tests/support/wandering_match.h), one seed an iteration
//                               (0, 1, 2, ...), each over a fresh saved store; counters: times
//                               faster than real time from Play to the results (boot left
//                               out), the peak resident memory of any match (goals: 250x,
//                               under 100 MB), the matches won and lost and the mean match
//                               length in game seconds
//   BM_WanderingMatchBesideBare the same matches with the bare Bullet world stepping beside
//                               ours, as BM_HeadlessMatchBesideBare does
//   BM_ArenaGrowth_Characters   frame cost with 5, 10, 20 and 40 characters of 10 blocks
//   BM_ArenaGrowth_Blocks       frame cost with 15 characters and 50 to 600 free blocks
//                               dropped over the floor; per-character and per-block costs
//                               tell whether the growth is linear
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/runtime.h"
#include "bench/support/arena_run.h"
#include "bench/support/bullet_mirror.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "platform/services/services.h"
#include "support/saved_prefs.h"
#include "support/wandering_match.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_HeadlessMatch(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    const int frames = int(state.range(0));
    double seconds = 0, peak = 0;
    int runs = 0, standing = 0;
    for (auto _ : state) {
        bench::ResetPeakMemory();
        auto t0 = Clock::now();
        {
            bench::ArenaRun run;
            if (!run.Load()) {
                state.SkipWithError("the arena did not load");
                return;
            }
            for (int i = 0; i < frames; ++i) run.Frame();
            standing += run.Standing();
        }
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        peak = std::max(peak, bench::PeakMemoryMb());
        ++runs;
    }
    eng::Log::SetEnabled(true);
    // The load plays 102 frames of its own before the run's.
    const double gameSeconds = double(frames + 102) * 0.02 * runs;
    state.counters["x_real_time"] = seconds > 0 ? gameSeconds / seconds : 0;
    state.counters["peak_MB"] = peak;
    state.counters["standing_at_end"] = runs ? double(standing) / runs : 0;
}
BENCHMARK(BM_HeadlessMatch)->ArgName("frames")->Arg(3000)->Arg(4500)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HeadlessMatchBesideBare(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    const int frames = int(state.range(0));
    double ours = 0, bare = 0;
    int runs = 0;
    for (auto _ : state) {
        bench::MirrorTimes times;
        auto t0 = Clock::now();
        {
            bench::ArenaRun run;
            run.engine().AddSystem(std::make_unique<bench::MirrorStepSystem>(times), app::SystemOrder::kPhysics - 1);
            bench::BulletMirror mirror;
            times.mirror = &mirror;
            if (!run.Load()) {
                state.SkipWithError("the arena did not load");
                return;
            }
            for (int i = 0; i < frames; ++i) run.Frame();
            times.mirror = nullptr;
        }
        ours += std::chrono::duration<double>(Clock::now() - t0).count() - times.seconds;
        bare += times.bareSeconds;
        ++runs;
    }
    eng::Log::SetEnabled(true);
    const double gameSeconds = double(frames + 102) * 0.02 * runs;
    state.counters["x_real_time"] = ours > 0 ? gameSeconds / ours : 0;
    state.counters["bare_x_real_time"] = bare > 0 ? gameSeconds / bare : 0;
    state.counters["ours/bare"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_HeadlessMatchBesideBare)->ArgName("frames")->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr double kMatchLimitSeconds = 5 * 60;

void WanderingMatches(benchmark::State& state, bool besideBare) {
    eng::Log::SetEnabled(false);
    double wall = 0, game = 0, bare = 0, peak = 0;
    int seed = 0, won = 0, lost = 0;
    for (auto _ : state) {
        eng::Services::Reset();
        eng::MainThreadQueue::Clear();
        bench::ResetPeakMemory();
        bench::MirrorTimes times;
        test::WanderingMatch::Outcome outcome;
        double seconds = 0;
        {
            test::SavedPrefs prefs;
            app::Runtime runtime(ARENA_SOURCE_ASSETS);
            std::unique_ptr<bench::BulletMirror> mirror;
            if (besideBare) {
                runtime.engine().AddSystem(std::make_unique<bench::MirrorStepSystem>(times), app::SystemOrder::kPhysics - 1);
                mirror = std::make_unique<bench::BulletMirror>();
                times.mirror = mirror.get();
            }
            test::WanderingMatch match(runtime.engine(), uint32_t(seed++));
            if (!match.Boot()) {
                state.SkipWithError("the first level did not come up from boot");
                return;
            }
            times.seconds = times.bareSeconds = 0;  // the boot is left out
            auto t0 = Clock::now();
            outcome = match.Play(kMatchLimitSeconds);
            seconds = std::chrono::duration<double>(Clock::now() - t0).count() - times.seconds;
            times.mirror = nullptr;
        }
        peak = std::max(peak, bench::PeakMemoryMb());
        if (!outcome.ended) {
            state.SkipWithError(("the match of seed " + std::to_string(seed - 1) + " never ended").c_str());
            return;
        }
        ++(outcome.won ? won : lost);
        wall += seconds;
        game += outcome.seconds;
        bare += times.bareSeconds;
    }
    eng::Services::Reset();
    eng::Log::SetEnabled(true);
    state.counters["x_real_time"] = wall > 0 ? game / wall : 0;
    if (besideBare) {
        state.counters["bare_x_real_time"] = bare > 0 ? game / bare : 0;
        state.counters["ours/bare"] = bare > 0 ? wall / bare : 0;
    } else {
        state.counters["peak_MB"] = peak;
    }
    state.counters["won"] = won;
    state.counters["lost"] = lost;
    state.counters["mean_match_s"] = won + lost ? game / (won + lost) : 0;
}

void BM_WanderingMatch(benchmark::State& state) { WanderingMatches(state, false); }
BENCHMARK(BM_WanderingMatch)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_WanderingMatchBesideBare(benchmark::State& state) { WanderingMatches(state, true); }
BENCHMARK(BM_WanderingMatchBesideBare)->Unit(benchmark::kMillisecond)->Iterations(20);

// Frames after the stacks are built, reloaded every 150 frames so the crowd does not thin out.
void Growth(benchmark::State& state, bench::ArenaScale scale, double per) {
    eng::Log::SetEnabled(false);
    auto run = std::make_unique<bench::ArenaRun>(scale);
    if (!run->Load()) {
        state.SkipWithError("the arena did not load");
        return;
    }
    double seconds = 0;
    int frames = 0, sinceLoad = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        run->Frame();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        seconds += s;
        state.SetIterationTime(s);
        ++frames;
        if (++sinceLoad == 150) {
            run = std::make_unique<bench::ArenaRun>(scale);
            if (!run->Load()) {
                state.SkipWithError("the arena did not load again");
                return;
            }
            sinceLoad = 0;
        }
    }
    eng::Log::SetEnabled(true);
    const double frameUs = frames ? seconds / frames * 1e6 : 0;
    state.counters["frame_us"] = frameUs;
    state.counters["us_per_unit"] = per > 0 ? frameUs / per : 0;
}

void BM_ArenaGrowth_Characters(benchmark::State& state) {
    const int n = int(state.range(0));
    Growth(state, {n, 10, 0}, n);
}
BENCHMARK(BM_ArenaGrowth_Characters)->ArgName("characters")->Arg(5)->Arg(10)->Arg(20)->Arg(40)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_ArenaGrowth_Blocks(benchmark::State& state) {
    const int n = int(state.range(0));
    Growth(state, {15, 0, n}, n);
}
BENCHMARK(BM_ArenaGrowth_Blocks)->ArgName("blocks")->Arg(50)->Arg(150)->Arg(300)->Arg(600)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
