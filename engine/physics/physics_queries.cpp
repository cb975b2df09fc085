/*
 * Each query hands Bullet a callback that gathers candidates, filtering first by a record's
 * combined layer bits and then by the layer of the collider actually hit. PhysicsRecord::Child
 * turns Bullet's shape index back into a Collider. Bullet's reporting order is not relied on:
 * overlaps are sorted by collider id, ray hits by distance and then id. A raycast then passes over
 * hits at its very start when the origin lies inside the object hit.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_record.h"

// Sphere overlaps and raycasts on the world's Bullet objects. Both first bring membership and
// bounds up to date, so a query made between steps sees objects moved or added since the last.

namespace eng {

namespace {

Collider* ChildOf(const PhysicsRecord* r, int index) { return r ? r->Child(index) : nullptr; }

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe;
    uint32_t mask;
    std::vector<uint64_t>* ids;
    std::vector<Collider*>* found;
    // An object none of whose colliders is on a wanted layer could add nothing: it is passed
    // over before the narrow phase, which is most of a query's cost on a crowded floor.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* r = co ? static_cast<const PhysicsRecord*>(co->getUserPointer()) : nullptr;
        return r != nullptr && (r->layerBits & mask) != 0;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override;
};

btScalar OverlapCallback::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                          const btCollisionObjectWrapper* w1, int, int index1) {
    // Bullet can report points that are still slightly apart; a positive distance is a gap, not an
    // overlap.
    if (cp.getDistance() > 0) return 0;
    // Bullet may pass the probe as either side, so the child index has to come from the side that
    // is not the probe.
    bool probeFirst = w0->getCollisionObject() == probe;
    const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    int index = probeFirst ? index1 : index0;
    auto* r = static_cast<const PhysicsRecord*>(other->getUserPointer());
    Collider* c = ChildOf(r, index);
    // layerBits joins the layers of a whole record. A body with colliders on layers 2 and 5 gets
    // past needsCollision for a mask of layer 2, and its layer 5 collider is dropped here.
    if (!c || !(mask & LayerBit(c->LayerOf()))) return 0;
    // One collider can yield several contact points, but takes one place in the result.
    if (std::find(ids->begin(), ids->end(), c->Id()) != ids->end()) return 0;
    ids->push_back(c->Id());
    found->push_back(c);
    return 0;
}

}  // namespace

void PhysicsWorld::RefreshBoundsForQueries() {
    // Membership goes first: a rebuild places objects and marks the bounds stale, which the next
    // test then picks up.
    if (membershipDirty_) RebuildMembership();
    if (aabbsStale_) {
        world_->updateAabbs();
        aabbsStale_ = false;
    }
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::span<Collider*> buffer, uint32_t layerMask) {
    RefreshBoundsForQueries();
    if (radius <= 0 || buffer.empty()) return 0;
    btSphereShape sphere(radius);
    // The probe is never added to the world and has no user pointer, so no record stands behind
    // it.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    queryIds_.clear();
    static thread_local std::vector<Collider*> found;
    found.clear();
    OverlapCallback cb;
    cb.probe = &probe;
    cb.mask = layerMask;
    cb.ids = &queryIds_;
    cb.found = &found;
    world_->contactTest(&probe, cb);
    // Sorting before the cut makes a short buffer keep the lowest ids: found 9, 4, 7 with room for
    // two gives 4 and 7. Entries past the returned count are left as they were.
    std::sort(found.begin(), found.end(), [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); });
    int n = int(std::min(found.size(), buffer.size()));
    for (int k = 0; k < n; ++k) buffer[size_t(k)] = found[size_t(k)];
    return n;
}

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
    struct Hit {
        float fraction;
        Vec3 normal;
        Collider* collider;
    };
    uint32_t mask;
    std::vector<Hit> hits;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* r = co ? static_cast<const PhysicsRecord*>(co->getUserPointer()) : nullptr;
        return r != nullptr && (r->layerBits & mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& ray, bool normalInWorldSpace) override {
        auto* r = static_cast<const PhysicsRecord*>(ray.m_collisionObject->getUserPointer());
        // For a compound, Bullet puts the child index in m_triangleIndex. A lone convex shape
        // comes without shape info, and index 0 is its one collider.
        int index = ray.m_localShapeInfo ? ray.m_localShapeInfo->m_triangleIndex : 0;
        Collider* c = ChildOf(r, index);
        // Handing back the unchanged fraction keeps an unwanted collider from shortening the ray
        // and hiding what lies behind it.
        if (!c || !(mask & LayerBit(c->LayerOf()))) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? ray.m_hitNormalLocal
                                         : ray.m_collisionObject->getWorldTransform().getBasis() * ray.m_hitNormalLocal;
        hits.push_back({float(ray.m_hitFraction), FromBt(n), c});
        m_collisionObject = ray.m_collisionObject;
        return m_closestHitFraction;  // keep every hit; the nearest valid one is chosen after
    }
};

// True when the point lies inside the collider's shape.
bool ContainsPoint(btCollisionWorld* world, btCollisionObject* target, Vec3 p) {
    btSphereShape dot(1e-4f);
    btCollisionObject probe;
    probe.setCollisionShape(&dot);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(p)));
    struct Cb : btCollisionWorld::ContactResultCallback {
        bool inside = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            // The threshold cancels the probe's radius: a centre on the surface gives about
            // -0.0001 and is outside, one 0.01 deep gives about -0.0101 and is inside.
            if (cp.getDistance() < -1e-4f) inside = true;
            return 0;
        }
    } cb;
    world->contactPairTest(&probe, target, cb);
    return cb.inside;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxLength, uint32_t layerMask) {
    RefreshBoundsForQueries();
    Vec3 dir = direction.Normalized();
    // Written as a negated comparison so that a NaN length is refused too.
    if (dir.IsZero() || !(maxLength > 0)) return std::nullopt;
    Vec3 end = origin + dir * maxLength;
    RayCallback cb;
    cb.mask = layerMask;
    world_->rayTest(ToBt(origin), ToBt(end), cb);
    // Equal fractions fall back to the id, so two colliders with coinciding faces give the same
    // answer each time.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.collider->Id() < b.collider->Id();
    });
    for (const auto& h : cb.hits) {
        // A hit this close to the start may come from a shape around the origin, which the ray
        // should leave without hitting. With maxLength 100 the limit is 0.001 units. An origin
        // merely touching a surface still hits it.
        if (h.fraction < 1e-5f) {
            auto it = colliderRec_.find(h.collider);
            if (it != colliderRec_.end() && ContainsPoint(world_.get(), it->second->co.get(), origin)) continue;
        }
        RaycastHit hit;
        // dir has length one, so the fraction scales directly: 0.25 of a ray of length 8 is a
        // distance of 2.
        hit.distance = h.fraction * maxLength;
        hit.point = origin + dir * hit.distance;
        hit.normal = h.normal.Normalized();
        hit.collider = h.collider;
        return hit;
    }
    return std::nullopt;
}

}  // namespace eng
