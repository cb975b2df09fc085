// Per-scene tuning of the navigation mesh and of path queries. A scene holds at most one (the
// first in scene order is used); a scene without one gets these defaults.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"

namespace eng {

// The values a mesh build and its queries actually use: NavigationSettings with every bad
// field (not finite, out of range) replaced by its default.
struct NavigationConfig {
    // Voxel grid.
    float cellSize = 0.1f;
    float cellHeight = 0.05f;
    // The character the mesh is built for (its capsule).
    float agentRadius = 0.3f;
    float agentHeight = 1.5f;
    float agentMaxClimb = 0.1f;
    float agentMaxSlope = 30.0f;  // degrees
    // Regions, in cells. Small, so that narrow bridges survive as their own regions.
    int minRegionArea = 4;
    int mergeRegionArea = 20;
    // Contours and polygons.
    // World units; longer border edges are split. Short edges keep polygons small, which
    // lets random walks end close to the length they ask for.
    float maxEdgeLength = 2.0f;
    float maxSimplificationError = 1.3f;  // cells
    int maxVertsPerPoly = 6;
    // Height detail: sample distance in cell sizes (at least 1), error in cell heights.
    float detailSampleDistance = 6.0f;
    float detailSampleMaxError = 1.0f;
    // Queries.
    float snapRadius = 1.5f;       // how far (horizontally) an end may be from the mesh
    float waypointSpacing = 0.3f;  // distance between consecutive path points
    int queryNodePool = 2048;
    // What goes into the mesh.
    std::vector<std::string> walkableLayers{"Arena"};
    std::string obstacleTag = "Fence";
    std::string holeTag = "Hole";
};

class NavigationSettings : public Component {
public:
    float cellSize = 0.1f;
    float cellHeight = 0.05f;
    float agentRadius = 0.3f;
    float agentHeight = 1.5f;
    float agentMaxClimb = 0.1f;
    float agentMaxSlope = 30.0f;
    int minRegionArea = 4;
    int mergeRegionArea = 20;
    float maxEdgeLength = 2.0f;
    float maxSimplificationError = 1.3f;
    int maxVertsPerPoly = 6;
    float detailSampleDistance = 6.0f;
    float detailSampleMaxError = 1.0f;
    float snapRadius = 1.5f;
    float waypointSpacing = 0.3f;
    int queryNodePool = 2048;
    std::vector<std::string> walkableLayers{"Arena"};
    std::string obstacleTag = "Fence";
    std::string holeTag = "Hole";

    static void Describe(Fields<NavigationSettings>& f);

    // The fields as a config; each bad field is logged (naming `owner`) and left at its default.
    NavigationConfig ToConfig() const;
};

// Checks and repairs a config in place: every bad field is set to its default and logged once.
// Returns false when anything had to be repaired.
bool SanitizeNavigationConfig(NavigationConfig& config, const std::string& owner);

}  // namespace eng
