// Physics step costs: our layer in a game-like arena against a bare Bullet world holding the
// same bodies, and a large arena.
//
//   BM_PhysicsStep_Game        one frame at dt 0.02 (exactly one physics step) of the arena;
//                              also steps the bare world in the same loop and reports both
//                              medians and their ratio (ours / bare) as counters
//   BM_PhysicsStep_BareBullet  the bare world alone
//   BM_PhysicsStep_Large       50 characters and 500 blocks, ours, with the bare ratio
#include <benchmark/benchmark.h>

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "../tests/support/calibration_character.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace {

using eng::Quat;
using eng::Vec3;

constexpr float kDt = 0.02f;
constexpr int64_t kFrameMicros = 20000;
constexpr float kBlock = 0.4f;

// ---------------------------------------------------------------- the arena, described once

struct CharacterPlace {
    Vec3 feet;
    float heading;      // degrees about Y, 0 = +Z
    float turnRate;     // degrees per second: they run in circles and stay on the floor
    int carried;        // column of blocks on the back
};
struct BlockPlace {
    Vec3 home;
    bool dropping;  // dropped from above again each time it lands
};
struct FencePlace {
    Vec3 centre;
    Vec3 size;
    float degreesPerSecond;
};
struct TriggerPlace {
    Vec3 centre;
    Vec3 size;
};
struct ArenaLayout {
    float floorSize = 40;
    std::vector<CharacterPlace> characters;
    std::vector<BlockPlace> blocks;
    std::vector<FencePlace> fences;
    std::vector<TriggerPlace> triggers;
};

// Characters on a grid, free blocks scattered (half resting, half dropping), fences and
// triggers spread over the floor. Same seed, same arena.
ArenaLayout MakeArena(int characters, int carriedEach, int freeBlocks, int fences, int triggers, float floorSize) {
    ArenaLayout a;
    a.floorSize = floorSize;
    std::mt19937 rng(20240611u);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float half = floorSize * 0.5f - 6.0f;  // a running circle is about 5 m across
    const int side = int(std::ceil(std::sqrt(float(characters))));
    const float spacing = side > 1 ? 2 * half / float(side - 1) : 0;
    for (int i = 0; i < characters; ++i) {
        float x = -half + spacing * float(i % side), z = -half + spacing * float(i / side);
        a.characters.push_back({{x, 0, z}, uniform(0, 360), (i % 2 ? 1.f : -1.f) * uniform(25, 40), carriedEach});
    }
    for (int i = 0; i < freeBlocks; ++i) {
        bool dropping = i % 2 == 1;
        Vec3 p{uniform(-half, half), dropping ? uniform(1.5f, 4.0f) : kBlock * 0.5f, uniform(-half, half)};
        a.blocks.push_back({p, dropping});
    }
    for (int i = 0; i < fences; ++i)
        a.fences.push_back({{uniform(-half, half), 0.55f, uniform(-half, half)}, {4, 0.9f, 0.2f}, i % 2 ? 90.f : -90.f});
    for (int i = 0; i < triggers; ++i) a.triggers.push_back({{uniform(-half, half), 0.5f, uniform(-half, half)}, {2, 1, 2}});
    return a;
}

Vec3 HeadingDirection(float degrees) { return Quat::AngleAxis(degrees, Vec3::Up()) * Vec3::Forward(); }

Vec3 CarriedOffset(int i) {
    const auto& t = test::Tuning();
    return t.columnBase + Vec3(0, float(i) * (t.blockSize + t.blockGap), 0);
}

// ---------------------------------------------------------------- our world

// Counts the contact and trigger calls it receives, so dispatch has listeners.
class ContactCounter : public eng::Component {
public:
    static inline int64_t stays = 0, triggers = 0;
    void OnCollisionStay(const eng::Collision& c) override {
        if (!c.contacts.empty()) ++stays;
    }
    void OnTriggerEnter(eng::Collider&) override { ++triggers; }
};

// Turns the running direction a little each step.
class Steer : public eng::Component {
public:
    test::RunDrive* drive = nullptr;
    float heading = 0, turnRate = 0;
    void OnPhysicsStep() override {
        heading += turnRate * kDt;
        drive->direction = HeadingDirection(heading);
    }
};

class Spin : public eng::Component {
public:
    float degreesPerSecond = 90;
    void OnPhysicsStep() override {
        transform().SetRotation(Quat::AngleAxis(degreesPerSecond * kDt, Vec3::Up()) * transform().Rotation());
    }
};

