// Level order over the real preference store: the campaign in list order, then passes through
// the pool that never repeat one of the last six levels, with the events the dashboards read.
#include "game/flow/level_selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "game/flow/game_settings.h"
#include "game/flow/profile.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/saved_prefs.h"
#include "support/temp_dir.h"

namespace {

// Plays a level selector and its profile, which sit together on one object, against a temporary
// asset folder of empty scenes and a preference store. A test sets or reads the stored keys, asks
// the selector to choose (SelectNextLevel) or to load (LoadCurrentLevel), and runs one frame so
// the requested scene comes on. Results are read from three places: the active scene's name, the
// stored values, and the log of statistics events. The choice must come before the load, because
// loading uses whatever level index is stored at that moment.
const std::vector<std::string> kLevels = {
    "Level01_ARENA",   "Level02_BRIDGE", "Level03_CUBE",    "Level04_CUBEPLUS",    "Level05_EIGHT",
    "Level06_PLUS",    "Level07_S",      "Level08_SPINNER", "Level09_TRIANGLE",    "Level10_TRIPLET",
    "Level11_CITY_01", "Level12_BEACH",  "Level13_MOVING_FENCE", "Level14_BOWTIE"};

// What the statistics service was told, in order: "flush" or an event with its parameters.
struct StatsLog final : eng::StatsService {
    struct Entry {
        std::string name;  // "flush" for a flush
        eng::EventParams params;
    };
    std::vector<Entry> entries;
    void ReportEvent(const std::string& name) override { entries.push_back({name, {}}); }
    void ReportEvent(const std::string& name, const eng::EventParams& params) override { entries.push_back({name, params}); }
    void Flush() override { entries.push_back({"flush", {}}); }
    // Returns copies, oldest first, so back() is the latest report and the result stays valid
    // while later events grow the log. It is empty when nothing matched, so a caller may use
    // back() only after an event of that name was reported.
    std::vector<Entry> Events(const std::string& name) const {
        std::vector<Entry> out;
        for (const Entry& e : entries)
            if (e.name == name) out.push_back(e);
        return out;
    }
};

// An asset folder with an empty scene for each name, the settings record, and a store.
class LevelOrder : public ::testing::Test {
protected:
    // The order matters: the folder is filled before the world opens it, and the log is installed
    // before a selector exists that could report to it. The fixed seed makes the numbers from
    // eng::Random the same on each run.
    LevelOrder() {
        assets.Write("project.json", R"({"layers": ["Default"]})");
        assets.Write("resources/GameSettings.json", R"({})");
        for (const std::string& name : kLevels) assets.Write("scenes/" + name + ".json", R"({"objects": []})");
        game::GameSettings::ForgetInstance();
        eng::Services::InstallStats(&stats);
        world = std::make_unique<test::World>(assets.Path(), 0.02);
        eng::Random::Seed(7);
        MakeSelector(kLevels);
    }
    // The world goes first, while the log its components may report to is still installed; the log
    // is then uninstalled before the member itself is destroyed.
    ~LevelOrder() override {
        world.reset();
        eng::Services::InstallStats(nullptr);
        game::GameSettings::ForgetInstance();
    }

    // Replaces both raw pointers but leaves any earlier object in the world, so a test that calls
    // this again destroys the old object first. The object has to outlive scene loads, or the
    // pointers would dangle after the first level comes on.
    void MakeSelector(const std::vector<std::string>& names) {
        eng::SceneObject* o = world->engine.CreateObject("Flow");
        eng::SurviveSceneLoads(o);  // as the boot scene hands over to the levels
        profile = o->AddComponent<game::Profile>();
        selector = o->AddComponent<game::LevelSelector>();
        selector->levelsNames = names;
        selector->profile = profile;
    }

    // The scene a load request puts on: the request is applied after the frame.
    std::string Loaded() {
        // With no request pending, or one that failed, the name is still that of the scene already
        // on; the tests where nothing loads rely on this.
        world->RunFrames(1);
        return world->engine.ActiveSceneName();
    }

    // A won match as the match's end runs it: choose, then load when the results close.
    std::string Win() {
        selector->SelectNextLevel();
        selector->LoadCurrentLevel();
        return Loaded();
    }

    static std::string Param(const StatsLog::Entry& e, const std::string& key) {
        for (const auto& [k, v] : e.params)
            if (k == key) return v;
        return "<none>";
    }

