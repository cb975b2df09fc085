#include "game/characters/kick_target.h"

#include "engine/core/scene_object.h"
#include "game/characters/character_physics.h"

namespace game {

// A rival that has left the level reads as standing nowhere in particular: the kick states
// test IsGoneOrIs first and keep their heading, so these answers only keep stray callers safe.

CharacterKickTarget::CharacterKickTarget(CharacterPhysics* target) : kickTarget(target) {}

eng::Vec3 CharacterKickTarget::GetOriginPosition() const {
    CharacterPhysics* p = kickTarget.get();
    return p ? p->originPosition() : eng::Vec3{};
}

eng::Vec3 CharacterKickTarget::GetPosition() const {
    CharacterPhysics* p = kickTarget.get();
    return p ? p->object().transform().Position() : eng::Vec3{};
}

bool CharacterKickTarget::IsKnockedDown() const {
    CharacterPhysics* p = kickTarget.get();
    return p && p->knockedDown();
}

void CharacterKickTarget::ApplyPush(Character* attacker, eng::Vec3 force) {
    if (CharacterPhysics* p = kickTarget.get()) p->Push(attacker, force);
}

bool CharacterKickTarget::IsGoneOrIs(const eng::SceneObject* object) const {
    CharacterPhysics* p = kickTarget.get();
    return !p || &p->object() == object;
}

DirectionKickTarget::DirectionKickTarget(eng::Vec3 originPoint, eng::Vec3 direction)
    : point_(direction + direction + originPoint) {}

eng::Vec3 DirectionKickTarget::GetOriginPosition() const { return GetPosition(); }
eng::Vec3 DirectionKickTarget::GetPosition() const { return point_; }
bool DirectionKickTarget::IsKnockedDown() const { return false; }
void DirectionKickTarget::ApplyPush(Character* /*attacker*/, eng::Vec3 /*force*/) {}
bool DirectionKickTarget::IsGoneOrIs(const eng::SceneObject* /*object*/) const { return false; }

}  // namespace game
