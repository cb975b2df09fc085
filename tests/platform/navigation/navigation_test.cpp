// Path-finding: the navigation mesh built from the scene's colliders, the queries the bots
// use (point to point and random walks), and the asynchronous PathAgent requests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/main_thread_queue.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "platform/navigation/nav_input.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/navigation_settings.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"
#include "platform/navigation/path_resample.h"
#include "support/harness.h"
#include "support/temp_dir.h"

using eng::Vec3;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------- geometry helpers

float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

float PathLength(const std::vector<Vec3>& p) {
    float total = 0;
    for (size_t i = 1; i < p.size(); ++i) total += eng::Distance(p[i - 1], p[i]);
    return total;
}

// Ground-plane distance from p to an axis-aligned rectangle (0 inside it).
float DistanceToRect(Vec3 p, float cx, float cz, float hx, float hz) {
    float dx = std::max(0.0f, std::fabs(p.x - cx) - hx);
    float dz = std::max(0.0f, std::fabs(p.z - cz) - hz);
    return std::hypot(dx, dz);
}

// The smallest ground-plane distance between the polyline (sampled every 1 cm) and a
// rectangle: axis-aligned at (cx, cz), or a box's footprint in its own (yawed) frame.
float ClosestApproach(const std::vector<Vec3>& p, const std::function<float(Vec3)>& distance) {
    float best = std::numeric_limits<float>::max();
    for (size_t i = 1; i < p.size(); ++i)
        for (int k = 0; k <= 100; ++k) best = std::min(best, distance(eng::Lerp(p[i - 1], p[i], k / 100.0f)));
    return best;
}
float ClosestApproach(const std::vector<Vec3>& p, float cx, float cz, float hx, float hz) {
    return ClosestApproach(p, [=](Vec3 q) { return DistanceToRect(q, cx, cz, hx, hz); });
}
float ClosestApproach(const std::vector<Vec3>& p, const eng::Transform& box, float hx, float hz) {
    const eng::Quat inverse = box.Rotation().Inverse();
    const Vec3 center = box.Position();
    return ClosestApproach(p, [&](Vec3 q) { return DistanceToRect(inverse * (q - center), 0, 0, hx, hz); });
}

float DistanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 d = b - a;
    float dd = eng::Dot(d, d);
    float t = dd > 0 ? eng::Clamp01(eng::Dot(p - a, d) / dd) : 0.0f;
    return eng::Distance(p, a + d * t);
}

float DistanceToPolyline(Vec3 p, const std::vector<Vec3>& line) {
    if (line.size() == 1) return eng::Distance(p, line[0]);
    float best = std::numeric_limits<float>::max();
    for (size_t i = 1; i < line.size(); ++i) best = std::min(best, DistanceToSegment(p, line[i - 1], line[i]));
    return best;
}

// Consecutive points exactly `spacing` apart, the last step in (0, spacing].
void ExpectEvenSteps(const std::vector<Vec3>& p, float spacing) {
    ASSERT_GE(p.size(), 2u);
    for (size_t i = 1; i + 1 < p.size(); ++i)
        ASSERT_NEAR(eng::Distance(p[i - 1], p[i]), spacing, 1e-3f) << "step " << i << " of " << p.size() - 1;
    float last = eng::Distance(p[p.size() - 2], p.back());
    EXPECT_GT(last, 0.0f);
    EXPECT_LE(last, spacing + 1e-3f);
}

// ---------------------------------------------------------------- arenas built in code

class NavArena : public ::testing::Test {
protected:
    NavArena() {
        dir.Write("project.json", R"({"layers": ["Default", "Character", "Arena"]})");
        world = std::make_unique<test::World>(dir.Path(), 1.0 / 60.0);
    }

    eng::Engine& E() { return world->engine; }
    eng::NavigationSystem& Nav() { return *E().System<eng::NavigationSystem>(); }
    void Run(int frames) { world->RunFrames(frames); }

    // A static floor on the Arena layer, top at y = 0, covering [x0, x1] × [z0, z1].
    eng::SceneObject* Floor(float x0, float x1, float z0, float z1, const char* name = "Floor") {
        auto* o = E().CreateObject(name);
        o->SetLayer(eng::Layers::NameToLayer("Arena"));
        o->transform().SetPosition({(x0 + x1) / 2, -0.5f, (z0 + z1) / 2});
        o->AddComponent<eng::BoxCollider>()->size = {x1 - x0, 1, z1 - z0};
        return o;
    }
    // A hole trigger over [x0, x1] × [z0, z1], reaching from y = -0.5 to 0.5.
    eng::SceneObject* Hole(float x0, float x1, float z0, float z1) {
        auto* o = E().CreateObject("Hole");
        o->SetTag("Hole");
        o->transform().SetPosition({(x0 + x1) / 2, 0, (z0 + z1) / 2});
        auto* c = o->AddComponent<eng::BoxCollider>();
        c->size = {x1 - x0, 1, z1 - z0};
        c->isTrigger = true;
        return o;
    }
    // A fence standing on the floor (y 0 to 1) over [x0, x1] × [z0, z1].
    eng::SceneObject* Fence(float x0, float x1, float z0, float z1) {
        auto* o = E().CreateObject("Fence");
        o->SetTag("Fence");
        o->transform().SetPosition({(x0 + x1) / 2, 0.5f, (z0 + z1) / 2});
        o->AddComponent<eng::BoxCollider>()->size = {x1 - x0, 1, z1 - z0};
        return o;
    }
    eng::NavigationSettings* Settings() {
        auto* o = E().CreateObject("Navigation");
        return o->AddComponent<eng::NavigationSettings>();
    }
    eng::PathAgent* Agent(const char* name) { return E().CreateObject(name)->AddComponent<eng::PathAgent>(); }

    test::TempDir dir;
    test::LogCapture log;
    std::unique_ptr<test::World> world;
};

// ---------------------------------------------------------------- mesh input and build

