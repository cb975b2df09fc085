/*
 * Turns the scene's colliders into the triangles, solids and hole footprints of a navigation mesh.
 * CollectNavInput sorts colliders into holes, obstacles, ground or nothing and passes their world
 * poses to the shape builders. A triangle builder notes the triangle count, sends its faces
 * through AddFace and lets CloseSolid record the range added since, so two shapes must not be
 * built interleaved. AddFace is the one place that appends triangles, which keeps indices and
 * surfaces in step. Holes bypass the triangles and are stored as a ground outline with a height
 * range.
 */
#include "platform/navigation/nav_input.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/project.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace eng {

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float MaxAbs(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
bool Finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Twice the area below this counts as no triangle at all.
constexpr float kMinDoubleArea = 1e-10f;

// Positive when o, a, b turn from x towards z: (0,0), (1,0), (0,1) gives 1. Zero means the points
// lie on one line.
float Cross2(Vec3 o, Vec3 a, Vec3 b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); }

// Convex hull in the ground plane (monotone chain), counter-clockwise seen from above.
std::vector<Vec3> GroundHull(std::vector<Vec3> pts) {
    // The chain needs this order, with z breaking ties in x, as both passes sweep from one extreme
    // point to the other.
    std::sort(pts.begin(), pts.end(), [](Vec3 a, Vec3 b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    if (pts.size() < 3) return pts;
    std::vector<Vec3> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && Cross2(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The way back builds the other side of the outline. The limit lower = k + 1 keeps this pass
    // from popping the end point of the first one.
    for (size_t i = pts.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && Cross2(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    // The second pass ends on the starting point again, so the last entry is a duplicate and is
    // dropped.
    hull.resize(k - 1);
    for (Vec3& p : hull) p.y = 0;
    return hull;
}

// The walk starts at the collider's own object and goes up to the root. A disabled body does not
// count, so its colliders still shape the mesh.
bool UnderBody(const Collider& c) {
    for (const Transform* t = &c.object().transform(); t; t = t->Parent())
        for (const auto& comp : t->object().Components())
            if (auto* b = dynamic_cast<const RigidBody*>(comp.get()); b && b->Enabled() && b->IsAlive()) return true;
    return false;
}

}  // namespace

bool NavInput::Usable(Vec3 v) { return Finite(v) && MaxAbs(v) <= kMaxCoordinate; }

int NavInput::AddVertex(Vec3 v) {
    verts_.push_back(v.x);
    verts_.push_back(v.y);
    verts_.push_back(v.z);
    return VertexCount() - 1;
}

// Covers the triangles added since `first`. A shape whose faces were all dropped leaves no solid.
// obstacleCount_ counts solids, whereas walkableCount_ counts triangles.
void NavInput::CloseSolid(int first, Surface surface, bool axisAligned, Vec3 min, Vec3 max) {
    if (TriangleCount() <= first) return;
    solids_.push_back({first, TriangleCount() - first, surface, axisAligned, min, max});
    if (surface == Surface::Obstacle) ++obstacleCount_;
}

bool NavInput::AddTriangle(Vec3 a, Vec3 b, Vec3 c, Surface surface) {
    const int first = TriangleCount();
    const bool added = AddFace(a, b, c, surface);
    CloseSolid(first, surface);
    return added;
}

bool NavInput::AddFace(Vec3 a, Vec3 b, Vec3 c, Surface surface) {
    // Must come before the area test: a NaN corner makes that comparison false and would let the
    // triangle in.
    if (!Usable(a) || !Usable(b) || !Usable(c)) return false;
    // The cross product's length is twice the area, and both sides are squared to spare a root.
    // Legs of 1e-6 at a right angle give 1e-12, under the 1e-10 limit, so that triangle is
    // dropped.
    if (Cross(b - a, c - a).SqrMagnitude() < kMinDoubleArea * kMinDoubleArea) return false;
    // Corners are not shared between triangles, so the three indices are consecutive.
    int i = AddVertex(a);
    AddVertex(b);
    AddVertex(c);
    tris_.insert(tris_.end(), {i, i + 1, i + 2});
    surfaces_.push_back(surface);
    if (surface == Surface::Walkable) ++walkableCount_;
    return true;
}

bool NavInput::AddBox(Vec3 center, Vec3 halfExtents, Quat rotation, Surface surface) {
    if (!Finite(center) || !Finite(halfExtents) || !Finite(rotation)) return false;
    // A negative extent would mirror the box and turn its faces inwards.
    const Vec3 h = Abs(halfExtents);
    const Quat q = rotation.Normalized();
    // Faces as (normal, u, v) with u × v = normal; corners run −u−v, +u−v, +u+v, −u+v, so
    // (v1 − v0) × (v2 − v0) is along the normal.
    static constexpr Vec3 kFaces[6][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    static constexpr float kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const int first = TriangleCount();
    bool any = false;
    Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    for (const auto& face : kFaces) {
        Vec3 corner[4];
        for (int k = 0; k < 4; ++k) {
            // With h = (2, 0.5, 3), the first corner of the top face is (-1, 1, -1) in units and
            // (-2, 0.5, -3) once scaled, before rotation and centre are applied.
            Vec3 unit = face[0] + face[1] * kSigns[k][0] + face[2] * kSigns[k][1];
            corner[k] = center + q * Scale(unit, h);
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], corner[k][a]);
                hi[a] = std::max(hi[a], corner[k][a]);
            }
        }
        // `|=` evaluates its right side even when `any` is already true, so a dropped face does
        // not stop the others. A box of zero height keeps its top and bottom and loses its sides.
        any |= AddFace(corner[0], corner[1], corner[2], surface);
        any |= AddFace(corner[0], corner[2], corner[3], surface);
    }
    // Aligned when each of the box's axes lies along a world axis (any multiple of 90°).
    bool aligned = true;
    for (Vec3 axis : {q * Vec3::Right(), q * Vec3::Up(), q * Vec3::Forward()})
        aligned &= MaxAbs(axis) > 1.0f - 1e-6f;
    // The bounds come from the rotated corners, so a quarter turn about the up axis swaps the x
    // and z extents correctly. For a box that is not aligned they merely enclose it.
    CloseSolid(first, surface, aligned, lo, hi);
    return any;
}

bool NavInput::AddRounded(Vec3 center, float radius, float halfLength, Quat rotation, Surface surface) {
    if (!Finite(center) || !Finite(rotation) || !std::isfinite(radius) || !std::isfinite(halfLength)) return false;
    radius = std::fabs(radius);
    halfLength = std::max(0.0f, halfLength);
    if (radius <= 0) return false;
    const Quat q = rotation.Normalized();
    constexpr int kSegments = 12;
    constexpr int kRingsPerCap = 3;  // latitude bands from the equator to a pole
    struct Ring {
        float y, r;
    };
    std::vector<Ring> rings;
    // The latitudes are -90°, -60°, -30° and 0°.
    for (int i = kRingsPerCap; i >= 0; --i) {  // bottom pole up to the equator
        float lat = -0.5f * kPi * float(i) / kRingsPerCap;
        rings.push_back({-halfLength + radius * std::sin(lat), radius * std::cos(lat)});
    }
    // A sphere skips the second equator, which would repeat the first, and has 7 rings. A capsule
    // keeps it and has 8, the band between the two equators being its straight wall.
    for (int i = halfLength > 0 ? 0 : 1; i <= kRingsPerCap; ++i) {  // equator up to the top pole
        float lat = 0.5f * kPi * float(i) / kRingsPerCap;
        rings.push_back({halfLength + radius * std::sin(lat), radius * std::cos(lat)});
    }
    auto at = [&](const Ring& ring, int seg) {
        // The modulo brings segment 12 back to segment 0 with identical coordinates, so the
        // surface closes without a seam.
        float phi = 2.0f * kPi * float(seg % kSegments) / kSegments;
        return center + q * Vec3(ring.r * std::cos(phi), ring.y, ring.r * std::sin(phi));
    };
    // Each triangle is turned to face away from the centre, which lies inside the solid.
    auto outward = [&](Vec3 a, Vec3 b, Vec3 c) {
        Vec3 n = Cross(b - a, c - a);
        // Swapping two corners reverses the normal, so the quads below need no winding order of
        // their own.
        if (Dot(n, (a + b + c) / 3.0f - center) < 0) std::swap(b, c);
        return AddFace(a, b, c, surface);
    };
    const int first = TriangleCount();
    bool any = false;
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        for (int s = 0; s < kSegments; ++s) {
            Vec3 a = at(rings[i], s), b = at(rings[i], s + 1);
            Vec3 c = at(rings[i + 1], s + 1), d = at(rings[i + 1], s);
            any |= outward(a, b, c);
            any |= outward(a, c, d);
        }
    }
    CloseSolid(first, surface);
    return any;
}

bool NavInput::AddBoxHole(Vec3 center, Vec3 halfExtents, Quat rotation) {
    if (!Finite(center) || !Finite(halfExtents) || !Finite(rotation)) return false;
    const Vec3 h = Abs(halfExtents);
    const Quat q = rotation.Normalized();
    std::vector<Vec3> corners;
    Hole hole;
    hole.minY = INFINITY;
    hole.maxY = -INFINITY;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the signs: i = 5 gives +x, -y, +z.
        Vec3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        Vec3 p = center + q * local;
        if (!Usable(p)) return false;
        corners.push_back(p);
        hole.minY = std::min(hole.minY, p.y);
        hole.maxY = std::max(hole.maxY, p.y);
    }
    // An upright box has its corners in pairs above each other, and the hull reduces the eight to
    // four.
    hole.footprint = GroundHull(std::move(corners));
    if (hole.footprint.size() < 3) return false;  // no area seen from above
    holes_.push_back(std::move(hole));
    return true;
}

