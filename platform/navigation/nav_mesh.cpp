/*
 * Turns level geometry into a single-tile Detour navigation mesh and answers snap and path queries
 * on it. Build voxelises ground and then obstacles into a Recast heightfield, filters it, cuts
 * holes, erodes it by the agent radius and traces what is left into polygons for Detour. SnapRef
 * ties a world position to a polygon, FindPath and FindRandomPath fill corridor_ with the polygons
 * to cross, and Finish pulls that corridor into corners and resamples them into waypoints. The
 * queries share the scratch vectors and the state of query_, so one must end before the next
 * starts.
 */
#include "platform/navigation/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/random.h"
#include "platform/navigation/path_resample.h"

namespace eng {

namespace {

// Largest voxel grid we agree to build (about 2,900 × 2,900 cells): an arena is ~300 × 300.
constexpr int64_t kMaxGridCells = int64_t(1) << 23;
// Snapped ends closer than this skip the corridor search in FindPath.
constexpr float kSameEndDistance = 1e-4f;
constexpr unsigned short kWalkFlag = 1;

// Collects what Recast reports while building.
class BuildContext : public rcContext {
public:
    // The base constructor switches on both logging and timers; only the log is wanted here.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string messages;

protected:
    // Warnings and errors are joined with "; " so that Build's fail can append them to its reason
    // as one line.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_PROGRESS || len <= 0) return;
        if (!messages.empty()) messages += "; ";
        messages.append(msg, size_t(len));
    }
};

// Recast objects come from its own allocator and must go back through the matching free function,
// never plain delete. The overloads let one deleter serve each type.
struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T> using RecastPtr = std::unique_ptr<T, RecastFree>;

// A position as Detour takes it.
struct F3 {
    float v[3];
    explicit F3(Vec3 p) : v{p.x, p.y, p.z} {}
};

// Whole cells for a length, with a little slack so that 0.3 / 0.1 is 3 cells, not 4 or 2.
int CellsUp(float length, float cell) { return int(std::ceil(length / cell - 1e-3f)); }
// Rounds against the agent: height and radius go up, climb goes down. With 0.2 cells, a length of
// 0.5 is 3 cells through CellsUp and 2 through CellsDown.
int CellsDown(float length, float cell) { return int(std::floor(length / cell + 1e-3f)); }

// An axis-aligned box as solid spans, one per column it covers: the same cells and heights the
// rasteriser gives its faces, without clipping triangles against every cell.
bool FillBox(BuildContext& ctx, Vec3 lo, Vec3 hi, unsigned char area, const rcConfig& cfg, rcHeightfield& hf) {
    const float by = cfg.bmax[1] - cfg.bmin[1];
    float ylo = lo.y - cfg.bmin[1], yhi = hi.y - cfg.bmin[1];
    // A box wholly under or over the grid is skipped, which counts as success; false is kept for a
    // failed rcAddSpan.
    if (yhi < 0.0f || ylo > by) return true;
    ylo = std::max(ylo, 0.0f);
    yhi = std::min(yhi, by);
    const int smin = std::clamp(int(std::floor(ylo / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT);
    // At least one voxel high, so a box with no thickness still leaves a span. With ch = 0.2,
    // heights 0 to 0.5 above the grid floor give rows 0 to 3.
    const int smax = std::clamp(int(std::ceil(yhi / cfg.ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
    // Finds the cells covered from a to b, leaving out a cell that b only touches. With 0.5 cells
    // from origin 0, the range 1.0 to 2.0 gives cells 2 and 3. A zero-width range still gets one
    // cell. Clipping comes last, so a range outside the grid ends with first > last and yields
    // false.
    auto cells = [&](float a, float b, float origin, int count, int& first, int& last) {
        first = int(std::floor((a - origin) / cfg.cs));
        last = std::max(first, int(std::ceil((b - origin) / cfg.cs)) - 1);
        first = std::max(first, 0);
        last = std::min(last, count - 1);
        return first <= last;
    };
    // cfg.height is the number of cells along z, not a vertical size.
    int x0, x1, z0, z1;
    if (!cells(lo.x, hi.x, cfg.bmin[0], cfg.width, x0, x1) || !cells(lo.z, hi.z, cfg.bmin[2], cfg.height, z0, z1))
        return true;
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (!rcAddSpan(&ctx, hf, x, z, (unsigned short)smin, (unsigned short)smax, area, cfg.walkableClimb))
                return false;
    return true;
}

// Recast voxelises surfaces: inside a box only its top and bottom faces leave spans, and the
// bottom face of a fence standing on the floor merges into the floor's walkable span. So an
// obstacle is rasterised on its own first, and each of its columns then goes into the grid as
// one non-walkable span from its lowest to its highest voxel.
bool RasterizeObstacle(BuildContext& ctx, const NavInput& input, const NavInput::Solid& obstacle, const rcConfig& cfg,
                       rcHeightfield& solid) {
    const std::vector<float>& verts = input.Vertices();
    const std::vector<int>& tris = input.Triangles();
    float lo[3], hi[3];
    std::fill(lo, lo + 3, std::numeric_limits<float>::max());
    std::fill(hi, hi + 3, std::numeric_limits<float>::lowest());
    // first and count are in triangles: each takes three entries in tris, and each entry selects
    // three floats in verts.
    for (int i = obstacle.first; i < obstacle.first + obstacle.count; ++i)
        for (int k = 0; k < 3; ++k) {
            const float* p = &verts[size_t(tris[size_t(i * 3 + k)]) * 3];
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
        }
    if (hi[1] < cfg.bmin[1] || lo[1] > cfg.bmax[1]) return true;
    // The grid cells under the obstacle (an aligned window of the main grid).
    const int x0 = std::max(0, int(std::floor((lo[0] - cfg.bmin[0]) / cfg.cs)));
    const int z0 = std::max(0, int(std::floor((lo[2] - cfg.bmin[2]) / cfg.cs)));
    const int x1 = std::min(cfg.width - 1, int(std::floor((hi[0] - cfg.bmin[0]) / cfg.cs)));
    const int z1 = std::min(cfg.height - 1, int(std::floor((hi[2] - cfg.bmin[2]) / cfg.cs)));
    // An obstacle beside the walkable area touches no grid cell and is left out without an error.
    if (x1 < x0 || z1 < z0) return true;
    const int w = x1 - x0 + 1, h = z1 - z0 + 1;
    // Vertically the window holds the whole obstacle (a top face above the grid still closes
    // its columns), from no lower than just under the grid, on the grid's voxel rows.
    const int yOffset = int(std::floor((std::max(lo[1], cfg.bmin[1] - cfg.ch) - cfg.bmin[1]) / cfg.ch));
    // The corner sits on a cell border of the main grid, so scratch column (x, z) is exactly grid
    // column (x0 + x, z0 + z).
    const float wmin[3] = {cfg.bmin[0] + float(x0) * cfg.cs, cfg.bmin[1] + float(yOffset) * cfg.ch,
                           cfg.bmin[2] + float(z0) * cfg.cs};
    // The extra ch on top gives even a flat obstacle a window with some height.
    const float wmax[3] = {wmin[0] + float(w) * cfg.cs, std::max(hi[1], wmin[1]) + cfg.ch, wmin[2] + float(h) * cfg.cs};
    const int gridTop = int(std::ceil((cfg.bmax[1] - cfg.bmin[1]) / cfg.ch));
    RecastPtr<rcHeightfield> scratch(rcAllocHeightfield());
    if (!scratch || !rcCreateHeightfield(&ctx, *scratch, w, h, wmin, wmax, cfg.cs, cfg.ch)) return false;
    const std::vector<unsigned char> areas(size_t(obstacle.count), RC_NULL_AREA);
    if (!rcRasterizeTriangles(&ctx, verts.data(), input.VertexCount(), &tris[size_t(obstacle.first) * 3], areas.data(),
                              obstacle.count, *scratch, 0))
        return false;
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x) {
            const rcSpan* s = scratch->spans[x + z * w];
            if (!s) continue;
            int smin = int(s->smin), smax = int(s->smax);
            // The gaps between a column's spans are swallowed too, so the space under an arch or a
            // table top is blocked when both belong to the same obstacle.
            for (; s; s = s->next) {
                smin = std::min(smin, int(s->smin));
                smax = std::max(smax, int(s->smax));
            }
            // Into the grid's rows, clipped to its height as the rasteriser clips.
            smin = std::max(0, smin + yOffset);
            // With yOffset = -1, scratch rows 0 to 4 become grid rows 0 to 3: the shift gives -1
            // to 3 and the low end is cut at the grid floor.
            smax = std::min({gridTop, smax + yOffset, int(RC_SPAN_MAX_HEIGHT)});
            // Nothing of this column is left inside the grid after the shift and clipping.
            if (smax <= smin) continue;
            if (!rcAddSpan(&ctx, solid, x0 + x, z0 + z, (unsigned short)smin, (unsigned short)smax, RC_NULL_AREA,
                           cfg.walkableClimb))
                return false;
        }
    return true;
}

}  // namespace

// The query holds a pointer to the mesh, so it goes first. Both free functions accept null, which
// lets Build drop a half-made object. The destructor lives here because filter_ needs the complete
// dtQueryFilter type to be destroyed.
NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

// Runs the Recast stages in a fixed order, each reading the result of the one before. The first
// failing stage ends the build through fail, and the smart pointers release whatever was made so
// far.
std::unique_ptr<NavMesh> NavMesh::Build(const NavInput& input, const NavigationConfig& config, std::string* whyNot) {
    BuildContext ctx;
    // Returns null so that a stage can report and leave in one statement. Recast's own messages
    // follow the reason in brackets when there are any.
    auto fail = [&](const char* why) -> std::unique_ptr<NavMesh> {
        if (whyNot) {
            *whyNot = why;
            if (!ctx.messages.empty()) *whyNot += " (" + ctx.messages + ")";
        }
        return nullptr;
    };
    // Must come before the bounds: with no walkable triangle they would keep their extreme
    // starting values.
    if (input.WalkableTriangleCount() == 0) return fail("no walkable geometry");

    const std::vector<float>& verts = input.Vertices();
    const std::vector<int>& tris = input.Triangles();
    const std::vector<NavInput::Surface>& surfaces = input.Surfaces();
    const int nt = input.TriangleCount();

    // The grid covers the walkable triangles, with an agent's height of room above the highest
    // floor: obstacles reaching higher are cut off there, which still leaves them blocking.
    float bmin[3], bmax[3];
    std::fill(bmin, bmin + 3, std::numeric_limits<float>::max());
    std::fill(bmax, bmax + 3, std::numeric_limits<float>::lowest());
    for (int i = 0; i < nt; ++i) {
        // Obstacles do not widen the grid, so one far from the ground costs no cells.
        if (surfaces[size_t(i)] != NavInput::Surface::Walkable) continue;
        for (int k = 0; k < 3; ++k) {
            const float* p = &verts[size_t(tris[size_t(i * 3 + k)]) * 3];
            for (int a = 0; a < 3; ++a) {
                bmin[a] = std::min(bmin[a], p[a]);
                bmax[a] = std::max(bmax[a], p[a]);
            }
        }
    }
    bmax[1] += config.agentHeight;

    rcConfig cfg{};
    // The config gives most lengths in world units while Recast counts in cells and voxels, hence
    // the conversions below.
    cfg.cs = config.cellSize;
    cfg.ch = config.cellHeight;
    cfg.walkableSlopeAngle = config.agentMaxSlope;
    // Recast needs at least 3 voxels here. An agent 1.8 high with ch = 0.2 gets 9; one 0.4 high
    // would get 2 and is raised to 3.
    cfg.walkableHeight = std::max(3, CellsUp(config.agentHeight, cfg.ch));
    cfg.walkableClimb = CellsDown(config.agentMaxClimb, cfg.ch);
    cfg.walkableRadius = CellsUp(config.agentRadius, cfg.cs);
    // A length of 0 cells turns off the splitting of long edges in rcBuildContours.
    cfg.maxEdgeLen = CellsDown(config.maxEdgeLength, cfg.cs);
    cfg.maxSimplificationError = config.maxSimplificationError;
    cfg.minRegionArea = config.minRegionArea;
    cfg.mergeRegionArea = config.mergeRegionArea;
    // Detour's polygons hold at most DT_VERTS_PER_POLYGON vertices, and FindRandomPath sizes its
    // local arrays by the same constant.
    cfg.maxVertsPerPoly = std::clamp(config.maxVertsPerPoly, 3, DT_VERTS_PER_POLYGON);
    // The two detail settings go the other way: they are given in cells and voxels, and Recast
    // wants world units.
    cfg.detailSampleDist = config.detailSampleDistance * cfg.cs;
    cfg.detailSampleMaxError = config.detailSampleMaxError * cfg.ch;
    std::copy(bmin, bmin + 3, cfg.bmin);
    std::copy(bmax, bmax + 3, cfg.bmax);
    // Checked in double before rcCalcGridSize narrows the counts to int. A 2,800 × 2,800 grid has
    // 7,840,000 cells and passes; 3,000 × 3,000 has 9,000,000 and is refused. The negated
    // comparison also refuses NaN.
    const double gw = std::ceil((double(bmax[0]) - bmin[0]) / cfg.cs);
    const double gh = std::ceil((double(bmax[2]) - bmin[2]) / cfg.cs);
    if (!(gw * gh <= double(kMaxGridCells))) return fail("the walkable area is too large for the cell size");
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // rcCalcGridSize rounds to the nearest cell, so ground narrower than half a cell ends up with
    // a count of 0.
    if (cfg.width <= 0 || cfg.height <= 0) return fail("the walkable area has no extent");

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("cannot create the heightfield");

    // Ground first, then obstacles: where an obstacle's span meets the floor's in a column, the
    // span added last and reaching higher keeps its area, so a fence on the floor blocks.
    // Ground is walkable where its slope allows (an aligned box's top is flat).
    const float flatThreshold = std::cos(cfg.walkableSlopeAngle / 180.0f * kPi);
    // The same strict test rcMarkWalkableTriangles applies to a triangle's normal, whose y is 1
    // for a flat top, so boxes and loose triangles follow one rule.
    const unsigned char flatArea = 1.0f > flatThreshold ? RC_WALKABLE_AREA : RC_NULL_AREA;
    std::vector<int> groundTris;
    for (const NavInput::Solid& shape : input.Solids()) {
        if (shape.surface != NavInput::Surface::Walkable) continue;
        if (shape.axisAligned) {
            if (!FillBox(ctx, shape.min, shape.max, flatArea, cfg, *solid)) return fail("cannot fill a floor box");
        } else {
            // Only the indices are gathered; they still refer to the input's full vertex array,
            // which is why verts is passed whole below.
            groundTris.insert(groundTris.end(), tris.begin() + shape.first * 3,
                              tris.begin() + (shape.first + shape.count) * 3);
        }
    }
    const int ng = int(groundTris.size() / 3);
    if (ng > 0) {
        // Triangles start as unwalkable and only those within the slope limit are marked. Steep
        // ones are still rasterised, so they stay solid.
        std::vector<unsigned char> areas(size_t(ng), RC_NULL_AREA);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), input.VertexCount(), groundTris.data(), ng,
                                areas.data());
        if (!rcRasterizeTriangles(&ctx, verts.data(), input.VertexCount(), groundTris.data(), areas.data(), ng,
                                  *solid, cfg.walkableClimb))
            return fail("cannot rasterise the ground");
    }
    for (const NavInput::Solid& shape : input.Solids()) {
        if (shape.surface != NavInput::Surface::Obstacle) continue;
        // When two merging spans have tops within walkableClimb voxels, rcAddSpan keeps the higher
        // area value, which is the walkable one. With a climb of 2 and the floor's top at row 1,
        // an obstacle up to row 3 stays walkable and one up to row 4 blocks.
        const bool ok = shape.axisAligned ? FillBox(ctx, shape.min, shape.max, RC_NULL_AREA, cfg, *solid)
                                          : RasterizeObstacle(ctx, input, shape, cfg, *solid);
        if (!ok) return fail("cannot rasterise an obstacle");
    }

    // This filter can turn spans walkable again, so it runs before the two that only take
    // walkability away; run later, it could restore what they removed. The ledge filter clears
    // spans beside a drop, the last one spans without headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("cannot build the compact heightfield");
    // The compact field replaces the solid one, which can be large, so its memory is released
    // early.
    solid.reset();

    // Holes are cut before erosion, so the agent keeps its radius from them as from edges. A
    // hole takes the ground from an agent's height below its trigger (standing there, one would
    // reach into it) up to a step above its top.
    for (const NavInput::Hole& hole : input.Holes()) {
        // Fewer than three corners enclose no area.
        if (hole.footprint.size() < 3) continue;
        std::vector<float> poly;
        // Recast reads only x and z of the outline; the height range is passed separately.
        for (Vec3 p : hole.footprint) poly.insert(poly.end(), {p.x, 0.0f, p.z});
        // The clamp keeps very tall or deep triggers near the grid before Recast converts heights
        // to voxel rows. With an agent 2 high and a climb of 0.4, a trigger from 0 to 1 removes
        // ground between -2 and 1.4.
        const float lo = std::clamp(hole.minY - config.agentHeight, cfg.bmin[1] - 1.0f, cfg.bmax[1] + 1.0f);
        const float hi = std::clamp(hole.maxY + config.agentMaxClimb, cfg.bmin[1] - 1.0f, cfg.bmax[1] + 1.0f);
        rcMarkConvexPolyArea(&ctx, poly.data(), int(hole.footprint.size()), lo, hi, RC_NULL_AREA, *chf);
    }

    // Erosion changes which cells are walkable, so it precedes the distance field, and regions are
    // grown from that field. The border size is 0 because there are no neighbouring tiles.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("cannot erode the walkable area");
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("cannot build the distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("cannot build regions");

    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return fail("cannot build contours");
    RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh))
        return fail("cannot build the polygon mesh");
    // Holes, erosion and the minimum region area can together remove all the ground.
    if (pmesh->npolys <= 0) return fail("no walkable polygon");
    RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("cannot build the detail mesh");
    // The detail mesh was the last stage to read the compact field and the contours.
    chf.reset();
    contours.reset();

    // Detour's default filter lets only polygons with a non-zero flag through.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = kWalkFlag;

    dtNavMeshCreateParams params{};
    // params only points into pmesh and dmesh, so both must live until dtCreateNavMeshData has
    // copied them into data.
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
    // Detour takes the agent's size in world units, not the cell counts used for Recast.
    params.walkableHeight = config.agentHeight;
    params.walkableRadius = config.agentRadius;
    params.walkableClimb = config.agentMaxClimb;
    std::copy(pmesh->bmin, pmesh->bmin + 3, params.bmin);
    std::copy(pmesh->bmax, pmesh->bmax + 3, params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    // The block belongs to this function until init succeeds; with DT_TILE_FREE_DATA the mesh then
    // frees it.
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("cannot create the navigation mesh data");

    // The constructor is private, so make_unique cannot be used.
    std::unique_ptr<NavMesh> nav(new NavMesh());
    nav->config_ = config;
    nav->boundsMin_ = {pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]};
    nav->boundsMax_ = {pmesh->bmax[0], pmesh->bmax[1], pmesh->bmax[2]};
    nav->mesh_ = dtAllocNavMesh();
    if (!nav->mesh_) {
        dtFree(data);
        return fail("out of memory");
    }
    if (dtStatusFailed(nav->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);  // not owned by the mesh when init fails
        return fail("cannot initialise the navigation mesh");
    }
    nav->query_ = dtAllocNavMeshQuery();
    if (!nav->query_ || dtStatusFailed(nav->query_->init(nav->mesh_, config.queryNodePool)))
        return fail("cannot initialise the mesh query");
    nav->filter_ = std::make_unique<dtQueryFilter>();
    // A search cannot reach more polygons than it has nodes, so buffers of this size hold any
    // corridor or polygon list. straight_ has three floats per point and room for two more points,
    // the ends: a pool of 16 gives 54 floats.
    const size_t pool = size_t(config.queryNodePool);
    nav->corridor_.resize(pool);
    nav->around_.resize(pool);
    nav->aroundCost_.resize(pool);
    nav->straight_.resize((pool + 2) * 3);
    nav->candidates_.reserve(pool);
    return nav;
}

int NavMesh::PolygonCount() const {
    // The pointer to const is needed: dtNavMesh's public getTile is the const overload.
    const dtNavMesh* m = mesh_;
    const dtMeshTile* tile = m ? m->getTile(0) : nullptr;
    return tile && tile->header ? tile->header->polyCount : 0;
}

// Looks in a box, then narrows the result to a circle in the ground plane. snapped is written only
// on success, but ref can be non-zero after a false return, so callers must go by the return
// value.
bool NavMesh::SnapRef(Vec3 position, dtPolyRef& ref, Vec3& snapped) {
    ref = 0;
    if (!NavInput::Usable(position)) return false;
    const float snap = config_.snapRadius;
    const F3 center(position);
    const float extents[3] = {snap, 1.0f, snap};
    float nearest[3] = {0, 0, 0};
    const dtStatus status = query_->findNearestPoly(center.v, extents, filter_.get(), &ref, nearest);
    // Detour reports success with a zero ref when nothing lies in the box.
    if (dtStatusFailed(status) || ref == 0) return false;
    const float dx = nearest[0] - position.x, dz = nearest[2] - position.z;
    // Cuts off the corners of the box: with a snap radius of 1, a point 0.8 away on both axes has
    // a squared distance of 1.28 and is refused.
    if (dx * dx + dz * dz > snap * snap) return false;
    snapped = {nearest[0], nearest[1], nearest[2]};
    return true;
}

std::optional<Vec3> NavMesh::Snap(Vec3 position) {
    dtPolyRef ref = 0;
    Vec3 snapped;
    if (!SnapRef(position, ref, snapped)) return std::nullopt;
    return snapped;
}

// Finds the chain of polygons between the two ends and leaves it in corridor_ for Finish to turn
// into points.
PathResult NavMesh::FindPath(Vec3 from, Vec3 to) {
    dtPolyRef startRef = 0, endRef = 0;
    Vec3 start, end;
    if (!SnapRef(from, startRef, start) || !SnapRef(to, endRef, end)) return PathResult::Error();
    if (Distance(start, end) < kSameEndDistance) return PathResult::Success({start, end});
    const F3 s(start), e(end);
    int count = 0;
    const dtStatus status = query_->findPath(startRef, endRef, s.v, e.v, filter_.get(), corridor_.data(), &count,
                                             int(corridor_.size()));
    // A partial corridor ends somewhere short of the goal: that is no path at all.
    if (dtStatusFailed(status) || (status & DT_PARTIAL_RESULT) || count <= 0 || corridor_[size_t(count - 1)] != endRef)
        return PathResult::Error();
    return Finish(start, end, count);
}

// Explores outwards from the start, picks a far polygon, then a random point in it. The result is
// an Error when the cost is negative, the start does not snap or no other polygon is reached.
PathResult NavMesh::FindRandomPath(Vec3 from, int cost) {
    if (cost < 0) return PathResult::Error();
    dtPolyRef startRef = 0;
    Vec3 start;
    if (!SnapRef(from, startRef, start)) return PathResult::Error();
    // cost is in thousandths of a world unit: 5000 asks for a walk of about 5.
    const float length = float(cost) / 1000.0f;
    const F3 s(start);
    int found = 0;
    // The search tree stays inside query_ and getPathFromDijkstraSearch reads it below, so no
    // other search may run on query_ in between.
    dtStatus status = query_->findPolysAroundCircle(startRef, s.v, length, filter_.get(), around_.data(), nullptr,
                                                    aroundCost_.data(), &found, int(around_.size()));
    if (dtStatusFailed(status)) return PathResult::Error();

    // Polygons at least the walk's length away by path; failing that, the farthest ones.
    candidates_.clear();
    float farthest = 0;
    for (int i = 0; i < found; ++i) {
        if (around_[size_t(i)] == startRef) continue;
        const float c = aroundCost_[size_t(i)];
        farthest = std::max(farthest, c);
        if (c >= length) candidates_.push_back(around_[size_t(i)]);
    }
    // For a length of 10 and costs 4, 7.5 and 8, nothing is far enough; the limit becomes 0.9 × 8
    // = 7.2, which leaves 7.5 and 8 to choose from.
    if (candidates_.empty() && farthest > 0) {
        for (int i = 0; i < found; ++i)
            if (around_[size_t(i)] != startRef && aroundCost_[size_t(i)] >= 0.9f * farthest)
                candidates_.push_back(around_[size_t(i)]);
    }
    if (candidates_.empty()) return PathResult::Error();  // nowhere to go but the start polygon
    const dtPolyRef chosen = candidates_[size_t(Random::Range(int(candidates_.size())))];

    int count = 0;
    // Walks back through the finished search instead of running a second one.
    status = query_->getPathFromDijkstraSearch(chosen, corridor_.data(), &count, int(corridor_.size()));
    if (dtStatusFailed(status) || (status & DT_BUFFER_TOO_SMALL) || count <= 0 || corridor_[0] != startRef ||
        corridor_[size_t(count - 1)] != chosen)
        return PathResult::Error();

    // A uniformly random point inside the chosen polygon, on its surface.
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh_->getTileAndPolyByRef(chosen, &tile, &poly)) || poly->vertCount < 3)
        return PathResult::Error();
    // The polygon stores indices into the tile's vertices, while dtRandomPointInConvexPoly wants
    // the corners side by side. areas is its working space.
    float polyVerts[3 * DT_VERTS_PER_POLYGON];
    float areas[DT_VERTS_PER_POLYGON];
    for (int j = 0; j < poly->vertCount; ++j) dtVcopy(&polyVerts[j * 3], &tile->verts[poly->verts[j] * 3]);
    const float r1 = Random::Frand01(), r2 = Random::Frand01();
    float point[3];
    dtRandomPointInConvexPoly(polyVerts, poly->vertCount, areas, r1, r2, point);
    float height = 0;
    // The detail mesh gives a closer height than the flat polygon; if the lookup fails, the
    // polygon's own height stays.
    if (dtStatusSucceed(query_->getPolyHeight(chosen, point, &height))) point[1] = height;
    return Finish(start, {point[0], point[1], point[2]}, count);
}

