// The materials of a character's legs, shoes and soles for the "sky" and "water"
// environments, and the renderers of its body, legs and shoes. Sits on the character's root.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace game {

class CharacterAppearance : public eng::Component {
public:
    std::shared_ptr<eng::Material> legsWaterMaterial;
    std::shared_ptr<eng::Material> legsSkyMaterial;
    std::shared_ptr<eng::Material> shoesWaterMaterial;
    std::shared_ptr<eng::Material> shoesSkyMaterial;
    std::shared_ptr<eng::Material> soleWaterMaterial;
    std::shared_ptr<eng::Material> soleSkyMaterial;
    std::vector<eng::Ref<eng::SkinnedMeshRenderer>> BodyRenderers;
    std::vector<eng::Ref<eng::MeshRenderer>> legsRenderers;
    std::vector<eng::Ref<eng::MeshRenderer>> shoesRenderers;

    // Receives the environment id ("sky" or "water") from Character::SetEnvironment.
    void SetEnvironment(const std::string& environment);

    static void Describe(eng::Fields<CharacterAppearance>& f) {
        using C = CharacterAppearance;
        f.Field("legsWaterMaterial", &C::legsWaterMaterial)
            .Field("legsSkyMaterial", &C::legsSkyMaterial)
            .Field("shoesWaterMaterial", &C::shoesWaterMaterial)
            .Field("shoesSkyMaterial", &C::shoesSkyMaterial)
            .Field("soleWaterMaterial", &C::soleWaterMaterial)
            .Field("soleSkyMaterial", &C::soleSkyMaterial)
            .Field("BodyRenderers", &C::BodyRenderers)
            .Field("legsRenderers", &C::legsRenderers)
            .Field("shoesRenderers", &C::shoesRenderers);
    }
};

}  // namespace game
