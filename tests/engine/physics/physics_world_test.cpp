// Physics layer: our forces and drag, constraint masks, contacts, triggers and queries.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "support/physics_fixture.h"
#include "support/temp_dir.h"

using eng::Vec3;

namespace {

// Remembers every contact and trigger call it receives.
class ContactLog : public eng::Component {
public:
    // One logged call. Only the first contact's normal is kept, while points holds how many
    // contacts the collision carried. Trigger entries have a zero normal and 0 points.
    struct Entry {
        std::string hook;
        std::string other;
        Vec3 normal;
        int points;
        int64_t frame;
    };
    std::vector<Entry> entries;
    // Optional reaction to a begin. It runs after the entry is stored, so the log already holds
    // the begin when the callback destroys or deactivates something. Left empty, the component
    // only records.
    std::function<void(ContactLog&, const eng::Collision&)> onBegin;

    void OnCollisionBegin(const eng::Collision& c) override {
        Add("begin", c);
        if (onBegin) onBegin(*this, c);
    }
    void OnCollisionStay(const eng::Collision& c) override { Add("stay", c); }
    void OnCollisionEnd(const eng::Collision& c) override { Add("end", c); }
    // Logs the name of the object that carries the collider, not of its body. A collider on a
    // child therefore shows up under the child's name, which the trigger tests rely on.
    void OnTriggerEnter(eng::Collider& other) override {
        entries.push_back({"trigger", other.object().Name(), {}, 0, eng::Time::Frame()});
    }
    // Counts entries for one hook. An empty partner name matches every partner, including those
    // logged as "?".
    int Count(const std::string& hook, const std::string& other = "") const {
        int n = 0;
        for (const auto& e : entries)
            if (e.hook == hook && (other.empty() || e.other == other)) ++n;
        return n;
    }

private:
    // Copes with collisions that carry little: without contacts the normal is the zero vector, and
    // without an other object the name becomes "?", so the entry is still counted.
    void Add(const char* hook, const eng::Collision& c) {
        Vec3 n = c.contacts.empty() ? Vec3{} : c.contacts[0].normal;
        entries.push_back({hook, c.otherObject ? c.otherObject->Name() : "?", n, int(c.contacts.size()), eng::Time::Frame()});
    }
};

// A project with named layers; "Ghost" collides with nothing but "Default".
class Physics : public ::testing::Test {
protected:
    Physics() {
        // The project file has to exist before the World is built on this directory, because the
        // layers and ignored pairs come from it.
        dir.Write("project.json", R"({"layers": ["Default", "Character", "Arena", "Ghost"],
            "ignoreCollisions": [["Ghost", "Character"], ["Ghost", "Arena"], ["Ghost", "Ghost"]]})");
        world = std::make_unique<test::World>(dir.Path(), 0.02);
        eng::Random::Seed(1);
    }
    eng::Engine& E() { return world->engine; }
    // The world is built with 0.02, so one frame stands for a step of 0.02 s in the sums below: 50
    // frames are one second.
    void Run(int frames) { world->RunFrames(frames); }
    // Makes a box with edges of length 1 and gravity off, so its velocity changes only through
    // what the test does. Two of these touch when their centres are 1 apart along an axis.
    eng::RigidBody* FreeBody(const char* name, Vec3 pos, float mass = 1) {
        auto* b = test::BoxBody(E(), name, pos, {1, 1, 1}, mass);
        b->SetUseGravity(false);
        return b;
    }
    ContactLog* Log(eng::SceneObject* o) { return o->AddComponent<ContactLog>(); }

    // Declared before world, so it is destroyed after it: the directory outlives the engine that
    // uses it.
    test::TempDir dir;
    std::unique_ptr<test::World> world;
};

// ---------------------------------------------------------------- forces and drag

TEST_F(Physics, ForceModesActInTheNextStepNotAtTheCall) {
    struct Case {
        eng::ForceMode mode;
        Vec3 f;
        float mass;
        Vec3 expected;
    };
    const Case cases[] = {
        {eng::ForceMode::Force, {10, 0, 0}, 2, {0.1f, 0, 0}},           // f/m·dt
        {eng::ForceMode::Impulse, {2, 0, 0}, 2, {1, 0, 0}},             // f/m
        {eng::ForceMode::VelocityChange, {0, 0, 3}, 5, {0, 0, 3}},      // f
        {eng::ForceMode::Acceleration, {0, 5, 0}, 7, {0, 0.1f, 0}},     // f·dt, mass ignored
    };
    // Each round has its own body, and the frame after Destroy clears it away before the next one
    // is made at the same place.
    for (const auto& c : cases) {
        auto* b = FreeBody("B", {0, 5, 0}, c.mass);
        Run(1);
        b->AddForce(c.f, c.mode);
        EXPECT_EQ(b->Velocity(), Vec3{}) << "applied at the call";
        Run(1);
        EXPECT_NEAR((b->Velocity() - c.expected).Magnitude(), 0.0f, 1e-5f) << int(c.mode);
        // A further step without a new AddForce must leave the velocity as it was. A force kept
        // over from the step before would double it, for example 0.1 to 0.2 in the Force case.
        Run(1);
        EXPECT_NEAR((b->Velocity() - c.expected).Magnitude(), 0.0f, 1e-5f) << "applied once";
        eng::Destroy(&b->object());
        Run(1);
    }
}

