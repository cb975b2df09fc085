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
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/runtime.h"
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

// Recast and Detour as their own documentation wires them: every triangle rasterised (floor
// walkable by slope, obstacles not walkable), the three filters, holes marked, erosion,
// watershed regions, contours, polygons, detail, Detour data, mesh and query. The rcConfig is
// derived from the navigation config exactly as the game's build derives it, so both grids
// hold the same cells.
class BareNavMesh {
public:
    BareNavMesh(const eng::NavInput& input, const eng::NavigationConfig& config) {
        rcContext ctx(false);
        const std::vector<float>& verts = input.Vertices();
        const std::vector<int>& tris = input.Triangles();
        const int nv = input.VertexCount(), nt = input.TriangleCount();

        float bmin[3] = {INFINITY, INFINITY, INFINITY}, bmax[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (int i = 0; i < nt; ++i) {
            if (input.Surfaces()[size_t(i)] != eng::NavInput::Surface::Walkable) continue;
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a) {
                    const float v = verts[size_t(tris[size_t(i * 3 + k)]) * 3 + size_t(a)];
                    bmin[a] = std::min(bmin[a], v);
                    bmax[a] = std::max(bmax[a], v);
                }
        }
        bmax[1] += config.agentHeight;
        const auto cellsUp = [](float length, float cell) { return int(std::ceil(length / cell - 1e-3f)); };
        const auto cellsDown = [](float length, float cell) { return int(std::floor(length / cell + 1e-3f)); };
        rcConfig cfg{};
        cfg.cs = config.cellSize;
        cfg.ch = config.cellHeight;
        cfg.walkableSlopeAngle = config.agentMaxSlope;
        cfg.walkableHeight = std::max(3, cellsUp(config.agentHeight, cfg.ch));
        cfg.walkableClimb = cellsDown(config.agentMaxClimb, cfg.ch);
        cfg.walkableRadius = cellsUp(config.agentRadius, cfg.cs);
        cfg.maxEdgeLen = cellsDown(config.maxEdgeLength, cfg.cs);
        cfg.maxSimplificationError = config.maxSimplificationError;
        cfg.minRegionArea = config.minRegionArea;
        cfg.mergeRegionArea = config.mergeRegionArea;
        cfg.maxVertsPerPoly = std::clamp(config.maxVertsPerPoly, 3, DT_VERTS_PER_POLYGON);
        cfg.detailSampleDist = config.detailSampleDistance * cfg.cs;
        cfg.detailSampleMaxError = config.detailSampleMaxError * cfg.ch;
        std::copy(bmin, bmin + 3, cfg.bmin);
        std::copy(bmax, bmax + 3, cfg.bmax);
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

        rcHeightfield* solid = rcAllocHeightfield();
        Check(rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch));
        std::vector<unsigned char> areas(size_t(nt), RC_NULL_AREA);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
        for (int i = 0; i < nt; ++i)
            if (input.Surfaces()[size_t(i)] == eng::NavInput::Surface::Obstacle) areas[size_t(i)] = RC_NULL_AREA;
        Check(rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid, cfg.walkableClimb));
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        Check(rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf));
        rcFreeHeightField(solid);
        for (const eng::NavInput::Hole& hole : input.Holes()) {
            std::vector<float> poly;
            for (Vec3 p : hole.footprint) poly.insert(poly.end(), {p.x, 0.0f, p.z});
            rcMarkConvexPolyArea(&ctx, poly.data(), int(hole.footprint.size()), hole.minY - config.agentHeight,
                                 hole.maxY + config.agentMaxClimb, RC_NULL_AREA, *chf);
        }
        Check(rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf));
        Check(rcBuildDistanceField(&ctx, *chf));
        Check(rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea));

        rcContourSet* cset = rcAllocContourSet();
        Check(rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset));
        rcPolyMesh* pmesh = rcAllocPolyMesh();
        Check(rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh));
        rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
        Check(rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh));
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);

        for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;
        dtNavMeshCreateParams params{};
        params.verts = pmesh->verts;
        params.vertCount = pmesh->nverts;
        params.polys = pmesh->polys;
        params.polyAreas = pmesh->areas;
        params.polyFlags = pmesh->flags;
        params.polyCount = pmesh->npolys;
        params.nvp = pmesh->nvp;
        params.detailMeshes = dmesh->meshes;
        params.detailVerts = dmesh->verts;
        params.detailVertsCount = dmesh->nverts;
        params.detailTris = dmesh->tris;
        params.detailTriCount = dmesh->ntris;
        params.walkableHeight = config.agentHeight;
        params.walkableRadius = config.agentRadius;
        params.walkableClimb = config.agentMaxClimb;
        std::copy(pmesh->bmin, pmesh->bmin + 3, params.bmin);
        std::copy(pmesh->bmax, pmesh->bmax + 3, params.bmax);
        params.cs = cfg.cs;
        params.ch = cfg.ch;
        params.buildBvTree = true;
        unsigned char* data = nullptr;
        int dataSize = 0;
        Check(dtCreateNavMeshData(&params, &data, &dataSize));
        polygons_ = pmesh->npolys;
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);

        mesh_ = dtAllocNavMesh();
        Check(dtStatusSucceed(mesh_->init(data, dataSize, DT_TILE_FREE_DATA)));
        query_ = dtAllocNavMeshQuery();
        Check(dtStatusSucceed(query_->init(mesh_, config.queryNodePool)));
        snap_ = config.snapRadius;
        corridor_.resize(size_t(config.queryNodePool));
        straight_.resize((corridor_.size() + 2) * 3);
    }
    ~BareNavMesh() {
        dtFreeNavMeshQuery(query_);
        dtFreeNavMesh(mesh_);
    }
    BareNavMesh(const BareNavMesh&) = delete;
    BareNavMesh& operator=(const BareNavMesh&) = delete;

    int Polygons() const { return polygons_; }

    // The straight path's length, or a negative number when either end is off the mesh or
    // the corridor stops short of the goal. An end snaps to any polygon whose bounds reach into
    // the search box, however far its nearest point is: the game's query also wants that point
    // within the snap radius in the ground plane, so a point in the middle of a wide hole fails
    // there and not here.
    float PathLength(Vec3 from, Vec3 to) {
        const float extents[3] = {snap_, 1.0f, snap_};
        const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
        float start[3], end[3];
        dtPolyRef startRef = 0, endRef = 0;
        query_->findNearestPoly(a, extents, &filter_, &startRef, start);
        query_->findNearestPoly(b, extents, &filter_, &endRef, end);
        if (!startRef || !endRef) return -1;
        int count = 0;
        const dtStatus status =
            query_->findPath(startRef, endRef, start, end, &filter_, corridor_.data(), &count, int(corridor_.size()));
        if (dtStatusFailed(status) || (status & DT_PARTIAL_RESULT) || count <= 0) return -1;
        int corners = 0;
        query_->findStraightPath(start, end, corridor_.data(), count, straight_.data(), nullptr, nullptr, &corners,
                                 int(straight_.size() / 3), 0);
        float length = 0;
        for (int i = 1; i < corners; ++i)
            length += dtVdist(&straight_[size_t(i - 1) * 3], &straight_[size_t(i) * 3]);
        return length;
    }

private:
    static void Check(bool ok) {
        if (!ok) throw std::runtime_error("bare navigation mesh build failed");
    }

    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    dtQueryFilter filter_;
    float snap_ = 0;
    int polygons_ = 0;
    std::vector<dtPolyRef> corridor_;
    std::vector<float> straight_;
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