// The triangle order decides which side is up: (b − a) × (c − a) must point up for ground.
TEST(NavMeshInput, TwoTriangleWindingDecidesWalkability) {
    const Vec3 a{-5, 0, -5}, b{-5, 0, 5}, c{5, 0, 5}, d{5, 0, -5};
    ASSERT_GT(eng::Cross(b - a, c - a).y, 0.0f);
    eng::NavigationConfig config;
    {
        eng::NavInput up;
        up.AddTriangle(a, b, c, eng::NavInput::Surface::Walkable);
        up.AddTriangle(a, c, d, eng::NavInput::Surface::Walkable);
        std::string why;
        auto mesh = eng::NavMesh::Build(up, config, &why);
        ASSERT_NE(mesh, nullptr) << why;
        EXPECT_GT(mesh->PolygonCount(), 0);
        EXPECT_FALSE(mesh->FindPath({-4, 0, -4}, {4, 0, 4}).error);
    }
    {
        eng::NavInput down;
        down.AddTriangle(a, c, b, eng::NavInput::Surface::Walkable);
        down.AddTriangle(a, d, c, eng::NavInput::Surface::Walkable);
        std::string why;
        EXPECT_EQ(eng::NavMesh::Build(down, config, &why), nullptr);
        EXPECT_NE(why.find("no walkable polygon"), std::string::npos) << why;
    }
}

// Every collider shape turns into a closed solid whose triangles all face outwards.
TEST(NavMeshInput, ColliderTrianglesFaceOutwards) {
    struct Case {
        const char* name;
        bool box;
        Vec3 center, half;  // for rounded shapes: half.x radius, half.y half length
        eng::Quat rotation;
        int triangles;  // -1: not checked
    };
    const Case cases[] = {
        {"floor box", true, {0, -0.5f, 0}, {15, 0.5f, 15}, eng::Quat::Identity(), 12},
        {"yawed box", true, {3, 1, -2}, {1, 2, 0.5f}, eng::Quat::Euler(0, 30, 0), 12},
        {"tilted box", true, {0, 0, 0}, {2, 0.25f, 1}, eng::Quat::Euler(20, 45, 70), 12},
        {"sphere", false, {1, 2, 3}, {0.5f, 0, 0}, eng::Quat::Identity(), -1},
        {"capsule", false, {0, 1, 0}, {0.3f, 0.6f, 0}, eng::Quat::Euler(90, 0, 0), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::NavInput in;
        const bool added = c.box ? in.AddBox(c.center, c.half, c.rotation, eng::NavInput::Surface::Walkable)
                                 : in.AddRounded(c.center, c.half.x, c.half.y, c.rotation, eng::NavInput::Surface::Walkable);
        ASSERT_TRUE(added);
        if (c.triangles >= 0) {
            EXPECT_EQ(in.TriangleCount(), c.triangles);
        }
        const auto& v = in.Vertices();
        const auto& t = in.Triangles();
        float upArea = 0;
        for (int i = 0; i < in.TriangleCount(); ++i) {
            auto at = [&](int k) {
                size_t j = size_t(t[size_t(i * 3 + k)]) * 3;
                return Vec3{v[j], v[j + 1], v[j + 2]};
            };
            Vec3 n = eng::Cross(at(1) - at(0), at(2) - at(0));
            Vec3 centroid = (at(0) + at(1) + at(2)) / 3.0f;
            ASSERT_GT(eng::Dot(n, centroid - c.center), 0.0f) << "triangle " << i << " faces inwards";
            if (n.y > 0) upArea += n.y / 2;
        }
        if (c.box && c.rotation == eng::Quat::Identity()) {
            EXPECT_NEAR(upArea, 4 * c.half.x * c.half.z, 1e-3f) << "the top face points up";
        }
    }
}

// A box without height (a plane) keeps its top face up and its bottom face down.
TEST(NavMeshInput, FlatBoxHasUpAndDownFaces) {
    eng::NavInput in;
    ASSERT_TRUE(in.AddBox({1, 0, 1}, {2, 0, 1}, eng::Quat::Identity(), eng::NavInput::Surface::Walkable));
    ASSERT_EQ(in.TriangleCount(), 4);
    float up = 0, down = 0;
    const auto& v = in.Vertices();
    const auto& t = in.Triangles();
    for (int i = 0; i < 4; ++i) {
        auto at = [&](int k) {
            size_t j = size_t(t[size_t(i * 3 + k)]) * 3;
            return Vec3{v[j], v[j + 1], v[j + 2]};
        };
        float y = eng::Cross(at(1) - at(0), at(2) - at(0)).y / 2;
        (y > 0 ? up : down) += y;
    }
    EXPECT_NEAR(up, 8, 1e-4f);
    EXPECT_NEAR(down, -8, 1e-4f);
    EXPECT_NE(eng::NavMesh::Build(in, eng::NavigationConfig{}), nullptr) << "a plane is walkable";
}

TEST(NavMeshInput, BadInputAddsNothing) {
    eng::NavInput in;
    EXPECT_FALSE(in.AddTriangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, eng::NavInput::Surface::Walkable));  // no area
    EXPECT_FALSE(in.AddTriangle({0, 0, 0}, {kNaN, 0, 0}, {0, 0, 1}, eng::NavInput::Surface::Walkable));
    EXPECT_FALSE(in.AddBox({kInf, 0, 0}, {1, 1, 1}, eng::Quat::Identity(), eng::NavInput::Surface::Walkable));
    EXPECT_FALSE(in.AddBox({0, 0, 0}, {0, 0, 0}, eng::Quat::Identity(), eng::NavInput::Surface::Walkable));
    EXPECT_FALSE(in.AddRounded({0, 0, 0}, 0, 1, eng::Quat::Identity(), eng::NavInput::Surface::Walkable));
    EXPECT_FALSE(in.AddBoxHole({0, 0, 0}, {1, 1, kNaN}, eng::Quat::Identity()));
    EXPECT_TRUE(in.Empty());
    EXPECT_TRUE(in.Holes().empty());
    EXPECT_EQ(eng::NavMesh::Build(in, eng::NavigationConfig{}), nullptr);
}

