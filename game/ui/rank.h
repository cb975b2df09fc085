// The rank table's rows, filled in the editor: a rank is a name and the ranges of won
// matches that earn it, one range per rank level. The screens show them; the scene's Config
// looks them up.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/assets/reflect.h"

namespace game {

// One level of a rank: the won matches from minVictories to maxVictories, both included.
// Left at its defaults it holds every count from 0 upwards.
class RankLevel {
public:
    int minVictories = 0;
    int maxVictories = 2147483647;

    bool Holds(int v) const { return minVictories <= v && v <= maxVictories; }

    static void Describe(eng::Fields<RankLevel>& f) {
        f.Field("minVictories", &RankLevel::minVictories).Field("maxVictories", &RankLevel::maxVictories);
    }
};

class Rank {
public:
    // Optional because a row whose name was cleared (null in the data) reads as no name at
    // all, which the lookups tell apart from a name that is empty on purpose.
    std::optional<std::string> name = std::string("rank");
    std::vector<RankLevel> levels;

    static void Describe(eng::Fields<Rank>& f) { f.Field("name", &Rank::name).Field("levels", &Rank::levels); }
};

}  // namespace game
