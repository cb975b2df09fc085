// What a kick aims at: a rival character, or a fixed point in front of the kicker (so the
// player can kick into the air). Plain objects, shared by whoever holds them: the kick
// finder makes one per successful search, CharacterPhysics::kickTarget keeps it for the kick.
#pragma once

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace eng {
class SceneObject;
}

namespace game {

class Character;
class CharacterPhysics;

class KickTarget {
public:
    virtual ~KickTarget() = default;

    // The point a bottom kick aims at.
    virtual eng::Vec3 GetOriginPosition() const = 0;
    // The point a kick turns to.
    virtual eng::Vec3 GetPosition() const = 0;
    // True selects a bottom kick.
    virtual bool IsKnockedDown() const = 0;
    // Hands the kick's push to the target.
    virtual void ApplyPush(Character* attacker, eng::Vec3 force) = 0;
    // True when the target no longer exists, or is the given object.
    virtual bool IsGoneOrIs(const eng::SceneObject* object) const = 0;
};

// A rival character, read live through a weak reference (a rival may leave the level while
// a target to it is held).
class CharacterKickTarget final : public KickTarget {
public:
    explicit CharacterKickTarget(CharacterPhysics* kickTarget);

    eng::Vec3 GetOriginPosition() const override;
    eng::Vec3 GetPosition() const override;
    bool IsKnockedDown() const override;
    void ApplyPush(Character* attacker, eng::Vec3 force) override;
    bool IsGoneOrIs(const eng::SceneObject* object) const override;

    const eng::Ref<CharacterPhysics> kickTarget;  // set once, never changed; does not own
};

// A point two direction-lengths in front of the kicker (the direction is not normalised):
// pushes nobody, never knocked down, never gone.
class DirectionKickTarget final : public KickTarget {
public:
    DirectionKickTarget(eng::Vec3 originPoint, eng::Vec3 direction);

    eng::Vec3 point() const { return point_; }

    eng::Vec3 GetOriginPosition() const override;
    eng::Vec3 GetPosition() const override;
    bool IsKnockedDown() const override;
    void ApplyPush(Character* attacker, eng::Vec3 force) override;
    bool IsGoneOrIs(const eng::SceneObject* object) const override;

private:
    eng::Vec3 point_;
};

}  // namespace game
