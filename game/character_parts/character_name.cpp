#include "game/character_parts/character_name.h"

#include "engine/assets/reflect.h"
#include "engine/ui/world_text_label.h"
#include "game/characters/character.h"

namespace game {

namespace {

constexpr float kLabelHeight = 1.4f;     // above the ground for a character of scale 1
constexpr float kLabelZOffset = -0.4f;   // towards the camera side of the character

}  // namespace

void CharacterName::Set(const std::string& text) {
    if (auto* label = GetComponent<eng::WorldTextLabel>()) label->text = text;
}

void CharacterName::OnCreate() {
    character = GetComponentInParent<Character>();
    if (Character* c = character.get()) anchor = c->object().FindChild("origin");
    // The label lives on its own from now on: it neither turns nor scales with the
    // character, and it outlives it until it is removed itself.
    transform().SetParent(nullptr, true);
}

void CharacterName::OnAfterFrame() {
    Character* c = character.get();
    eng::SceneObject* a = anchor.get();
    if (!c || !a) return;
    const float s = c->transform().LocalScale().x;
    const float h = kLabelHeight + (s - 1.0f) * kLabelHeight;
    const eng::Vec3 p = a->transform().Position();
    const float y = c->alive() ? h : p.y + h;
    transform().SetPosition({p.x, y, p.z + kLabelZOffset});
}

ENG_COMPONENT(CharacterName);

}  // namespace game
