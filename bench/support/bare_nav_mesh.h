// The baseline the navigation and level-load benchmarks hold the game's own mesh build against.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

#include "engine/core/math.h"
#include "platform/navigation/nav_input.h"
#include "platform/navigation/navigation_settings.h"

namespace bench {

// Recast and Detour as their own documentation wires them: every triangle rasterised (floor
// walkable by slope, obstacles not walkable), the three filters, holes marked, erosion,
// watershed regions, contours, polygons, detail, Detour data, mesh and query. The rcConfig is
// derived from the navigation config exactly as the game's build derives it, so both grids
// hold the same cells.
class BareNavMesh {
public:
    BareNavMesh(const eng::NavInput& input, const eng::NavigationConfig& config);
    ~BareNavMesh();
    BareNavMesh(const BareNavMesh&) = delete;
    BareNavMesh& operator=(const BareNavMesh&) = delete;

    int Polygons() const { return polygons_; }

    // The straight path's length, or a negative number when either end is off the mesh or
    // the corridor stops short of the goal. An end snaps to any polygon whose bounds reach into
    // the search box, however far its nearest point is: the game's query also wants that point
    // within the snap radius in the ground plane, so a point in the middle of a wide hole fails
    // there and not here.
    float PathLength(eng::Vec3 from, eng::Vec3 to);

private:
    static void Check(bool ok);

    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    dtQueryFilter filter_;
    float snap_ = 0;
    int polygons_ = 0;
    std::vector<dtPolyRef> corridor_;
    std::vector<float> straight_;
};

}  // namespace bench
