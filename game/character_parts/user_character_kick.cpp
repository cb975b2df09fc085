#include "game/character_parts/user_character_kick.h"

#include <vector>

#include "engine/assets/reflect.h"
#include "game/characters/character.h"
#include "game/characters/character_physics.h"
#include "game/characters/kick_target.h"

namespace game {

std::shared_ptr<KickTarget> UserCharacterKick::FindTarget() {
    // Only the frame the finger lifts asks for a kick; a noted victim waits for it.
    if (!touchHandler || !touchHandler->touchUp()) return nullptr;

    if (CharacterPhysics* victim = contactVictim.get()) {
        contactVictim.Reset();
        return std::make_shared<CharacterKickTarget>(victim);
    }

    std::vector<eng::SceneObject*> candidates;
    if (eyes) candidates = eyes->FindAllTargetInsideFieldOfView(lookAroundDistance);

    // The rival nearest by TargetAngle; on equal angles the earlier entry stays.
    CharacterPhysics* best = nullptr;
    float bestAngle = 0.0f;
    for (eng::SceneObject* candidate : candidates) {
        if (!candidate) continue;
        auto* physics = candidate->GetComponent<CharacterPhysics>();
        if (!physics) continue;
        const float angle = TargetAngle(candidate);
        if (!best || angle < bestAngle) {
            best = physics;
            bestAngle = angle;
        }
    }
    if (best) return std::make_shared<CharacterKickTarget>(best);

    // Nobody in reach: kick the air two units in front (the character faces minus forward).
    const eng::SceneObject& self = selfTransform ? *selfTransform : object();
    return std::make_shared<DirectionKickTarget>(self.transform().Position(), -self.transform().Forward());
}

void UserCharacterKick::ConsiderContact(const eng::Collision& collision) {
    eng::SceneObject* other = collision.otherBodyObject ? collision.otherBodyObject : collision.otherObject;
    if (!other || !other->CompareTag("Character")) return;
    auto* rival = other->GetComponent<Character>();
    if (!rival || !rival->knockedDown()) return;
    if (!characterPhysics || characterPhysics->knockedDown()) return;
    if (CharacterPhysics* rivalPhysics = rival->physics()) PreferContactVictim(rivalPhysics);
}

void UserCharacterKick::PreferContactVictim(CharacterPhysics* candidate) {
    if (!candidate) return;
    CharacterPhysics* current = contactVictim.get();
    if (!current) {
        contactVictim = candidate;
        return;
    }
    if (current == candidate) return;
    if (TargetAngle(&current->object()) > TargetAngle(&candidate->object())) contactVictim = candidate;
}

float UserCharacterKick::TargetAngle(const eng::SceneObject* target) const {
    if (!target) return 0.0f;
    const eng::SceneObject& self = selfTransform ? *selfTransform : object();
    // eng::Angle is 0 when either vector is (nearly) zero, so a kicker or target at the
    // world origin compares equal to everything.
    return eng::Angle(target->transform().Position(), self.transform().Position());
}

void UserCharacterKick::OnCreate() {
    characterPhysics = GetComponent<CharacterPhysics>();
    selfTransform = &object();
    eyes = GetComponent<CharacterEyes>();
}

void UserCharacterKick::OnCollisionBegin(const eng::Collision& collision) { ConsiderContact(collision); }

void UserCharacterKick::OnCollisionStay(const eng::Collision& collision) { ConsiderContact(collision); }

void UserCharacterKick::OnCollisionEnd(const eng::Collision& collision) {
    CharacterPhysics* victim = contactVictim.get();
    if (!victim) return;
    eng::SceneObject* other = collision.otherBodyObject ? collision.otherBodyObject : collision.otherObject;
    if (other == &victim->object()) contactVictim.Reset();
}

ENG_COMPONENT(UserCharacterKick);

}  // namespace game
