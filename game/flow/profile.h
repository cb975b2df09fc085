// The player's saved progress and choices: the place in the level order, the won matches,
// the rank shown last, and the chosen colour, name and environment.
//
// Profile keeps no copy of anything: every read and every write goes straight to the
// preference store, so every Profile in any scene sees the same values at once and nothing
// needs refreshing after a write. A key never written reads as its default. Keys are
// case-sensitive and spelled exactly as the game has always stored them.
//
// When it starts it dresses the player's character in the saved colour, name and
// environment. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/character_parts/user_character.h"
#include "game/flow/config.h"

namespace game {

class Profile : public eng::Component {
public:
    // ---- set in the scene ----
    eng::Ref<Config> config;                // colour indices to materials, victories to ranks
    eng::Ref<UserCharacter> userCharacter;  // may be empty in a scene without the player

    // ---- saved values ----
    // The stored name stays as typed; the character's rich-text label gets it escaped, so
    // whatever the player types draws literally.
    std::string playerName() const;
    void SetPlayerName(const std::string& name);
    // An index the colour lists do not have is refused (nothing stored, nothing recoloured),
    // so stepping up or down stops at both ends instead of wrapping.
    int32_t playerColor() const;
    void SetPlayerColor(int32_t color);
    // Derived from victoriesTotal through the config on every read.
    int32_t rankLevel() const;
    std::string rank() const;
    std::string previousRank() const;
    void SetPreviousRank(const std::string& rank);
    int32_t previousRankLevel() const;
    void SetPreviousRankLevel(int32_t level);
    int32_t victoriesTotal() const;
    void SetVictoriesTotal(int32_t total);
    int32_t maxLevelIndex() const;
    void SetMaxLevelIndex(int32_t index);
    int32_t currentLevelIndex() const;
    void SetCurrentLevelIndex(int32_t index);
    int32_t completedLevelsTotal() const;
    void SetCompletedLevelsTotal(int32_t total);
    // Level names still to be drawn in this pass, joined with ",".
    std::string levelsPool() const;
    void SetLevelsPool(const std::string& pool);
    // "sky" or "water".
    std::string activeEnvironment() const;
    void SetActiveEnvironment(const std::string& environment);
    // The pass through the level pool, from 1.
    int32_t arenasLoop() const;
    void SetArenasLoop(int32_t loop);

    // Wins of one level, kept under the level name followed by "_T".
    int32_t GetLevelsTotalAt(const std::string& levelName) const;
    void SetLevelsTotalAt(const std::string& levelName, int32_t total);

    // The most recently chosen level indices, most recent first, stored as decimal numbers
    // joined with "," ("" for none). Each call gives a fresh list. A piece that is not a
    // whole 32-bit decimal number never comes from SetLastLevels; it is skipped.
    std::list<int32_t> GetLastLevels() const;
    void SetLastLevels(const std::list<int32_t>& levels);

    // Ranks follow victoriesTotal by themselves; kept for the screens that call it.
    void IncreaseRank();

    // v + 1, but INT32_MAX stays INT32_MAX: stored counters never wrap.
    static int32_t Incremented(int32_t v);

    // A stored colour the lists do not have (they are scene data and may have shrunk since it
    // was chosen) dresses the character in colour 0 and is written back as 0.
    void OnStart() override;

    static void Describe(eng::Fields<Profile>& f) {
        f.Field("config", &Profile::config).Field("userCharacter", &Profile::userCharacter);
    }
};

}  // namespace game
