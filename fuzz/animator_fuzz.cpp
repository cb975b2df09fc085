// Animator controllers: the bytes are assets/animators/Fuzz.json. It is read as the game reads
// a controller an animator names, and when it loads it is played on a game character (see
// character_stage.h).
#include "engine/animation/animator_controller.h"
#include "engine/assets/asset_database.h"
#include "fuzz/character_stage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::CharacterStage* stage = [] {
        fuzz::Quiet();
        return new fuzz::CharacterStage("animator", "Fuzz");
    }();
    stage->LoadEmpty();
    stage->assets().ClearCaches();
    stage->dir.Write("animators/Fuzz.json", data, size);
    if (!stage->assets().LoadAsset<eng::AnimatorController>("Fuzz")) return 0;
    stage->Play();
    return 0;
}