// What the scene contributes: static ground on the walkable layers, static fences as
// obstacles, nothing that moves, nothing disabled, nothing on other layers.
TEST_F(NavArena, OnlyStaticGroundAndFencesShapeTheMesh) {
    Floor(-5, 5, -3, 3);
    // Off the walkable layers, or moving, or disabled: none of these is ground.
    auto* decor = Floor(10, 14, -3, 3, "Decor");
    decor->SetLayer(0);
    auto* platform = Floor(20, 24, -3, 3, "Platform");
    platform->AddComponent<eng::RigidBody>()->SetKinematic(true);
    auto* crate = Floor(30, 34, -3, 3, "Crate");
    crate->AddComponent<eng::RigidBody>();
    auto* off = Floor(40, 44, -3, 3, "Switched off");
    off->GetComponent<eng::BoxCollider>()->SetEnabled(false);
    auto* hidden = Floor(50, 54, -3, 3, "Hidden");
    hidden->SetActive(false);
    // A rotating fence (kinematic) is left to re-planning: paths go straight through it.
    auto* rotating = Fence(-1.5f, -1.3f, -3, 3);
    rotating->AddComponent<eng::RigidBody>()->SetKinematic(true);
    ASSERT_TRUE(Nav().Rebuild());

    for (float x : {12.0f, 22.0f, 32.0f, 42.0f, 52.0f}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(Nav().FindPath({x, 0, 0}, {x + 1, 0, 0}).error);
    }
    auto straight = Nav().FindPath({-4, 0, 0}, {4, 0, 0});
    ASSERT_FALSE(straight.error);
    EXPECT_NEAR(PathLength(*straight.points), 8.0f, 0.05f);

    // A static fence across the whole floor splits it in two.
    Fence(1.3f, 1.5f, -3.5f, 3.5f);
    ASSERT_TRUE(Nav().Rebuild());
    EXPECT_TRUE(Nav().FindPath({-4, 0, 0}, {4, 0, 0}).error);
    EXPECT_FALSE(Nav().FindPath({-4, 0, 0}, {0.5f, 0, 2}).error);
}

// Rotated ground goes through its triangles: a ramp is ground up to the slope limit (30°),
// and its waypoints climb with it.
TEST_F(NavArena, RampsAreGroundUpToTheSlopeLimit) {
    struct Case {
        float degrees;
        bool walkable;
    };
    for (const Case c : {Case{10, true}, Case{25, true}, Case{40, false}}) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees");
        auto* ramp = Floor(-2, 2, -4, 4, "Ramp");
        ramp->transform().SetPosition({0, 0, 0});
        ramp->transform().SetRotation(eng::Quat::Euler(c.degrees, 0, 0));
        // Points on the top face, 3 units either side of the middle along the slope.
        const Vec3 low = ramp->transform().TransformPoint({0, 0.5f, 3});
        const Vec3 high = ramp->transform().TransformPoint({0, 0.5f, -3});
        ASSERT_GT(high.y - low.y, 0.5f);
        EXPECT_EQ(Nav().Rebuild(), c.walkable);
        auto r = Nav().FindPath(low, high);
        ASSERT_EQ(r.error, !c.walkable);
        if (c.walkable) {
            ExpectEvenSteps(*r.points, 0.3f);
            EXPECT_NEAR(r.points->front().y, low.y, 0.1f);
            EXPECT_NEAR(r.points->back().y, high.y, 0.1f);
        }
        eng::Destroy(ramp);
        Run(1);
    }
}

// Fences are walked around at the agent's radius, and even a wide one is no ground to stand on,
// whether it lines up with the world axes or not.
TEST_F(NavArena, PathGoesAroundFences) {
    Floor(-6, 6, -4, 4);
    Fence(-0.25f, 0.25f, -2, 4);
    auto* block = Fence(2.5f, 5.5f, -3.5f, -0.5f);
    block->transform().SetLocalScale({1, 2, 1});  // 2 high (above the mesh's headroom), standing on the floor
    block->transform().SetPosition({4, 1, -2});
    block->transform().SetRotation(eng::Quat::Euler(0, 45, 0));
    Fence(-5.5f, -2.5f, -3.5f, -0.5f);  // a crate, 1 high, square to the axes
    ASSERT_TRUE(Nav().Rebuild());
    auto r = Nav().FindPath({-4, 0, 2}, {4, 0, 2});
    ASSERT_FALSE(r.error);
    EXPECT_GT(PathLength(*r.points), 9.0f);
    EXPECT_GE(ClosestApproach(*r.points, 0, 1, 0.25f, 3), 0.3f - 0.15f);
    // The blocks are solid: no ground under them (the nearest ground outside is 1.8 away from
    // their middles) and none on their tops.
    EXPECT_FALSE(Nav().Mesh()->Snap({4, 0, -2}).has_value());
    EXPECT_FALSE(Nav().Mesh()->Snap({4, 1.5f, -2}).has_value());
    EXPECT_FALSE(Nav().Mesh()->Snap({-4, 1, -2}).has_value()) << "on the crate";
    // Round its northern corner (it stands too close to the floor's south and east edges).
    auto around = Nav().FindPath({1.5f, 0, -2}, {5, 0, 0.5f});
    ASSERT_FALSE(around.error);
    EXPECT_GE(ClosestApproach(*around.points, block->transform(), 1.5f, 1.5f), 0.3f - 0.15f);
}

