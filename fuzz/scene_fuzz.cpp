// Scene files: the bytes are a scene in a copy of the game's assets, loaded the way the game
// loads a level (Engine::LoadSceneNow through the runtime the app wires), then played for a
// few frames with a copy of one of its objects, so that the components' hooks meet whatever the
// file gave their fields.
#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "fuzz/game_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::GameRuntime* world = [] {
        fuzz::Quiet();
        return new fuzz::GameRuntime("scene");
    }();
    eng::Engine& engine = world->engine();
    world->LoadEmpty();
    world->dir.Write("scenes/Fuzz.json", data, size);
    if (!engine.LoadSceneNow("Fuzz")) return 0;
    engine.RunFrameSeconds(1.0 / 60);
    const auto roots = engine.Roots();
    if (!roots.empty()) eng::Instantiate(roots[roots.size() / 2]);
    engine.RunFrameSeconds(1.0 / 60);
    return 0;
}
