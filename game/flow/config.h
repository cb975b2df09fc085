// The game data that lives in a scene rather than in the settings record: the character
// colours, one material list per environment, and the rank table that turns won matches
// into a rank name and level. Filled in the editor; nothing changes it at run time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/render/material.h"
#include "game/ui/rank.h"

namespace game {

// The test for one rank level, for a count of won matches.
class RankLevelForVictoriesQuery {
public:
    int victoriesTotal = 0;

    bool RankLevelHoldsVictories(const RankLevel& level) const { return level.Holds(victoriesTotal); }
};

// The test for one rank: some level of it holds the count. One is made per lookup.
class RankForVictoriesQuery {
public:
    int victoriesTotal = 0;
    // Made by the first test and reused for the rank's levels and the ranks after it.
    std::optional<RankLevelForVictoriesQuery> levelPredicate;

    bool RankHoldsVictories(const Rank& rank);
};

class Config : public eng::Component {
public:
    // One material per colour index; every environment but "sky" uses characterColors.
    std::vector<std::shared_ptr<eng::Material>> characterColors;
    std::vector<std::shared_ptr<eng::Material>> characterSkyColors;
    std::vector<Rank> ranks;  // in table order: an earlier rank wins an overlap

    // The number of selectable colours, in the sky as well.
    int characterColorsTotal() const { return int(characterColors.size()); }

    // The sky list only for exactly "sky". Callers keep the index below characterColorsTotal;
    // should the scene data let one slip past the list used (a sky list shorter than the
    // other, say), entry 0 of that list stands in and a warning is logged once per Config.
    // Null when that list is empty.
    std::shared_ptr<eng::Material> GetCharacterColorAt(int index, const std::string& environment) const;

    // The first rank, in table order, with a level that holds the count; null when none does.
    const Rank* FindRankForVictories(int victoriesTotal) const;
    // "Undefined" when no rank holds the count or that rank's name is missing; an empty name
    // comes back as it is.
    std::string GetRankName(int victoriesTotal) const;
    // Counted from 1: the first level of the found rank that holds the count; 0 without a rank.
    int GetRankLevel(int victoriesTotal) const;

    static void Describe(eng::Fields<Config>& f) {
        f.Field("characterColors", &Config::characterColors)
            .Field("characterSkyColors", &Config::characterSkyColors)
            .Field("ranks", &Config::ranks);
    }

private:
    mutable bool colorRangeWarned_ = false;
};

}  // namespace game
