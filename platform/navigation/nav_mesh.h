// A single-tile navigation mesh built with Recast from a NavInput, and the path queries the
// bots use, on Detour. Main thread only; queries reuse internal buffers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <DetourNavMesh.h>

#include "engine/core/math.h"
#include "platform/navigation/nav_input.h"
#include "platform/navigation/navigation_settings.h"
#include "platform/navigation/path_result.h"

class dtNavMeshQuery;
class dtQueryFilter;

namespace eng {

class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Null when the input holds no walkable triangle or the build ends with no polygon; the
    // reason is then written to *whyNot. The config is used as given (sanitise it first).
    static std::unique_ptr<NavMesh> Build(const NavInput& input, const NavigationConfig& config,
                                          std::string* whyNot = nullptr);

    const NavigationConfig& Config() const { return config_; }
    int PolygonCount() const;
    // World-space bounds of the mesh.
    Vec3 BoundsMin() const { return boundsMin_; }
    Vec3 BoundsMax() const { return boundsMax_; }

    // The nearest point on the mesh, when one lies within the snap radius (measured in the
    // ground plane) and within 1 unit up or down.
    std::optional<Vec3> Snap(Vec3 position);
    // From one point to another, both snapped to the mesh.
    PathResult FindPath(Vec3 from, Vec3 to);
    // A walk of about cost / 1000 world units from a snapped start, in a random direction
    // (engine random source).
    PathResult FindRandomPath(Vec3 from, int cost);

    const dtNavMesh* Detour() const { return mesh_; }

private:
    NavMesh() = default;
    bool SnapRef(Vec3 position, dtPolyRef& ref, Vec3& snapped);
    PathResult Finish(Vec3 start, Vec3 end, int corridorSize);

    NavigationConfig config_;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    Vec3 boundsMin_{}, boundsMax_{};
    // Query scratch, sized once from the node pool.
    std::vector<dtPolyRef> corridor_;
    std::vector<dtPolyRef> around_;
    std::vector<float> aroundCost_;
    std::vector<float> straight_;
    std::vector<dtPolyRef> candidates_;
};

}  // namespace eng
