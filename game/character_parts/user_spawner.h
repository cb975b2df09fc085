// Places the player's character at one of the level's spawn points when the level scene
// starts: a different point each time the player has won that level once more.
#pragma once

#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"

namespace game {

class LevelSelector;
class Profile;
class UserCharacter;

class UserSpawner : public eng::Component {
public:
    std::vector<eng::Ref<eng::SceneObject>> spawnPoints;  // at least one
    eng::Ref<UserCharacter> userCharacter;
    eng::Ref<LevelSelector> levelSelector;
    eng::Ref<Profile> profile;

    // Point (wins of the current level) modulo the number of points; keeps the character's
    // own height and rotation.
    void OnStart() override;

    // Defined in user_spawner.cpp (its field types live in game/flow/).
    static void Describe(eng::Fields<UserSpawner>& f);
};

}  // namespace game
