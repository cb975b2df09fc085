// Evenly spaced waypoints along a polyline.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/math.h"

namespace eng {

// Points on the polyline `corners`, starting with its first corner and ending with its last,
// where each point is exactly `spacing` (straight-line distance) from the one before it and
// lies further along the polyline; the final step, to the last corner, is in (0, spacing].
// A last corner within 1e-4 of the previous point replaces that point, so no step is
// vanishingly short (the final step is then `spacing` give or take 1e-4); a polyline that
// ends where it starts still gives [first, last]. Empty when the input is empty, the spacing
// is not positive or not finite, or more than maxPoints would be needed.
std::vector<Vec3> ResamplePolyline(const std::vector<Vec3>& corners, float spacing, size_t maxPoints = size_t(1) << 20);

}  // namespace eng
