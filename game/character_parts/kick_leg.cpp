/*
 * Holds the component macro for kickLeg and no logic of its own.
 */
#include "game/character_parts/kick_leg.h"

#include "engine/assets/reflect.h"

namespace game {

ENG_COMPONENT(kickLeg);

}  // namespace game