// Drops a block again from its home once it has landed (or fell off the floor).
class Dropper : public eng::Component {
public:
    eng::RigidBody* body = nullptr;
    Vec3 home;
    void OnPhysicsStep() override {
        float y = transform().Position().y;
        if (y < kBlock * 0.5f + 0.05f || y < -5.0f) {
            transform().SetPositionAndRotation(home, Quat::Identity());
            body->SetVelocity({});
            body->SetAngularVelocity({});
        }
    }
};

struct OurWorld {
    explicit OurWorld(const ArenaLayout& layout) {
        eng::Engine& e = runtime.engine();
        auto* floor = e.CreateObject("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<eng::BoxCollider>()->size = {layout.floorSize, 1, layout.floorSize};
        for (size_t i = 0; i < layout.characters.size(); ++i) {
            const auto& cs = layout.characters[i];
            auto c = test::MakeCharacter(e, "Character" + std::to_string(i), cs.feet, HeadingDirection(cs.heading));
            test::AddColumn(e, c, cs.carried);
            auto* steer = c.root->AddComponent<Steer>();
            steer->drive = c.drive;
            steer->heading = cs.heading;
            steer->turnRate = cs.turnRate;
            c.root->AddComponent<ContactCounter>();
        }
        for (size_t i = 0; i < layout.blocks.size(); ++i) {
            const auto& bs = layout.blocks[i];
            auto* o = e.CreateObject("Block" + std::to_string(i));
            o->SetActive(false);
            o->transform().SetPosition(bs.home);
            o->AddComponent<eng::BoxCollider>()->size = {kBlock, kBlock, kBlock};
            auto* b = o->AddComponent<eng::RigidBody>();
            b->continuous = true;
            if (bs.dropping) {
                auto* d = o->AddComponent<Dropper>();
                d->body = b;
                d->home = bs.home;
            }
            if (i % 3 == 0) o->AddComponent<ContactCounter>();
            o->SetActive(true);
        }
        for (size_t i = 0; i < layout.fences.size(); ++i) {
            const auto& fs = layout.fences[i];
            auto* o = e.CreateObject("Fence" + std::to_string(i));
            o->SetActive(false);
            o->transform().SetPosition(fs.centre);
            o->AddComponent<eng::BoxCollider>()->size = fs.size;
            o->AddComponent<eng::RigidBody>()->SetKinematic(true);
            o->AddComponent<Spin>()->degreesPerSecond = fs.degreesPerSecond;
            o->SetActive(true);
        }
        for (size_t i = 0; i < layout.triggers.size(); ++i) {
            const auto& ts = layout.triggers[i];
            auto* o = e.CreateObject("Trigger" + std::to_string(i));
            o->transform().SetPosition(ts.centre);
            auto* box = o->AddComponent<eng::BoxCollider>();
            box->size = ts.size;
            box->isTrigger = true;
            o->AddComponent<ContactCounter>();
        }
    }
    void Step() { runtime.engine().RunFrame(kFrameMicros); }

    app::Runtime runtime;
};

// ---------------------------------------------------------------- the bare Bullet world

btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}

struct TargetMotion : btMotionState {
    btTransform target = btTransform::getIdentity();
    void getWorldTransform(btTransform& t) const override { t = target; }
    void setWorldTransform(const btTransform&) override {}
};

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }

// A character's family is its index + 1 in the user index; 0 is nobody's.
struct FamilyFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (a->isStaticObject() && b->isStaticObject() && !a->isKinematicObject() && !b->isKinematicObject()) return false;
        return !(a->getUserIndex() > 0 && a->getUserIndex() == b->getUserIndex());
    }
};

// The same bodies with the same shapes (a lone centred collider goes to Bullet without a
// compound, as ours do), the same poses, frictions and CCD, statics asleep as Bullet's static
// bodies are; a character and the blocks it carries are one family whose pairs an overlap
// filter refuses, the plain Bullet way of what our pair rules do. The loop does what the game
// would: drive the characters (cap, accelerate, press, drag), move the carried blocks and turn
// the fences, drop landed blocks.
struct BareWorld {
    struct Character {
        btRigidBody* body;
        float heading, turnRate;
        std::vector<std::pair<TargetMotion*, Vec3>> carried;  // motion, offset in the root frame
    };
    struct Fence {
        TargetMotion* motion;
        float angle, rate;
        Vec3 centre;
    };
    struct Dropping {
        btRigidBody* body;
        Vec3 home;
    };

