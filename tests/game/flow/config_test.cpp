// The scene's game data: colour materials per environment, and the rank table turning won
// matches into a rank name and level.
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/character_parts/user_character.h"
#include "game/flow/config.h"
#include "game/flow/game_settings.h"
#include "game/flow/profile.h"
#include "game/ui/rank.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

using game::Config;
using game::Rank;
using game::RankLevel;

// Both ends belong to the level: Level(5, 9) holds 5 and 9 but not 10, as the rows around those
// counts show.
RankLevel Level(int min, int max) {
    RankLevel l;
    l.minVictories = min;
    l.maxVictories = max;
    return l;
}

// A name of nullopt is not the same as an empty one: the first reads back as "Undefined", the
// second as "".
Rank MakeRank(std::optional<std::string> name, std::vector<RankLevel> levels) {
    Rank r;
    r.name = std::move(name);
    r.levels = std::move(levels);
    return r;
}

// Each name carries its list and its index, so Materials("Sky", 2) gives Sky0 and Sky1 and a
// result tells which entry of which list was taken. A count of 0 gives an empty list.
std::vector<std::shared_ptr<eng::Material>> Materials(const std::string& prefix, int count) {
    std::vector<std::shared_ptr<eng::Material>> list;
    for (int i = 0; i < count; ++i) {
        list.push_back(std::make_shared<eng::Material>());
        list.back()->name = prefix + std::to_string(i);
    }
    return list;
}

std::string NameOf(const std::shared_ptr<eng::Material>& m) { return m ? m->name : "<null>"; }

class GameConfig : public ::testing::Test {
protected:
    // Each call adds another object to the same world, so several Configs can live side by side in
    // one test.
    Config* MakeConfig() { return world.engine.CreateObject("Config")->AddComponent<Config>(); }
    test::World world;
};

