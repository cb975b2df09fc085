// How long each level takes to come up: every level scene found (scenes/Level*.json) is its own
// benchmark, named by the scene, so a level added later is measured without an edit here.
//
//   BM_LevelLoad/<scene>            one scene load as the game runs it between matches: the
//                                   objects made from the scene and its prefabs, then the
//                                   navigation mesh built from their colliders, over an engine
//                                   that has loaded the level before (warm caches); counters:
//                                   nav_ms (the mesh build within the load), first_ms (the
//                                   first load in a fresh engine, cold caches), polygons
//                                   (goal: under 50 ms a load, cold or warm)
//   BM_LevelLoad_BareRecast/<scene> the textbook Recast/Detour build on the triangles the game
//                                   gathers from that level, with the same settings: what the
//                                   mesh alone costs without the engine; counters: polygons
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/runtime.h"
#include "bench/support/bare_nav_mesh.h"
#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "game/flow/game_settings.h"
#include "platform/navigation/nav_input.h"
#include "platform/navigation/navigation_system.h"
#include "platform/services/services.h"
#include "support/level_scenes.h"
#include "support/saved_prefs.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// A fresh engine over the game's assets with its own saved store, as the game has at start-up.
struct LevelWorld {
    test::SavedPrefs prefs;
    app::Runtime runtime{ARENA_SOURCE_ASSETS};
    LevelWorld() { game::GameSettings::ForgetInstance(); }
    ~LevelWorld() {
        game::GameSettings::ForgetInstance();
        eng::Services::Reset();
        eng::MainThreadQueue::Clear();
    }
    eng::NavigationSystem* Navigation() { return runtime.engine().System<eng::NavigationSystem>(); }
};

void LevelLoad(benchmark::State& state, const std::string& scene) {
    eng::Log::SetEnabled(false);
    LevelWorld world;
    const auto cold = Clock::now();
    if (!world.runtime.engine().LoadSceneNow(scene)) {
        state.SkipWithError("the scene did not load");
        return;
    }
    const double firstMs = Milliseconds(cold);
    for (auto _ : state) benchmark::DoNotOptimize(world.runtime.engine().LoadSceneNow(scene));
    eng::NavigationSystem* nav = world.Navigation();
    state.counters["first_ms"] = firstMs;
    state.counters["nav_ms"] = nav ? nav->LastBuildMilliseconds() : 0;
    state.counters["polygons"] = nav && nav->HasMesh() ? nav->Mesh()->PolygonCount() : 0;
    eng::Log::SetEnabled(true);
}

void LevelLoadBareRecast(benchmark::State& state, const std::string& scene) {
    eng::Log::SetEnabled(false);
    LevelWorld world;
    eng::Engine& engine = world.runtime.engine();
    eng::NavigationSystem* nav = world.Navigation();
    if (!engine.LoadSceneNow(scene) || !nav) {
        state.SkipWithError("the scene did not load");
        return;
    }
    const eng::NavigationConfig config = nav->Config();
    const eng::NavInput input = eng::CollectNavInput(engine, world.runtime.assets().project(), config);
    int polygons = 0;
    for (auto _ : state) {
        bench::BareNavMesh mesh(input, config);
        polygons = mesh.Polygons();
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["polygons"] = polygons;
    eng::Log::SetEnabled(true);
}

// Registered as the program starts, one pair for every level scene on disk.
const bool kRegistered = [] {
    for (const std::string& scene : test::LevelScenes(ARENA_SOURCE_ASSETS)) {
        benchmark::RegisterBenchmark(("BM_LevelLoad/" + scene).c_str(), LevelLoad, scene)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("BM_LevelLoad_BareRecast/" + scene).c_str(), LevelLoadBareRecast, scene)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    return true;
}();

}  // namespace