    explicit BareWorld(const ArenaLayout& layout) {
        gCalculateCombinedFrictionCallback = &AverageFriction;
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
        world->getPairCache()->setOverlapFilterCallback(&filter);
        world->setGravity({0, -9.81f, 0});
        const auto& t = test::Tuning();

        StaticObject(Box({layout.floorSize, 1, layout.floorSize}), {0, -0.5f, 0}, false);
        for (const auto& cs : layout.characters) {
            auto* cap = Keep(std::make_unique<btCapsuleShape>(t.radius, t.height - 2 * t.radius));
            btVector3 inertia;
            cap->calculateLocalInertia(t.mass, inertia);
            Vec3 com = cs.feet + Vec3(0, t.height * 0.5f, 0);
            Quat q = Quat::LookRotation(HeadingDirection(cs.heading));
            const int family = int(characters.size()) + 1;
            auto* body = Body(cap, t.mass, inertia, com, q, nullptr);
            body->setUserIndex(family);
            body->setAngularFactor({0, 1, 0});  // rotation X and Z frozen
            body->setActivationState(DISABLE_DEACTIVATION);
            body->setFriction(t.friction);
            body->setRestitution(t.restitution);
            Character c{body, cs.heading, cs.turnRate, {}};
            for (int i = 0; i < cs.carried; ++i) {
                auto motion = std::make_unique<TargetMotion>();
                Vec3 off = CarriedOffset(i);
                motion->target = btTransform({q.x, q.y, q.z, q.w}, Bt(cs.feet + q * off));
                Kinematic(Box({kBlock, kBlock, kBlock}), motion.get())->setUserIndex(family);
                c.carried.push_back({motion.get(), off});
                motions.push_back(std::move(motion));
            }
            characters.push_back(std::move(c));
        }
        for (const auto& bs : layout.blocks) {
            auto* box = Box({kBlock, kBlock, kBlock});
            btVector3 inertia;
            box->calculateLocalInertia(1, inertia);
            auto* body = Body(box, 1, inertia, bs.home, Quat::Identity(), nullptr);
            body->setFriction(0.6f);
            body->setDamping(0, 0.05f);  // our angular drag, near enough
            body->setCcdMotionThreshold(kBlock * 0.25f);
            body->setCcdSweptSphereRadius(kBlock * 0.4f);
            if (bs.dropping) dropping.push_back({body, bs.home});
        }
        for (const auto& fs : layout.fences) {
            auto motion = std::make_unique<TargetMotion>();
            motion->target = btTransform(btQuaternion::getIdentity(), Bt(fs.centre));
            Kinematic(Box(fs.size), motion.get());
            fences.push_back({motion.get(), 0, fs.degreesPerSecond, fs.centre});
            motions.push_back(std::move(motion));
        }
        for (const auto& ts : layout.triggers) StaticObject(Box(ts.size), ts.centre, true);
    }
    ~BareWorld() {
        for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i) world->removeCollisionObject(world->getCollisionObjectArray()[i]);
    }

    void Step() {
        const auto& t = test::Tuning();
        for (auto& c : characters) {
            c.heading += c.turnRate * kDt;
            Vec3 dir = HeadingDirection(c.heading);
            btVector3 v = c.body->getLinearVelocity();
            if (v.length2() > t.maxSpeed * t.maxSpeed) v *= t.maxSpeed / v.length();
            v += Bt(dir * (t.runAcceleration * kDt)) + btVector3(0, -t.press * kDt, 0);
            v *= 1 - t.drag * kDt;
            c.body->setLinearVelocity(v);
            c.body->setAngularVelocity(c.body->getAngularVelocity() * (1 - t.angularDrag * kDt));
        }
        for (auto& f : fences) {
            f.angle += f.rate * kDt;
            Quat q = Quat::AngleAxis(f.angle, Vec3::Up());
            f.motion->target = btTransform({q.x, q.y, q.z, q.w}, Bt(f.centre));
        }
        for (auto& d : dropping) {
            float y = d.body->getWorldTransform().getOrigin().y();
            if (y < kBlock * 0.5f + 0.05f || y < -5.0f) {
                d.body->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(d.home)));
                d.body->setInterpolationWorldTransform(d.body->getWorldTransform());
                d.body->setLinearVelocity({0, 0, 0});
                d.body->setAngularVelocity({0, 0, 0});
                d.body->activate(true);
            }
        }
        world->stepSimulation(kDt, 0, kDt);
        // Carried blocks follow their character's new pose (ours do this from the transforms).
        for (auto& c : characters) {
            const btTransform& root = c.body->getWorldTransform();
            btTransform feet(root.getRotation(), root.getOrigin() - btVector3(0, t.height * 0.5f, 0));
            for (auto& [motion, off] : c.carried) motion->target = btTransform(feet.getRotation(), feet * Bt(off));
        }
    }

    btBoxShape* Box(Vec3 size) {
        Vec3 h = size * 0.5f;
        auto* b = Keep(std::make_unique<btBoxShape>(Bt(h)));
        b->setMargin(std::min({0.04f, h.x * 0.5f, h.y * 0.5f, h.z * 0.5f}));
        return b;
    }
    btCollisionObject* StaticObject(btCollisionShape* shape, Vec3 centre, bool trigger) {
        auto co = std::make_unique<btCollisionObject>();
        co->setCollisionShape(shape);
        co->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(centre)));
        co->setFriction(0.6f);
        co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        // Triggers stay awake to see sleeping bodies enter; other statics sleep.
        co->setActivationState(trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        world->addCollisionObject(co.get());
        objects.push_back(std::move(co));
        return objects.back().get();
    }
    btRigidBody* Body(btCollisionShape* shape, float mass, btVector3 inertia, Vec3 pos, Quat q, btMotionState* motion) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, motion, shape, inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform({q.x, q.y, q.z, q.w}, Bt(pos)));
        body->setInterpolationWorldTransform(body->getWorldTransform());
        body->setRestitution(0);
        world->addRigidBody(body.get());
        auto* raw = body.get();
        objects.push_back(std::move(body));
        return raw;
    }
    btRigidBody* Kinematic(btCollisionShape* shape, TargetMotion* motion) {
        btRigidBody* b = Body(shape, 0, {0, 0, 0}, {}, Quat::Identity(), motion);
        b->setWorldTransform(motion->target);
        b->setInterpolationWorldTransform(motion->target);
        b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b->setActivationState(DISABLE_DEACTIVATION);
        b->setFriction(0.6f);
        return b;
    }
    template <class T> T* Keep(std::unique_ptr<T> s) {
        T* raw = s.get();
        shapes.push_back(std::move(s));
        return raw;
    }

    std::unique_ptr<btCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    FamilyFilter filter;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<TargetMotion>> motions;
    std::vector<Character> characters;
    std::vector<Fence> fences;
    std::vector<Dropping> dropping;
};

