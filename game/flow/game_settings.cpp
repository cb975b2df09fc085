/*
 * Loads the tuning record on demand and lends it as a raw pointer, which ForgetInstance can
 * invalidate.
 */
#include "game/flow/game_settings.h"

namespace game {

GameSettings* GameSettings::instance() {
    if (!self) self = eng::Resources::Load<GameSettings>("GameSettings");
    return self.get();
}

void GameSettings::ForgetInstance() { self.reset(); }

ENG_RECORD(GameSettings);

}  // namespace game
