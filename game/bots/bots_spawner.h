// Prepares the bots of a match and brings them into play. The level holds its bots as
// ready-made characters; the spawner hides them when the scene starts, and when the match
// begins it names, colours and places each one, then lets them in one at a time after short
// random delays so that the arena fills up visibly rather than all at once. In V1 the blocks
// are scattered once the last bot is in, so that no block lands where a bot is about to stand.
//
// Bots and spawn points may be destroyed while the spawner lives (a grave takes a fallen bot
// away), so every list holds them weakly and a gone entry is passed over.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "game/arena/blocks_spawner.h"
#include "game/bots/spawn_point.h"
#include "game/character_parts/user_character.h"
#include "game/characters/bot_character.h"
#include "game/flow/config.h"
#include "game/flow/flags_provider.h"
#include "game/flow/profile.h"

namespace game {

class GameSettings;

class BotsSpawner : public eng::Component {
public:
    // ---- set in the scene ----
    eng::Ref<FlagsProvider> flagsProvider;
    std::vector<std::string> botNames;  // the pool; a name listed twice counts once
    eng::Ref<Config> config;
    eng::Ref<Profile> profile;
    eng::Ref<UserCharacter> userCharacter;
    eng::Ref<BlocksSpawner> blocksSpawner;

    // ---- found when the scene starts ----
    // In the engine's enumeration order, which is the order of naming, colouring and activation.
    std::vector<eng::Ref<BotCharacter>> bots;
    std::vector<eng::Ref<SpawnPoint>> spawnPoints;

    // ---- run-time state: one match per scene load, so nothing is ever cleared ----
    std::list<std::string> usedBotNames;  // label names as given, numbered reuses included
    std::list<eng::Ref<SpawnPoint>> usedSpawnPoints;
    std::list<eng::Ref<BotCharacter>> releasedBots;  // activation order, each bot once
    bool botsMayMove = false;
    GameSettings* settings = nullptr;

    // Names, places and colours every bot while it is still hidden, then starts the routine
    // that lets them in. A bot that finds no spawn point at all stays hidden for the match.
    void SpawnBots();
    // Bots already in play start moving now, later ones as soon as they come in.
    void LetBotsMove();

    // The label text of the next bot: a flag sprite, a blank, then a name not yet given this
    // match. Once the pool is spent a given name comes again with a number ("Name 2"), so two
    // labels never read the same; an empty pool gives "Bot 1", "Bot 2", ...
    std::string PickBotName();
    // Where the next bot goes: an unused point at least userCharacterSafeRadius from the
    // player, drawn uniformly. When every unused point is closer, the one farthest from the
    // player; when every point is used, the farthest of all. Empty only without any point.
    std::optional<eng::Vec3> PickSpawnPosition();
    // Lets the listed bots in one by one, each after its own random delay; in V1 the block
    // scattering follows the last one.
    eng::Routine CreateSpawnBotsRoutine(std::vector<eng::Ref<BotCharacter>> botsToRelease);

    void OnStart() override;

    static void Describe(eng::Fields<BotsSpawner>& f) {
        f.Field("flagsProvider", &BotsSpawner::flagsProvider)
            .Field("botNames", &BotsSpawner::botNames)
            .Field("config", &BotsSpawner::config)
            .Field("profile", &BotsSpawner::profile)
            .Field("userCharacter", &BotsSpawner::userCharacter)
            .Field("blocksSpawner", &BotsSpawner::blocksSpawner);
    }

private:
    const GameSettings& Settings();
    void Activate(BotCharacter* bot);
    bool IsUsed(const eng::Ref<SpawnPoint>& point) const;
    bool IsNameUsed(const std::string& name) const;

    bool noSpawnPointWarned_ = false;
};

}  // namespace game
