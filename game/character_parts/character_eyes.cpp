/*
 * Looks for characters in three steps: FindTargets gathers colliders by a sphere overlap and maps
 * them to character objects, InFieldOfView can filter these by angle, and PickRandomTarget draws
 * one of the rest. The public searches differ only in the flag they pass and in returning the list
 * or a single pick. Searches share the `targets` buffer, so its contents last only until the next
 * one.
 */
#include "game/character_parts/character_eyes.h"

#include <span>

#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "game/characters/character.h"
#include "game/flow/game_settings.h"

namespace game {

std::vector<eng::SceneObject*> CharacterEyes::FindAllTargetInsideFieldOfView(float radius) {
    return FindTargets(radius, true);
}

eng::SceneObject* CharacterEyes::FindTargetAround(float radius) { return PickRandomTarget(radius, true); }

eng::SceneObject* CharacterEyes::FindTargetInsideFieldOfView(float radius) { return PickRandomTarget(radius, false); }

std::vector<eng::SceneObject*> CharacterEyes::FindTargets(float radius, bool ignoreFieldOfView) {
    const uint32_t mask = eng::Layers::Mask({"Character"});
    const eng::SceneObject* centre = origin ? origin.get() : &object();
    const int n = eng::Physics::OverlapSphere(centre->transform().Position(), radius,
                                              std::span<eng::Collider*>(targets), mask);

    std::vector<eng::SceneObject*> found;
    for (int i = 0; i < n; ++i) {
        eng::Collider* collider = targets[size_t(i)];
        if (!collider) continue;
        // The collider may sit on a child object, so the search climbs to the Character. A
        // character with two colliders in range is listed twice, and beside one with a single
        // collider it is drawn two times out of three.
        Character* character = collider->object().GetComponentInParent<Character>();
        if (!character) continue;
        eng::SceneObject* target = &character->object();
        if (target == &object()) continue;
        if (!ignoreFieldOfView && !InFieldOfView(target)) continue;
        found.push_back(target);
    }
    return found;
}

bool CharacterEyes::InFieldOfView(const eng::SceneObject* target) const {
    if (!target) return false;
    const eng::SceneObject* self = selfTransform ? selfTransform.get() : &object();
    // The difference keeps its height part, so a target well above or below also counts as off to
    // the side.
    const eng::Vec3 toTarget = target->transform().Position() - self->transform().Position();
    const eng::Vec3 front = -self->transform().Forward();
    const GameSettings* s = GameSettings::instance();
    // A field of 90 degrees accepts up to 45 on either side; without settings the half angle is 0.
    const float halfView = (s ? s->characterFieldOfView : 0.0f) * 0.5f;
    // The edge belongs to the view. The angle of a point placed exactly on it comes out up to a
    // few thousandths of a degree high in floats, so the test allows a hundredth.
    constexpr float kEdgeAllowance = 0.01f;
    return eng::Angle(toTarget, front) <= halfView + kEdgeAllowance;
}

eng::SceneObject* CharacterEyes::PickRandomTarget(float radius, bool ignoreFieldOfView) {
    std::vector<eng::SceneObject*> found = FindTargets(radius, ignoreFieldOfView);
    if (found.empty()) return nullptr;
    // The empty list has to be ruled out first, since the draw needs at least one index.
    return found[size_t(eng::Random::Range(int(found.size())))];
}

void CharacterEyes::OnCreate() { selfTransform = &object(); }

ENG_COMPONENT(CharacterEyes);

}  // namespace game
