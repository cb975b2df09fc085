// Path-finding costs on a game-sized arena: a 30 × 30 floor with holes and fences.
//
//   BM_NavMeshBuild_Arena   one full build as a scene load runs it (colliders to mesh);
//                           counters: polygons, ms per build (goal: under 30 ms)
//   BM_NavPathQuery         1,000 point-to-point queries between random points, waypoints
//                           included; counter: time per query (goal: under 50 µs)
//   BM_NavRandomWalk        1,000 random walks of 3 to 12 units; counter: time per walk
//   BM_NavAgentPump         64 bots asking for a path every frame: one frame's service pump
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/runtime.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "platform/navigation/navigation_settings.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"

namespace {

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

void BM_NavMeshBuild_Arena(benchmark::State& state) {
    auto runtime = MakeArena();
    eng::Engine* engine = &runtime->engine();
    auto* nav = engine->System<eng::NavigationSystem>();
    for (auto _ : state) benchmark::DoNotOptimize(nav->Rebuild());
    state.counters["polygons"] = nav->HasMesh() ? nav->Mesh()->PolygonCount() : 0;
    state.counters["ms/build"] = nav->LastBuildMilliseconds();
}
BENCHMARK(BM_NavMeshBuild_Arena)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
}
BENCHMARK(BM_NavPathQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
