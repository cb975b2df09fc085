// Animation clips: the bytes are assets/clips/Fuzz.json. It is read as the game reads a clip a
// controller state names, and when it loads a controller plays it on a game character (see
// character_stage.h), looping in one state and once at double speed in the other.
#include "engine/animation/animation_clip.h"
#include "engine/assets/asset_database.h"
#include "fuzz/character_stage.h"

namespace {
constexpr const char* kController = R"({
  "parameters": [{"name": "Next", "type": "trigger"}],
  "defaultState": "Loop",
  "states": [
    {"name": "Loop", "clip": "Fuzz", "loop": true},
    {"name": "Once", "clip": "Fuzz", "speed": 2}
  ],
  "transitions": [
    {"from": "Loop", "to": "Once", "conditions": [{"parameter": "Next"}]},
    {"from": "Once", "to": "Loop", "exitTime": 1}
  ]
})";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::CharacterStage* stage = [] {
        fuzz::Quiet();
        auto* s = new fuzz::CharacterStage("clip", "FuzzClipHost");
        s->dir.Write("animators/FuzzClipHost.json", kController);
        return s;
    }();
    stage->LoadEmpty();
    stage->assets().ClearCaches();
    stage->dir.Write("clips/Fuzz.json", data, size);
    if (!stage->assets().LoadAsset<eng::AnimationClip>("Fuzz")) return 0;
    stage->Play();
    return 0;
}
