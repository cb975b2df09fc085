// The rank table's rows: which counts a level holds, and how rows read from editor data.
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/reflect.h"
#include "game/ui/rank.h"

namespace {

using game::Rank;
using game::RankLevel;

// Both ends belong to the level, so 5..9 holds 5 and 9 but neither 4 nor 10. With the ends
// reversed, as in 6..5, no count can be at least 6 and at most 5, so nothing is held.
TEST(GameRankLevel, HoldsEveryCountBetweenItsEndsAndBothEnds) {
    struct Case {
        int min, max, v;
        bool holds;
    };
    // The first four rows take their ends from this untouched level and so test the defaults,
    // whose exact values are checked separately below.
    const RankLevel fresh;
    const Case cases[] = {
        {fresh.minVictories, fresh.maxVictories, 0, true},
        {fresh.minVictories, fresh.maxVictories, INT_MAX, true},
        {fresh.minVictories, fresh.maxVictories, -1, false},
        {fresh.minVictories, fresh.maxVictories, INT_MIN, false},
        {5, 9, 4, false},
        {5, 9, 5, true},
        {5, 9, 7, true},
        {5, 9, 9, true},
        {5, 9, 10, false},
        {3, 3, 3, true},
        {3, 3, 2, false},
        {-10, -5, -7, true},
        {6, 5, 5, false},  // reversed ends hold nothing
        {6, 5, 6, false},
    };
    EXPECT_EQ(fresh.minVictories, 0);
    EXPECT_EQ(fresh.maxVictories, 2147483647);
    for (const Case& c : cases) {
        RankLevel level;
        level.minVictories = c.min;
        level.maxVictories = c.max;
        EXPECT_EQ(level.Holds(c.v), c.holds) << c.min << ".." << c.max << " holding " << c.v;
    }
}

// A missing key leaves the default "rank" in place, null clears the name, and "" sets it to an
// empty text. Each end of a level falls back on its own: {"minVictories": 5} becomes 5 to INT_MAX.
TEST(GameRank, ReadsFromDataTellingAMissingNameFromAnEmptyOne) {
    struct Level {
        int min, max;
    };
    struct Case {
        const char* json;
        std::optional<std::string> name;
        std::vector<Level> levels;
    };
    const Case cases[] = {
        {R"({})", "rank", {}},
        {R"({"name": null})", std::nullopt, {}},
        {R"({"name": ""})", "", {}},
        {R"({"name": "Gold", "levels": [{}, {"minVictories": 5}, {"minVictories": 1, "maxVictories": 2}]})",
         "Gold",
         {{0, INT_MAX}, {5, INT_MAX}, {1, 2}}},
    };
    EXPECT_EQ(Rank().name, std::optional<std::string>("rank")) << "a newly made row";
    for (const Case& c : cases) {
        // Made anew for each case, so a name or level read earlier cannot pass for a default.
        Rank rank;
        eng::ReadContext ctx("rank.json", nullptr);
        eng::TypeInfoOf<Rank>().ReadFields(&rank, eng::Json::parse(c.json), ctx);
        EXPECT_EQ(rank.name, c.name) << c.json;
        // Stops the test on a different count, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(rank.levels.size(), c.levels.size()) << c.json;
        for (size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_EQ(rank.levels[i].minVictories, c.levels[i].min) << c.json << " level " << i;
            EXPECT_EQ(rank.levels[i].maxVictories, c.levels[i].max) << c.json << " level " << i;
        }
    }
    // Both are records the editor data names.
    EXPECT_NE(eng::TypeRegistry::Instance().Record("Rank"), nullptr);
    EXPECT_NE(eng::TypeRegistry::Instance().Record("RankLevel"), nullptr);
}

}  // namespace
