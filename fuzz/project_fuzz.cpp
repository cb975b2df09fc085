// The project file: the bytes are project.json of a copy of the game's assets. The runtime the
// app wires is made over it (every system reads its settings then: physics layers and friction,
// navigation layers, services, the HTTP time-outs), and a scene whose objects sit on the game's
// layers is loaded and played for a frame.
#include "app/runtime.h"
#include "engine/core/engine.h"
#include "fuzz/fuzz_workspace.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/http_client.h"

namespace {
constexpr const char* kScene = R"({"objects": [
  {"name": "Floor", "layer": "Arena", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "fields": {"size": [10, 1, 10]}}]},
  {"prefab": "Block", "name": "Block", "transform": {"position": [0, 1, 0]}},
  {"name": "Label", "layer": "UI", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}}]}
]})";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Workspace* dir = [] {
        fuzz::Quiet();
        auto* d = new fuzz::Workspace("project");
        d->CopyGameAssets();
        d->Write("scenes/FuzzProject.json", kScene);
        return d;
    }();
    dir->Write("project.json", data, size);
    app::Runtime runtime(dir->Path().string());
    eng::Engine& engine = runtime.engine();
    (void)eng::HttpSettings::FromProject();
    (void)eng::SimMediationOptions::FromProject();
    if (engine.LoadSceneNow("FuzzProject")) engine.RunFrameSeconds(1.0 / 60);
    return 0;
}
