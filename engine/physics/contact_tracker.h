// Touching collider pairs step by step, turned into begin, stay and end entries for contacts
// and enter entries for triggers. The world reports what Bullet's manifolds hold after a step;
// the tracker knows nothing of Bullet, so any source of touches can drive it.
//
// Entries come in ascending order of the pair's collider ids (lower id first), begin, stay and
// end interleaved by that order. A pair touching in several manifolds (a compound against
// another) counts once, its points merged and sorted deepest first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/handle.h"
#include "engine/physics/collision.h"

namespace eng {

class Collider;
class RigidBody;
class SceneObject;

enum class ContactPhase { Begin, Stay, End };

// One collider of a touching pair as the world sees it.
struct ContactSide {
    Collider* collider = nullptr;
    uint64_t id = 0;                    // the collider's id: pairs are keyed and ordered by it
    SceneObject* bodyObject = nullptr;  // the body's object; null for the collider's own
    RigidBody* body = nullptr;          // null for a static collider or a trigger
};

// A contact pair, held weakly: either side may be destroyed while the pair is remembered.
struct ContactPair {
    uint64_t a = 0, b = 0;  // collider ids, a < b
    Ref<Collider> ca, cb;
    Ref<SceneObject> bodyObjA, bodyObjB;
    Ref<RigidBody> bodyA, bodyB;
    std::vector<ContactPoint> points;  // as seen by a (normals towards a)
    bool asleep = false;               // both sides asleep or static: no stay entry
};

struct TriggerPair {
    uint64_t a = 0, b = 0;  // collider ids, a < b
    Ref<Collider> solid, trigger;
    Ref<SceneObject> solidBodyObj, triggerBodyObj;
};

struct ContactEntry {
    ContactPhase phase;
    const ContactPair* pair;
};

class ContactTracker {
public:
    // Forgets the touches of the step before the last, keeping the last as the baseline.
    void BeginStep();
    // Bullet reports a pair at most once per manifold but may report it again in another, which
    // Finish merges; within a manifold only its own earlier points are searched.
    void BeginManifold();
    // A touching point; point.normal points from side1 towards side0. asleep holds for the
    // whole manifold.
    void AddContact(const ContactSide& side0, const ContactSide& side1, ContactPoint point, bool asleep);
    void AddTrigger(const ContactSide& solid, const ContactSide& trigger);
    // Merges this step's touches and sets the entries against the last step's.
    void Finish();

    // Valid from Finish to EndStep. A pair that ended keeps the sides it last had, which may
    // since have been destroyed.
    std::span<const ContactEntry> Contacts() const { return contacts_; }
    std::span<const TriggerPair* const> TriggerEntries() const { return triggerEntries_; }

    // This step's touches become the baseline. A pair one of whose colliders was destroyed
    // meanwhile (by a hook, while this step's entries were delivered) ends next step, for the
    // side that is left.
    void EndStep();

private:
    // A pair as one manifold reports it, before this step's manifolds are merged; its handles
    // are made only for a pair that is new or whose sides changed.
    struct Touch {
        uint64_t a = 0, b = 0;
        ContactSide sa, sb;
        bool asleep = false;
        uint32_t points = 0;  // how many of points_ are its own
    };
    struct TouchPoint {
        uint32_t touch;
        ContactPoint point;
    };
    static void Adopt(ContactPair& pair, const Touch& touch);

    std::vector<Touch> touches_;
    std::vector<TouchPoint> points_;
    std::vector<uint32_t> order_, firstPoint_;
    std::vector<ContactPoint> grouped_;
    std::vector<ContactPair> pairs_, now_;
    std::vector<TriggerPair> triggers_, trig_;
    size_t firstPairOfManifold_ = 0, firstTriggerOfManifold_ = 0;
    std::vector<ContactEntry> contacts_;
    std::vector<const TriggerPair*> triggerEntries_;
};

}  // namespace eng
