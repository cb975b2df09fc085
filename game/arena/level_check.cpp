/*
 * Examines a level once, in OnStart, and records what it finds in problems without correcting
 * anything. Colliders come first, because the hole bounds gathered from them serve the later tests
 * of player starts and bot spawn points. The last part compares the level with the number of bots,
 * which OnCreate has already counted, and is skipped when there are no bots or no settings.
 */
#include "game/arena/level_check.h"

#include <cmath>
#include <set>
#include <sstream>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "game/bots/bots_spawner.h"
#include "game/bots/spawn_point.h"
#include "game/character_parts/user_character.h"
#include "game/character_parts/user_spawner.h"
#include "game/characters/bot_character.h"
#include "game/flow/game_settings.h"
#include "platform/navigation/navigation_system.h"

namespace game {

ENG_COMPONENT(LevelCheck);

namespace {
constexpr float kFloorHeightTolerance = 0.01f;
// A spawn point snapped farther than this (horizontally) is not on the mesh.
constexpr float kOnMeshTolerance = 0.05f;
// Must match the batch size in BlocksSpawner::PlaceBlocks, or the time estimate at the end of
// OnStart is off.
constexpr int kBlocksPerPlacementFrame = 10;

std::string At(eng::Vec3 p) {
    std::ostringstream s;
    s << "(" << p.x << ", " << p.y << ", " << p.z << ")";
    return s.str();
}

// Height is left out, so a point straight above the mesh counts as on it; spawn point height has
// its own test.
float Horizontal(eng::Vec3 a, eng::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
}  // namespace

// Taken at creation and kept, so the later checks use this number whatever has happened to the
// bots by OnStart.
void LevelCheck::OnCreate() { botsAtLoad_ = int(eng::Scene::FindAll<BotCharacter>().size()); }

void LevelCheck::Problem(std::string text) {
    // Logged before the move below, which leaves text without its contents.
    eng::Log::Debug("level check of '", eng::Scenes::ActiveName(), "': ", text);
    problems.push_back(std::move(text));
}

void LevelCheck::OnStart() {
    checked = true;
    const GameSettings* settings = GameSettings::instance();
    eng::NavigationSystem* navigation = eng::NavigationSystem::Current();
    eng::NavMesh* mesh = navigation ? navigation->Mesh() : nullptr;
    if (!mesh) Problem("the level has no navigation mesh");
    // Without a navigation system the default config supplies the layer names and hole tag, so the
    // other checks still run.
    const eng::NavigationConfig config = navigation ? navigation->Config() : eng::NavigationConfig{};

    std::set<int> walkable;
    for (const std::string& name : config.walkableLayers)
        if (int layer = eng::Layers::NameToLayer(name); layer >= 0) walkable.insert(layer);
    std::vector<std::pair<eng::Vec3, eng::Vec3>> holes;
    for (eng::Collider* c : eng::Scene::FindAll<eng::Collider>()) {
        eng::Vec3 lo, hi;
        c->WorldBounds(lo, hi);
        // Tested before the trigger and layer filters, so a hole is collected even if it is a
        // trigger or on another layer, and is never measured as a floor.
        if (c->object().CompareTag(config.holeTag)) {
            holes.emplace_back(lo, hi);
            continue;
        }
        if (c->isTrigger || !walkable.count(c->object().Layer())) continue;
        // A box 1 high centred at y -0.5 has its top at 0 and passes; centred at -0.48 its top is
        // at 0.02, and it is reported.
        if (std::fabs(hi.y) > kFloorHeightTolerance)
            Problem("floor '" + c->object().Name() + "' has its top at " + std::to_string(hi.y) + ", not at 0");
    }

    // Nobody moves before play starts, so a fall counted by nobody can only come from a
    // character put over a hole: a bot's spawn point or one of the player's starts.
    auto OverAHole = [&holes](eng::Vec3 p) {
        // Only x and z count, edges included, so a start at any height above a hole is caught.
        for (const auto& [lo, hi] : holes)
            if (p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z) return true;
        return false;
    };
    if (const UserSpawner* spawner = eng::Scene::FindFirst<UserSpawner>())
        for (const auto& start : spawner->spawnPoints)
            if (start && OverAHole(start->transform().Position()))
                Problem("the player's start '" + start->Name() + "' at " + At(start->transform().Position()) + " is over a hole");

    const std::vector<SpawnPoint*> points = eng::Scene::FindAll<SpawnPoint>();
    for (SpawnPoint* point : points) {
        const eng::Vec3 p = point->position();
        const std::string name = "spawn point '" + point->object().Name() + "' at " + At(p);
        if (std::fabs(p.y) > kFloorHeightTolerance) Problem(name + " is not at the floor's height 0");
        if (mesh) {
            // A snap that moves the point by 0.06 in x and 0.08 in z shifts it 0.1, beyond the
            // 0.05 allowed. An empty result means no place was found and is reported too.
            const std::optional<eng::Vec3> snapped = mesh->Snap(p);
            if (!snapped || Horizontal(*snapped, p) > kOnMeshTolerance) Problem(name + " is off the navigation mesh");
        }
        if (OverAHole(p)) Problem(name + " is over a hole");
    }

    if (botsAtLoad_ == 0 || !settings) return;

    // The player may start from any of its spawn points.
    std::vector<eng::Vec3> playerStarts;
    if (const UserSpawner* spawner = eng::Scene::FindFirst<UserSpawner>())
        for (const auto& start : spawner->spawnPoints)
            if (start) playerStarts.push_back(start->transform().Position());
    if (playerStarts.empty())
        if (const UserCharacter* user = eng::Scene::FindFirst<UserCharacter>()) playerStarts.push_back(user->transform().Position());
    for (const eng::Vec3 start : playerStarts) {
        // Each start is judged alone, so one with too few points is reported even if the others
        // have enough. A point exactly at the safe radius is usable.
        int usable = 0;
        for (SpawnPoint* point : points)
            if (eng::Distance(point->position(), start) >= settings->userCharacterSafeRadius) ++usable;
        if (usable < botsAtLoad_)
            Problem(std::to_string(usable) + " spawn points lie beyond the safe radius of the player's start " + At(start) +
                    " for " + std::to_string(botsAtLoad_) + " bots");
    }

    const BotsSpawner* botsSpawner = eng::Scene::FindFirst<BotsSpawner>();
    if (!botsSpawner) {
        Problem("the level has bots but no bot spawner");
    } else {
        // The set drops repeats: the names A, A, B count as 2, too few for 3 bots.
        const std::set<std::string> names(botsSpawner->botNames.begin(), botsSpawner->botNames.end());
        if (int(names.size()) < botsAtLoad_)
            Problem(std::to_string(names.size()) + " distinct bot names for " + std::to_string(botsAtLoad_) + " bots");
    }

    if (settings->gamePlayVersion == GamePlayVersion::V1) {
        // Rounds up to whole batches and adds one frame: 25 blocks give 34 / 10 = 3, plus 1, so 4
        // frames.
        const int placementFrames =
            (settings->maxBlockAtArena + kBlocksPerPlacementFrame - 1) / kBlocksPerPlacementFrame + 1;
        // Takes the longest cool-down for every bot, one after another: 5 bots at 0.5 s and 4
        // frames of 0.02 s give 2.58 s, which is reported for a 5 s count-down, whose half is 2.5
        // s.
        const float ready = float(botsAtLoad_) * settings->maxBotsSpawnCooldown + float(placementFrames) * frameSeconds;
        // "Well under": half the count-down leaves room for slow frames.
        if (ready > 0.5f * countDownSeconds)
            Problem("bots and blocks may take " + std::to_string(ready) + " s to come in, too close to the " +
                    std::to_string(countDownSeconds) + " s count-down: the bots look for blocks only once, as play starts");
    }
}

}  // namespace game