    // The folder, store and log are declared before the world, so they outlive it. The two raw
    // pointers at the end point to components that belong to the engine's object and are valid
    // only while that object lives.
    test::TempDir assets;
    test::SavedPrefs store;
    StatsLog stats;
    std::unique_ptr<test::World> world;
    game::Profile* profile = nullptr;
    game::LevelSelector* selector = nullptr;
};

TEST_F(LevelOrder, FirstStartLoadsTheFirstLevelInTheSkyAndReportsItsStart) {
    selector->LoadCurrentLevel();
    EXPECT_EQ(Loaded(), "Level01_ARENA");
    // Guards the two indexed reads below.
    ASSERT_GE(stats.entries.size(), 2u);
    EXPECT_EQ(stats.entries[0].name, "flush") << "queued events go out before the level starts";
    const StatsLog::Entry& start = stats.entries[1];
    EXPECT_EQ(start.name, "level_start");
    EXPECT_EQ(start.params, (eng::EventParams{{"level_number", "0"}, {"level_name", "Level01_ARENA"}, {"level_count", "0"}}));
    EXPECT_EQ(store->GetString("ENV", "?"), "sky");
    // This is the count of wins plus one, so no wins gives 1. The "level_number" in the event is
    // the zero-based index in the list.
    EXPECT_EQ(selector->currentLevelNumber(), 1);
    EXPECT_EQ(selector->currentLevelName(), "ARENA");
}

// Forty wins in a row: the campaign in list order, then passes in which every level comes once
// and never one of the six before it; every "level_finish" describes the level just won.
TEST_F(LevelOrder, FortyWinsRunTheCampaignThenPassesThatAvoidTheLastSix) {
    selector->LoadCurrentLevel();
    // The opening level is stored before any win, so played[n] is the level on after n wins and
    // the list ends with 41 entries.
    std::vector<std::string> played{Loaded()};
    std::vector<std::string> environments;
    for (int win = 0; win < 40; ++win) {
        const size_t finishes = stats.Events("level_finish").size();
        const std::string before = played.back();
        const std::string count = std::to_string(win);
        selector->SelectNextLevel();
        // Read between the choice and the load, so it is the value the choice stored;
        // environments[w] belongs to the level that becomes played[w + 1].
        environments.push_back(store->GetString("ENV", "?"));
        auto finish = stats.Events("level_finish");
        ASSERT_EQ(finish.size(), finishes + 1);
        EXPECT_EQ(Param(finish.back(), "level_name"), before) << "win " << win;
        EXPECT_EQ(Param(finish.back(), "level_count"), count) << "the values of the level just won";
        selector->LoadCurrentLevel();
        played.push_back(Loaded());
        EXPECT_EQ(Param(stats.Events("level_start").back(), "level_count"), std::to_string(win + 1));
        EXPECT_LE(profile->GetLastLevels().size(), 6u);
    }
    for (size_t i = 0; i < kLevels.size(); ++i) EXPECT_EQ(played[i], kLevels[i]) << "campaign step " << i;
    for (size_t i = 1; i < kLevels.size(); ++i) EXPECT_EQ(environments[i - 1], "water") << "a campaign win stores water";

    // The pool: passes of 14 after the campaign's 13 wins; each pass holds every level once.
    const size_t poolStart = kLevels.size();
    // With 41 levels played, only the pass at played[14] to played[27] is complete: a second would
    // need 42. The 13 draws after it are covered by the spacing check below.
    for (size_t pass = 0; poolStart + (pass + 1) * kLevels.size() <= played.size(); ++pass) {
        std::set<std::string> seen(played.begin() + std::ptrdiff_t(poolStart + pass * kLevels.size()),
                                   played.begin() + std::ptrdiff_t(poolStart + (pass + 1) * kLevels.size()));
        EXPECT_EQ(seen.size(), kLevels.size()) << "pass " << pass;
    }
    // The first draws are compared with the end of the campaign too: draw 14 looks back at entries
    // 13 to 8, so the index never goes below zero.
    for (size_t i = poolStart; i < played.size(); ++i)
        for (size_t back = 1; back <= 6; ++back)
            EXPECT_NE(played[i], played[i - back]) << "draw " << i << " repeats the level " << back << " before";
    // The whole first pass chooses the sky.
    for (size_t w = poolStart - 1; w < poolStart - 1 + kLevels.size(); ++w) EXPECT_EQ(environments[w], "sky");

    // The last six, most recent first.
    std::list<int32_t> last = profile->GetLastLevels();
    ASSERT_EQ(last.size(), 6u);
    auto it = last.begin();
    // Entry 0 is the level now on, since the choice has already recorded it.
    for (size_t back = 0; back < 6; ++back, ++it) {
        const auto at = std::find(kLevels.begin(), kLevels.end(), played[played.size() - 1 - back]);
        EXPECT_EQ(*it, int32_t(at - kLevels.begin()));
    }
    EXPECT_EQ(store->GetInt("ARENAS_LOOP", 0), 3) << "one full pass and one begun";
    EXPECT_EQ(store->GetInt("COMP_LEVELS", 0), 40);
}

TEST_F(LevelOrder, ALostMatchLoadsTheSameLevelWithTheSameStart) {
    selector->LoadCurrentLevel();
    Loaded();
    Win();
    const auto first = stats.Events("level_start").back();
    // No choice is made here, so the stored index and win count stay at 1 and the event repeats
    // exactly.
    selector->LoadCurrentLevel();  // the results close after a loss
    EXPECT_EQ(Loaded(), "Level02_BRIDGE");
    EXPECT_EQ(stats.Events("level_start").back().params, first.params);
}

// Draws that could not end before: short lists, stale pools, duplicate names; each case plays
// on through twenty wins past the campaign.
TEST_F(LevelOrder, EveryDrawEndsWhateverTheListAndThePoolHold) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string pool;  // stored before the draws
    };
    // Lists of six names or fewer cannot avoid the last six levels, so a draw there has to accept
    // a repeat. The pool strings add names that match no level, an empty piece and a name given
    // twice.
    const std::vector<Case> cases = {
        {"five levels", {"Level01_ARENA", "Level02_BRIDGE", "Level03_CUBE", "Level04_CUBEPLUS", "Level05_EIGHT"}, ""},
        {"one level", {"Level01_ARENA"}, ""},
        {"a pool of names the list no longer has", {"Level01_ARENA", "Level02_BRIDGE"}, "Gone_A,Gone_B"},
        {"a pool of stale and live names", kLevels, "Gone_A,Level03_CUBE,,Level03_CUBE"},
        {"duplicate names", {"Level01_ARENA", "Level01_ARENA", "Level02_BRIDGE", "Level02_BRIDGE"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The store outlives the old selector, so the keys below are set again for each case. The
        // last index as MAX_LEVEL marks the campaign as finished: five names give 4.
        world->engine.Destroy(&selector->object());
        world->RunFrames(1);
        store->SetInt("MAX_LEVEL", int32_t(c.names.size()) - 1);
        store->SetInt("CUR_LEVEL", 0);
        store->SetString("LEVELS_POOL", c.pool);
        store->SetString("LAST_LEVELS", "");
        MakeSelector(c.names);
        std::set<std::string> reached;
        for (int win = 0; win < 20; ++win) {
            const std::string at = Win();
            reached.insert(at);
            // The default of -1 makes a missing key fail the range check, which also guards the
            // lookup below.
            const int i = store->GetInt("CUR_LEVEL", -1);
            ASSERT_TRUE(i >= 0 && i < int(c.names.size()));
            EXPECT_EQ(at, c.names[size_t(i)]);
            const std::string pool = store->GetString("LEVELS_POOL", "");
            EXPECT_EQ(pool.find("Gone"), std::string::npos) << "names without a level leave the pool";
        }
        // The set folds duplicates, so four entries with two names expect two scenes. Twenty wins
        // leave room for a stored pool of four pieces and then a full pass of fourteen.
        std::set<std::string> all(c.names.begin(), c.names.end());
        EXPECT_EQ(reached, all) << "every level comes round";
    }
}

TEST_F(LevelOrder, StoredValuesOutsideTheListAreBroughtBackInside) {
    struct Case {
        const char* what;
        int32_t current, max;
        std::string last;
        int32_t expectedIndex;
    };
    // The furthest level is first brought into 0 to 13, then the current one is held to it: 40
    // with 20 gives 13, and 99 with 5 gives 5. A negative index goes to the furthest level, so -3
    // with 2 gives 2, and with -7 it gives 0.
    const std::vector<Case> cases = {
        {"an index past a list that shrank", 40, 20, "", 13},
        {"an index past the list below the furthest level", 99, 5, "", 5},
        {"a negative index", -3, 2, "", 2},
        {"everything negative", -3, -7, "", 0},
        {"a last-levels list with unreadable and far pieces", 2, 2, "3,x,,4,99,-1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store->SetInt("CUR_LEVEL", c.current);
        store->SetInt("MAX_LEVEL", c.max);
        store->SetString("LAST_LEVELS", c.last);
        selector->LoadCurrentLevel();
        EXPECT_EQ(Loaded(), kLevels[size_t(c.expectedIndex)]);
        // The default of -100 differs from every index stored or expected here.
        EXPECT_EQ(store->GetInt("CUR_LEVEL", -100), c.expectedIndex) << "written back";
        EXPECT_EQ(Param(stats.Events("level_start").back(), "level_number"), std::to_string(c.expectedIndex));
    }
    // The next choice keeps only indices of the list in the last-levels list.
    store->SetInt("MAX_LEVEL", 13);
    selector->SelectNextLevel();
    for (int32_t i : profile->GetLastLevels()) EXPECT_TRUE(i >= 0 && i < 14) << i;
}

TEST_F(LevelOrder, CountersStopAtTheLargestValueInsteadOfWrapping) {
    // One more win would overflow a signed 32-bit value, so each counter has to hold at its limit.
    store->SetInt("COMP_LEVELS", INT32_MAX);
    store->SetInt("ARENAS_LOOP", INT32_MAX);
    store->SetInt("MAX_LEVEL", 13);
    store->SetInt("ARENA_T", INT32_MAX);
    EXPECT_EQ(selector->currentLevelNumber(), INT32_MAX);
    selector->SelectNextLevel();
    EXPECT_EQ(store->GetInt("COMP_LEVELS", 0), INT32_MAX);
    EXPECT_EQ(store->GetInt("ARENAS_LOOP", 0), INT32_MAX);
    EXPECT_EQ(store->GetInt("ARENA_T", 0), INT32_MAX);
    // A negative count still reads as level 1, where plain adding would give -9.
    store->SetInt("COMP_LEVELS", -10);
    EXPECT_EQ(selector->currentLevelNumber(), 1);
}

TEST_F(LevelOrder, AnEmptyListKeepsTheCurrentLevelAndLoadsNothing) {
    // The scene on is index 2 while the stored index is 4, so a load by the stored index or a
    // reset to the first level would both show.
    ASSERT_TRUE(world->engine.LoadSceneNow("Level03_CUBE"));
    selector->levelsNames.clear();
    store->SetInt("CUR_LEVEL", 4);
    selector->SelectNextLevel();
    selector->LoadCurrentLevel();
    EXPECT_EQ(Loaded(), "Level03_CUBE");
    EXPECT_EQ(store->GetInt("CUR_LEVEL", -1), 4);
    EXPECT_EQ(selector->currentLevelName(), "");
}

TEST_F(LevelOrder, TheSettingsOverrideLoadsItsLevelAfterReportingTheSavedOne) {
    assets.Write("resources/GameSettings.json", R"({"levelName": "Level05_EIGHT"})");
    // Drops any settings already read, so the rewritten record is the one used.
    game::GameSettings::ForgetInstance();
    store->SetString("ENV", "water");
    store->SetInt("CUR_LEVEL", 2);
    store->SetInt("MAX_LEVEL", 2);
    selector->LoadCurrentLevel();
    EXPECT_EQ(Loaded(), "Level05_EIGHT");
    EXPECT_EQ(Param(stats.Events("level_start").back(), "level_number"), "2");
    EXPECT_EQ(store->GetString("ENV", "?"), "water") << "the override keeps the stored environment";

    // An override that names no level of the list falls back to the saved one.
    selector->levelsNames = {"Level01_ARENA", "Level02_BRIDGE", "Level03_CUBE"};
    selector->LoadCurrentLevel();
    EXPECT_EQ(Loaded(), "Level03_CUBE");
}

TEST_F(LevelOrder, LevelNamesAndTheQuitFlush) {
    selector->levelsNames = {"Level11_CITY_01", "Plain"};
    // Only the part up to the first underscore is dropped, so later underscores stay; a name
    // without one is returned whole.
    EXPECT_EQ(selector->currentLevelName(), "CITY_01");
    store->SetInt("CUR_LEVEL", 1);
    EXPECT_EQ(selector->currentLevelName(), "Plain");
    // Leaves the quit as the only source of entries.
    stats.entries.clear();
    selector->OnQuit();
    ASSERT_EQ(stats.entries.size(), 1u);
    EXPECT_EQ(stats.entries[0].name, "flush");
}

TEST_F(LevelOrder, ALevelWithoutASceneIsALoggedErrorAndTheGameStays) {
    ASSERT_TRUE(world->engine.LoadSceneNow("Level01_ARENA"));
    // Index 1 is inside the list, so it is not corrected; the load fails because the folder has no
    // scene of that name.
    selector->levelsNames = {"Level01_ARENA", "Level99_NOWHERE"};
    store->SetInt("CUR_LEVEL", 1);
    store->SetInt("MAX_LEVEL", 1);
    test::LogCapture log;
    selector->LoadCurrentLevel();
    EXPECT_EQ(Loaded(), "Level01_ARENA");
    EXPECT_TRUE(log.Contains("Level99_NOWHERE"));
}

}  // namespace