// Drives a body like a runner: cap the carried velocity, then accelerate.
class Runner : public eng::Component {
public:
    // Must be set before the first physics step, since OnPhysicsStep uses it directly.
    eng::RigidBody* body = nullptr;
    float maxSpeed = 0.5f;
    // The order matters. The cap cuts down what the last step left, and the drive of 150·0.02 = 3
    // comes on top, so the body can leave the step faster than maxSpeed.
    void OnPhysicsStep() override {
        body->SetVelocity(eng::ClampMagnitude(body->Velocity(), maxSpeed));
        body->AddForce({150, 0, 0}, eng::ForceMode::Acceleration);
    }
};

TEST_F(Physics, SpeedCapBeforeTheStepGivesTheCalibratedRunningSpeed) {
    auto* b = FreeBody("Runner", {0, 5, 0});
    b->drag = 2;
    b->object().AddComponent<Runner>()->body = b;
    // The first step starts from rest and gives 3·0.96 = 2.88. From the second on, the cap brings
    // the speed back to 0.5 and each step ends at 3.36, so the result does not depend on the exact
    // number of frames.
    Run(100);
    // (cap + 150·dt)·(1 − 2·dt) with no friction: (0.5 + 3)·0.96.
    EXPECT_NEAR(b->Velocity().x, 3.36f, 1e-3f);
    EXPECT_GT(b->Velocity().x, 2.0f) << "a cap applied after the drive would hold it near 0.5";
}

TEST_F(Physics, DragFollowsOurFormula) {
    struct Case {
        float drag;
        int steps;
    };
    // The first two cases compound the factor: 4·0.96^10 is about 2.66 and 4·0.99^25 about 3.11.
    // The third has 1 - 60·0.02 = -0.2, which must be clamped to 0: strong drag stops the body and
    // never reverses it.
    for (const Case c : {Case{2, 10}, Case{0.5f, 25}, Case{60, 1}}) {
        auto* b = FreeBody("B", {0, 5, 0});
        b->drag = c.drag;
        // The velocity is written after this frame, so drag acts on it for exactly c.steps steps.
        Run(1);
        b->SetVelocity({4, 0, 0});
        Run(c.steps);
        float expected = 4.0f * std::pow(std::max(0.0f, 1.0f - c.drag * 0.02f), float(c.steps));
        EXPECT_NEAR(b->Velocity().x, expected, 1e-4f) << "drag " << c.drag;
        eng::Destroy(&b->object());
    }
}

