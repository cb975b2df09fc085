/*
 * Sorts collisions and trigger entries by tag and hands them to the virtual reactions, so one
 * dispatch serves every state while each state decides what a push or block hit does. The hit
 * frames and the knocked-down flag live in the owning CharacterPhysics, not here, and so outlast a
 * switch of state. The owner is held through a Ref and tested before use.
 */
#include "game/characters/activity_state.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "game/arena/block.h"
#include "game/arena/fence.h"
#include "game/characters/character.h"
#include "game/characters/character_physics.h"
#include "game/flow/game_settings.h"

namespace game {

ActivityState::ActivityState(CharacterPhysics* physics) : physics_(physics) {}

void ActivityState::HandlePush(Character* attacker, eng::Vec3 /*force*/) {
    if (attacker) attacker->HandleKickAtVictim();
}

void ActivityState::DispatchCollision(const eng::Collision& collision) {
    CharacterPhysics* p = physics();
    eng::SceneObject* other = collision.otherObject;
    if (!p || !other || collision.contacts.empty()) return;
    const eng::Vec3 normal = collision.contacts[0].normal;

    if (other->CompareTag("Fence")) {
        if (!Debounce(p->lastFenceHitFrame)) return;
        float size = 0.0f;
        // The player is recognised by "User" in the object's name and takes its push from the
        // settings; other characters take it from the fence.
        if (p->object().Name().find("User") != std::string::npos) {
            size = p->settings ? p->settings->userFencePush : 0.0f;
        } else if (const Fence* fence = other->GetComponent<Fence>()) {
            size = fence->pushForce();
        }
        // With no settings or no Fence component the size is 0, yet the reaction still runs, with
        // a zero force.
        HandlePush(nullptr, normal * size);
    } else if (other->CompareTag("Block")) {
        OnBlockHit(other->GetComponent<Block>(), normal);
    } else if (other->CompareTag("Character")) {
        Character* rival = other->GetComponentInParent<Character>();
        if (!rival || !rival->knockedDown() || !p->knockedDown()) return;
        // A unit vector from the rival to this character, so kick power plays no part in this
        // push.
        const eng::Vec3 away = p->object().transform().Position() - rival->object().transform().Position();
        HandlePush(rival, away.Normalized());
    }
}

void ActivityState::DispatchTrigger(eng::Collider& other) {
    CharacterPhysics* p = physics();
    if (!p) return;
    const eng::SceneObject& o = other.object();
    if (o.CompareTag("Hole")) {
        OnFallenDown.Raise();
    } else if (o.CompareTag("Leg")) {
        if (!Debounce(p->lastLegHitFrame)) return;
        Character* attacker = o.GetComponentInParent<Character>();
        if (!attacker) return;
        const eng::Vec3 fwd = attacker->object().transform().Forward();
        const float k = attacker->kickForce();
        // A character faces along minus its forward axis, so the push follows the kick: forward
        // (0, 0, 1) with force 5 gives (0, 0, -5).
        HandlePush(attacker, {-fwd.x * k, 0.0f, -fwd.z * k});
    } else if (o.CompareTag("Water")) {
        OnWater();
    } else if (o.CompareTag("Fog")) {
        OnFog();
    }
}

void ActivityState::FacingTurn(eng::Vec3 away) {
    CharacterPhysics* p = physics();
    if (!p || !p->body) return;
    const eng::Transform& t = p->object().transform();
    const eng::Vec3 f = t.Forward();
    const float a = eng::Angle(away, f);
    // The y part of the cross product of away and forward gives the unsigned angle its sign. For
    // forward (0, 0, 1) and away (1, 0, 0), cy is -1, so s is negative and the yaw grows by a.
    const float cy = away.z * f.x - away.x * f.z;
    const float s = cy < 0.0f ? -a : a;
    p->body->MoveRotation(eng::Quat::Euler(0.0f, t.EulerAngles().y - s, 0.0f));
}

void ActivityState::SetKnockedDown(bool down) {
    if (CharacterPhysics* p = physics()) p->knockedDown_ = down;
}

bool ActivityState::Debounce(int64_t& lastFrame) {
    const int64_t now = eng::Time::Frame();
    // After a hit in frame 10, frame 11 is refused and 12 counts. A refused call leaves lastFrame
    // alone, so lasting contact cannot put off the next hit.
    if (now < lastFrame + 2) return false;
    lastFrame = now;
    return true;
}

}  // namespace game