NavInput CollectNavInput(Engine& engine, const Project& project, const NavigationConfig& config) {
    NavInput input;
    std::vector<int> layers;
    for (const std::string& name : config.walkableLayers) {
        int index = project.LayerIndex(name);
        if (index < 0)
            input.unknownLayers.push_back(name);
        else
            layers.push_back(index);
    }
    const auto walkableLayer = [&](int layer) { return std::find(layers.begin(), layers.end(), layer) != layers.end(); };

    for (Collider* c : engine.FindAll<Collider>()) {
        if (!c->IsActiveAndEnabled()) continue;
        const SceneObject& o = c->object();
        const Transform& t = o.transform();
        const Vec3 center = t.TransformPoint(c->center);
        const Vec3 half = c->WorldHalfExtents();
        const Quat rotation = t.Rotation();
        // Tested up front because the results of the Add calls are not read, and this is what gets
        // an object reported. A centre at 999,999 with a half extent of 2 exceeds the limit.
        const bool usable = Finite(center) && Finite(half) && Finite(rotation) &&
                            MaxAbs(center) + MaxAbs(half) <= NavInput::kMaxCoordinate;
        bool ok = true;
        // Triggers can become holes but not ground or obstacles. Those without the hole tag or of
        // another shape are passed over without a report.
        if (c->isTrigger) {
            if (!config.holeTag.empty() && o.CompareTag(config.holeTag) && c->GetShape() == Collider::Shape::Box) {
                if (usable)
                    input.AddBoxHole(center, half, rotation);  // a footprint without area cuts nothing
                else
                    ok = false;
            }
        } else if (!UnderBody(*c)) {
            NavInput::Surface surface;
            bool use = true;
            // The obstacle tag is tested first, so a tagged object on a walkable layer blocks
            // instead of being ground.
            if (!config.obstacleTag.empty() && o.CompareTag(config.obstacleTag))
                surface = NavInput::Surface::Obstacle;
            else if (walkableLayer(o.Layer()))
                surface = NavInput::Surface::Walkable;
            else
                use = false;
            if (use) {
                if (!usable) {
                    ok = false;
                } else {
                    switch (c->GetShape()) {
                        case Collider::Shape::Box:
                            input.AddBox(center, half, rotation, surface);
                            break;
                        case Collider::Shape::Sphere:
                            input.AddRounded(center, half.x, 0.0f, rotation, surface);
                            break;
                        case Collider::Shape::Capsule:
                            // half.y includes the cap, so the radius is taken off: half extents of
                            // 0.5 and 1 leave a halfLength of 0.5. A negative result is clamped to
                            // 0 and yields a sphere.
                            input.AddRounded(center, half.x, half.y - half.x, rotation, surface);
                            break;
                    }
                }
            }
        }
        if (!ok) input.skippedObjects.push_back(o.Name());
    }
    return input;
}

}  // namespace eng