TEST_F(NavArena, SceneWithoutGroundHasNoMeshAndAnswersErrors) {
    // Nothing at all: a menu scene. No mesh, and nothing to complain about.
    EXPECT_FALSE(Nav().Rebuild());
    EXPECT_FALSE(Nav().HasMesh());
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    auto r = Nav().FindPath({0, 0, 0}, {1, 0, 1});
    EXPECT_TRUE(r.error);
    ASSERT_NE(r.points, nullptr);
    EXPECT_TRUE(r.points->empty());
    EXPECT_TRUE(Nav().FindRandomPath({0, 0, 0}, 3000).error);

    // Ground too small for the agent: there is ground, but no polygon survives erosion.
    Floor(-0.2f, 0.2f, -0.2f, 0.2f);
    EXPECT_FALSE(Nav().Rebuild());
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("no navigation mesh"));

    // The agent's request is answered (with an error), not dropped.
    auto* agent = Agent("Bot");
    int calls = 0;
    bool error = false;
    agent->StartPath({0, 0, 0}, {1, 0, 0}, [&](const eng::PathResult& p) {
        ++calls;
        error = p.error && p.points && p.points->empty();
    });
    Run(2);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(error);
}

// Colliders with broken poses or sizes are left out; queries at broken positions fail.
TEST_F(NavArena, DegenerateCollidersAndPositionsDoNotBreakIt) {
    Floor(-5, 5, -5, 5);
    auto* nan = Floor(10, 12, 0, 2, "Broken");
    nan->transform().SetPosition({kNaN, 0, 0});
    auto* flat = Floor(20, 22, 0, 2, "Flat");
    flat->GetComponent<eng::BoxCollider>()->size = {0, 0, 0};
    auto* inf = Fence(0, 1, 0, 1);
    inf->transform().SetLocalScale({kInf, 1, 1});
    auto* far = Floor(0, 2, 0, 2, "Far out");
    far->transform().SetPosition({3e7f, 0, 0});
    auto* ball = E().CreateObject("Ball");
    ball->SetLayer(eng::Layers::NameToLayer("Arena"));
    ball->AddComponent<eng::SphereCollider>()->radius = 0;
    ASSERT_TRUE(Nav().Rebuild());
    EXPECT_TRUE(log.Contains("'Broken' has a non-finite or far-out pose"));
    EXPECT_TRUE(log.Contains("'Far out' has a non-finite or far-out pose"));
    EXPECT_TRUE(log.Contains("'Fence' has a non-finite or far-out pose"));

    const Vec3 bad[] = {{kNaN, 0, 0}, {0, kNaN, 0}, {0, 0, kInf}, {-kInf, 0, 0}, {1e30f, 0, 0}, {0, -3e9f, 0}};
    for (Vec3 p : bad) {
        EXPECT_TRUE(Nav().FindPath(p, {1, 0, 1}).error);
        EXPECT_TRUE(Nav().FindPath({1, 0, 1}, p).error);
        EXPECT_TRUE(Nav().FindRandomPath(p, 3000).error);
    }
    EXPECT_TRUE(Nav().FindRandomPath({0, 0, 0}, -5).error);
    EXPECT_FALSE(Nav().FindPath({-4, 0, -4}, {4, 0, 4}).error);
}

// ---------------------------------------------------------------- point-to-point paths

TEST_F(NavArena, PathAvoidsHoleByAgentRadius) {
    Floor(-6, 6, -3, 3);
    Hole(-1, 1, -1, 1);
    ASSERT_TRUE(Nav().Rebuild());
    auto r = Nav().FindPath({-5, 0, 0}, {5, 0, 0});
    ASSERT_FALSE(r.error);
    const auto& p = *r.points;
    // The radius is kept from the hole's footprint as from the floor's edges (give or take the
    // contour simplification, about a cell and a half).
    EXPECT_GE(ClosestApproach(p, 0, 0, 1, 1), 0.3f - 0.15f);
    // Round the corners of the hole grown by the radius: 2·√(3.7² + 1.3²) + 2.6 ≈ 10.44.
    EXPECT_GT(PathLength(p), 10.3f) << "the straight line would cross the hole";
    for (Vec3 q : p) EXPECT_LE(std::fabs(q.z), 3 - 0.3f + 0.15f);
}

TEST_F(NavArena, NoPathAcrossGapWithoutBridge) {
    Floor(-6, -1, -3, 3, "West");
    Floor(1, 6, -3, 3, "East");
    ASSERT_TRUE(Nav().Rebuild());
    EXPECT_FALSE(Nav().FindPath({-5, 0, 2}, {-2, 0, -2}).error) << "each side on its own is fine";
    // Detour's best effort here is a partial corridor to the gap's edge: that is an error.
    auto r = Nav().FindPath({-5, 0, 2}, {5, 0, -2});
    EXPECT_TRUE(r.error);
    EXPECT_TRUE(r.points->empty());
}

TEST_F(NavArena, PathUsesOneUnitBridgeAndStaysOnIt) {
    Floor(-6, -1, -3, 3, "West");
    Floor(1, 6, -3, 3, "East");
    Floor(-1.2f, 1.2f, -0.5f, 0.5f, "Bridge");
    ASSERT_TRUE(Nav().Rebuild());
    auto r = Nav().FindPath({-5, 0, 2}, {5, 0, -2});
    ASSERT_FALSE(r.error);
    int onBridge = 0;
    for (size_t i = 1; i < r.points->size(); ++i) {
        for (int k = 0; k <= 10; ++k) {
            Vec3 q = eng::Lerp((*r.points)[i - 1], (*r.points)[i], k / 10.0f);
            if (std::fabs(q.x) > 1) continue;
            ++onBridge;
            ASSERT_LE(std::fabs(q.z), 0.5f - 0.3f + 0.1f) << "off the bridge at x = " << q.x;
        }
    }
    EXPECT_GT(onBridge, 0);
    ExpectEvenSteps(*r.points, 0.3f);
}

