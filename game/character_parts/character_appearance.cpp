#include "game/character_parts/character_appearance.h"

namespace game {

namespace {

void Put(const std::vector<eng::Ref<eng::MeshRenderer>>& renderers, int slot,
         const std::shared_ptr<eng::Material>& material) {
    if (!material) return;
    for (const auto& r : renderers)
        if (eng::MeshRenderer* renderer = r.get(); renderer && (slot == 0 || renderer->SlotCount() > size_t(slot)))
            renderer->SetMaterial(slot, material);
}

}  // namespace

// Legs take the environment's leg material; shoes take the shoe material in their first slot
// and the sole material in their second, where they have one. The body keeps its materials
// (its colour comes from Character::SetColor). As everywhere in the game, only the exact id
// "sky" selects the sky look; any other id is the water look.
void CharacterAppearance::SetEnvironment(const std::string& environment) {
    const bool water = environment != "sky";
    Put(legsRenderers, 0, water ? legsWaterMaterial : legsSkyMaterial);
    Put(shoesRenderers, 0, water ? shoesWaterMaterial : shoesSkyMaterial);
    Put(shoesRenderers, 1, water ? soleWaterMaterial : soleSkyMaterial);
}

ENG_COMPONENT(CharacterAppearance);

}  // namespace game
