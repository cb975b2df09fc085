/*
 * When the level starts, picks a spawn point from the profile's total for the current level and
 * moves the player's character there. With no selector or profile the total counts as 0, which
 * picks the first point.
 */
#include "game/character_parts/user_spawner.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/character_parts/user_character.h"
#include "game/flow/level_selector.h"
#include "game/flow/profile.h"

namespace game {

void UserSpawner::OnStart() {
    UserCharacter* character = userCharacter.get();
    if (!character) return;
    if (spawnPoints.empty()) {
        eng::Log::Warning("user spawner: no spawn points; the player's character stays where it is");
        return;
    }
    const LevelSelector* selector = levelSelector.get();
    const Profile* p = profile.get();
    const int n = (selector && p) ? p->GetLevelsTotalAt(selector->currentLevelName()) : 0;
    const int count = int(spawnPoints.size());
    // With 3 points, 4 gives 1; -1 leaves remainder -1, and (-1 + 3) % 3 gives 2.
    const int i = ((n % count) + count) % count;  // a damaged negative count still names a point
    const eng::SceneObject* point = spawnPoints[size_t(i)].get();
    if (!point) {
        eng::Log::Warning("user spawner: spawn point ", i, " is missing; the player's character stays where it is");
        return;
    }
    eng::Transform& t = character->transform();
    const eng::Vec3 at = point->transform().Position();
    // The character keeps its own height; only x and z come from the point.
    t.SetPosition({at.x, t.Position().y, at.z});
}

ENG_COMPONENT(UserSpawner);

}  // namespace game