// ---------------------------------------------------------------- measuring

constexpr int kWarmUpSteps = 100;  // past the first landings, into the running circles

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

template <class Fn> double TimeUs(Fn&& fn) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// Steps both worlds in turn each iteration; the iteration's time is ours. Counters: the
// per-step medians of both and their ratio, and how much contact traffic ours dispatched.
void StepBoth(benchmark::State& state, const ArenaLayout& layout) {
    OurWorld ours(layout);
    BareWorld bare(layout);
    for (int i = 0; i < kWarmUpSteps; ++i) {
        ours.Step();
        bare.Step();
    }
    std::vector<double> oursUs, bareUs;
    const int64_t stays0 = ContactCounter::stays, triggers0 = ContactCounter::triggers;
    for (auto _ : state) {
        double o = TimeUs([&] { ours.Step(); });
        double b = TimeUs([&] { bare.Step(); });
        state.SetIterationTime(o * 1e-6);
        oursUs.push_back(o);
        bareUs.push_back(b);
    }
    const double steps = double(oursUs.size());
    const double oursMedian = Median(oursUs), bareMedian = Median(bareUs);
    state.counters["ours_us"] = oursMedian;
    state.counters["bare_us"] = bareMedian;
    state.counters["ratio"] = bareMedian > 0 ? oursMedian / bareMedian : 0;
    state.counters["stays/step"] = steps > 0 ? double(ContactCounter::stays - stays0) / steps : 0;
    state.counters["triggers/step"] = steps > 0 ? double(ContactCounter::triggers - triggers0) / steps : 0;
    state.counters["bodies"] = double(bare.world->getNumCollisionObjects());
}

// 10 characters with 15 carried each, 30 free blocks, 2 rotating fences, 4 triggers.
const ArenaLayout& GameArena() {
    static const ArenaLayout layout = MakeArena(10, 15, 30, 2, 4, 40);
    return layout;
}

// 50 characters with 5 carried each and 250 free blocks: 500 blocks in all.
const ArenaLayout& LargeArena() {
    static const ArenaLayout layout = MakeArena(50, 5, 250, 4, 8, 80);
    return layout;
}

void BM_PhysicsStep_Game(benchmark::State& state) { StepBoth(state, GameArena()); }
BENCHMARK(BM_PhysicsStep_Game)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PhysicsStep_BareBullet(benchmark::State& state) {
    BareWorld bare(GameArena());
    for (int i = 0; i < kWarmUpSteps; ++i) bare.Step();
    for (auto _ : state) bare.Step();
    state.counters["bodies"] = double(bare.world->getNumCollisionObjects());
}
BENCHMARK(BM_PhysicsStep_BareBullet)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PhysicsStep_Large(benchmark::State& state) { StepBoth(state, LargeArena()); }
BENCHMARK(BM_PhysicsStep_Large)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