// Even steps along paths with corners, for several spacings; both ends are the snapped ends.
TEST_F(NavArena, WaypointsAreEvenlySpaced) {
    // An L: a corridor along x and one up along z at its east end, with a pillar to bend round.
    Floor(-5, 5, -1.5f, 1.5f, "South");
    Floor(2, 5, 1.5f, 9, "East");
    Fence(3.2f, 3.8f, 4, 5);
    auto* settings = Settings();
    struct Case {
        float spacing;
        Vec3 from, to;
    };
    const Case cases[] = {
        {0.3f, {-4, 0, 0}, {4, 0, 8}},
        {0.25f, {4, 0, 8}, {-4, 0, -1}},
        {0.5f, {-4.5f, 0, 1}, {3.5f, 0, 7.5f}},
        {0.45f, {-1, 0, 0}, {1.3f, 0, 0.2f}},   // a straight, short one
        {0.3f, {0, 0, 0}, {0.2f, 0, 0.1f}},     // shorter than one step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spacing " << c.spacing << " to " << c.to.x << "," << c.to.z);
        settings->waypointSpacing = c.spacing;
        ASSERT_TRUE(Nav().Rebuild());
        auto r = Nav().FindPath(c.from, c.to);
        ASSERT_FALSE(r.error);
        const auto& p = *r.points;
        ExpectEvenSteps(p, c.spacing);
        auto start = Nav().Mesh()->Snap(c.from), end = Nav().Mesh()->Snap(c.to);
        ASSERT_TRUE(start && end);
        EXPECT_TRUE(p.front() == *start);
        EXPECT_TRUE(p.back() == *end);
        for (Vec3 q : p) EXPECT_NEAR(q.y, 0.0f, 0.06f) << "waypoints lie on the floor";
    }
}

