// Scatters the blocks of a match over the arena on its own child objects, keeping every new
// block away from the points that already got one and from the characters. It keeps no hold
// on the blocks it makes; the bots find them by themselves.
#pragma once

#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "game/arena/block.h"
#include "game/character_parts/user_character.h"

namespace game {

class BlocksSpawner;
class Character;
class GameSettings;

// One free-point test: the candidate position against what the spawner keeps blocks away from.
struct PointFreeCheck {
    eng::Vec3 candidatePosition{};
    const BlocksSpawner* owner = nullptr;

    // Strictly farther than the minimum, over all three axes; a spawn point that is gone
    // reserves nothing.
    bool IsFarFromUsedPoint(const eng::Ref<eng::SceneObject>& candidate) const;
    // A character that is gone stands nowhere and keeps nothing away.
    bool IsFarFromCharacter(const eng::Ref<Character>& character) const;
};

class BlocksSpawner : public eng::Component {
public:
    // ---- set in the scene ----
    eng::Ref<Block> blockTemplate;
    eng::Ref<UserCharacter> userCharacter;

    // ---- run-time state ----
    // Points that received a block, in placement order; shared by every run, only appended to.
    std::vector<eng::Ref<eng::SceneObject>> usedSpawnPoints;
    // Recorded once at start: the player first, then the bots active at that moment. Weak,
    // because characters are destroyed while the list lives on.
    std::vector<eng::Ref<Character>> characters;
    GameSettings* settings = nullptr;

    // Starts another placement run; its first batch is placed before this returns.
    void SpawnBlocks();

    void OnStart() override;

    static void Describe(eng::Fields<BlocksSpawner>& f) {
        f.Field("blockTemplate", &BlocksSpawner::blockTemplate).Field("userCharacter", &BlocksSpawner::userCharacter);
    }

private:
    // A block every free point tried, pausing until the end of the frame whenever the count
    // stands at a multiple of ten, so no frame makes more than ten blocks.
    eng::Routine PlaceBlocks();
    bool IsPointFree(eng::Vec3 position) const;

    bool missingTemplateWarned_ = false;
};

}  // namespace game
