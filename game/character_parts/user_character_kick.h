// The player's kick finder: answers only in the frame the finger lifts. It prefers a
// knocked-down rival the character touches, then the rival nearest by angle within reach,
// and otherwise kicks at the empty space in front.
#pragma once

#include <memory>

#include "engine/assets/reflect.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collision.h"
#include "game/character_parts/character_eyes.h"
#include "game/character_parts/touch_handler.h"
#include "game/characters/character_kick.h"

namespace game {

class CharacterPhysics;
class KickTarget;

class UserCharacterKick : public CharacterKick {
public:
    // ---- set in the scene ----
    eng::Ref<TouchHandler> touchHandler;
    float lookAroundDistance = 1.5f;  // reach of the search for a rival

    // ---- run-time state ----
    eng::Ref<CharacterPhysics> contactVictim;    // a touching knocked-down rival, kept for the next release
    eng::Ref<CharacterPhysics> characterPhysics; // own, taken at creation
    eng::Ref<eng::SceneObject> selfTransform;    // own object, taken at creation
    eng::Ref<CharacterEyes> eyes;                // own, taken at creation

    // Null unless the finger lifted this frame; a release always kicks, into the air when
    // nobody is in reach.
    std::shared_ptr<KickTarget> FindTarget() override;

    // A touching "Character" that lies knocked down while this one stands is a candidate.
    void ConsiderContact(const eng::Collision& collision);
    // Keeps the candidate with the smaller TargetAngle (ties keep the current one).
    void PreferContactVictim(CharacterPhysics* candidate);
    // Not the bearing from the kicker: the angle at the world origin between the target's
    // and the kicker's world positions (0 when either is at the origin).
    float TargetAngle(const eng::SceneObject* target) const;

    void OnCreate() override;
    void OnCollisionBegin(const eng::Collision& collision) override;
    void OnCollisionStay(const eng::Collision& collision) override;
    void OnCollisionEnd(const eng::Collision& collision) override;  // forget a victim that left

    static void Describe(eng::Fields<UserCharacterKick>& f) {
        f.Field("touchHandler", &UserCharacterKick::touchHandler)
            .Field("lookAroundDistance", &UserCharacterKick::lookAroundDistance);
    }
};

}  // namespace game
