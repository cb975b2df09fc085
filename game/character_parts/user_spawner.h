// Puts the player's character on one of the level's spawn points when the level starts. The
// point moves on by one each time the player has won this level once more, so a level won
// again is not started from the same place.
#pragma once

#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "game/character_parts/user_character.h"
#include "game/flow/level_selector.h"
#include "game/flow/profile.h"

namespace game {

class UserSpawner : public eng::Component {
public:
    std::vector<eng::Ref<eng::SceneObject>> spawnPoints;
    eng::Ref<UserCharacter> userCharacter;
    eng::Ref<LevelSelector> levelSelector;
    eng::Ref<Profile> profile;

    void OnStart() override;

    static void Describe(eng::Fields<UserSpawner>& f) {
        f.Field("spawnPoints", &UserSpawner::spawnPoints)
            .Field("userCharacter", &UserSpawner::userCharacter)
            .Field("levelSelector", &UserSpawner::levelSelector)
            .Field("profile", &UserSpawner::profile);
    }
};

}  // namespace game
