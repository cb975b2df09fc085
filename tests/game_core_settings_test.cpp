// The tuning record: the packaged resource, loading once, and a missing resource.
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/reflect.h"
#include "game/flow/game_settings.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

using game::GameSettings;

// Checks that the settings record agrees with its JSON resource and that its shared instance is
// loaded on demand. The instance outlives a single test, so the fixture forgets it before and
// after each one; otherwise a value changed in one test would show up in the next. Each test
// builds a World on an asset folder first and only then reads the instance, which is filled from
// that folder. The World is local to the test body, so it is already gone when the fixture's
// destructor runs.
class GameCoreSettings : public ::testing::Test {
protected:
    GameCoreSettings() { GameSettings::ForgetInstance(); }
    ~GameCoreSettings() override { GameSettings::ForgetInstance(); }
};

TEST_F(GameCoreSettings, PackagedResourceListsEveryFieldWithTheReferenceDefaults) {
    std::ifstream in(std::string(ARENA_SOURCE_ASSETS) + "/resources/GameSettings.json");
    ASSERT_TRUE(in.good());
    const eng::Json j = eng::Json::parse(in);
    std::set<std::string> described, stored;
    for (const auto& f : eng::TypeInfoOf<GameSettings>().fields) described.insert(f.name);
    for (auto it = j.begin(); it != j.end(); ++it) stored.insert(it.key());
    // Equality fails both ways: for a reflected field the JSON lacks and for a JSON key no field
    // claims. Sets ignore the order of keys in the file.
    EXPECT_EQ(stored, described);

    test::World world(ARENA_SOURCE_ASSETS);
    const GameSettings* s = GameSettings::instance();
    ASSERT_NE(s, nullptr);
    // Never touches the resource, so it holds the defaults from code. Checks against it follow a
    // changed default, while those against literals pin the number itself.
    const GameSettings fresh;
    // One field of every kind, and the ones the character core leans on.
    EXPECT_EQ(s->levelName, fresh.levelName);
    EXPECT_EQ(s->gamePlayVersion, game::GamePlayVersion::V1);
    EXPECT_EQ(s->BlocksSpawn_Offset, fresh.BlocksSpawn_Offset);
    EXPECT_EQ(s->Crown_Pos, fresh.Crown_Pos);
    EXPECT_EQ(s->Crown_Scale, fresh.Crown_Scale);
    EXPECT_EQ(s->adsOff, fresh.adsOff);
    EXPECT_EQ(s->VizorDef, nullptr);
    EXPECT_FLOAT_EQ(s->charsSpeeds, fresh.charsSpeeds);
    EXPECT_FLOAT_EQ(s->userCharacterInitialKickPower, 10.0f);
    EXPECT_FLOAT_EQ(s->botCharacterInitialKickPower, 9.0f);
    EXPECT_FLOAT_EQ(s->userCharacterInitialSpeed, 0.5f);
    EXPECT_FLOAT_EQ(s->botCharacterInitialSpeed, 0.475f);
    EXPECT_FLOAT_EQ(s->characterKickBonusForBlocks, 0.025f);
    EXPECT_FLOAT_EQ(s->userKicksBotKnockDownDistance, fresh.userKicksBotKnockDownDistance);
    EXPECT_FLOAT_EQ(s->wakeUpStartSpeed, fresh.wakeUpStartSpeed);
    EXPECT_EQ(s->blocksForKill, 2);
    EXPECT_EQ(s->charactersInitialBlocksAmount, 5);
    EXPECT_FLOAT_EQ(s->bendSpeedDecrease, fresh.bendSpeedDecrease);
}

TEST_F(GameCoreSettings, LoadsOnceAndKeepsTheRecord) {
    test::World world(ARENA_SOURCE_ASSETS);
    GameSettings* first = GameSettings::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GameSettings::instance(), first);
    first->blocksForKill = 7;  // a kept record is the same object, not a reload
    EXPECT_EQ(GameSettings::instance()->blocksForKill, 7);
}

TEST_F(GameCoreSettings, MissingResourceGivesNothingAndTheNextReadTriesAgain) {
    test::TempDir dir;
    dir.Write("project.json", R"({"appId": "settings-test"})");
    test::World world(dir.Path());
    // Capturing starts before the first read, since that read is expected to log the failure.
    test::LogCapture log;
    EXPECT_EQ(GameSettings::instance(), nullptr);
    EXPECT_EQ(GameSettings::instance(), nullptr);
    EXPECT_TRUE(log.Contains("GameSettings"));

    // Written while the same World is running: the two failed reads above must not have been
    // remembered as a final answer.
    dir.Write("resources/GameSettings.json", R"({"blocksForKill": 4, "gamePlayVersion": "V2"})");
    const GameSettings* s = GameSettings::instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->blocksForKill, 4);
    EXPECT_EQ(s->gamePlayVersion, game::GamePlayVersion::V2);
    EXPECT_FLOAT_EQ(s->charsSpeeds, 150.0f);  // fields the resource leaves out keep their defaults
}

}  // namespace
