// A place in the level where a character may be put into play: the bot spawner hands them out
// to the bots of a match, and a revived player is put back on one. The level designer places
// them; the marker itself only knows where it stands.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace game {

class SpawnPoint : public eng::Component {
public:
    // Where the marker stands in the world now.
    eng::Vec3 position() const;

    static void Describe(eng::Fields<SpawnPoint>&) {}
};

}  // namespace game
