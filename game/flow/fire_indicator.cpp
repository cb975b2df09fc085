/*
 * Fetches the sprite's material at creation and turns each fill value into an arc angle, so 0.25
 * gives 270 degrees; without a material, Fill does nothing.
 */
#include "game/flow/fire_indicator.h"

#include "engine/render/renderer.h"

namespace game {

namespace {

constexpr float kFullCircle = 360.0f;  // degrees

}  // namespace

void FireIndicator::Fill(float v) {
    if (arcMaterial) arcMaterial->SetFloat("_Arc1", (1.0f - v) * kFullCircle);
}

void FireIndicator::OnCreate() {
    if (auto* sprite = GetComponent<eng::SpriteRenderer>()) arcMaterial = sprite->GetMaterial();
}

ENG_COMPONENT(FireIndicator);

}  // namespace game
