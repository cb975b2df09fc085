// Input scripts (--input-script): the bytes are a script file. It is parsed; what parses must
// survive being written back out as --record-input writes it and read again unchanged; and it
// is replayed into the game as a headless run replays it, in a fresh engine (script frames
// count from its first frame) whose scene has the player's character, its touch handler, the
// UI event system and a rival.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "fuzz/fuzz_workspace.h"

namespace {

constexpr int64_t kMaxReplayFrames = 60;

constexpr const char* kStage = R"({"objects": [
  {"name": "MainCamera", "transform": {"position": [0, 7.31, -9.81], "rotation": [45, 0, 0]},
   "components": [{"type": "Camera", "fields": {"fieldOfView": 60, "nearClip": 0.3, "farClip": 150}}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem", "fields": {"dragThreshold": 12}}]},
  {"name": "TouchHandler", "components": [{"type": "TouchHandler"}]},
  {"name": "Floor", "layer": "Arena", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "fields": {"size": [10, 1, 10]}}]},
  {"prefab": "UserCharacter", "name": "UserCharacter", "transform": {"position": [0, 0, -1]},
   "overrides": {".": {"UserCharacter": {"mainCamera": "/MainCamera"},
                       "UserCharacterInput": {"touchHandler": "/TouchHandler"},
                       "UserCharacterKick": {"touchHandler": "/TouchHandler"}}}},
  {"prefab": "BotCharacter", "name": "Bot1", "transform": {"position": [0, 0, 0]}}
]})";

bool Same(const eng::InputSystem::Scripted& a, const eng::InputSystem::Scripted& b) {
    const eng::RawInput& x = a.event;
    const eng::RawInput& y = b.event;
    return a.frame == b.frame && x.type == y.type && x.position.x == y.position.x && x.position.y == y.position.y &&
           x.id == y.id && x.key == y.key && x.text == y.text && x.flag == y.flag;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Workspace* dir = [] {
        fuzz::Quiet();
        auto* d = new fuzz::Workspace("input-script");
        d->CopyGameAssets();
        d->Write("scenes/FuzzInputStage.json", kStage);
        return d;
    }();
    std::vector<eng::InputSystem::Scripted> script;
    std::string error;
    if (!eng::InputScript::Parse(std::string(fuzz::Bytes(data, size)), "fuzz.script", script, error)) {
        fuzz::Require(script.empty() && !error.empty(), "a refused script says why and yields nothing");
        return 0;
    }

    std::string written;
    for (const auto& s : script) written += eng::InputScript::Format(s.frame, s.event) + "\n";
    std::vector<eng::InputSystem::Scripted> again;
    fuzz::Require(eng::InputScript::Parse(written, "recorded.script", again, error), "a recorded script reads back");
    fuzz::Require(again.size() == script.size(), "a recorded script keeps every event");
    for (size_t i = 0; i < script.size(); ++i) fuzz::Require(Same(script[i], again[i]), "a recorded event reads back unchanged");

    app::Runtime runtime(dir->Path().string());
    eng::Engine& engine = runtime.engine();
    if (!engine.LoadSceneNow("FuzzInputStage")) return 0;
    int64_t last = 0;
    for (const auto& s : script) last = std::max(last, s.frame);
    engine.System<eng::InputSystem>()->SetScript(std::move(script));
    const int64_t frames = std::min(last, kMaxReplayFrames) + 2;
    for (int64_t f = 0; f < frames; ++f) engine.RunFrameSeconds(1.0 / 60);
    return 0;
}
