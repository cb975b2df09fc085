#include "game/arena/fence.h"

#include "engine/assets/reflect.h"
#include "game/flow/game_settings.h"

namespace game {

float Fence::pushForce() const {
    // Read at every call: one tuning value for every fence, nothing kept here.
    const GameSettings* s = GameSettings::instance();
    return s ? s->fencePushForce : 0.0f;
}

ENG_COMPONENT(Fence);

}  // namespace game