TEST_F(Physics, ConstraintMasksFreezeWritesAndImpulses) {
    struct Case {
        // In the table, 80 leaves only the spin about y, and 112, which is 80 + 32, takes that
        // away too. Neither touches linear motion.
        int mask;
        // 1 keeps a component and 0 freezes it, so the vector also serves as a multiplier: (1, 2,
        // 3) scaled by (0, 1, 0) gives the expected (0, 2, 0).
        Vec3 linear;   // which linear components survive
        Vec3 angular;  // which angular components survive
    };
    const Case cases[] = {
        {0, {1, 1, 1}, {1, 1, 1}},
        {80, {1, 1, 1}, {0, 1, 0}},
        {112, {1, 1, 1}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto* b = FreeBody("B", {0, 5, 0});
        b->angularDrag = 0;
        b->SetConstraints(c.mask);
        Run(1);
        b->SetVelocity({1, 2, 3});
        b->SetAngularVelocity({1, 2, 3});
        // Read back with no step in between: the mask has to act on the write itself, not only
        // when the simulation runs.
        EXPECT_EQ(b->Velocity(), eng::Scale(Vec3(1, 2, 3), c.linear)) << "write, mask " << c.mask;
        EXPECT_EQ(b->AngularVelocity(), eng::Scale(Vec3(1, 2, 3), c.angular)) << "write, mask " << c.mask;
        // Clears both velocities so that whatever is read after the step comes from the impulses
        // alone.
        b->SetVelocity({});
        b->SetAngularVelocity({});
        b->AddForce({2, 2, 2}, eng::ForceMode::Impulse);
        // The arm (0.5, 0.5, 0) crossed with (0, 0, 5) gives an angular impulse of (2.5, -2.5, 0).
        // It pushes on x, which mask 80 freezes, and on y, which it leaves free.
        b->AddForceAtPosition({0, 0, 5}, b->WorldCenterOfMass() + Vec3(0.5f, 0.5f, 0), eng::ForceMode::Impulse);
        Run(1);
        Vec3 v = b->Velocity(), w = b->AngularVelocity();
        for (int i = 0; i < 3; ++i) {
            if (c.linear[i] == 0) {
                EXPECT_EQ(v[i], 0.0f) << "mask " << c.mask << " axis " << i;
            }
            if (c.angular[i] == 0) {
                EXPECT_EQ(w[i], 0.0f) << "mask " << c.mask << " axis " << i;
            }
        }
        // Shows that the impulse really spins an unconstrained body. Without this check, the zeros
        // found under the other masks would prove nothing.
        if (c.mask == 0) {
            EXPECT_GT(w.SqrMagnitude(), 0.01f) << "the off-centre impulse spins a free body";
        }
        eng::Destroy(&b->object());
    }
    // 126: the body follows its transform; forces and writes do nothing.
    auto* f = FreeBody("Follower", {0, 5, 0});
    f->SetConstraints(eng::Constraints::FreezeAll);
    Run(1);
    f->AddForce({0, 100, 0}, eng::ForceMode::Impulse);
    f->SetVelocity({5, 5, 5});
    f->object().transform().SetPosition({3, 5, 0});
    Run(2);
    EXPECT_EQ(f->object().transform().Position(), Vec3(3, 5, 0));
    // The body was moved 3 units through its transform, yet its velocity stays exactly zero:
    // following a transform does not count as motion here.
    EXPECT_EQ(f->Velocity(), Vec3{});
    // Clearing the bits makes it dynamic again at its pose, at rest, before that step's impulse.
    f->SetConstraints(0);
    f->AddForce({1, 0, 0}, eng::ForceMode::Impulse);
    Run(1);
    // Impulse 1 on mass 1 gives 1 along x. The y check below it shows that the impulse of 100
    // given while frozen was dropped, not saved up for the moment of release.
    EXPECT_NEAR(f->Velocity().x, 1.0f, 1e-4f);
    EXPECT_NEAR(f->Velocity().y, 0.0f, 1e-4f);
}

TEST_F(Physics, TeleportKeepsVelocityAndMoveRotationTurnsAboutThePivot) {
    auto* b = FreeBody("B", {0, 5, 0});
    b->overrideCenterOfMass = true;
    b->centerOfMass = {0, 1, 0};  // well above the pivot
    Run(1);
    b->SetVelocity({1, 0, 0});
    // Setting the position moves the body but must not stop it: the next step adds 1·0.02 to the
    // new place, giving 10.02.
    b->object().transform().SetPosition({10, 5, 0});
    Run(1);
    EXPECT_NEAR(b->object().transform().Position().x, 10.02f, 1e-4f);
    EXPECT_NEAR(b->Velocity().x, 1.0f, 1e-4f);
    b->SetVelocity({});
    Vec3 pivot = b->object().transform().Position();
    // With the centre of mass 1 above the pivot, a quarter turn about that centre would shift the
    // pivot by (1, 1, 0), about 1.41. The final position check allows 0.001, so it tells the two
    // apart.
    b->MoveRotation(eng::Quat::Euler(0, 0, 90));
    EXPECT_TRUE(b->object().transform().Rotation() == eng::Quat::Identity()) << "shows only after the step";
    Run(1);
    EXPECT_TRUE(b->object().transform().Rotation() == eng::Quat::Euler(0, 0, 90));
    EXPECT_NEAR((b->object().transform().Position() - pivot).Magnitude(), 0.0f, 1e-3f);
}

// ---------------------------------------------------------------- contacts

TEST_F(Physics, BeginStayEndAndNormalsOnBothSides) {
    auto* a = FreeBody("A", {0, 5, 0});
    auto* b = FreeBody("B", {1.2f, 5, 0});
    auto* la = Log(&a->object());
    auto* lb = Log(&b->object());
    Run(2);
    EXPECT_TRUE(la->entries.empty()) << "0.2 m apart: nothing";
    b->SetVelocity({-1, 0, 0});
    // Covering the gap of 0.2 at 0.02 per step takes about 10 steps, so 50 is a generous limit.
    // Stopping at the first begin also makes it the last entry when the normals are read below.
    world->RunUntil([&] { return la->Count("begin") > 0; }, 50);
    ASSERT_EQ(la->Count("begin", "B"), 1);
    ASSERT_EQ(lb->Count("begin", "A"), 1);
    // Normals point from the other object towards the receiver.
    EXPECT_LT(la->entries.back().normal.x, -0.9f);
    EXPECT_GT(lb->entries.back().normal.x, 0.9f);
    EXPECT_GE(la->entries.back().points, 1);
    // Held together: stays every step.
    b->SetVelocity({});
    a->SetVelocity({});
    // Pushes B towards A in every step. Without a steady push the two could drift apart after the
    // hit, and the stays would end.
    class Press : public eng::Component {
    public:
        eng::RigidBody* body;
        void OnPhysicsStep() override { body->AddForce({-2, 0, 0}, eng::ForceMode::Acceleration); }
    };
    auto* press = b->object().AddComponent<Press>();
    press->body = b;
    // Holds A in place, so that B presses against it instead of shoving it along.
    a->SetConstraints(eng::Constraints::FreezePosition);
    size_t before = la->entries.size();
    Run(5);
    // Everything logged during these five frames must be a stay from B: a second begin or an early
    // end would make the two numbers differ.
    EXPECT_EQ(la->Count("stay", "B"), int(la->entries.size() - before));
    EXPECT_GE(la->Count("stay"), 4);
    // Pulled apart: one end each, then silence.
    press->SetEnabled(false);
    b->SetVelocity({3, 0, 0});
    Run(5);
    EXPECT_EQ(la->Count("end", "B"), 1);
    EXPECT_EQ(lb->Count("end", "A"), 1);
    int stays = la->Count("stay");
    Run(5);
    EXPECT_EQ(la->Count("stay"), stays) << "no stale stay after separation";
}

TEST_F(Physics, NoBeginAcrossASmallGap) {
    auto* a = FreeBody("A", {0, 5, 0});
    // The faces are 0.015 apart. Bullet can hold contact points for shapes that are near but not
    // yet touching, so a contact point alone must not count as a begin.
    auto* b = FreeBody("B", {1.015f, 5, 0});
    auto* la = Log(&a->object());
    Run(3);
    EXPECT_EQ(la->Count("begin"), 0);
    // Now the boxes overlap by 0.001, and a single step must be enough for the begin.
    b->object().transform().SetPosition({0.999f, 5, 0});
    Run(1);
    EXPECT_EQ(la->Count("begin"), 1);
}

TEST_F(Physics, RestingBodyStaysUntilItSleepsAndEndsWhenLifted) {
    auto* floor = test::Floor(E());
    auto* box = test::BoxBody(E(), "Box", {0, 0.6f, 0});
    // The log sits on the floor, so this also covers delivery to the side that does not move.
    auto* lf = Log(floor);
    Run(20);
    EXPECT_EQ(lf->Count("begin", "Box"), 1);
    EXPECT_GT(lf->Count("stay", "Box"), 5);
    // Asleep after a couple of seconds at rest: no endless stay.
    Run(200);
    EXPECT_TRUE(box->IsSleeping());
    int stays = lf->Count("stay");
    Run(20);
    EXPECT_EQ(lf->Count("stay"), stays);
    // A write wakes it; lifted away it ends.
    box->SetUseGravity(false);
    box->SetVelocity({0, 2, 0});
    Run(10);
    EXPECT_EQ(lf->Count("end", "Box"), 1);
}

TEST_F(Physics, DestroyOrDeactivateInsideItsOwnBeginHandler) {
    for (bool destroy : {true, false}) {
        auto* a = FreeBody("A", {0, 5, 0});
        auto* b = FreeBody("B", {1.1f, 5, 0});
        auto* la = Log(&a->object());
        auto* lb = Log(&b->object());
        // The handler removes its own receiver while the pair's events are being delivered. It
        // gets the log as an argument and captures only the flag, so one body of code serves both
        // rounds.
        la->onBegin = [destroy](ContactLog& self, const eng::Collision&) {
            if (destroy) eng::Destroy(&self.object());
            else self.object().SetActive(false);
        };
        b->SetVelocity({-2, 0, 0});
        Run(10);
        EXPECT_EQ(lb->Count("begin", "A"), 1);
        EXPECT_EQ(lb->Count("stay", "A"), 0) << "no more events from a body that left";
        // The end may come with the partner's name or, if the collision has no other object, as
        // "?". The sum accepts either but insists on exactly one.
        EXPECT_EQ(lb->Count("end", "A") + lb->Count("end", "?"), 1) << "the partner that is left hears the end once";
        eng::Destroy(&b->object());
        // In the destroy round A is already gone and its pointer must not be used again. In the
        // other round it is merely inactive and still has to be removed.
        if (!destroy) eng::Destroy(&a->object());
        Run(1);
    }
}

// A handler that destroys the other side of its pair: the survivor hears the end at the next
// step, as when a partner is destroyed between steps.
TEST_F(Physics, APartnerDestroyedByABeginHandlerEndsThePair) {
    for (bool lowerIdDestroys : {true, false}) {
        SCOPED_TRACE(lowerIdDestroys ? "the first to hear destroys" : "the second to hear destroys");
        auto* a = FreeBody("A", {0, 5, 0});
        auto* b = FreeBody("B", {1.1f, 5, 0});
        auto* la = Log(&a->object());
        auto* lb = Log(&b->object());
        ContactLog* killer = lowerIdDestroys ? la : lb;
        // The side that destroys is the side that stays. The other log goes away with its object,
        // so only this one may be read after the run.
        ContactLog* survivor = killer;
        killer->onBegin = [](ContactLog&, const eng::Collision& c) { eng::Destroy(c.otherBodyObject); };
        b->SetVelocity({-2, 0, 0});
        Run(10);
        EXPECT_EQ(survivor->Count("begin"), 1);
        EXPECT_EQ(survivor->Count("stay"), 0);
        EXPECT_EQ(survivor->Count("end"), 1) << "the end reaches the side that is left";
        eng::Destroy(&survivor->object());
        Run(1);
    }
}

// Material defaults from the project's settings: what a float can't hold, or a negative value,
// is refused with a clear error and the built-in default kept.
TEST(PhysicsSettings, MaterialDefaultsThatDoNotFitAreRefused) {
    struct Case {
        const char* settings;
        float friction, restitution;
        int errors;
    };
    // 1e39 is beyond the largest float, about 3.4e38. -1 fits a float but is negative, and -1e300
    // is both. Each refused value logs its own error, hence 2 in the last row, and a setting left
    // out takes the default with no error.
    const Case cases[] = {
        {R"({"physics": {"defaultFriction": 0.9, "defaultRestitution": 0.2}})", 0.9f, 0.2f, 0},
        {R"({"physics": {"defaultFriction": 1e39}})", 0.6f, 0.0f, 1},
        {R"({"physics": {"defaultFriction": -1, "defaultRestitution": -1e300}})", 0.6f, 0.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        test::TempDir dir;
        dir.Write("project.json", std::string(R"({"settings": )") + c.settings + "}");
        // Capturing starts before the world is built, so errors logged while the settings are read
        // are counted.
        test::LogCapture log;
        test::World world(dir.Path());
        auto* physics = world.engine.System<eng::PhysicsWorld>();
        ASSERT_NE(physics, nullptr);
        EXPECT_FLOAT_EQ(physics->DefaultFriction(), c.friction);
        EXPECT_FLOAT_EQ(physics->DefaultRestitution(), c.restitution);
        EXPECT_EQ(log.Count(eng::LogLevel::Error), c.errors);
    }
}

TEST_F(Physics, NoContactsWithinOneHierarchy) {
    auto* carrier = FreeBody("Carrier", {0, 5, 0});
    carrier->SetConstraints(eng::Constraints::FreezePosition);
    // A carried block: a frozen body under the carrier, overlapping it.
    auto* block = E().CreateObject("Block", &carrier->object());
    // Assembled while inactive, so that collider size, body and constraints are all in place when
    // the object goes live.
    block->SetActive(false);
    // The carrier's top is 0.5 above its pivot and the block's bottom 0.8 - 0.4 = 0.4, so they
    // overlap by 0.1. Only their shared hierarchy keeps them from colliding.
    block->transform().SetLocalPosition({0, 0.8f, 0});
    block->AddComponent<eng::BoxCollider>()->size = {0.8f, 0.8f, 0.8f};
    auto* bb = block->AddComponent<eng::RigidBody>();
    bb->SetConstraints(eng::Constraints::FreezeAll);
    auto* leg = E().CreateObject("Leg", &carrier->object());
    auto* legBox = leg->AddComponent<eng::BoxCollider>();
    legBox->isTrigger = true;
    // Large enough to reach both the carrier and the block, so the silence checked below covers
    // triggers inside the family as well.
    legBox->size = {2, 2, 2};
    block->SetActive(true);
    auto* lc = Log(&carrier->object());
    auto* lblock = Log(block);
    Run(5);
    EXPECT_TRUE(lc->entries.empty());
    EXPECT_TRUE(lblock->entries.empty());
    // Dropped from the stack, the block meets its old carrier.
    block->transform().SetParent(nullptr);
    bb->SetConstraints(0);
    bb->SetUseGravity(false);
    Run(2);
    EXPECT_EQ(lblock->Count("begin", "Carrier"), 1);
    EXPECT_EQ(lblock->Count("trigger", "Leg"), 1);
}

// Bullet is asked about a pair only when it first overlaps, so a body that leaves its family
// while overlapping it must have the pair made there and then, with nothing rebuilt.
TEST_F(Physics, OneFamilyBuildsNoPairsAndALeaverMeetsItAtOnce) {
    auto* carrier = FreeBody("Carrier", {0, 5, 0});
    // Builds a kinematic child in one go: it is inactive until its collider and body are ready, so
    // it joins the simulation complete.
    auto carried = [&](const char* name, Vec3 local) {
        auto* o = E().CreateObject(name, &carrier->object());
        o->SetActive(false);
        o->transform().SetLocalPosition(local);
        o->AddComponent<eng::BoxCollider>()->size = {1, 1, 1};
        o->AddComponent<eng::RigidBody>()->SetKinematic(true);
        o->SetActive(true);
        return o;
    };
    auto* lower = carried("Lower", {0, 0.9f, 0});
    auto* beside = carried("Beside", {0.9f, 0.5f, 0});  // overlaps the carrier and its sibling
    auto* lc = Log(&carrier->object());
    auto* lb = Log(beside);
    Run(3);
    // Looks into Bullet's own pair cache: family pairs must be kept out from the start, not built
    // and then dropped when events are sent.
    EXPECT_EQ(E().System<eng::PhysicsWorld>()->Bullet()->getPairCache()->getNumOverlappingPairs(), 0);
    EXPECT_TRUE(lc->entries.empty());
    EXPECT_TRUE(lb->entries.empty());

    // The block has to keep its world place here. Taken as world coordinates, its local (0.9, 0.5,
    // 0) would put it far below the carrier at y = 5, and they would not meet.
    beside->transform().SetParent(nullptr, true);
    Run(1);
    EXPECT_EQ(lb->Count("begin", "Carrier"), 1);
    EXPECT_EQ(lc->Count("begin", "Beside"), 1);
    (void)lower;
}

// A static left awake would make every sleeping body on it a pair Bullet tests each step.
TEST_F(Physics, ASleepingBodyAndItsStaticFloorAreLeftAlone) {
    test::Floor(E());
    auto* box = test::BoxBody(E(), "Box", {0, 0.6f, 0});
    Run(200);
    ASSERT_TRUE(box->IsSleeping());
    btDiscreteDynamicsWorld* bullet = E().System<eng::PhysicsWorld>()->Bullet();
    btCollisionObjectArray& objects = bullet->getCollisionObjectArray();
    // With exactly two objects, indices 0 and 1 are the floor and the box in whichever order they
    // were added.
    ASSERT_EQ(objects.size(), 2);
    // Bullet's dispatcher skips a pair only when neither object is active, so this fails if the
    // floor is still awake, even though the box sleeps.
    EXPECT_FALSE(bullet->getDispatcher()->needsCollision(objects[0], objects[1]));
}

// Only colliders and bodies under a moved object change hands, but all of them do, however
// deep below an object without physics of its own.
TEST_F(Physics, AColliderFollowsItsAncestorUnderABody) {
    auto* body = FreeBody("Body", {0, 5, 0});
    auto* holder = E().CreateObject("Holder");
    auto* part = E().CreateObject("Part", holder);
    // Three units from the body, so the two shapes never touch and only ownership is tested.
    part->transform().SetPosition({0, 5, 3});
    auto* box = part->AddComponent<eng::BoxCollider>();
    Run(1);
    EXPECT_EQ(box->AttachedBody(), nullptr);
    // The holder moves, not the part, so the collider's new owner has to be found through a parent
    // that has neither a collider nor a body.
    holder->transform().SetParent(&body->transform(), true);
    Run(1);
    EXPECT_EQ(box->AttachedBody(), body);
    holder->transform().SetParent(nullptr, true);
    Run(1);
    EXPECT_EQ(box->AttachedBody(), nullptr);
}

TEST_F(Physics, FrozenChildRidesItsParentWithoutPushingIt) {
    auto* parent = FreeBody("Parent", {0, 0.5f, 0});
    auto* child = E().CreateObject("Child", &parent->object());
    child->SetActive(false);
    child->transform().SetLocalPosition({0, 0.9f, 0});  // overlapping the parent a little
    child->AddComponent<eng::BoxCollider>()->size = {1, 1, 1};
    auto* cb = child->AddComponent<eng::RigidBody>();
    cb->SetConstraints(eng::Constraints::FreezeAll);
    child->SetActive(true);
    Run(10);
    // An overlap of 0.1 would normally make the solver push the two apart, so an exact zero means
    // that no contact was solved between them.
    EXPECT_EQ(parent->Velocity(), Vec3{}) << "the child does not push its carrier";
    parent->SetVelocity({1, 0, 0});
    Run(25);
    Vec3 moved = parent->object().transform().Position();
    // 25 frames at speed 1 cover 25·0.02 = 0.5, and the child must have kept its offset of 0.9
    // above the parent.
    EXPECT_NEAR(moved.x, 0.5f, 1e-3f);
    EXPECT_NEAR((child->transform().Position() - (moved + Vec3(0, 0.9f, 0))).Magnitude(), 0.0f, 1e-3f);
}

TEST_F(Physics, KinematicRotatingBoxPushesADynamicBodyAway) {
    test::Floor(E());
    auto* fence = E().CreateObject("Fence");
    fence->SetActive(false);
    fence->transform().SetPosition({0, 0.5f, 0});
    fence->AddComponent<eng::BoxCollider>()->size = {4, 1, 0.2f};
    fence->AddComponent<eng::RigidBody>()->SetKinematic(true);
    fence->SetActive(true);
    // The fence's face is at z = 0.1 and the ball's nearest point at 0.5 - 0.3 = 0.2, so they
    // start apart and the fence has to turn into the ball.
    auto* ball = test::SphereBody(E(), "Ball", {1.5f, 0.3f, 0.5f}, 0.3f);
    auto* lb = Log(&ball->object());
    // 60 turns of 3 add up to 180, so the two arms together sweep the full circle and reach the
    // ball whichever way the fence turns.
    for (int i = 0; i < 60; ++i) {
        fence->transform().Rotate({0, 1, 0}, 3);
        Run(1);
    }
    EXPECT_GE(lb->Count("begin", "Fence"), 1);
    Vec3 p = ball->object().transform().Position();
    EXPECT_GT(Vec3(p.x, 0, p.z).Magnitude(), 1.4f) << "pushed, not passed through";
}

// ---------------------------------------------------------------- triggers

TEST_F(Physics, TriggerEnterOncePerColliderPair) {
    auto* hole = E().CreateObject("Hole");
    hole->transform().SetPosition({0, 0, 0});
    auto* hb = hole->AddComponent<eng::BoxCollider>();
    hb->isTrigger = true;
    hb->size = {3, 3, 3};
    auto* lh = Log(hole);
    // One body, two colliders (the second on a child): it enters twice.
    auto* body = FreeBody("Body", {0, 6, 0});
    auto* part = E().CreateObject("Part", &body->object());
    part->transform().SetLocalPosition({0, 0.6f, 0});
    part->AddComponent<eng::SphereCollider>()->radius = 0.3f;
    auto* lbody = Log(&body->object());
    // 100 frames at 3 cover 6 units, so the body ends at the centre of the volume without leaving
    // it. Both of its colliders have crossed the top face at y = 1.5 by then.
    body->SetVelocity({0, -3, 0});
    Run(100);
    EXPECT_EQ(lbody->Count("trigger", "Hole"), 2);
    // The volume sees one entry for each collider, named after the object it sits on, while the
    // body's log above receives both.
    EXPECT_EQ(lh->Count("trigger", "Body"), 1);
    EXPECT_EQ(lh->Count("trigger", "Part"), 1);
    // Switching a collider off and on inside the volume enters again; a disabled one never does.
    auto* col = body->object().GetComponent<eng::BoxCollider>();
    body->SetVelocity({});
    body->object().transform().SetPosition({0, 0, 0});
    Run(1);
    int before = lbody->Count("trigger");
    col->SetEnabled(false);
    Run(2);
    EXPECT_EQ(lbody->Count("trigger"), before);
    col->SetEnabled(true);
    Run(1);
    // Only the collider that was switched enters again. The child's sphere stayed inside
    // throughout and must not add a second entry.
    EXPECT_EQ(lbody->Count("trigger"), before + 1);
}

TEST_F(Physics, CarriedFollowerEntersAStaticTrigger) {
    auto* hole = E().CreateObject("Hole");
    auto* hb = hole->AddComponent<eng::BoxCollider>();
    hb->isTrigger = true;
    hb->size = {2, 2, 2};
    auto* carrier = E().CreateObject("Carrier");
    carrier->transform().SetPosition({5, 0, 0});
    auto* block = E().CreateObject("Block", carrier);
    block->SetActive(false);
    block->AddComponent<eng::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    block->AddComponent<eng::RigidBody>()->SetConstraints(eng::Constraints::FreezeAll);
    block->SetActive(true);
    auto* lblock = Log(block);
    Run(2);
    // Only the carrier moves, and it has no body of its own. The block must reach the trigger
    // through the hierarchy alone, from 5 units away.
    carrier->transform().SetPosition({0, 0, 0});
    Run(2);
    EXPECT_EQ(lblock->Count("trigger", "Hole"), 1);
    // Triggers never report each other.
    auto* other = E().CreateObject("OtherTrigger");
    auto* ob = other->AddComponent<eng::SphereCollider>();
    ob->isTrigger = true;
    auto* lo = Log(other);
    Run(2);
    // The count is limited to "Hole" because the block also lies inside this new trigger and may
    // be logged as well.
    EXPECT_EQ(lo->Count("trigger", "Hole"), 0);
}

// ---------------------------------------------------------------- queries

TEST_F(Physics, OverlapSphereHonoursMasksTriggersDisabledAndTheBuffer) {
    auto make = [&](const char* name, Vec3 pos, const char* layer, bool trigger) {
        auto* o = E().CreateObject(name);
        o->SetLayer(eng::Layers::NameToLayer(layer));
        o->transform().SetPosition(pos);
        auto* c = o->AddComponent<eng::SphereCollider>();
        c->radius = 0.25f;
        c->isTrigger = trigger;
        return c;
    };
    auto* c1 = make("C1", {0.5f, 0, 0}, "Character", false);
    auto* c2 = make("C2", {-0.5f, 0, 0}, "Character", false);
    auto* t1 = make("T1", {0, 0.5f, 0}, "Default", true);
    auto* far = make("Far", {3, 0, 0}, "Character", false);
    // Within reach and on the queried layer, so only being disabled can keep it out of the
    // results.
    auto* off = make("Off", {0, -0.5f, 0}, "Character", false);
    off->SetEnabled(false);
    (void)far;
    Run(1);
    std::array<eng::Collider*, 8> buf{};
    int n = eng::Physics::OverlapSphere({0, 0, 0}, 1.0f, buf, eng::Layers::Mask({"Character"}));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(buf[0], c1) << "ascending collider id";
    EXPECT_EQ(buf[1], c2);
    n = eng::Physics::OverlapSphere({0, 0, 0}, 1.0f, buf, eng::Layers::kAll);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(buf[2], t1) << "triggers are included";
    std::array<eng::Collider*, 1> small{};
    // Three colliders match but the buffer holds one. The return value is the number written, not
    // the number found.
    EXPECT_EQ(eng::Physics::OverlapSphere({0, 0, 0}, 1.0f, small, eng::Layers::kAll), 1);
    EXPECT_EQ(small[0], c1) << "the lowest ids fill a short buffer";
    // No frame runs before the next query, so deactivation must take effect at once. C2 and T1 are
    // left.
    c1->object().SetActive(false);
    EXPECT_EQ(eng::Physics::OverlapSphere({0, 0, 0}, 1.0f, buf, eng::Layers::kAll), 2) << "inactive at once";
}

TEST_F(Physics, RaycastHonoursLengthMaskAndStartingInside) {
    auto* floor = test::Floor(E());
    floor->SetLayer(eng::Layers::NameToLayer("Arena"));
    auto* box = E().CreateObject("Box");
    box->transform().SetPosition({0, 2, 0});
    box->SetLayer(eng::Layers::NameToLayer("Character"));
    box->AddComponent<eng::BoxCollider>()->size = {1, 1, 1};
    Run(1);
    uint32_t arena = eng::Layers::Mask({"Arena"});
    // The box lies in the ray's path, but the mask skips it, so the ray reaches the floor's top at
    // y = 0, a distance of 5.
    auto hit = eng::Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, arena);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(&hit->collider->object(), floor);
    auto any = eng::Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, eng::Layers::kAll);
    ASSERT_TRUE(any);
    EXPECT_EQ(&any->collider->object(), box);
    // With every layer included, the nearer box wins: its top is at 2 + 0.5 = 2.5, and 5 - 2.5 =
    // 2.5.
    EXPECT_NEAR(any->distance, 2.5f, 1e-3f);
    EXPECT_FALSE(eng::Physics::Raycast({0, 5, 0}, {0, -1, 0}, 4.9f, arena)) << "too short";
    EXPECT_FALSE(eng::Physics::Raycast({0, 5, 0}, {0, 0, 0}, 10, eng::Layers::kAll)) << "zero direction";
    auto inside = eng::Physics::Raycast({0, 2, 0}, {0, -1, 0}, 10, eng::Layers::kAll);
    ASSERT_TRUE(inside);
    EXPECT_EQ(&inside->collider->object(), floor) << "the box around the origin is not hit";
    // Capturing starts only here, so the single warning comes from the unknown layer name, which
    // adds no bit to the mask.
    test::LogCapture log;
    EXPECT_EQ(eng::Layers::Mask({"Nope"}), 0u);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
}

