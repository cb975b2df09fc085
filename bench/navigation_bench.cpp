// Path-finding costs on a game-sized arena: a 30 × 30 floor with holes and fences.
//
//   BM_NavMeshBuild_Arena       one full build as a scene load runs it (colliders to mesh);
//                               counters: polygons, ms per build (goal: no more than the bare
//                               build below; filling boxes instead of rasterising their faces
//                               keeps it under)
//   BM_NavMeshBuild_BareRecast  the textbook Recast/Detour pipeline on the same triangles with
//                               the same voxel and agent settings
//   BM_NavPathQuery             1,000 point-to-point queries between random points, waypoints
//                               included; counters: time per query (goal: under 50 µs), failed
//                               paths, average path length
//   BM_NavPathQuery_BareDetour  the same pairs straight through Detour on the bare mesh, no
//                               waypoints; the same counters
//   BM_NavRandomWalk            1,000 random walks of 3 to 12 units; counter: time per walk
//   BM_NavAgentPump             64 bots asking for a path every frame: one frame's service pump
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/runtime.h"
#include "bench/support/bare_nav_mesh.h"
#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "platform/navigation/nav_input.h"
#include "platform/navigation/navigation_settings.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"

namespace {

using bench::BareNavMesh;
using eng::Vec3;

// The arena described once. The project has no layers here, so the floor lives on "Default"
// and the settings say so.
std::unique_ptr<app::Runtime> MakeArena() {
    eng::Log::SetEnabled(false);  // the build reports itself at debug level
    auto runtime = std::make_unique<app::Runtime>();
    eng::Engine& e = runtime->engine();
    e.CreateObject("Navigation")->AddComponent<eng::NavigationSettings>()->walkableLayers = {"Default"};

    auto* floor = e.CreateObject("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<eng::BoxCollider>()->size = {30, 1, 30};

    struct Box {
        Vec3 center, size;
    };
    const Box holes[] = {{{-8, 0, -8}, {3, 1, 3}}, {{7, 0, 6}, {2, 1, 4}}, {{-6, 0, 7}, {4, 1, 2}}, {{2, 0, -3}, {2, 1, 2}}};
    for (const Box& h : holes) {
        auto* o = e.CreateObject("Hole");
        o->SetTag("Hole");
        o->transform().SetPosition(h.center);
        auto* c = o->AddComponent<eng::BoxCollider>();
        c->size = h.size;
        c->isTrigger = true;
    }
    const Box fences[] = {{{4, 0.5f, -9}, {0.4f, 1, 6}},   {{-2, 0.5f, 2}, {5, 1, 0.4f}}, {{10, 0.5f, -2}, {0.4f, 1, 8}},
                          {{-11, 0.5f, 0}, {4, 1, 0.4f}}, {{0, 0.5f, 10}, {6, 1, 0.4f}}, {{-3, 0.5f, -12}, {0.4f, 1, 3}}};
    for (const Box& f : fences) {
        auto* o = e.CreateObject("Fence");
        o->SetTag("Fence");
        o->transform().SetPosition(f.center);
        o->AddComponent<eng::BoxCollider>()->size = f.size;
    }
    // A rotating fence: a kinematic body, left out of the mesh.
    auto* rotating = e.CreateObject("RotatingFence");
    rotating->SetTag("Fence");
    rotating->transform().SetPosition({-6, 0.5f, -3});
    rotating->AddComponent<eng::BoxCollider>()->size = {5, 1, 0.3f};
    rotating->AddComponent<eng::RigidBody>()->SetKinematic(true);
    return runtime;
}

std::vector<Vec3> RandomPoints(size_t n, uint64_t seed) {
    eng::SeededRandom r(seed);
    std::vector<Vec3> out;
    for (size_t i = 0; i < n; ++i) out.push_back({r.Value(-14, 14), 0, r.Value(-14, 14)});
    return out;
}

float PolylineLength(const std::vector<Vec3>& points) {
    float length = 0;
    for (size_t i = 1; i < points.size(); ++i) length += eng::Distance(points[i - 1], points[i]);
    return length;
}

// Path quality over one pass of the point pairs: how many found no full path, and how long the
// others are on average (a mesh that cuts corners shortens them, one that loses gaps fails or
// lengthens them).
struct PathStats {
    int failed = 0;
    int found = 0;
    double length = 0;
    void Add(float pathLength) {
        if (pathLength < 0) {
            ++failed;
        } else {
            ++found;
            length += pathLength;
        }
    }
    void Report(benchmark::State& state) const {
        state.counters["failed"] = failed;
        state.counters["length"] = found > 0 ? length / found : 0;
    }
};

// The arena's triangles and settings as the game gathers them, once.
struct ArenaInput {
    std::unique_ptr<app::Runtime> runtime = MakeArena();
    eng::NavigationConfig config;
    eng::NavInput input;
    ArenaInput() {
        auto* nav = runtime->engine().System<eng::NavigationSystem>();
        nav->Rebuild();
        config = nav->Config();
        input = eng::CollectNavInput(runtime->engine(), runtime->assets().project(), config);
    }
};

void BM_NavMeshBuild_Arena(benchmark::State& state) {
    auto runtime = MakeArena();
    eng::Engine* engine = &runtime->engine();
    auto* nav = engine->System<eng::NavigationSystem>();
    for (auto _ : state) benchmark::DoNotOptimize(nav->Rebuild());
    state.counters["polygons"] = nav->HasMesh() ? nav->Mesh()->PolygonCount() : 0;
    state.counters["ms/build"] = nav->LastBuildMilliseconds();
}
BENCHMARK(BM_NavMeshBuild_Arena)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_NavMeshBuild_BareRecast(benchmark::State& state) {
    const ArenaInput arena;
    int polygons = 0;
    double ms = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        BareNavMesh mesh(arena.input, arena.config);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        polygons = mesh.Polygons();
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["polygons"] = polygons;
    state.counters["ms/build"] = ms;  // the last build, as the game's build reports its own
}
BENCHMARK(BM_NavMeshBuild_BareRecast)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_NavPathQuery(benchmark::State& state) {
    auto runtime = MakeArena();
    eng::Engine* engine = &runtime->engine();
    auto* nav = engine->System<eng::NavigationSystem>();
    nav->Rebuild();
    const std::vector<Vec3> from = RandomPoints(1000, 1), to = RandomPoints(1000, 2);
    int64_t errors = 0, points = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < from.size(); ++i) {
            eng::PathResult r = nav->FindPath(from[i], to[i]);
            errors += r.error;
            points += int64_t(r.points->size());
        }
    }
    const double queries = double(state.iterations()) * double(from.size());
    state.counters["per query"] = benchmark::Counter(queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["errors"] = double(errors) / double(state.iterations());
    state.counters["points/path"] = double(points) / queries;
    // Measured once, outside the timing: how long the found paths are.
    PathStats stats;
    for (size_t i = 0; i < from.size(); ++i) {
        eng::PathResult r = nav->FindPath(from[i], to[i]);
        stats.Add(r.error ? -1.0f : PolylineLength(*r.points));
    }
    stats.Report(state);
}
BENCHMARK(BM_NavPathQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_NavPathQuery_BareDetour(benchmark::State& state) {
    const ArenaInput arena;
    BareNavMesh mesh(arena.input, arena.config);
    const std::vector<Vec3> from = RandomPoints(1000, 1), to = RandomPoints(1000, 2);
    for (auto _ : state) {
        for (size_t i = 0; i < from.size(); ++i) benchmark::DoNotOptimize(mesh.PathLength(from[i], to[i]));
    }
    const double queries = double(state.iterations()) * double(from.size());
    state.counters["per query"] = benchmark::Counter(queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    PathStats stats;
    for (size_t i = 0; i < from.size(); ++i) stats.Add(mesh.PathLength(from[i], to[i]));
    stats.Report(state);
}
BENCHMARK(BM_NavPathQuery_BareDetour)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_NavRandomWalk(benchmark::State& state) {
    auto runtime = MakeArena();
    eng::Engine* engine = &runtime->engine();
    auto* nav = engine->System<eng::NavigationSystem>();
    nav->Rebuild();
    eng::Random::Seed(5);
    const std::vector<Vec3> from = RandomPoints(1000, 3);
    std::vector<int> costs;
    eng::SeededRandom r(4);
    for (size_t i = 0; i < from.size(); ++i) costs.push_back(r.RangeInclusive(3000, 12000));
    int64_t errors = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < from.size(); ++i) errors += nav->FindRandomPath(from[i], costs[i]).error;
    }
    const double walks = double(state.iterations()) * double(from.size());
    state.counters["per walk"] = benchmark::Counter(walks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["errors"] = double(errors) / double(state.iterations());
}
BENCHMARK(BM_NavRandomWalk)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Asks for its next path from inside each answer, as a patrolling bot does.
class Patrol : public eng::Component {
public:
    Vec3 a, b;
    int64_t answers = 0;
    void Ask() {
        GetComponent<eng::PathAgent>()->StartPath(a, b, [this](const eng::PathResult&) {
            ++answers;
            std::swap(a, b);
            Ask();
        });
    }
};

void BM_NavAgentPump(benchmark::State& state) {
    auto runtime = MakeArena();
    eng::Engine* engine = &runtime->engine();
    auto* nav = engine->System<eng::NavigationSystem>();
    nav->Rebuild();
    const std::vector<Vec3> from = RandomPoints(64, 6), to = RandomPoints(64, 7);
    std::vector<Patrol*> bots;
    for (size_t i = 0; i < from.size(); ++i) {
        auto* o = engine->CreateObject("Bot");
        o->AddComponent<eng::PathAgent>();
        auto* p = o->AddComponent<Patrol>();
        p->a = from[i];
        p->b = to[i];
        p->Ask();
        bots.push_back(p);
    }
    for (auto _ : state) engine->RunFrame(16667);
    int64_t answers = 0;
    for (auto* p : bots) answers += p->answers;
    state.counters["answers/frame"] = double(answers) / double(state.iterations());
}
BENCHMARK(BM_NavAgentPump)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
