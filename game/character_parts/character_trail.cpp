#include "game/character_parts/character_trail.h"

#include "engine/physics/physics_world.h"

namespace game {

namespace {

// The ground search: from this far above the foot, this long, straight down.
constexpr float kRayLift = 1.0f;
constexpr float kRayLength = 2.0f;
// Footprints lie just above the floor, whatever the ground the ray found.
constexpr float kFootprintHeight = 0.05f;

bool ArenaGroundUnder(eng::Vec3 foot) {
    const auto hit = eng::Physics::Raycast(foot + eng::Vec3(0.0f, kRayLift, 0.0f), eng::Vec3::Down(), kRayLength,
                                           eng::Layers::Mask({"Arena"}));
    return hit.has_value();
}

}  // namespace

void CharacterTrail::OnLeftStep() {
    if (!leftLeg) return;
    if (ArenaGroundUnder(leftLeg->transform().Position())) PlaceStep(leftLeg->transform().Position());
}

void CharacterTrail::OnRightStep() {
    if (!rightLeg) return;
    if (ArenaGroundUnder(rightLeg->transform().Position())) PlaceStep(rightLeg->transform().Position());
}

void CharacterTrail::PlaceStep(eng::Vec3 position) {
    const int count = int(steps.size());
    if (count == 0) return;  // no ring, no footprints
    if (nextStep < 0 || nextStep >= count) nextStep = 0;

    // Flat on the floor, turned only by the trail's heading.
    const float yaw = transform().EulerAngles().y;
    if (Step* step = steps[size_t(nextStep)].get())
        step->ShowAt({position.x, kFootprintHeight, position.z}, eng::Quat::Euler(0.0f, yaw, 0.0f));

    nextStep += 1;
    if (nextStep >= count) nextStep = 0;
}

void CharacterTrail::OnStart() {
    if (!animationsEvents) return;
    animationsEvents->OnLeftLegStep.Subscribe(this, &CharacterTrail::OnLeftStep);
    animationsEvents->OnRightLegStep.Subscribe(this, &CharacterTrail::OnRightStep);
}

ENG_COMPONENT(CharacterTrail);

}  // namespace game
