/*
 * Fills the arena by copying the block template onto the spawner's child objects. SpawnBlocks
 * starts PlaceBlocks, which draws children at random and asks IsPointFree about each, using the
 * settings' minimum distances. OnStart must run first for characters to be avoided, since it fills
 * their list. Runs share usedSpawnPoints, so a later run also keeps away from the points of
 * earlier ones.
 */
#include "game/arena/blocks_spawner.h"

#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "game/characters/bot_character.h"
#include "game/characters/character.h"
#include "game/flow/game_settings.h"

namespace game {

// A used point is at distance 0 from itself, and 0 is not greater than a minimum of 0 or more, so
// no point gets two blocks. The settings are read unchecked here; PlaceBlocks returns before any
// test when there are none.
bool PointFreeCheck::IsFarFromUsedPoint(const eng::Ref<eng::SceneObject>& candidate) const {
    const eng::SceneObject* point = candidate.get();
    if (!point) return true;
    return eng::Distance(point->transform().Position(), candidatePosition) > owner->settings->minDistanceBetweenBlocks;
}

bool PointFreeCheck::IsFarFromCharacter(const eng::Ref<Character>& character) const {
    const Character* c = character.get();
    if (!c) return true;
    return eng::Distance(c->transform().Position(), candidatePosition) >
           owner->settings->minDistanceBetweenBlocksAndCharacters;
}

void BlocksSpawner::OnStart() {
    settings = GameSettings::instance();
    if (userCharacter) characters.push_back(eng::Ref<Character>(userCharacter.get()));
    for (BotCharacter* bot : eng::Scene::FindAll<BotCharacter>()) characters.push_back(eng::Ref<Character>(bot));
}

void BlocksSpawner::SpawnBlocks() { StartRoutine(PlaceBlocks()); }

bool BlocksSpawner::IsPointFree(eng::Vec3 position) const {
    const PointFreeCheck check{position, this};
    for (const auto& used : usedSpawnPoints)
        if (!check.IsFarFromUsedPoint(used)) return false;
    for (const auto& character : characters)
        if (!check.IsFarFromCharacter(character)) return false;
    return true;
}

eng::Routine BlocksSpawner::PlaceBlocks() {
    // Without settings there are no limits to place by.
    if (!settings) settings = GameSettings::instance();
    if (!settings) co_return;

    // Counts this run only: with maxBlockAtArena at 30, two runs may place up to 60 blocks if
    // enough points are free.
    int spawnedCount = 0;
    std::vector<eng::Ref<eng::SceneObject>> candidatePoints;
    candidatePoints.reserve(size_t(transform().ChildCount()));
    for (int i = 0; i < object().ChildCount(); ++i) candidatePoints.push_back(object().Child(i));

    while (spawnedCount < settings->maxBlockAtArena && !candidatePoints.empty()) {
        const int i = eng::Random::Range(int(candidatePoints.size()));
        // A point removed since the run began is simply tried no more.
        if (eng::SceneObject* point = candidatePoints[size_t(i)].get()) {
            const eng::Vec3 p = point->transform().Position();
            if (IsPointFree(p)) {
                Block* original = blockTemplate.get();
                if (!original) {
                    if (!missingTemplateWarned_) {
                        missingTemplateWarned_ = true;
                        eng::Log::Warning("blocks spawner '", object().Name(), "' has no block template; nothing is placed");
                    }
                    co_return;
                }
                const float angle = eng::Random::Value(0.0f, 360.0f);
                eng::Instantiate(original, p, eng::Quat::Euler(0.0f, angle, 0.0f));
                usedSpawnPoints.push_back(candidatePoints[size_t(i)]);
                ++spawnedCount;
            }
        }
        // Each turn drops its point, used or not, which bounds the loop by the number of children.
        // A point refused because a character stood near is not tried again in this run.
        candidatePoints.erase(candidatePoints.begin() + i);
        // Objects may move or vanish during the pause, so each turn resolves its point and reads
        // positions afresh.
        if (spawnedCount % 10 == 0) co_await eng::EndOfFrame();
    }
}

ENG_COMPONENT(BlocksSpawner);

}  // namespace game
