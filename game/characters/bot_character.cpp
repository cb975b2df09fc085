#include "game/characters/bot_character.h"

namespace game {

ENG_COMPONENT(BotCharacter);

}  // namespace game
