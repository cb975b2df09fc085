/*
 * Silences the log when the component is created, then has the selector load the current level
 * once the component starts.
 */
#include "game/flow/startup.h"

#include "engine/core/log.h"
#include "game/flow/level_selector.h"

namespace game {

void Startup::OnCreate() { eng::Log::SetEnabled(false); }

void Startup::OnStart() {
    if (LevelSelector* s = selector.get()) s->LoadCurrentLevel();
    else eng::Log::Error("start-up: no level selector is set; the game stays on the boot scene");
}

ENG_COMPONENT(Startup);

}  // namespace game
