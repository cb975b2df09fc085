// Small helpers shared by the activity states: guarded animator writes and the current-state
// test that keeps a dropped state from acting on late animation events.
#pragma once

#include <cstdint>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "game/characters/activity_state.h"
#include "game/characters/character_physics.h"

namespace game::states {

inline void SetBool(CharacterPhysics* physics, uint32_t id, bool value) {
    if (eng::Animator* a = physics->animator.get()) a->SetBool(id, value);
}

inline void SetTrigger(CharacterPhysics* physics, uint32_t id) {
    if (eng::Animator* a = physics->animator.get()) a->SetTrigger(id);
}

inline bool GetBool(CharacterPhysics* physics, uint32_t id) {
    eng::Animator* a = physics->animator.get();
    return a && a->GetBool(id);
}

inline eng::Transform& Root(CharacterPhysics* physics) { return physics->object().transform(); }

// A state stays in charge only while it is the physics' current state. A state that an
// activity switch has replaced may still be reached (it can outlive the switch for the rest
// of the call that made it); it must not act then.
inline bool IsCurrent(const ActivityState* s) {
    CharacterPhysics* physics = s->physics();
    return physics && physics->state.get() == s;
}

}  // namespace game::states
