/*
 * Builds a one-tile Detour mesh straight from the input triangles and measures path lengths on it.
 * The constructor runs the whole chain, from bounds and cell counts through heightfields, contours
 * and polygon meshes to the Detour tile, and frees intermediates once no later stage reads them.
 * Check turns a failed stage into an exception. PathLength writes into two buffers sized in the
 * constructor, so calls on one object must not overlap.
 */
#include "bench/support/bare_nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace bench {

using eng::Vec3;

BareNavMesh::BareNavMesh(const eng::NavInput& input, const eng::NavigationConfig& config) {
    rcContext ctx(false);
    const std::vector<float>& verts = input.Vertices();
    const std::vector<int>& tris = input.Triangles();
    const int nv = input.VertexCount(), nt = input.TriangleCount();

    // Only walkable triangles set the bounds, so obstacles beyond the floor don't enlarge the
    // grid.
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
    // Recast clips triangles to the grid's box; the extra agent height keeps obstacles on the
    // highest floor inside it, where they can still block headroom.
    bmax[1] += config.agentHeight;
    // The slack of a thousandth absorbs float error in the division: 3.0002 cells round up to 3
    // instead of 4, and 2.9995 round down to 3 instead of 2.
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
    // Slope marking looks at the angle alone, so a flat obstacle top has just been marked walkable
    // and is cleared here. The triangle is still rasterised and fills its space.
    for (int i = 0; i < nt; ++i)
        if (input.Surfaces()[size_t(i)] == eng::NavInput::Surface::Obstacle) areas[size_t(i)] = RC_NULL_AREA;
    Check(rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid, cfg.walkableClimb));
    // This can make a low obstacle walkable again when its top is within the climb of a walkable
    // span below, so the ledge filter has to come after it.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    Check(rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf));
    rcFreeHeightField(solid);
    // Recast reads only x and z of the footprint; the height comes from the range. A hole from 1
    // to 2 with agent height 2 and climb 0.4 clears floors from -1 to 2.4. Marking before the
    // erosion gives holes the agent's margin too.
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
    // Detail heights are sampled from the compact heightfield, so it can't be freed before this.
    Check(rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh));
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);

    // Recast leaves the flags at zero, and Detour's default filter passes only polygons with a
    // flag bit set; without this no search would find one.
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
    // The flag hands the tile data to the mesh, which frees it along with itself.
    Check(dtStatusSucceed(mesh_->init(data, dataSize, DT_TILE_FREE_DATA)));
    query_ = dtAllocNavMeshQuery();
    Check(dtStatusSucceed(query_->init(mesh_, config.queryNodePool)));
    snap_ = config.snapRadius;
    // A path can't hold more polygons than the search has nodes. With a pool of 2048, straight_
    // gets room for 2050 points, or 6150 floats.
    corridor_.resize(size_t(config.queryNodePool));
    straight_.resize((corridor_.size() + 2) * 3);
}

BareNavMesh::~BareNavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

float BareNavMesh::PathLength(Vec3 from, Vec3 to) {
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
    // A partial result counts as success in Detour but ends short of the goal, so it needs its own
    // test.
    if (dtStatusFailed(status) || (status & DT_PARTIAL_RESULT) || count <= 0) return -1;
    int corners = 0;
    query_->findStraightPath(start, end, corridor_.data(), count, straight_.data(), nullptr, nullptr, &corners,
                             int(straight_.size() / 3), 0);
    // Corners at (0,0,0), (3,0,4) and (3,0,10) give 5 + 6 = 11; fewer than two corners give 0.
    float length = 0;
    for (int i = 1; i < corners; ++i)
        length += dtVdist(&straight_[size_t(i - 1) * 3], &straight_[size_t(i) * 3]);
    return length;
}

void BareNavMesh::Check(bool ok) {
    if (!ok) throw std::runtime_error("bare navigation mesh build failed");
}

}  // namespace bench
