// The level scene's side of the environment: in "sky" the water goes and the fog comes, in any
// other environment the water shows; some arena meshes swap material slots between the two.
// Applied once, when the scene starts, from what the profile holds then. A scene that is always
// played in one environment forces it with ArenaWithStaticEnvironment, which writes it while
// the scene is being created, before anything reads it.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/flow/profile.h"

namespace game {

struct EnvironmentMaterialSettings {
    int materialIndex = 0;  // the slot to replace
    std::shared_ptr<eng::Material> material;

    static void Describe(eng::Fields<EnvironmentMaterialSettings>& f) {
        f.Field("materialIndex", &EnvironmentMaterialSettings::materialIndex)
            .Field("material", &EnvironmentMaterialSettings::material);
    }
};

struct EnvironmentMeshSettings {
    eng::Ref<eng::MeshRenderer> meshRenderer;
    std::vector<EnvironmentMaterialSettings> skyEnvironment;
    std::vector<EnvironmentMaterialSettings> waterEnvironment;  // every environment but "sky"

    static void Describe(eng::Fields<EnvironmentMeshSettings>& f) {
        f.Field("meshRenderer", &EnvironmentMeshSettings::meshRenderer)
            .Field("skyEnvironment", &EnvironmentMeshSettings::skyEnvironment)
            .Field("waterEnvironment", &EnvironmentMeshSettings::waterEnvironment);
    }
};

class Arena : public eng::Component {
public:
    eng::Ref<Profile> profile;
    eng::Ref<eng::SceneObject> water;
    eng::Ref<eng::SceneObject> fog;
    std::vector<EnvironmentMeshSettings> meshSettings;

    // Missing objects, renderers and slots are skipped with a warning: a scene with a gap in its
    // wiring still shows what it has.
    void OnStart() override;

    static void Describe(eng::Fields<Arena>& f) {
        f.Field("profile", &Arena::profile)
            .Field("water", &Arena::water)
            .Field("fog", &Arena::fog)
            .Field("meshSettings", &Arena::meshSettings);
    }
};

class ArenaWithStaticEnvironment : public eng::Component {
public:
    std::string environmentId = "water";
    eng::Ref<Profile> profile;

    void OnCreate() override;

    static void Describe(eng::Fields<ArenaWithStaticEnvironment>& f) {
        f.Field("environmentId", &ArenaWithStaticEnvironment::environmentId)
            .Field("profile", &ArenaWithStaticEnvironment::profile);
    }
};

}  // namespace game