TEST_F(Physics, LayerMatrixKeepsGhostsApart) {
    test::Floor(E())->SetLayer(eng::Layers::NameToLayer("Arena"));
    auto* ghost = test::BoxBody(E(), "Ghost", {0, 2, 0});
    ghost->object().SetLayer(eng::Layers::NameToLayer("Ghost"));
    // Off and on again after the layer change, so the body enters the simulation anew with its new
    // layer.
    ghost->object().SetActive(false);
    ghost->object().SetActive(true);
    Run(100);
    EXPECT_LT(ghost->object().transform().Position().y, -1.0f) << "falls through the arena";
}

}  // namespace

namespace {

TEST_F(Physics, ReactivatedBodyStartsAtRestAndAnEndedPartnerIsReported) {
    auto* a = FreeBody("A", {0, 5, 0});
    Run(1);
    a->SetVelocity({2, 0, 0});
    Run(1);
    a->object().SetActive(false);
    Run(1);
    a->object().SetActive(true);
    Run(1);
    EXPECT_EQ(a->Velocity(), Vec3{});
    // A partner destroyed while touching: the survivor hears an end.
    auto* b = FreeBody("B", {0.99f, 5, 0});
    auto* la = Log(&a->object());
    Run(1);
    ASSERT_EQ(la->Count("begin", "B"), 1);
    eng::Destroy(&b->object());
    Run(2);
    // Counts ends from any partner, since the destroyed one may be logged as "?".
    EXPECT_EQ(la->Count("end"), 1);
}

TEST_F(Physics, BodiesAndCollidersLoadFromSceneData) {
    // The floor's top is at -0.5 + 0.5 = 0. The capsule is 1.2 high and centred at 0.6, so its
    // lowest point is the object's own pivot, which should come to rest at y = 0.
    dir.Write("scenes/Drop.json", R"({"objects": [
        {"name": "Floor", "layer": "Arena", "transform": {"position": [0, -0.5, 0]},
         "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20], "friction": 0.2}}]},
        {"name": "Crate", "layer": "Character", "transform": {"position": [0, 2, 0]},
         "components": [{"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.2, "center": [0, 0.6, 0]}},
                        {"type": "RigidBody", "fields": {"mass": 2, "drag": 2, "constraints": 80, "neverSleep": true}}]}
    ]})");
    ASSERT_TRUE(E().LoadSceneNow("Drop"));
    auto* crate = E().FindByPath("/Crate")->GetComponent<eng::RigidBody>();
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->Constraints(), 80);
    Run(100);
    EXPECT_NEAR(crate->object().transform().Position().y, 0.0f, 0.02f) << "pivot at the feet rests on the floor";
    EXPECT_TRUE(crate->object().transform().Rotation() == eng::Quat::Identity());
    EXPECT_FALSE(crate->IsSleeping());
    // No centre of mass is given in the data, so it has to come from the capsule's centre, 0.6
    // above the resting pivot.
    EXPECT_NEAR(crate->WorldCenterOfMass().y, 0.6f, 0.02f);
}

