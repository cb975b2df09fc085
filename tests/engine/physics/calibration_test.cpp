// The character's physical set-up, measured in a small headless arena: running speed, kick
// slides, the reach of the kicking leg against the knock-down distances, fences, holes and how
// quickly a pushed character comes to rest. The figures are printed (and recorded as test
// properties) so docs/physics.md can quote them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/calibration_character.h"
#include "support/physics_fixture.h"

using eng::Vec3;

namespace {

constexpr float kDt = 0.02f;
constexpr float kGravity = 9.81f;

void Report(const std::string& key, double value) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(3) << value;
    ::testing::Test::RecordProperty(key, s.str());
    std::cout << "[calibration] " << key << " = " << s.str() << "\n";
}

float FlatLength(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }
float FlatDistance(Vec3 a, Vec3 b) { return FlatLength(a - b); }

// Degrees the body's up axis leans away from world up.
float Lean(const test::Character& c) { return eng::Angle(c.root->transform().Up(), Vec3::Up()); }

// A fresh engine at 50 Hz with a 40 m floor whose top is at y = 0.
struct Arena {
    explicit Arena(bool withFloor = true) {
        if (withFloor) floor = test::Floor(world.engine);
    }
    eng::Engine& E() { return world.engine; }
    void Run(int frames) { world.RunFrames(frames); }
    eng::SceneObject* StaticBox(const char* name, Vec3 centre, Vec3 size, bool trigger = false) {
        auto* o = E().CreateObject(name);
        o->transform().SetPosition(centre);
        auto* box = o->AddComponent<eng::BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return o;
    }

    test::World world{"", kDt};
    eng::SceneObject* floor = nullptr;
};

// Contacts and trigger entries one object hears, by the other object's name.
class ContactWatch : public eng::Component {
public:
    struct Touch {
        std::string other;
        Vec3 normal;  // deepest point's normal, towards this object
        float distance;
    };
    std::vector<Touch> begins, stays, ends;
    std::vector<std::string> entered;

    void OnCollisionBegin(const eng::Collision& c) override { Add(begins, c); }
    void OnCollisionStay(const eng::Collision& c) override { Add(stays, c); }
    void OnCollisionEnd(const eng::Collision& c) override { Add(ends, c); }
    void OnTriggerEnter(eng::Collider& other) override { entered.push_back(other.object().Name()); }

    static int Count(const std::vector<Touch>& list, const std::string& other) {
        return int(std::count_if(list.begin(), list.end(), [&](const Touch& t) { return t.other == other; }));
    }
    int Entered(const std::string& other) const { return int(std::count(entered.begin(), entered.end(), other)); }

private:
    static void Add(std::vector<Touch>& list, const eng::Collision& c) {
        Touch t{c.otherObject ? c.otherObject->Name() : "?", {}, 0};
        if (!c.contacts.empty()) {
            t.normal = c.contacts[0].normal;
            t.distance = c.contacts[0].distance;
        }
        list.push_back(t);
    }
};

// Turns its object about world Y every physics step: the rotating fence.
class Spin : public eng::Component {
public:
    float degreesPerSecond = 90;
    void OnPhysicsStep() override {
        transform().SetRotation(eng::Quat::AngleAxis(degreesPerSecond * kDt, Vec3::Up()) * transform().Rotation());
    }
};

// The kick on the kicker's root: swings the leg from tucked to fully out in
// kickSwingSeconds / speedFactor, then holds it; remembers the first rival the leg touches
// and the root-to-root distance at that moment.
class KickSwing : public eng::Component {
public:
    eng::Transform* leg = nullptr;
    float speedFactor = 1;
    bool swinging = false;
    float elapsed = 0;
    std::string victim;
    float hitDistance = -1;

