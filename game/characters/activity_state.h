// Base of the character's eight activity states. A plain object: CharacterPhysics makes one
// per activity switch and drops it without notice at the next. The base fixes what a state
// can react to (with default reactions) and holds the contact dispatch all states share,
// which turns collisions and trigger entries into pushes, block hits, water and fog notices
// and the fall into a hole, by the tags "Fence", "Block", "Character", "Hole", "Leg",
// "Water" and "Fog".
//
// Life of a state: CharacterPhysics::SetActivity makes it with std::make_shared (the
// constructor only stores the owner and the initial field values), then calls Enter(), which
// carries out the state's entry steps, then makes it current. Entry steps live in Enter()
// rather than in the constructor because a state subscribes to animation events through its
// own shared_ptr, and a constructor has none yet. Events hold such subscribers weakly, so a
// dropped state stops hearing them.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace eng {
class Collider;
struct Collision;
}  // namespace eng

namespace game {

class Block;
class Character;
class CharacterPhysics;

class ActivityState : public std::enable_shared_from_this<ActivityState> {
public:
    explicit ActivityState(CharacterPhysics* physics);
    virtual ~ActivityState() = default;
    ActivityState(const ActivityState&) = delete;
    ActivityState& operator=(const ActivityState&) = delete;

    // Raised when the character enters a trigger tagged "Hole".
    eng::Event<> OnFallenDown;

    CharacterPhysics* physics() const { return physics_.get(); }

    // The state's entry steps; run once by SetActivity before the state becomes current.
    virtual void Enter() {}

    // ---- reactions, in this order ----
    // A win was declared (or is pending when the state is made).
    virtual void RunFinale() = 0;
    // False only once the character has fallen.
    virtual bool AttackAllowed() { return true; }
    virtual void Tick() {}
    virtual void PhysicsTick() {}
    // The base tells the attacker (if any) that its push landed. Every override calls it.
    virtual void HandlePush(Character* attacker, eng::Vec3 force);
    virtual void ContinueAfterWin() {}
    virtual void OnWater() {}
    virtual void OnFog() {}
    virtual void OnBlockHit(Block* /*block*/, eng::Vec3 /*normal*/) {}

    // ---- contact dispatch (the same for every state) ----
    // One contact report, when the body starts touching another and on every physics step
    // while it keeps touching: "Fence" (debounced) pushes without attacker, "Block" is a
    // block hit, "Character" pushes when both lie knocked down.
    void DispatchCollision(const eng::Collision& collision);
    // A trigger entry: "Hole" raises OnFallenDown, "Leg" (debounced) pushes with the kicker
    // as attacker, "Water" and "Fog" notify.
    void DispatchTrigger(eng::Collider& other);

protected:
    // This state's own shared_ptr, for subscribing to events.
    template <class T>
    std::shared_ptr<T> Self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

    // Turns the kicker upright to face its target. `away` is own position minus the target
    // point, because a character faces along minus its forward axis. The turn is a body
    // rotation move: it shows only after the coming physics step.
    void FacingTurn(eng::Vec3 away);

    // Contacts repeat on every physics step while bodies touch, so a hit of one kind counts
    // at most every other frame. True when this one counts; lastFrame then remembers it.
    static bool Debounce(int64_t& lastFrame);

    // The one way a state changes whether its character lies knocked down.
    void SetKnockedDown(bool down);

private:
    eng::Ref<CharacterPhysics> physics_;
};

}  // namespace game
