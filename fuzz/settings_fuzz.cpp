// The game's tuning record: the bytes are resources/GameSettings.json in a copy of the game's
// assets, read the way game code reads it, through Resources::Load and GameSettings::instance().
#include <memory>

#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "fuzz/game_runtime.h"
#include "game/flow/game_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::GameRuntime* world = [] {
        fuzz::Quiet();
        return new fuzz::GameRuntime("settings");
    }();
    world->assets().ClearCaches();
    game::GameSettings::ForgetInstance();
    world->dir.Write("resources/GameSettings.json", data, size);
    const std::shared_ptr<game::GameSettings> loaded = eng::Resources::Load<game::GameSettings>("GameSettings");
    // A second read comes from the cache and must be the same record.
    fuzz::Require(game::GameSettings::instance() == loaded.get(), "the kept record is the one loaded");
    return 0;
}