// Expects the caller to have left corridorSize polygons in corridor_, running from the one holding
// start to the one holding end.
PathResult NavMesh::Finish(Vec3 start, Vec3 end, int corridorSize) {
    const F3 s(start), e(end);
    int count = 0;
    const int maxPoints = int(straight_.size() / 3);
    const dtStatus status = query_->findStraightPath(s.v, e.v, corridor_.data(), corridorSize, straight_.data(),
                                                     nullptr, nullptr, &count, maxPoints, 0);
    // A full buffer is flagged on an otherwise successful status and would mean a cut-off path.
    if (dtStatusFailed(status) || (status & DT_BUFFER_TOO_SMALL) || count < 1) return PathResult::Error();
    std::vector<Vec3> corners;
    corners.reserve(size_t(count) + 1);
    corners.push_back(start);
    // The first and last points are replaced by the exact start and end, so only inner ones are
    // copied. A count of 4 copies points 1 and 2; a count of 1 copies none and still gives two
    // corners, hence the extra slot reserved.
    for (int i = 1; i + 1 < count; ++i)
        corners.push_back({straight_[size_t(i) * 3], straight_[size_t(i) * 3 + 1], straight_[size_t(i) * 3 + 2]});
    corners.push_back(end);
    std::vector<Vec3> points = ResamplePolyline(corners, config_.waypointSpacing);
    if (points.size() < 2) return PathResult::Error();
    return PathResult::Success(std::move(points));
}

}  // namespace eng