TEST_F(GameConfig, RankLookupsTakeTheFirstRankAndLevelThatHoldTheCount) {
    // The default bounds take in every count from 0 up to INT_MAX but not -1, as the catch-all
    // rows check.
    const RankLevel catchAll;  // left at its defaults
    const std::vector<Rank> ab = {MakeRank("A", {Level(0, 4), Level(5, 9)}), MakeRank("B", {Level(10, 19), Level(20, 29)})};
    // Counts 5 to 10 fit both ranks, and the first in table order must win; 11 is the first that
    // only Y holds.
    const std::vector<Rank> overlapping = {MakeRank("X", {Level(0, 10)}), MakeRank("Y", {Level(5, 20)})};
    // The same rule inside one rank: 15 is past the first level, fits the second and the third,
    // and gives level 2.
    const std::vector<Rank> levelsOverlap = {MakeRank("Z", {Level(0, 10), Level(5, 20), Level(0, 100)})};
    const std::vector<Rank> withCatchAll = {MakeRank("A", {Level(0, 4)}), MakeRank("Rest", {catchAll})};
    const std::vector<Rank> gap = {MakeRank("A", {Level(0, 4)}), MakeRank("B", {Level(10, 19)})};
    // The nameless rank still counts as found, and must not be passed over for C, which also holds
    // its counts.
    const std::vector<Rank> names = {MakeRank(std::nullopt, {Level(0, 4)}), MakeRank("", {Level(5, 9)}),
                                     MakeRank("C", {Level(0, 20)})};
    const std::vector<Rank> none;
    // `level` counts from 1 within the rank, and 0 means that no rank holds the count.
    struct Case {
        const char* table;
        const std::vector<Rank>* ranks;
        int victories;
        int rankIndex;  // -1: no rank
        std::string name;
        int level;
    };
    // Take 25 in A/B: both levels of A end below it, B's 10 to 19 does too, and B's 20 to 29 holds
    // it, so the answer is rank index 1, level 2. At 30 nothing is left and the lookups give their
    // fallbacks.
    const Case cases[] = {
        {"A/B", &ab, 0, 0, "A", 1},
        {"A/B", &ab, 4, 0, "A", 1},
        {"A/B", &ab, 5, 0, "A", 2},
        {"A/B", &ab, 7, 0, "A", 2},
        {"A/B", &ab, 9, 0, "A", 2},
        {"A/B", &ab, 10, 1, "B", 1},
        {"A/B", &ab, 25, 1, "B", 2},
        {"A/B", &ab, 29, 1, "B", 2},
        {"A/B", &ab, 30, -1, "Undefined", 0},
        {"A/B", &ab, -1, -1, "Undefined", 0},
        {"overlapping ranks", &overlapping, 7, 0, "X", 1},
        {"overlapping ranks", &overlapping, 10, 0, "X", 1},
        {"overlapping ranks", &overlapping, 11, 1, "Y", 1},
        {"overlapping levels", &levelsOverlap, 7, 0, "Z", 1},
        {"overlapping levels", &levelsOverlap, 15, 0, "Z", 2},
        {"overlapping levels", &levelsOverlap, 50, 0, "Z", 3},
        {"catch-all", &withCatchAll, 4, 0, "A", 1},
        {"catch-all", &withCatchAll, 5, 1, "Rest", 1},
        {"catch-all", &withCatchAll, INT_MAX, 1, "Rest", 1},
        {"catch-all", &withCatchAll, -1, -1, "Undefined", 0},
        {"gap", &gap, 7, -1, "Undefined", 0},
        {"gap", &gap, 10, 1, "B", 1},
        {"names", &names, 2, 0, "Undefined", 1},  // a missing name, yet a rank and a level
        {"names", &names, 6, 1, "", 1},           // an empty name is a name
        {"names", &names, 15, 2, "C", 1},
        {"empty table", &none, 0, -1, "Undefined", 0},
    };
    Config* config = MakeConfig();
    for (const Case& c : cases) {
        // Copies the table into the Config, so a pointer found in an earlier row must not be used
        // after this.
        config->ranks = *c.ranks;
        const Rank* found = config->FindRankForVictories(c.victories);
        // Points into the Config's own list, not the test's table, because the lookup hands back a
        // pointer to the entry it holds and the check is for that very entry.
        const Rank* expected = c.rankIndex < 0 ? nullptr : &config->ranks[size_t(c.rankIndex)];
        EXPECT_EQ(found, expected) << c.table << ", " << c.victories << " victories";
        EXPECT_EQ(config->GetRankName(c.victories), c.name) << c.table << ", " << c.victories << " victories";
        EXPECT_EQ(config->GetRankLevel(c.victories), c.level) << c.table << ", " << c.victories << " victories";
    }
}

TEST_F(GameConfig, RankQueriesMakeTheirLevelTestOnFirstUse) {
    const Rank low = MakeRank("Low", {Level(0, 4), Level(5, 9)});
    const Rank high = MakeRank("High", {Level(10, 19)});
    struct Case {
        int victories;
        bool low, high;
    };
    const Case cases[] = {{0, true, false}, {9, true, false}, {10, false, true}, {19, false, true}, {20, false, false}};
    for (const Case& c : cases) {
        // Built with the count alone; the level test is left empty for the first call to fill in.
        game::RankForVictoriesQuery query{c.victories, std::nullopt};
        EXPECT_FALSE(query.levelPredicate.has_value()) << "nothing made before the first test";
        EXPECT_EQ(query.RankHoldsVictories(low), c.low) << c.victories;
        ASSERT_TRUE(query.levelPredicate.has_value());
        EXPECT_EQ(query.levelPredicate->victoriesTotal, c.victories);
        // This call finds the level test already made, so it shows that the stored test does not
        // carry over the outcome for Low.
        EXPECT_EQ(query.RankHoldsVictories(high), c.high) << c.victories << ", the test made for Low reused";

        const game::RankLevelForVictoriesQuery levelQuery{c.victories};
        // A rank holds a count when one of its levels does, so testing both levels by hand must
        // agree with the rank's answer. For 9 the first level says no and the second yes.
        EXPECT_EQ(levelQuery.RankLevelHoldsVictories(low.levels[0]) || levelQuery.RankLevelHoldsVictories(low.levels[1]),
                  c.low)
            << c.victories;
        EXPECT_EQ(levelQuery.RankLevelHoldsVictories(high.levels[0]), c.high) << c.victories;
    }
    // A query whose count changed after its first test follows the new count.
    game::RankForVictoriesQuery query{0, std::nullopt};
    EXPECT_TRUE(query.RankHoldsVictories(low));
    // The level test made for 0 is still stored at this point. If it were reused unchanged, Low
    // would go on matching; with 12, Low ends at 9 and High's 10 to 19 holds it.
    query.victoriesTotal = 12;
    EXPECT_FALSE(query.RankHoldsVictories(low));
    EXPECT_TRUE(query.RankHoldsVictories(high));
    EXPECT_FALSE(query.RankHoldsVictories(MakeRank("Empty", {}))) << "a rank without levels holds nothing";
}

