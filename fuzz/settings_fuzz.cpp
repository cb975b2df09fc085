// The game's tuning record: the bytes are resources/GameSettings.json in a copy of the game's
// assets, read the way game code reads it, through Resources::Load and GameSettings::instance().
#include <memory>

#include "app/runtime.h"
#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "fuzz/fuzz_workspace.h"
#include "game/flow/game_settings.h"

namespace {

struct World {
    fuzz::Workspace dir{"settings"};
    std::unique_ptr<app::Runtime> runtime;
    World() {
        dir.CopyGameAssets();
        runtime = std::make_unique<app::Runtime>(dir.Path().string());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = [] {
        fuzz::Quiet();
        return new World;
    }();
    world->runtime->assets().ClearCaches();
    game::GameSettings::ForgetInstance();
    world->dir.Write("resources/GameSettings.json", data, size);
    const std::shared_ptr<game::GameSettings> loaded = eng::Resources::Load<game::GameSettings>("GameSettings");
    // A second read comes from the cache and must be the same record.
    fuzz::Require(game::GameSettings::instance() == loaded.get(), "the kept record is the one loaded");
    return 0;
}
