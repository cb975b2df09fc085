// What a path request answers with.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct PathResult {
    // True when there is no path: no mesh, an end off the mesh, an unreachable end, or a
    // random walk with nowhere to go. The list is then empty.
    bool error = true;
    // Never null. On success: at least two points, the snapped start first and the snapped
    // end (or the walk's end) last, consecutive points waypointSpacing apart except the last
    // step, which is in (0, spacing]. Shared and never changed once delivered.
    std::shared_ptr<const std::vector<Vec3>> points;

    static PathResult Error();
    static PathResult Success(std::vector<Vec3> points);
};

using PathCallback = std::function<void(const PathResult&)>;

}  // namespace eng