// The environment picks the list and the index then picks from that list alone, so the length of
// the other list plays no part.
TEST_F(GameConfig, ColoursComeFromTheSkyListOnlyForExactlySky) {
    struct Case {
        // The sizes of the two lists, set apart so that an index can be good in one and past the
        // end of the other.
        int colours, skyColours;
        const char* environment;
        int index;
        std::string material;
        bool warns;
    };
    // With 8 colours and 4 sky colours, index 5 gives Colour5 in water, but in the sky it falls
    // back to Sky0 with a warning and does not borrow from the longer list. With both lists empty
    // there is no first entry to fall back to, so the result is null.
    const Case cases[] = {
        {8, 8, "water", 2, "Colour2", false},
        {8, 8, "sky", 2, "Sky2", false},
        {8, 8, "Sky", 2, "Colour2", false},
        {8, 8, "SKY", 7, "Colour7", false},
        {8, 8, " sky", 0, "Colour0", false},
        {8, 8, "", 3, "Colour3", false},
        {8, 8, "water", 0, "Colour0", false},
        {8, 8, "sky", 7, "Sky7", false},
        // Past either end of the list used: its first entry.
        {8, 8, "water", 8, "Colour0", true},
        {8, 8, "water", -1, "Colour0", true},
        {8, 8, "sky", 8, "Sky0", true},
        {8, 8, "sky", INT_MIN, "Sky0", true},
        {8, 4, "sky", 5, "Sky0", true},  // a sky list shorter than the other
        {8, 4, "sky", 3, "Sky3", false},
        {8, 4, "water", 5, "Colour5", false},
        {0, 0, "water", 0, "<null>", true},
        {0, 0, "sky", 0, "<null>", true},
    };
    for (const Case& c : cases) {
        // A new Config for each row, since one warns only once: sharing it would silence every bad
        // index after the first.
        Config* config = MakeConfig();
        config->characterColors = Materials("Colour", c.colours);
        config->characterSkyColors = Materials("Sky", c.skyColours);
        // The total follows the plain colours even where the sky list is shorter, so 8 and 4 give
        // 8.
        EXPECT_EQ(config->characterColorsTotal(), c.colours);
        // Made anew in each row, so the count below starts from zero.
        test::LogCapture log;
        EXPECT_EQ(NameOf(config->GetCharacterColorAt(c.index, c.environment)), c.material)
            << c.environment << " " << c.index << " of " << c.colours << "/" << c.skyColours;
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), c.warns ? 1 : 0)
            << c.environment << " " << c.index << " of " << c.colours << "/" << c.skyColours;
    }
}

TEST_F(GameConfig, AnIndexPastTheListsWarnsOncePerConfig) {
    Config* first = MakeConfig();
    Config* second = MakeConfig();
    // Index 2 is the last of the three colours but past the two sky colours, which lets the sky
    // lookup below fail on an index that is good for water.
    for (Config* c : {first, second}) {
        c->characterColors = Materials("Colour", 3);
        c->characterSkyColors = Materials("Sky", 2);
    }
    test::LogCapture log;
    EXPECT_EQ(NameOf(first->GetCharacterColorAt(5, "water")), "Colour0");
    // The second miss, on the other list: it still gets that list's first entry, but no second
    // warning, so the two lists share one warning.
    EXPECT_EQ(NameOf(first->GetCharacterColorAt(2, "sky")), "Sky0");
    EXPECT_EQ(NameOf(first->GetCharacterColorAt(-4, "water")), "Colour0");
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
    // The first Config has used up its warning, and this one must still give its own.
    EXPECT_EQ(NameOf(second->GetCharacterColorAt(3, "water")), "Colour0");
    EXPECT_EQ(NameOf(second->GetCharacterColorAt(3, "water")), "Colour0");
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 2) << "each Config warns once";
}

