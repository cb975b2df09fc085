// Prefab files: the bytes are a prefab in a copy of the game's assets. It is placed the two ways
// the game places prefabs: by a scene that lists it (as the arena lists its fences), and by
// InstantiatePrefab outside any load, each played for a frame.
#include <memory>

#include "app/runtime.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "fuzz/fuzz_workspace.h"

namespace {

struct World {
    fuzz::Workspace dir{"prefab"};
    std::unique_ptr<app::Runtime> runtime;
    World() {
        dir.CopyGameAssets();
        dir.Write("scenes/FuzzEmpty.json", R"({"objects": []})");
        // On a floor, so that bodies in the prefab have something to land on.
        dir.Write("scenes/FuzzPrefabHost.json", R"({"objects": [
  {"name": "Floor", "layer": "Arena", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "fields": {"size": [10, 1, 10]}}]},
  {"prefab": "Fuzz", "name": "Placed", "transform": {"position": [1, 0, 2], "rotation": [0, 90, 0]}}
]})");
        runtime = std::make_unique<app::Runtime>(dir.Path().string());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = [] {
        fuzz::Quiet();
        return new World;
    }();
    eng::Engine& engine = world->runtime->engine();
    eng::AssetDatabase& assets = world->runtime->assets();
    engine.LoadSceneNow("FuzzEmpty");
    assets.ClearCaches();
    world->dir.Write("prefabs/Fuzz.json", data, size);
    if (engine.LoadSceneNow("FuzzPrefabHost")) {
        engine.RunFrameSeconds(1.0 / 60);
        if (eng::SceneObject* placed = engine.FindByPath("/Placed")) eng::Instantiate(placed);
        engine.RunFrameSeconds(1.0 / 60);
    }
    // Outside a load the template is read again on its own.
    assets.ClearCaches();
    if (eng::InstantiatePrefab("Fuzz")) engine.RunFrameSeconds(1.0 / 60);
    return 0;
}
