/*
 * Reads the marker's world position from its transform on each call.
 */
#include "game/bots/spawn_point.h"

#include "engine/assets/reflect.h"
#include "engine/core/transform.h"

namespace game {

ENG_COMPONENT(SpawnPoint);

eng::Vec3 SpawnPoint::position() const { return transform().Position(); }

}  // namespace game