// Stands outside the fixture because its World has to be built over a folder with files in it.
TEST(GameConfigScene, SceneDataBindsTheColoursTheRankTableAndTheProfile) {
    test::TempDir dir;
    dir.Write("project.json", R"({"layers": ["Default", "Character", "Arena"]})");
    dir.Write("resources/GameSettings.json", "{}");
    for (const char* m : {"Red", "Blue", "RedSky", "BlueSky"})
        dir.Write(std::string("materials/") + m + ".json", R"({"shader": "Standard", "color": [1, 0, 0, 1]})");
    // The first level gives no lower bound and the last no upper one, so both lean on the
    // defaults. One rank has a null name and one has no name at all, and these two cases read back
    // differently.
    dir.Write("scenes/Data.json", R"({"objects": [
        {"name": "Config", "components": [{"type": "Config", "fields": {
            "characterColors": ["Red", "Blue"],
            "characterSkyColors": ["RedSky", "BlueSky"],
            "ranks": [
                {"name": "Rookie", "levels": [{"maxVictories": 4}, {"minVictories": 5, "maxVictories": 9}]},
                {"name": null, "levels": [{"minVictories": 10, "maxVictories": 19}]},
                {"levels": [{"minVictories": 20}]}
            ]}}]},
        {"name": "User", "components": [{"type": "UserCharacter"}]},
        {"name": "Profile", "components": [{"type": "Profile", "fields": {"config": "/Config", "userCharacter": "/User"}}]}
    ]})");
    // The settings record is read from this folder and dropped again on the way out.
    struct SettingsScope {
        // Dropped on the way in too, so a record kept from an earlier test is not used in place of
        // this folder's.
        SettingsScope() { game::GameSettings::ForgetInstance(); }
        ~SettingsScope() { game::GameSettings::ForgetInstance(); }
    } settingsScope;
    // Declared after the folder and the settings scope, so it is destroyed before the record is
    // forgotten and the folder goes.
    test::World world(dir.Path());
    ASSERT_TRUE(world.engine.LoadSceneNow("Data"));
    auto configs = world.engine.FindAll<Config>();
    auto profiles = world.engine.FindAll<game::Profile>();
    // These must stop the test, as the lines after them take the first element of each list.
    ASSERT_EQ(configs.size(), 1u);
    ASSERT_EQ(profiles.size(), 1u);
    const Config& config = *configs[0];
    EXPECT_EQ(profiles[0]->config.get(), &config);
    EXPECT_EQ(profiles[0]->userCharacter.get(), world.engine.FindAll<game::UserCharacter>().at(0));

    EXPECT_EQ(config.characterColorsTotal(), 2);
    // Compares pointers, not names: the Config must hold the same loaded material that the asset
    // store gives out for that name.
    EXPECT_EQ(config.GetCharacterColorAt(1, "water"), test::AssetsOf(world.engine).LoadAsset<eng::Material>("Blue"));
    EXPECT_EQ(config.GetCharacterColorAt(1, "sky"), test::AssetsOf(world.engine).LoadAsset<eng::Material>("BlueSky"));
    // Neither the null name nor the missing one may cause its rank to be dropped.
    ASSERT_EQ(config.ranks.size(), 3u);
    struct Case {
        int victories;
        std::string name;
        int level;
    };
    // 12 falls in the rank whose name is null, giving "Undefined" yet level 1. 20 falls in the
    // rank with no name field, which keeps the default name "rank", and INT_MAX shows that its
    // open upper end reaches the largest count.
    const Case cases[] = {{0, "Rookie", 1}, {7, "Rookie", 2}, {12, "Undefined", 1}, {20, "rank", 1}, {INT_MAX, "rank", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(config.GetRankName(c.victories), c.name) << c.victories;
        EXPECT_EQ(config.GetRankLevel(c.victories), c.level) << c.victories;
    }
}

}  // namespace
