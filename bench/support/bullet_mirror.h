// A bare Bullet world that holds the same bodies as one of ours, for measuring what Bullet's
// own step costs on exactly the state our world is in. Each Capture copies our objects (the
// same shapes, poses, velocities, masses, flags, activation, kinematic targets) into it; Step
// then runs Bullet's step alone. The pairs our rules exclude are excluded the plain way, by an
// overlap filter on the family a body belongs to (a character with the bodies it carries).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/engine_system.h"

class btDiscreteDynamicsWorld;

namespace bench {

class BulletMirror {
public:
    BulletMirror();
    ~BulletMirror();
    BulletMirror(const BulletMirror&) = delete;
    BulletMirror& operator=(const BulletMirror&) = delete;

    // Brings the mirror to our world's state; objects that left ours leave it, new ones join.
    void Capture(btDiscreteDynamicsWorld& ours);
    // One Bullet step as ours takes it.
    void Step(float dt) { world_->stepSimulation(dt, 0, dt); }
    int Objects() const { return world_->getNumCollisionObjects(); }

private:
    struct Kinematic : btMotionState {
        btTransform target = btTransform::getIdentity();
        void getWorldTransform(btTransform& t) const override { t = target; }
        void setWorldTransform(const btTransform&) override {}
    };
    struct Copy {
        std::unique_ptr<btCollisionObject> object;
        std::unique_ptr<Kinematic> motion;
        bool seen = false;
    };
    class Filter;

    void Add(btCollisionObject& source);
    static void CopyState(const btCollisionObject& from, Copy& to);
    int FamilyOf(const btCollisionObject& source);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<Filter> filter_;
    std::unordered_map<const btCollisionObject*, Copy> copies_;
    std::unordered_map<const void*, int> families_;  // family root object -> id
};

// What the mirror cost while it ran beside our world.
struct MirrorTimes {
    BulletMirror* mirror = nullptr;  // none: the system does nothing
    double seconds = 0;              // copy and bare step, to be left out of our times
    double bareSeconds = 0;          // the bare step alone
};

// Copies our world into the mirror and steps it there just before our own step, so both step
// from the same state while every shape they share is alive. Add it to the engine just before
// the physics system.
class MirrorStepSystem final : public eng::EngineSystem {
public:
    explicit MirrorStepSystem(MirrorTimes& times) : times_(times) {}
    void PhysicsSimulate() override;

private:
    MirrorTimes& times_;
};

}  // namespace bench
