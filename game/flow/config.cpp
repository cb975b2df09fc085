/*
 * Answers lookups on the scene's colour lists and rank table without changing either. Both rank
 * getters go through FindRankForVictories, so the name and the level for one count come from the
 * same rank. That search wraps the count in a query object, which tests a rank by testing its
 * levels in turn.
 */
#include "game/flow/config.h"

#include "engine/core/log.h"

namespace game {

namespace {

constexpr const char* kUndefinedRank = "Undefined";
constexpr const char* kSkyEnvironment = "sky";

}  // namespace

bool RankForVictoriesQuery::RankHoldsVictories(const Rank& rank) {
    // The count may have been changed since the test was made; the test follows it.
    if (!levelPredicate || levelPredicate->victoriesTotal != victoriesTotal)
        levelPredicate = RankLevelForVictoriesQuery{victoriesTotal};
    for (const RankLevel& level : rank.levels)
        if (levelPredicate->RankLevelHoldsVictories(level)) return true;
    return false;
}

// With four colours, index 3 returns the last one, while 4 or -1 logs the warning and returns
// entry 0.
std::shared_ptr<eng::Material> Config::GetCharacterColorAt(int index, const std::string& environment) const {
    const bool sky = environment == kSkyEnvironment;
    const auto& colors = sky ? characterSkyColors : characterColors;
    if (index >= 0 && size_t(index) < colors.size()) return colors[size_t(index)];
    // One flag serves both lists: after a miss in the sky list, a miss in the other is silent. It
    // is mutable because this lookup is const.
    if (!colorRangeWarned_) {
        colorRangeWarned_ = true;
        eng::Log::Warning("Config: colour ", index, " is outside the ", colors.size(), " ",
                          sky ? "sky colours" : "colours", "; colour 0 stands in");
    }
    return colors.empty() ? nullptr : colors.front();
}

const Rank* Config::FindRankForVictories(int victoriesTotal) const {
    RankForVictoriesQuery query{victoriesTotal, std::nullopt};
    for (const Rank& rank : ranks)
        if (query.RankHoldsVictories(rank)) return &rank;
    return nullptr;
}

std::string Config::GetRankName(int victoriesTotal) const {
    const Rank* rank = FindRankForVictories(victoriesTotal);
    if (!rank || !rank->name) return kUndefinedRank;
    return *rank->name;
}

int Config::GetRankLevel(int victoriesTotal) const {
    const Rank* rank = FindRankForVictories(victoriesTotal);
    if (!rank) return 0;
    const RankLevelForVictoriesQuery query{victoriesTotal};
    // Stops at the first match, so if the second of three levels holds the count, i is 1 and the
    // result is 2.
    for (size_t i = 0; i < rank->levels.size(); ++i)
        if (query.RankLevelHoldsVictories(rank->levels[i])) return int(i) + 1;
    return 0;
}

ENG_COMPONENT(Config);

}  // namespace game
