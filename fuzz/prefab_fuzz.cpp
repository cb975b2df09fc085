// Prefab files: the bytes are a prefab in a copy of the game's assets. It is placed the two ways
// the game places prefabs: by a scene that lists it (as the arena lists its fences), and by
// InstantiatePrefab outside any load, each played for a frame.
#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "fuzz/game_runtime.h"

namespace {

// On a floor, so that bodies in the prefab have something to land on.
constexpr const char* kHost = R"({"objects": [
  {"name": "Floor", "layer": "Arena", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "fields": {"size": [10, 1, 10]}}]},
  {"prefab": "Fuzz", "name": "Placed", "transform": {"position": [1, 0, 2], "rotation": [0, 90, 0]}}
]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::GameRuntime* world = [] {
        fuzz::Quiet();
        return new fuzz::GameRuntime("prefab", {{"scenes/FuzzPrefabHost.json", kHost}});
    }();
    eng::Engine& engine = world->engine();
    eng::AssetDatabase& assets = world->assets();
    world->LoadEmpty();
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
