// The world-space geometry a navigation mesh is built from: a triangle soup where each
// triangle is either walkable ground (walkable when its slope allows) or part of a blocking
// obstacle, plus hole footprints that are cut out of the walkable area. The triangles of each
// shape (a box, a sphere, a lone triangle) are kept together as one solid, because the mesh
// builder treats shapes as solids: a fence blocks all the way through, not just at its faces,
// and an axis-aligned box is filled directly instead of being rasterised face by face.
//
// Triangles face outwards with the standard cross product: (b − a) × (c − a) points away from
// the solid, so the top face of a floor points up. The mesh builder relies on it: a floor
// whose top triangles face down has no walkable surface at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "platform/navigation/navigation_settings.h"

namespace eng {

class Engine;
class Project;

class NavInput {
public:
    // Coordinates beyond this are treated like non-finite ones: nothing in an arena is a
    // million units out, and the voxel and tile arithmetic downstream must not overflow.
    static constexpr float kMaxCoordinate = 1e6f;
    // Finite and within kMaxCoordinate on every axis.
    static bool Usable(Vec3 v);

    enum class Surface : uint8_t { Walkable, Obstacle };

    // One shape: its triangles [first, first + count) and what it is. For a box whose faces
    // are aligned with the world axes, axisAligned is set and min / max are the box itself.
    struct Solid {
        int first = 0;
        int count = 0;
        Surface surface = Surface::Walkable;
        bool axisAligned = false;
        Vec3 min{}, max{};
    };

    // A convex footprint on the ground (x, z; y ignored) and the height range it applies to.
    struct Hole {
        std::vector<Vec3> footprint;
        float minY = 0;
        float maxY = 0;
    };

    // Degenerate triangles (zero area, corners not Usable) are skipped; returns whether added.
    bool AddTriangle(Vec3 a, Vec3 b, Vec3 c, Surface surface);
    // An oriented box: centre, half extents along its own axes, orientation. All 12 triangles
    // face outwards. Returns false (adding nothing) for non-finite input.
    bool AddBox(Vec3 center, Vec3 halfExtents, Quat rotation, Surface surface);
    // A sphere (halfLength 0) or a capsule whose axis is the rotation's up, tessellated
    // coarsely; halfLength is half the distance between the cap centres.
    bool AddRounded(Vec3 center, float radius, float halfLength, Quat rotation, Surface surface);
    // The ground footprint of an oriented box (the convex hull of its corners seen from above).
    bool AddBoxHole(Vec3 center, Vec3 halfExtents, Quat rotation);
    void AddHole(Hole hole) { holes_.push_back(std::move(hole)); }

    const std::vector<float>& Vertices() const { return verts_; }  // x, y, z per vertex
    const std::vector<int>& Triangles() const { return tris_; }     // three indices each
    const std::vector<Surface>& Surfaces() const { return surfaces_; }
    const std::vector<Hole>& Holes() const { return holes_; }
    const std::vector<Solid>& Solids() const { return solids_; }
    int VertexCount() const { return int(verts_.size() / 3); }
    int TriangleCount() const { return int(surfaces_.size()); }
    int WalkableTriangleCount() const { return walkableCount_; }
    int ObstacleCount() const { return obstacleCount_; }
    bool Empty() const { return surfaces_.empty(); }

    // Names of configured walkable layers the project does not have (filled by Collect).
    std::vector<std::string> unknownLayers;
    // Objects whose colliders were skipped for non-finite or far-out poses or sizes (filled by
    // Collect).
    std::vector<std::string> skippedObjects;

private:
    int AddVertex(Vec3 v);
    bool AddFace(Vec3 a, Vec3 b, Vec3 c, Surface surface);
    void CloseSolid(int first, Surface surface, bool axisAligned = false, Vec3 min = {}, Vec3 max = {});

    std::vector<float> verts_;
    std::vector<int> tris_;
    std::vector<Surface> surfaces_;
    std::vector<Hole> holes_;
    std::vector<Solid> solids_;
    int walkableCount_ = 0;
    int obstacleCount_ = 0;
};

// The scene's contribution: static, enabled, non-trigger colliders on the walkable layers
// (ground) or tagged with the obstacle tag (obstacles, whatever their layer), and box triggers
// tagged with the hole tag. Colliders under a RigidBody (dynamic or kinematic) are left out:
// moving things are handled by re-planning, not by the mesh.
NavInput CollectNavInput(Engine& engine, const Project& project, const NavigationConfig& config);

}  // namespace eng
