// Scene files: the bytes are a scene in a copy of the game's assets, loaded the way the game
// loads a level (Engine::LoadSceneNow through the runtime the app wires), then played for a
// few frames with a copy of one of its objects, so that the components' hooks meet whatever the
// file gave their fields.
#include <memory>

#include "app/runtime.h"
#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "fuzz/fuzz_workspace.h"

namespace {

struct World {
    fuzz::Workspace dir{"scene"};
    std::unique_ptr<app::Runtime> runtime;
    World() {
        dir.CopyGameAssets();
        // Every input starts from the same empty world rather than from what the last one left.
        dir.Write("scenes/FuzzEmpty.json", R"({"objects": []})");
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
    engine.LoadSceneNow("FuzzEmpty");
    world->dir.Write("scenes/Fuzz.json", data, size);
    if (!engine.LoadSceneNow("Fuzz")) return 0;
    engine.RunFrameSeconds(1.0 / 60);
    const auto roots = engine.Roots();
    if (!roots.empty()) eng::Instantiate(roots[roots.size() / 2]);
    engine.RunFrameSeconds(1.0 / 60);
    return 0;
}