    void Kick() {
        swinging = true;
        elapsed = 0;
    }
    void OnPhysicsStep() override {
        if (!swinging) return;
        const auto& t = test::Tuning();
        elapsed += kDt * speedFactor;
        float out = std::min(1.0f, elapsed / t.kickSwingSeconds);
        leg->SetLocalPosition(test::LegCentre(t.legTucked + (t.legReach - t.legTucked) * out));
    }
    void OnTriggerEnter(eng::Collider& other) override {
        if (!swinging || hitDistance >= 0 || other.isTrigger) return;
        victim = other.object().Name();
        hitDistance = FlatDistance(transform().Position(), other.object().transform().Position());
    }
};

// v ← max(0, v·(1 − drag·dt) − μ·g·dt) per step: our drag, then Coulomb friction on flat
// ground at the averaged friction. Returns the distance until rest.
float ModelSlide(float speed, float friction) {
    const auto& t = test::Tuning();
    float x = 0;
    for (int i = 0; i < 1000 && speed > 0; ++i) {
        speed = std::max(0.0f, speed * (1.0f - t.drag * kDt) - friction * kGravity * kDt);
        x += speed * kDt;
    }
    return x;
}

// ---------------------------------------------------------------- running

TEST(PhysicsCalibration, RunningSettlesAtTheCalibratedSpeedInEveryDirection) {
    const auto& tune = test::Tuning();
    struct Case {
        const char* name;
        float friction;  // character and floor alike, so the average is this
        Vec3 direction;
        float expected, tolerance;
    };
    const float s = std::sqrt(0.5f);
    // Without friction: (cap + a·dt)·(1 − drag·dt) = 3.36. With it, one step's friction
    // impulse μ·(g + press)·dt comes off: about 2.8.
    const Case cases[] = {
        {"frictionless", 0.0f, {1, 0, 0}, 3.36f, 0.01f},
        {"friction", tune.friction, {1, 0, 0}, 2.8f, 0.3f},
        {"friction_diagonal", tune.friction, {s, 0, -s}, 2.8f, 0.3f},
        {"friction_backwards", tune.friction, {0, 0, -1}, 2.8f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        a.floor->GetComponent<eng::BoxCollider>()->friction = c.friction;
        auto t = tune;
        t.friction = c.friction;
        auto ch = test::MakeCharacter(a.E(), "Runner", {0, 0, 0}, c.direction, t);
        a.Run(5);
        ch.drive->direction = c.direction;
        a.Run(50);
        // Steady state: the mean over the next second, with its direction, lean and height.
        float sum = 0, off = 0, lean = 0, height = 0;
        for (int i = 0; i < 50; ++i) {
            a.Run(1);
            Vec3 v = ch.body->Velocity();
            float speed = FlatLength(v);
            sum += speed;
            off = std::max(off, FlatLength(v - c.direction * eng::Dot(v, c.direction)));
            lean = std::max(lean, Lean(ch));
            height = std::max(height, std::fabs(ch.Feet().y));
        }
        float mean = sum / 50;
        Report(std::string("run_speed_") + c.name, mean);
        EXPECT_NEAR(mean, c.expected, c.tolerance);
        EXPECT_GT(mean, 2.0f) << "a cap applied after the drive would hold it near 0.5";
        EXPECT_LT(off, 0.01f) << "runs straight";
        EXPECT_LT(lean, 0.5f) << "X and Z rotation are frozen";
        EXPECT_LT(height, 0.03f) << "feet stay on the floor";
    }
}

// ---------------------------------------------------------------- kicks and pushes

TEST(PhysicsCalibration, KickSlidesFollowDragAndFloorFriction) {
    const auto& tune = test::Tuning();
    struct Case {
        const char* name;
        float impulse;
        int victimBlocks;  // carried by the one who is pushed
        float lo, hi;      // required slide range in metres (0, 0 for none)
    };
    const Case cases[] = {
        {"player_kick", tune.playerKick, 0, 2.0f, 3.0f},
        {"bot_kick", tune.botKick, 0, 2.0f, 3.0f},
        {"player_kick_kicker_carries_15", test::KickImpulse(tune.playerKick, 15), 0, 0, 0},
        {"player_kick_victim_carries_15", tune.playerKick, 15, 2.0f, 3.0f},
        {"block_push", 2.0f, 0, 0, 0},
        {"fence_push_weak", 1.0f, 0, 0, 0},
        {"fence_push_strong", 2.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        auto ch = test::MakeCharacter(a.E(), "Victim", {0, 0, 0}, {0, 0, 1});
        test::AddColumn(a.E(), ch, c.victimBlocks);
        a.Run(10);
        const Vec3 start = ch.Feet();
        const Vec3 dir = Vec3(3, 0, 4).Normalized();
        ch.body->AddForce(dir * c.impulse, eng::ForceMode::Impulse);
        a.Run(1);
        EXPECT_NEAR(FlatLength(ch.body->Velocity()), c.impulse / tune.mass * (1 - tune.drag * kDt), 0.15f)
            << "the whole impulse arrives in one step";
        float lean = 0;
        a.world.RunUntil([&] {
            lean = std::max(lean, Lean(ch));
            return ch.body->Velocity().SqrMagnitude() < 1e-6f;
        }, 500);
        Vec3 moved = ch.Feet() - start;
        float slide = FlatLength(moved);
        float model = ModelSlide(c.impulse / tune.mass, tune.friction);
        Report(std::string("slide_") + c.name, slide);
        EXPECT_NEAR(slide, model, 0.05f * model + 0.01f) << "model " << model;
        EXPECT_LT(FlatLength(moved - dir * eng::Dot(moved, dir)), 0.01f) << "slides along the kick";
        EXPECT_LT(std::fabs(ch.Feet().y), 0.03f);
        EXPECT_LT(lean, 0.5f);
        if (c.hi > 0) {
            EXPECT_GE(slide, c.lo);
            EXPECT_LE(slide, c.hi);
        }
    }
}

TEST(PhysicsCalibration, PushedCharacterComesToRestWithoutJitter) {
    const auto& tune = test::Tuning();
    struct Case {
        const char* name;
        bool fence;      // a static fence 1.3 m along the kick
        bool bystander;  // another character 1 m along the kick, pushed in turn
        float maxSeconds;
    };
    const Case cases[] = {
        {"open_floor", false, false, 1.0f},
        {"into_fence", true, false, 1.0f},
        {"into_character", false, true, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        auto ch = test::MakeCharacter(a.E(), "Victim", {0, 0, 0}, {0, 0, 1});
        if (c.fence) a.StaticBox("Fence", {1.45f, 0.5f, 0}, {0.3f, 1.0f, 4.0f});
        std::vector<test::Character> moving{ch};
        if (c.bystander) moving.push_back(test::MakeCharacter(a.E(), "Bystander", {1.0f, 0, 0}, {-1, 0, 0}));
        a.Run(10);
        ch.body->AddForce({tune.playerKick, 0, 0}, eng::ForceMode::Impulse);
        // The last step any of them is still at speed² ≥ 0.3, over four seconds.
        int lastFast = -1;
        for (int i = 0; i < 200; ++i) {
            a.Run(1);
            for (const auto& m : moving)
                if (m.body->Velocity().SqrMagnitude() >= 0.3f) lastFast = i;
        }
        float seconds = float(lastFast + 1) * kDt;
        Report(std::string("rest_seconds_") + c.name, seconds);
        EXPECT_LE(seconds, c.maxSeconds);
        // At rest well before the end, and no creep afterwards.
        std::vector<Vec3> settled;
        for (const auto& m : moving) {
            EXPECT_LT(m.body->Velocity().SqrMagnitude(), 1e-6f) << m.root->Name();
            settled.push_back(m.Feet());
        }
        a.Run(100);
        for (size_t k = 0; k < moving.size(); ++k) {
            EXPECT_LT(FlatDistance(moving[k].Feet(), settled[k]), 0.005f) << moving[k].root->Name() << " creeps";
            EXPECT_LT(Lean(moving[k]), 0.5f);
        }
        if (c.fence) {
            EXPECT_LE(ch.Feet().x, 1.3f - tune.radius + 0.02f) << "stopped by the fence";
        }
        if (c.bystander) {
            EXPECT_GE(FlatDistance(ch.Feet(), moving[1].Feet()), 2 * tune.radius - 0.02f);
            EXPECT_GT(moving[1].Feet().x, 1.2f) << "the kick carries over to the one it hits";
        }
    }
}

// ---------------------------------------------------------------- knock-down reach

// The kicker stands at the origin facing +Z, the rival in front. The leg swings out at speed
// factor 1; the game knocks the rival down when the leg touches it and the roots are within
// the kick's distance.
TEST(PhysicsCalibration, LegReachAllowsEveryKnockDownDistance) {
    const auto& tune = test::Tuning();
    EXPECT_LT(2 * tune.radius, tune.knockDownShort) << "two capsules can come within the shortest kick";
    struct Case {
        float apart;
        bool hits;
        bool downShort, downMid, downLong;
    };
    const Case cases[] = {
        {0.60f, true, true, true, true},     // touching capsules
        {0.70f, true, false, true, true},
        {0.90f, true, false, false, true},
        {1.30f, false, false, false, false},  // out of reach
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apart);
        Arena a;
        auto kicker = test::MakeCharacter(a.E(), "Kicker", {0, 0, 0}, {0, 0, 1});
        auto victim = test::MakeCharacter(a.E(), "Victim", {0, 0, c.apart}, {0, 0, -1});
        auto* leg = test::AddLeg(a.E(), kicker);
        auto* kick = kicker.root->AddComponent<KickSwing>();
        kick->leg = &leg->transform();
        auto* heard = victim.root->AddComponent<ContactWatch>();
        a.Run(5);
        kick->Kick();
        a.Run(25);
        EXPECT_EQ(kick->hitDistance >= 0, c.hits);
        EXPECT_EQ(heard->Entered(leg->object().Name()), c.hits ? 1 : 0) << "the rival hears the leg once";
        if (!c.hits) continue;
        EXPECT_EQ(kick->victim, "Victim");
        Report("leg_hit_distance_at_" + std::to_string(int(c.apart * 100)) + "cm", kick->hitDistance);
        EXPECT_EQ(kick->hitDistance <= tune.knockDownShort, c.downShort);
        EXPECT_EQ(kick->hitDistance <= tune.knockDownMid, c.downMid);
        EXPECT_EQ(kick->hitDistance <= tune.knockDownLong, c.downLong);
    }
}

TEST(PhysicsCalibration, RivalRunningIntoTheLegIsWithinTheLongKick) {
    const auto& tune = test::Tuning();
    struct Case {
        const char* name;
        float startApart;
        bool swingAsItComes;  // false: the leg is already fully out
    };
    const Case cases[] = {{"leg_out", 2.5f, false}, {"swing_at_1.3m", 3.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        auto kicker = test::MakeCharacter(a.E(), "Kicker", {0, 0, 0}, {0, 0, 1});
        auto victim = test::MakeCharacter(a.E(), "Victim", {0, 0, c.startApart}, {0, 0, -1});
        auto* leg = test::AddLeg(a.E(), kicker);
        auto* kick = kicker.root->AddComponent<KickSwing>();
        kick->leg = &leg->transform();
        a.Run(5);
        if (!c.swingAsItComes) {
            kick->Kick();
            a.Run(10);
        }
        victim.drive->direction = {0, 0, -1};
        float speedAtHit = 0;
        a.world.RunUntil([&] {
            float apart = FlatDistance(kicker.Feet(), victim.Feet());
            if (c.swingAsItComes && !kick->swinging && apart <= 1.3f) kick->Kick();
            if (kick->hitDistance >= 0 && speedAtHit == 0) speedAtHit = FlatLength(victim.body->Velocity());
            return kick->hitDistance >= 0;
        }, 200);
        ASSERT_GE(kick->hitDistance, 0) << "the leg touches a running rival";
        Report(std::string("running_rival_hit_distance_") + c.name, kick->hitDistance);
        EXPECT_GT(speedAtHit, 2.4f) << "the rival arrives at running speed";
        EXPECT_LE(kick->hitDistance, tune.knockDownLong);
        EXPECT_GT(kick->hitDistance, 2 * tune.radius) << "the leg meets it before the bodies do";
    }
}

// ---------------------------------------------------------------- fences

TEST(PhysicsCalibration, StaticFenceStopsARunnerAndPushesBackAlongItsFace) {
    const auto& tune = test::Tuning();
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* name;
        Vec3 direction;
    };
    for (const Case& c : {Case{"head_on", {1, 0, 0}}, Case{"glancing", {s, 0, s}}}) {
        SCOPED_TRACE(c.name);
        Arena a;
        const float face = 2.0f;  // the fence's near face, x
        a.StaticBox("Fence", {face + 0.15f, 0.5f, 0}, {0.3f, 1.0f, 10.0f});
        auto ch = test::MakeCharacter(a.E(), "Runner", {0, 0, -1}, c.direction);
        auto* watch = ch.root->AddComponent<ContactWatch>();
        a.Run(5);
        ch.drive->direction = c.direction;
        a.Run(100);
        ASSERT_EQ(ContactWatch::Count(watch->begins, "Fence"), 1);
        EXPECT_EQ(ContactWatch::Count(watch->ends, "Fence"), 0) << "pressed, it stays in touch";
        ASSERT_GT(ContactWatch::Count(watch->stays, "Fence"), 50);
        float worstNormal = 1, deepest = 0;
        for (const auto& t : watch->stays) {
            if (t.other != "Fence") continue;
            worstNormal = std::min(worstNormal, -t.normal.x);
            deepest = std::min(deepest, t.distance);
        }
        Report(std::string("fence_normal_min_") + c.name, worstNormal);
        Report(std::string("fence_penetration_") + c.name, -deepest);
        EXPECT_GT(worstNormal, 0.99f) << "normals point from the fence towards the runner";
        EXPECT_GT(deepest, -0.03f);
        EXPECT_LE(ch.Feet().x, face - tune.radius + 0.02f) << "does not pass the fence";
        EXPECT_LT(std::fabs(ch.body->Velocity().x), 0.05f);
        EXPECT_LT(Lean(ch), 0.5f);
        if (c.direction.z > 0) {
            // Along the face it keeps going, slowed by the fence's friction.
            float along = ch.body->Velocity().z;
            Report("fence_glancing_speed_along", along);
            EXPECT_GT(along, 0.5f);
        }
    }
}

// A 4 m bar turning about Y at 90°/s (and twice that) through a character standing in its
// sweep: a kinematic body moved by its transform pushes with the speed of that move.
TEST(PhysicsCalibration, RotatingFenceSweepsACharacterOutWithoutPassingThrough) {
    const auto& tune = test::Tuning();
    const float halfLength = 2.0f, halfThickness = 0.1f;
    for (float rate : {90.0f, 180.0f}) {
        SCOPED_TRACE(rate);
        Arena a;
        auto* fence = a.E().CreateObject("Fence");
        fence->SetActive(false);
        fence->transform().SetPosition({0, 0.55f, 0});
        fence->AddComponent<eng::BoxCollider>()->size = {2 * halfLength, 0.9f, 2 * halfThickness};
        fence->AddComponent<eng::RigidBody>()->SetKinematic(true);
        fence->AddComponent<Spin>()->degreesPerSecond = rate;
        fence->SetActive(true);
        // Ahead of the +X arm, which turns towards −Z.
        auto ch = test::MakeCharacter(a.E(), "Standing", {1.2f, 0, -0.8f}, {0, 0, 1});
        auto* watch = ch.root->AddComponent<ContactWatch>();
        const Vec3 start = ch.Feet();
        float fastest = 0, deepest = 0;
        bool passedThrough = false;
        for (int i = 0; i < int(2 * 360 / rate / kDt); ++i) {  // two turns
            a.Run(1);
            Vec3 local = fence->transform().Rotation().Inverse() * ch.Flat();
            bool ahead = local.x * local.z < 0;
            bool alongBar = std::fabs(local.x) < halfLength - tune.radius;
            if (alongBar && !ahead && std::fabs(local.z) < halfThickness + tune.radius + 0.2f) passedThrough = true;
            if (alongBar) deepest = std::max(deepest, halfThickness + tune.radius - std::fabs(local.z));
            fastest = std::max(fastest, FlatLength(ch.body->Velocity()));
        }
        const Vec3 end = ch.Flat();
        Report("rotating_fence_" + std::to_string(int(rate)) + "_end_radius", FlatLength(end));
        Report("rotating_fence_" + std::to_string(int(rate)) + "_fastest", fastest);
        Report("rotating_fence_" + std::to_string(int(rate)) + "_penetration", deepest);
        EXPECT_GE(ContactWatch::Count(watch->begins, "Fence"), 1);
        EXPECT_GT(FlatDistance(end, start), 0.5f) << "moved";
        EXPECT_GT(FlatLength(end), halfLength + tune.radius) << "out of the sweep";
        EXPECT_FALSE(passedThrough);
        EXPECT_LT(deepest, 0.1f) << "at most about one step of the bar's tip";
        EXPECT_LT(Lean(ch), 0.5f);
    }
}

// ---------------------------------------------------------------- holes

TEST(PhysicsCalibration, RunnerFallsIntoTheHoleAndEntersItsTriggerOnce) {
    Arena a(false);
    // Floor from x = −10 to 3 and from 5.5 on; between them a pit whose volume, from 0.3 m
    // below the floor's top down, is the hole's trigger.
    const float edge = 3.0f;
    a.StaticBox("Floor", {-3.5f, -0.5f, 0}, {13, 1, 20});
    a.StaticBox("FloorFar", {10.5f, -0.5f, 0}, {10, 1, 20});
    a.StaticBox("PitBottom", {4.25f, -4.5f, 0}, {2.5f, 1, 20});
    auto* hole = a.StaticBox("Hole", {4.25f, -2.15f, 0}, {2.5f, 3.7f, 20}, true);
    auto* holeHears = hole->AddComponent<ContactWatch>();
    auto runner = test::MakeCharacter(a.E(), "Runner", {0, 0, 0}, {1, 0, 0});
    auto* runnerHears = runner.root->AddComponent<ContactWatch>();
    auto passer = test::MakeCharacter(a.E(), "Passer", {edge - 0.6f, 0, -6}, {0, 0, 1});  // along the edge
    auto* passerHears = passer.root->AddComponent<ContactWatch>();
    a.Run(5);
    runner.drive->direction = {1, 0, 0};
    passer.drive->direction = {0, 0, 1};
    float pastEdge = -1;
    ASSERT_TRUE(a.world.RunUntil([&] {
        if (pastEdge < 0 && runner.Feet().x > edge) pastEdge = float(eng::Time::Now());
        return runnerHears->Entered("Hole") > 0;
    }, 200));
    Report("hole_entered_seconds_after_the_edge", eng::Time::Now() - pastEdge);
    Report("hole_entered_metres_past_the_edge", runner.Feet().x - edge);
    EXPECT_EQ(holeHears->Entered("Runner"), 1);
    // Kept running into the pit, it stays inside and never enters again.
    a.Run(150);
    EXPECT_EQ(runnerHears->Entered("Hole"), 1);
    EXPECT_EQ(holeHears->Entered("Runner"), 1);
    EXPECT_LT(runner.Feet().y, -1.0f) << "in the pit";
    EXPECT_EQ(passerHears->Entered("Hole"), 0) << "running along the edge is safe";
    EXPECT_GT(passer.Feet().y, -0.03f);
}

// ---------------------------------------------------------------- engine faults found here

// A character running on flat ground must keep its floor contact. Today Bullet drops it every
// few dozen steps (each body sits in a one-child compound, and compound children are tested
// against exact bounds): the character sinks about 2 cm for a step, pops back up, loses speed,
// and the floor sends an end and a new begin each time.
TEST(PhysicsCalibration, RunningCharacterNeverLosesTheFloor) {
    Arena a;
    auto ch = test::MakeCharacter(a.E(), "Runner", {0, 0, -15}, {0, 0, 1});
    auto* watch = ch.root->AddComponent<ContactWatch>();
    a.Run(5);
    ch.drive->direction = {0, 0, 1};
    a.Run(25);
    float lowest = 0, slowest = 1e9f, fastest = 0;
    for (int i = 0; i < 400; ++i) {
        a.Run(1);
        lowest = std::min(lowest, ch.Feet().y);
        float speed = FlatLength(ch.body->Velocity());
        slowest = std::min(slowest, speed);
        fastest = std::max(fastest, speed);
    }
    EXPECT_EQ(ContactWatch::Count(watch->begins, "Floor"), 1);
    EXPECT_EQ(ContactWatch::Count(watch->ends, "Floor"), 0);
    EXPECT_GT(lowest, -0.005f);
    EXPECT_LT(fastest - slowest, 0.05f) << "steady, no hiccups";
}

// A kinematic wall moved by its transform at 2 m/s into a free body must push it at least at
// its own speed and never pass it. Today every transform move teleports the kinematic body,
// so Bullet gives it no velocity and the wall goes through.
TEST(PhysicsCalibration, KinematicBodyMovedByItsTransformPushesAtItsSpeed) {
    Arena a(false);
    auto* wall = a.E().CreateObject("Wall");
    wall->SetActive(false);
    wall->AddComponent<eng::BoxCollider>()->size = {0.2f, 1, 2};
    wall->AddComponent<eng::RigidBody>()->SetKinematic(true);
    wall->SetActive(true);
    auto* ball = test::SphereBody(a.E(), "Ball", {1, 0, 0}, 0.3f);
    ball->SetUseGravity(false);
    float closest = 1e9f;
    for (int i = 0; i < 50; ++i) {
        wall->transform().Translate({2 * kDt, 0, 0});
        a.Run(1);
        closest = std::min(closest, ball->object().transform().Position().x - wall->transform().Position().x);
    }
    EXPECT_GT(closest, 0.1f + 0.3f - 0.05f) << "the wall overlaps or passes the ball";
    EXPECT_GT(ball->Velocity().x, 1.9f);
}

// The blocks of one carried stack sit on each other; like a carrier and its blocks they are
// one hierarchy and must never report contacts with each other. Today only a body and the
// bodies below it are kept apart, so neighbouring blocks of a stack (siblings under the
// character) send begin and then stay every step.
TEST(PhysicsCalibration, BlocksOfOneCarriedStackNeverTouchEachOther) {
    Arena a;
    auto t = test::Tuning();
    t.blockGap = 0;  // stacked face to face
    auto ch = test::MakeCharacter(a.E(), "Carrier", {0, 0, 0}, {0, 0, 1});
    auto blocks = test::AddColumn(a.E(), ch, 3, t);
    auto* middle = blocks[1]->object().AddComponent<ContactWatch>();
    a.Run(10);
    EXPECT_TRUE(middle->begins.empty()) << middle->begins.size() << " begins, first with "
                                        << (middle->begins.empty() ? "" : middle->begins[0].other);
    EXPECT_TRUE(middle->stays.empty());
    // A block of another character's stack still meets it: facing the other way, its stack
    // stands beside this one, 2 cm into it.
    auto other = test::MakeCharacter(a.E(), "Other", {t.blockSize - 0.02f, 0, 2 * t.columnBase.z}, {0, 0, -1});
    auto otherBlocks = test::AddColumn(a.E(), other, 3, t);
    a.Run(2);
    EXPECT_EQ(ContactWatch::Count(middle->begins, otherBlocks[1]->object().Name()), 1);
}

}  // namespace