TEST_F(Physics, BodySettingsFromPrefabsAndOverridesReachTheWorld) {
    dir.Write("prefabs/Crate.json", R"({"name": "Crate", "components": [
        {"type": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5]}},
        {"type": "RigidBody", "fields": {"mass": 3, "isKinematic": true}}]})");
    // Held overrides nothing, Floating changes two fields and Dropped one. Fields that are not
    // named must keep the prefab's values, which is why the mass is 3 for all of them.
    dir.Write("scenes/Crates.json", R"({"objects": [
        {"prefab": "Crate", "name": "Held", "transform": {"position": [0, 3, 0]}},
        {"prefab": "Crate", "name": "Floating", "transform": {"position": [2, 3, 0]},
         "overrides": {".": {"RigidBody": {"isKinematic": false, "useGravity": false}}}},
        {"prefab": "Crate", "name": "Dropped", "transform": {"position": [4, 3, 0]},
         "overrides": {".": {"RigidBody": {"isKinematic": false}}}}
    ]})");
    ASSERT_TRUE(E().LoadSceneNow("Crates"));
    Run(25);
    struct Case {
        const char* name;
        bool kinematic, gravity, falls;
    };
    // Held and Floating both stay at y = 3 but for different reasons: the first is kinematic
    // although it uses gravity, the second is dynamic with gravity off. Checking the flags as well
    // as the height tells them apart.
    for (const Case& c : {Case{"Held", true, true, false}, Case{"Floating", false, false, false},
                          Case{"Dropped", false, true, true}}) {
        auto* o = E().FindByPath(std::string("/") + c.name);
        ASSERT_NE(o, nullptr) << c.name;
        auto* body = o->GetComponent<eng::RigidBody>();
        EXPECT_FLOAT_EQ(body->Mass(), 3.0f) << c.name;
        EXPECT_EQ(body->IsKinematic(), c.kinematic) << c.name;
        EXPECT_EQ(body->UsesGravity(), c.gravity) << c.name;
        if (c.falls) EXPECT_LT(o->transform().Position().y, 2.5f) << c.name;
        else EXPECT_NEAR(o->transform().Position().y, 3.0f, 1e-4f) << c.name;
    }
}

}  // namespace
