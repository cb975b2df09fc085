// A computer-controlled fighter. Adds nothing to Character: the class marks a character as a
// bot (the match flow and the spawners find bots by it).
#pragma once

#include "engine/assets/reflect.h"
#include "game/characters/character.h"

namespace game {

class BotCharacter : public Character {
public:
    static void Describe(eng::Fields<BotCharacter>& f) { f.Base<Character>(); }
};

}  // namespace game
