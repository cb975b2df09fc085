/*
 * Walks the tracker's entries for a step and calls the matching hooks on both sides of each pair.
 * For a contact, the phase picks the hook, its bit and its name, and a Collision is filled from
 * the receiver's point of view; a trigger entry passes just the other collider. Both kinds go
 * through one routine that finds the receiving components, and through wrappers that turn
 * exceptions into failure reports. The entries must still be held by the tracker, so this runs
 * between its Finish and EndStep.
 */
#include "engine/physics/contact_delivery.h"

#include <exception>
#include <span>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_tracker.h"

namespace eng {

namespace {

using HookFn = void (Component::*)(const Collision&);

// This switch and the two below must agree on each phase: the bit decides who is called, the
// pointer what is called, and the name what a failure is reported under.
FrameHooks HookBitOf(ContactPhase phase) {
    switch (phase) {
        case ContactPhase::Begin: return kHookCollisionBegin;
        case ContactPhase::Stay: return kHookCollisionStay;
        case ContactPhase::End: return kHookCollisionEnd;
    }
    return kHookCollisionEnd;
}

HookFn HookOf(ContactPhase phase) {
    switch (phase) {
        case ContactPhase::Begin: return &Component::OnCollisionBegin;
        case ContactPhase::Stay: return &Component::OnCollisionStay;
        case ContactPhase::End: return &Component::OnCollisionEnd;
    }
    return &Component::OnCollisionEnd;
}

const char* HookName(ContactPhase phase) {
    switch (phase) {
        case ContactPhase::Begin: return "OnCollisionBegin";
        case ContactPhase::Stay: return "OnCollisionStay";
        case ContactPhase::End: return "OnCollisionEnd";
    }
    return "OnCollisionEnd";
}

// Calls a contact hook on the enabled components of the receiver's body object and then, if
// different, of the collider's own object, re-checking each receiver before the call. Components
// whose type does not override the hook are passed over.
template <class Fn>
void DeliverTo(const Ref<SceneObject>& bodyObj, const Ref<Collider>& collider, FrameHooks hook, Fn&& call) {
    SceneObject* objs[2] = {bodyObj.get(), nullptr};
    if (Collider* c = collider.get()) {
        // A collider on a child of the body reaches two objects, the body's first; one on the
        // body's own object reaches it once. If the body's object is gone, the collider's own
        // takes its slot.
        if (&c->object() != objs[0]) objs[1] = &c->object();
        if (!objs[0]) {
            objs[0] = &c->object();
            objs[1] = nullptr;
        }
    }
    for (SceneObject* o : objs) {
        if (!o) continue;
        Ref<SceneObject> keep(o);
        // Walked by index with the size read anew each pass, because a hook may change the
        // component list meanwhile.
        for (size_t i = 0; i < o->Components().size(); ++i) {
            if (!keep || !o->ActiveInHierarchy()) break;
            Component* comp = o->Components()[i].get();
            if (!comp->HasHook(hook) || !comp->IsAlive() || !comp->Enabled() || !comp->IsCreated()) continue;
            call(*comp);
        }
    }
}

// Catching around each single call keeps one throwing hook from cutting off the components and
// pairs that follow.
void InvokeContact(Component& c, HookFn hook, const Collision& col, const char* entry) {
    try {
        (c.*hook)(col);
    } catch (const std::exception& e) {
        Engine::ReportFailure(&c, entry, e.what());
    } catch (...) {
        Engine::ReportFailure(&c, entry, "unknown exception");
    }
}

void InvokeTrigger(Component& c, Collider& other) {
    try {
        c.OnTriggerEnter(other);
    } catch (const std::exception& e) {
        Engine::ReportFailure(&c, "OnTriggerEnter", e.what());
    } catch (...) {
        Engine::ReportFailure(&c, "OnTriggerEnter", "unknown exception");
    }
}

}  // namespace

void DeliverContacts(const ContactTracker& tracker) {
    // Kept outside the loop to reuse its storage. The next entry overwrites it, so the contacts
    // span a hook receives holds only during the call.
    std::vector<ContactPoint> flipped;
    for (const ContactEntry& e : tracker.Contacts()) {
        const ContactPair& p = *e.pair;
        const HookFn hook = HookOf(e.phase);
        const char* entry = HookName(e.phase);
        const FrameHooks bit = HookBitOf(e.phase);
        std::span<const ContactPoint> forA, forB;
        if (e.phase != ContactPhase::End) {
            flipped = p.points;
            // Stored normals point towards a, and each receiver expects them towards itself: (0,
            // 1, 0) for a becomes (0, -1, 0) for b.
            for (auto& c : flipped) c.normal = -c.normal;
            forA = p.points;
            forB = flipped;
        }
        for (int side = 0; side < 2; ++side) {
            const Ref<Collider>& self = side == 0 ? p.ca : p.cb;
            const Ref<Collider>& other = side == 0 ? p.cb : p.ca;
            // Begin and stay come from this step, so a partner destroyed earlier in this
            // dispatch is still readable memory; an end may name one that is long gone.
            const bool fresh = e.phase != ContactPhase::End;
            auto pick = [fresh](const auto& ref) { return fresh ? ref.RawUnchecked() : ref.get(); };
            Collision col;
            col.collider = self.get();
            col.otherCollider = pick(other);
            col.otherObject = col.otherCollider ? &col.otherCollider->object() : nullptr;
            col.otherBodyObject = side == 0 ? pick(p.bodyObjB) : pick(p.bodyObjA);
            // The tracker already stores the collider's own object for a side without a body, so
            // this matters when an ended pair's body object no longer resolves.
            if (!col.otherBodyObject) col.otherBodyObject = col.otherObject;
            col.otherBody = side == 0 ? pick(p.bodyB) : pick(p.bodyA);
            col.contacts = side == 0 ? forA : forB;
            // A side whose collider is gone hears nothing, even if its body object lives on; the
            // other side still gets its turn.
            if (!self) continue;
            DeliverTo(side == 0 ? p.bodyObjA : p.bodyObjB, self, bit,
                      [&](Component& c) { InvokeContact(c, hook, col, entry); });
        }
    }
    for (const TriggerPair* t : tracker.TriggerEntries()) {
        // The side with the lower collider id hears first.
        bool solidFirst = t->solid && t->trigger && t->solid->Id() < t->trigger->Id();
        for (int k = 0; k < 2; ++k) {
            // With solid id 7 and trigger id 4, solidFirst is false, so pass 0 serves the
            // trigger's side and pass 1 the solid's.
            bool solidSide = (k == 0) == solidFirst;
            Collider* other = solidSide ? t->trigger.get() : t->solid.get();
            // Both colliders must be alive, checked on each pass: if the first side's hooks
            // destroy either one, the second side is not told.
            if (!other || !(solidSide ? t->solid : t->trigger)) continue;
            DeliverTo(solidSide ? t->solidBodyObj : t->triggerBodyObj, solidSide ? t->solid : t->trigger, kHookTriggerEnter,
                      [&](Component& c) {
                          // Looked up again for each component, as the hook called just before may
                          // have destroyed the other collider.
                          if (Collider* o = solidSide ? t->trigger.get() : t->solid.get()) InvokeTrigger(c, *o);
                      });
        }
    }
}

}  // namespace eng