// Ends are snapped to the mesh within the snap radius, measured in the ground plane.
TEST_F(NavArena, EndsSnapWithinRadiusAndFailBeyondIt) {
    Floor(-3, 3, -3, 3);  // walkable inside ±2.7 once the agent radius is taken off
    ASSERT_TRUE(Nav().Rebuild());
    struct Case {
        const char* name;
        Vec3 from, to;
        bool ok;
    };
    const Case cases[] = {
        {"start 1.2 off the west edge", {-3.9f, 0, 0}, {1, 0, 0}, true},
        {"start 1.6 off the west edge", {-4.3f, 0, 0}, {1, 0, 0}, false},
        {"end 1.4 off the east edge", {0, 0, 0}, {4.1f, 0, 0.5f}, true},
        {"end 1.6 off the north edge", {0, 0, 0}, {0, 0, 4.3f}, false},
        {"start 0.8, 0.8 off a corner", {-3.5f, 0, -3.5f}, {0, 0, 0}, true},
        // Inside the search box (1.5 each way) yet 1.56 away: the horizontal check decides.
        {"start 1.1, 1.1 off a corner", {-3.8f, 0, -3.8f}, {0, 0, 0}, false},
        {"start 0.8 above the floor", {0, 0.8f, 0}, {1, 0, 1}, true},
        {"start 1.5 above the floor", {0, 1.5f, 0}, {1, 0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Nav().FindPath(c.from, c.to);
        ASSERT_EQ(r.error, !c.ok);
        if (!c.ok) {
            EXPECT_TRUE(r.points->empty());
            continue;
        }
        Vec3 s = r.points->front(), e = r.points->back();
        for (Vec3 q : {s, e}) {
            EXPECT_LE(std::fabs(q.x), 2.7f + 0.1f);
            EXPECT_LE(std::fabs(q.z), 2.7f + 0.1f);
            EXPECT_NEAR(q.y, 0.0f, 0.06f);
        }
        EXPECT_LE(Horizontal(s, c.from), 1.5f);
        EXPECT_LE(Horizontal(e, c.to), 1.5f);
        ExpectEvenSteps(*r.points, 0.3f);
    }
}

TEST_F(NavArena, CoincidentEndsGiveStartAndEnd) {
    Floor(-3, 3, -3, 3);
    ASSERT_TRUE(Nav().Rebuild());
    auto r = Nav().FindPath({1, 0, 1}, {1.00005f, 0, 1});
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.points->size(), 2u);
    EXPECT_NEAR(r.points->front().x, 1.0f, 1e-4f);
    EXPECT_NEAR(r.points->back().x, 1.00005f, 1e-4f);
}

// ---------------------------------------------------------------- random walks

// An arena broken up by holes and fences, so that walks have polygons to go to.
TEST_F(NavArena, RandomWalkEndsNearItsCost) {
    Floor(-15, 15, -15, 15);
    Hole(-8, -5, -8, -5);
    Hole(5, 8, 5, 8);
    Hole(-8, -5, 5, 8);
    Fence(4, 4.4f, -9, -3);
    Fence(-2, 2, -0.2f, 0.2f);
    ASSERT_TRUE(Nav().Rebuild());
    eng::Random::Seed(7);
    for (int cost : {6000, 10000, 20000}) {
        const float length = cost / 1000.0f;
        float sum = 0;
        const int walks = 40;
        for (int i = 0; i < walks; ++i) {
            SCOPED_TRACE(testing::Message() << "cost " << cost << " walk " << i);
            Vec3 from{eng::Random::Value(-12, 12), 0, eng::Random::Value(-12, 12)};
            auto r = Nav().FindRandomPath(from, cost);
            ASSERT_FALSE(r.error);
            const auto& p = *r.points;
            ExpectEvenSteps(p, 0.3f);
            auto start = Nav().Mesh()->Snap(from);
            ASSERT_TRUE(start);
            EXPECT_TRUE(p.front() == *start);
            // The end is a random point in a polygon at least `length` away along the mesh
            // (measured between edge midpoints), so single walks scatter around the length.
            const float walked = PathLength(p);
            EXPECT_GT(walked, 0.25f * length);
            EXPECT_LT(walked, 2.5f * length);
            sum += walked / length;
        }
        EXPECT_GT(sum / walks, 0.85f) << "cost " << cost;
        EXPECT_LT(sum / walks, 1.45f) << "cost " << cost;
    }
}

// A walk longer than anything reachable still goes: to one of the farthest polygons.
TEST_F(NavArena, RandomWalkBeyondReachGoesToFarthestPolygons) {
    Floor(-3, 3, -3, 3);
    Hole(-1, 1, -1, 1);
    ASSERT_TRUE(Nav().Rebuild());
    eng::Random::Seed(3);
    for (int i = 0; i < 10; ++i) {
        auto r = Nav().FindRandomPath({-2.5f, 0, -2.5f}, 1000000);
        ASSERT_FALSE(r.error);
        EXPECT_GT(eng::Distance(r.points->front(), r.points->back()), 2.5f) << "ended near the start";
        ExpectEvenSteps(*r.points, 0.3f);
    }
}

TEST_F(NavArena, RandomWalkIsRepeatableWithTheSameSeed) {
    Floor(-15, 15, -15, 15);
    Hole(-2, 2, -2, 2);
    ASSERT_TRUE(Nav().Rebuild());
    eng::Random::Seed(99);
    auto a = Nav().FindRandomPath({-10, 0, -10}, 8000);
    eng::Random::Seed(99);
    auto b = Nav().FindRandomPath({-10, 0, -10}, 8000);
    ASSERT_FALSE(a.error);
    ASSERT_FALSE(b.error);
    ASSERT_EQ(a.points->size(), b.points->size());
    EXPECT_TRUE(a.points->back() == b.points->back());
}

TEST_F(NavArena, RandomWalkWithNowhereToGoIsAnError) {
    Floor(-1.5f, 1.5f, -1.5f, 1.5f);
    // Edges long enough for the small floor to be a single polygon.
    auto* settings = Settings();
    settings->maxEdgeLength = 12;
    ASSERT_TRUE(Nav().Rebuild());
    ASSERT_EQ(Nav().Mesh()->PolygonCount(), 1);
    EXPECT_TRUE(Nav().FindRandomPath({0, 0, 0}, 2000).error);
    EXPECT_FALSE(Nav().FindPath({-1, 0, -1}, {1, 0, 1}).error);
    // With several polygons, a walk of no length still reaches nothing but the start's.
    settings->maxEdgeLength = 1;
    ASSERT_TRUE(Nav().Rebuild());
    ASSERT_GT(Nav().Mesh()->PolygonCount(), 1);
    EXPECT_TRUE(Nav().FindRandomPath({0.1f, 0, 0.2f}, 0).error);
    EXPECT_FALSE(Nav().FindRandomPath({0.1f, 0, 0.2f}, 2000).error);
}

// ---------------------------------------------------------------- requests through PathAgent

// Issues requests from its OnFrame and records every answer with the frame and phase.
class NavRequester : public eng::Component {
public:
    struct Answer {
        std::string tag;
        int64_t frame;
        int phase;
        eng::PathResult result;
    };
    std::vector<Answer>* answers = nullptr;
    int64_t requestFrame = -1;
    Vec3 to{2, 0, 0};

    eng::PathCallback Record(std::string tag) {
        return [this, tag](const eng::PathResult& r) {
            answers->push_back({tag, eng::Time::Frame(), eng::Engine::Current()->Phase(), r});
        };
    }
    void OnFrame() override {
        if (eng::Time::Frame() != requestFrame) return;
        GetComponent<eng::PathAgent>()->StartPath({0, 0, 0}, to, Record(object().Name()));
    }
};

class NavAgents : public NavArena {
protected:
    NavAgents() {
        Floor(-5, 5, -5, 5);
        EXPECT_TRUE(Nav().Rebuild());
    }
    NavRequester* Bot(const char* name, int64_t requestFrame = -1) {
        auto* o = E().CreateObject(name);
        o->AddComponent<eng::PathAgent>();
        auto* r = o->AddComponent<NavRequester>();
        r->answers = &answers;
        r->requestFrame = requestFrame;
        return r;
    }
    eng::PathAgent* AgentOf(NavRequester* r) { return r->GetComponent<eng::PathAgent>(); }
    std::vector<std::string> Tags() const {
        std::vector<std::string> out;
        for (const auto& a : answers) out.push_back(a.tag);
        return out;
    }
    std::vector<NavRequester::Answer> answers;
};

TEST_F(NavAgents, AnsweredOnceInNextFramesServicePumpInIssueOrder) {
    // Issued in OnFrame of frame 3, in scene order.
    auto* a = Bot("A", 3);
    auto* b = Bot("B", 3);
    Run(3);
    EXPECT_TRUE(answers.empty()) << "never in the frame of the request";
    EXPECT_TRUE(AgentOf(a)->HasPendingRequest());
    Run(3);
    ASSERT_EQ(Tags(), (std::vector<std::string>{"A", "B"}));
    for (const auto& x : answers) {
        EXPECT_EQ(x.frame, 4);
        EXPECT_EQ(x.phase, 2) << "the service pump";
        EXPECT_FALSE(x.result.error);
    }
    EXPECT_FALSE(AgentOf(a)->HasPendingRequest());
    EXPECT_FALSE(AgentOf(b)->HasPendingRequest());
    EXPECT_EQ(Nav().PendingRequests(), 0u);

    // Issue order, not scene order: B asks before A between frames.
    AgentOf(b)->StartRandomPath({0, 0, 0}, 2000, b->Record("B walk"));
    AgentOf(a)->StartPath({0, 0, 0}, {-3, 0, 1}, a->Record("A path"));
    Run(1);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[2].tag, "B walk");
    EXPECT_EQ(answers[3].tag, "A path");
    EXPECT_EQ(answers[3].frame, 7);
}

TEST_F(NavAgents, RequestFromCallbackWaitsForNextFrame) {
    auto* a = Bot("A");
    auto* agent = AgentOf(a);
    int legs = 0;
    std::vector<int64_t> frames;
    std::function<void(const eng::PathResult&)> leg = [&](const eng::PathResult& r) {
        frames.push_back(eng::Time::Frame());
        ASSERT_FALSE(r.error);
        if (++legs < 3) agent->StartPath(r.points->back(), {-r.points->back().x, 0, 1}, leg);
    };
    agent->StartPath({-3, 0, 0}, {3, 0, 0}, leg);
    Run(5);
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 2, 3}));
}

// Work that reaches the pump before the path queue (another service's completion) and asks
// for a path still waits a frame.
TEST_F(NavAgents, RequestFromEarlierInThePumpWaitsForNextFrame) {
    auto* a = Bot("A");
    Run(1);
    eng::MainThreadQueue::Post([&] { AgentOf(a)->StartPath({0, 0, 0}, {1, 0, 1}, a->Record("posted")); });
    Run(1);
    EXPECT_TRUE(answers.empty());
    Run(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].frame, 3);
}

TEST_F(NavAgents, CancelledOrReplacedRequestsNeverCallBack) {
    auto* a = Bot("A");
    auto* b = Bot("B");
    auto* c = Bot("C");
    // Cancelled.
    AgentOf(a)->StartPath({0, 0, 0}, {1, 0, 0}, a->Record("A cancelled"));
    AgentOf(a)->Cancel();
    EXPECT_FALSE(AgentOf(a)->HasPendingRequest());
    // Replaced twice, by both kinds.
    AgentOf(b)->StartPath({0, 0, 0}, {1, 0, 0}, b->Record("B first"));
    AgentOf(b)->StartRandomPath({0, 0, 0}, 1000, b->Record("B second"));
    AgentOf(b)->StartPath({0, 0, 0}, {-1, 0, 0}, b->Record("B third"));
    // C's request, due after B's in the same pump, is replaced from inside B's callback: the
    // old one is skipped and the new one waits for the next frame.
    std::vector<NavRequester::Answer>* sink = &answers;
    AgentOf(b)->StartPath({0, 0, 0}, {-1, 0, 0}, [&, sink](const eng::PathResult& r) {
        sink->push_back({"B fourth", eng::Time::Frame(), 2, r});
        AgentOf(c)->StartPath({0, 0, 0}, {2, 0, 2}, c->Record("C new"));
    });
    AgentOf(c)->StartPath({0, 0, 0}, {1, 0, 0}, c->Record("C old"));
    Run(1);
    ASSERT_EQ(Tags(), (std::vector<std::string>{"B fourth"}));
    Run(2);
    ASSERT_EQ(Tags(), (std::vector<std::string>{"B fourth", "C new"}));
    EXPECT_EQ(answers[1].frame, 2);
    // Cancelling after the answer is harmless.
    AgentOf(c)->Cancel();
    Run(1);
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(NavAgents, NothingReachesDestroyedOrInactiveAgents) {
    struct Case {
        const char* name;
        std::function<void(NavRequester*)> before;  // between the request and its pump
        std::function<void(NavRequester*)> after;   // after that pump
    };
    const Case cases[] = {
        {"destroyed", [](NavRequester* r) { eng::Destroy(&r->object()); }, {}},
        {"deactivated, then back", [](NavRequester* r) { r->object().SetActive(false); },
         [](NavRequester* r) { r->object().SetActive(true); }},
        {"agent disabled, then back", [](NavRequester* r) { r->GetComponent<eng::PathAgent>()->SetEnabled(false); },
         [](NavRequester* r) { r->GetComponent<eng::PathAgent>()->SetEnabled(true); }},
        {"parent deactivated", [](NavRequester* r) { r->object().Parent()->SetActive(false); },
         [](NavRequester* r) { r->object().Parent()->SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        auto* parent = E().CreateObject("Squad");
        auto* r = Bot(c.name);
        r->object().transform().SetParent(&parent->transform());
        auto* witness = Bot("Witness");
        AgentOf(r)->StartPath({0, 0, 0}, {1, 0, 0}, r->Record(c.name));
        AgentOf(witness)->StartPath({0, 0, 0}, {1, 0, 0}, witness->Record("witness"));
        c.before(r);
        Run(1);
        if (c.after) c.after(r);
        Run(2);
        EXPECT_EQ(Tags(), (std::vector<std::string>{"witness"})) << "dropped, never delivered late";
        if (c.after) {  // still alive: the dropped request is not pending any more
            EXPECT_FALSE(AgentOf(r)->HasPendingRequest());
        }
    }
}

TEST_F(NavAgents, ThrowingCallbackIsLoggedAndOthersStillAnswered) {
    auto* a = Bot("A");
    auto* b = Bot("B");
    AgentOf(a)->StartPath({0, 0, 0}, {1, 0, 0}, [](const eng::PathResult&) { throw std::runtime_error("boom"); });
    AgentOf(b)->StartPath({0, 0, 0}, {1, 0, 0}, b->Record("B"));
    Run(1);
    EXPECT_EQ(Tags(), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_TRUE(log.Contains("'A'"));
}

// A delivered list stays readable and unchanged after its agent, its mesh and its scene go.
TEST_F(NavAgents, DeliveredPointsOutliveAgentAndMesh) {
    auto* a = Bot("A");
    AgentOf(a)->StartPath({-4, 0, -4}, {4, 0, 4}, a->Record("A"));
    Run(1);
    ASSERT_EQ(answers.size(), 1u);
    std::shared_ptr<const std::vector<Vec3>> kept = answers[0].result.points;
    const std::vector<Vec3> copy = *kept;
    answers.clear();
    eng::Destroy(&a->object());
    Floor(10, 20, 10, 20, "Elsewhere");
    Nav().Rebuild();
    Run(2);
    EXPECT_EQ(*kept, copy);
    EXPECT_GE(kept->size(), 2u);
}

// ---------------------------------------------------------------- settings from scene data

// Sits in a scene file: at its OnStart the mesh of its scene must exist already.
class NavSceneProbe : public eng::Component {
public:
    static inline bool meshAtStart = false;
    static inline float spacingAtStart = 0;
    static inline std::vector<eng::PathResult> results;

    void OnStart() override {
        auto* nav = eng::NavigationSystem::Current();
        meshAtStart = nav && nav->HasMesh();
        spacingAtStart = nav ? nav->Config().waypointSpacing : 0;
        auto cb = [](const eng::PathResult& r) { results.push_back(r); };
        GetComponent<eng::PathAgent>()->StartPath({-5, 0, 2.5f}, {5, 0, -2}, cb);
    }
};
ENG_COMPONENT(NavSceneProbe);

class NavSceneData : public ::testing::Test {
protected:
    NavSceneData() : world(ARENA_TEST_DIR "/fixtures/navigation", 1.0 / 60.0) {
        NavSceneProbe::meshAtStart = false;
        NavSceneProbe::results.clear();
    }
    eng::NavigationSystem& Nav() { return *world.engine.System<eng::NavigationSystem>(); }
    test::LogCapture log;
    test::World world;
};

TEST_F(NavSceneData, SceneLoadBuildsMeshFromItsSettingsBeforeStart) {
    ASSERT_TRUE(world.engine.LoadSceneNow("NavGroundIslands"));
    EXPECT_TRUE(Nav().HasMesh());
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    world.RunFrames(2);
    EXPECT_TRUE(NavSceneProbe::meshAtStart);
    EXPECT_FLOAT_EQ(NavSceneProbe::spacingAtStart, 0.4f);
    ASSERT_EQ(NavSceneProbe::results.size(), 1u);
    const auto& r = NavSceneProbe::results[0];
    ASSERT_FALSE(r.error) << "over the bridge, on the Ground layer";
    ExpectEvenSteps(*r.points, 0.4f);
    EXPECT_GE(ClosestApproach(*r.points, -4, 2, 0.75f, 0.75f), 0.15f) << "the hole tag comes from the scene";
    // The Arena layer is not walkable in this scene.
    EXPECT_TRUE(Nav().FindPath({0, 0, 10}, {2, 0, 10}).error);
}

TEST_F(NavSceneData, BadSettingsAreLoggedAndReplacedByDefaults) {
    ASSERT_TRUE(world.engine.LoadSceneNow("NavBadSettings"));
    EXPECT_TRUE(log.Contains("cellSize"));
    EXPECT_TRUE(log.Contains("maxVertsPerPoly"));
    EXPECT_TRUE(log.Contains("snapRadius"));
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 3);
    ASSERT_TRUE(Nav().HasMesh());
    EXPECT_FLOAT_EQ(Nav().Config().cellSize, 0.1f);
    EXPECT_FLOAT_EQ(Nav().Config().snapRadius, 1.5f);
    EXPECT_FALSE(Nav().FindPath({-3, 0, -3}, {3, 0, 3}).error);
}

TEST_F(NavSceneData, SceneWithoutGroundLogsOnlyWhenItAsksForNavigation) {
    ASSERT_TRUE(world.engine.LoadSceneNow("NavGroundIslands"));
    ASSERT_TRUE(Nav().HasMesh());
    ASSERT_TRUE(world.engine.LoadSceneNow("NavMenu"));
    EXPECT_FALSE(Nav().HasMesh()) << "the previous scene's mesh is gone";
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    ASSERT_TRUE(world.engine.LoadSceneNow("NavNoGround"));
    EXPECT_FALSE(Nav().HasMesh());
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("no walkable geometry"));
}

// ---------------------------------------------------------------- resampling

TEST(NavResample, EvenStepsAlongPolylines) {
    struct Case {
        const char* name;
        std::vector<Vec3> corners;
        float spacing;
        size_t points;  // 0: not checked
    };
    const Case cases[] = {
        {"exact multiple", {{0, 0, 0}, {3, 0, 0}}, 0.3f, 11},
        {"remainder", {{0, 0, 0}, {1, 0, 0}}, 0.3f, 5},
        {"shorter than a step", {{0, 0, 0}, {0.1f, 0, 0.1f}}, 0.3f, 2},
        {"right-angle corner", {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}}, 0.3f, 0},
        {"corner right after a step", {{0, 0, 0}, {0.31f, 0, 0}, {0.31f, 0, 3}}, 0.3f, 0},
        {"hairpin", {{0, 0, 0}, {1, 0, 0}, {0.1f, 0, 0.05f}}, 0.3f, 0},
        {"many short segments", {{0, 0, 0}, {0.05f, 0, 0}, {0.1f, 0, 0.02f}, {0.15f, 0, 0}, {0.2f, 0, 0.03f},
                                 {1.5f, 0, 0.5f}}, 0.25f, 0},
        {"duplicate corners", {{0, 0, 0}, {0, 0, 0}, {1, 0, 1}, {1, 0, 1}, {2, 0, 1}}, 0.4f, 0},
        {"slope", {{0, 0, 0}, {2, 0.5f, 0}}, 0.3f, 0},
        {"far from the origin", {{1000, 0, 1000}, {1007, 0, 1003}}, 0.3f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = eng::ResamplePolyline(c.corners, c.spacing);
        ExpectEvenSteps(p, c.spacing);
        if (c.points) {
            EXPECT_EQ(p.size(), c.points);
        }
        EXPECT_TRUE(p.front() == c.corners.front());
        EXPECT_TRUE(p.back() == c.corners.back());
        for (Vec3 q : p) EXPECT_LT(DistanceToPolyline(q, c.corners), 1e-4f) << "on the polyline";
    }
}

TEST(NavResample, DegenerateInput) {
    EXPECT_TRUE(eng::ResamplePolyline({}, 0.3f).empty());
    EXPECT_TRUE(eng::ResamplePolyline({{0, 0, 0}, {1, 0, 0}}, 0).empty());
    EXPECT_TRUE(eng::ResamplePolyline({{0, 0, 0}, {1, 0, 0}}, -1).empty());
    EXPECT_TRUE(eng::ResamplePolyline({{0, 0, 0}, {1, 0, 0}}, kNaN).empty());
    EXPECT_TRUE(eng::ResamplePolyline({{0, 0, 0}, {1000, 0, 0}}, 0.3f, 100).empty()) << "too many points";
    // A single corner, or a loop back to the start: both ends and nothing else.
    EXPECT_EQ(eng::ResamplePolyline({{1, 0, 1}}, 0.3f).size(), 2u);
    auto loop = eng::ResamplePolyline({{0, 0, 0}, {0.1f, 0, 0}, {0.00001f, 0, 0}}, 0.3f);
    EXPECT_EQ(loop.size(), 2u);
}

}  // namespace
