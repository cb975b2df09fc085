// The tuning record: the packaged resource, loading once, and a missing resource.
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/reflect.h"
#include "game/flow/game_settings.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

using game::GameSettings;

class GameCoreSettings : public ::testing::Test {
protected:
    GameCoreSettings() { GameSettings::ForgetInstance(); }
    // Drops whatever this test loaded or changed, such as blocksForKill set to 7, so that tests
    // outside this fixture do not inherit it.
    ~GameCoreSettings() override { GameSettings::ForgetInstance(); }
};

TEST_F(GameCoreSettings, PackagedResourceListsEveryFieldWithTheReferenceDefaults) {
    // The file is opened directly, since the loaded record no longer shows which keys were
    // present; an absent key would just leave the default.
    std::ifstream in(std::string(ARENA_SOURCE_ASSETS) + "/resources/GameSettings.json");
    ASSERT_TRUE(in.good());
    const eng::Json j = eng::Json::parse(in);
    // Sets compare both ways and ignore order: a field missing from the file fails, and so does a
    // key that names no field.
    std::set<std::string> described, stored;
    for (const auto& f : eng::TypeInfoOf<GameSettings>().fields) described.insert(f.name);
    for (auto it = j.begin(); it != j.end(); ++it) stored.insert(it.key());
    EXPECT_EQ(stored, described);

    test::World world(ARENA_SOURCE_ASSETS);
    const GameSettings* s = GameSettings::instance();
    ASSERT_NE(s, nullptr);
    // The record the code builds without a resource. Comparisons with it fail when the file and
    // the defaults drift apart, while the literals below also pin the number itself.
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

// The field names are the resource's keys and the editor's groups: every one, in order.
TEST_F(GameCoreSettings, FieldsAreDescribedByTheirExactNamesInOrder) {
    // A vector, unlike the sets in the test above, makes the order count: swapping two
    // neighbouring fields fails here even though the key sets still match.
    const std::vector<std::string> want = {
        "adsOff", "debText", "levelName", "BlocksSpawn_Offset", "charsSpeeds", "VizorDef", "VizorBlack",
        "VizorWhite", "CameraStart_Offset", "CameraAdd_Offset", "Crown_Pos", "Crown_Scale", "gamePlayVersion",
        "userCharacterInitialKickPower", "botCharacterInitialKickPower", "characterFieldOfView",
        "userCharacterInitialSpeed", "botCharacterInitialSpeed", "characterDragAmount",
        "userCharacterSpeedCheatingFactor", "charactersInitialBlocksAmount", "characterKickBonusForBlocks",
        "maxBottomKickWithoutAimingAngle", "bottomKickUpForce", "inputControllerRadius", "botExtraOpponentsAmount",
        "botLookDistance", "botOrdinaryLookAroundCooldown", "botExtraLookAroundCooldown",
        "botOrdinaryLookAroundProbability", "botExtraLookAroundProbability", "botOrdinaryPursueProbability",
        "botExtraPursueProbability", "botGatherProbability", "pursueTargetPredictionTime",
        "pursueTargetRefreshCooldown", "pursuePathRefreshCooldown", "wanderingPathLength", "minBotsSpawnCooldown",
        "maxBotsSpawnCooldown", "userCharacterSafeRadius", "kickCooldown", "bottomKickCooldown", "maxKickDistance",
        "botKicksBotKnockDownDistance", "botKicksUserKnockDownDistance", "userKicksBotKnockDownDistance",
        "wakeUpStartSpeed", "wakeUpManualRotationAngle", "wakeUpRotationForce", "fencePushForce", "userFencePush",
        "stepsLifeTimeDuration", "stepsDisappearDuration", "maxBlockAtArena", "minDistanceBetweenBlocks",
        "minDistanceBetweenBlocksAndCharacters", "blockThrowForce", "blockPushForce", "stackDestroyForce",
        "blockJumpDelay", "blocksForKill", "cameraAdjustSpeed", "stackMaxBendSpeed", "stackMinBendSpeed",
        "stackMaxBendAngle", "stackMinBendAngle", "bendBlocksLimits", "bendMaxAngleDecrease", "bendSpeedDecrease",
    };
    std::vector<std::string> described;
    for (const auto& f : eng::TypeInfoOf<GameSettings>().fields) described.push_back(f.name);
    EXPECT_EQ(described, want);
}

// Every number a fresh record carries, and the packaged resource, against the reference values.
TEST_F(GameCoreSettings, AFreshRecordAndThePackagedResourceCarryTheReferenceValues) {
    // A pointer to member lets one row be applied to more than one record, and the name is printed
    // when a value differs.
    struct FloatField {
        const char* name;
        float GameSettings::*field;
        float value;
    };
    // A separate type is needed because the member pointer carries the field's type, so a float
    // row cannot point at an int field.
    struct IntField {
        const char* name;
        int GameSettings::*field;
        int value;
    };
    using S = GameSettings;
    // Whole numbers such as 150 may stand here without a suffix: they are constants a float holds
    // exactly, so brace initialization does not treat them as narrowing. An int variable would be
    // rejected.
    const FloatField floats[] = {
        {"charsSpeeds", &S::charsSpeeds, 150},
        {"CameraStart_Offset", &S::CameraStart_Offset, 6.81f},
        {"CameraAdd_Offset", &S::CameraAdd_Offset, 0.09f},
        {"userCharacterInitialKickPower", &S::userCharacterInitialKickPower, 10},
        {"botCharacterInitialKickPower", &S::botCharacterInitialKickPower, 9},
        {"characterFieldOfView", &S::characterFieldOfView, 120},
        {"userCharacterInitialSpeed", &S::userCharacterInitialSpeed, 0.5f},
        {"botCharacterInitialSpeed", &S::botCharacterInitialSpeed, 0.475f},
        {"characterDragAmount", &S::characterDragAmount, 2},
        {"userCharacterSpeedCheatingFactor", &S::userCharacterSpeedCheatingFactor, 0.05f},
        {"characterKickBonusForBlocks", &S::characterKickBonusForBlocks, 0.025f},
        {"maxBottomKickWithoutAimingAngle", &S::maxBottomKickWithoutAimingAngle, 45},
        {"bottomKickUpForce", &S::bottomKickUpForce, 1},
        {"inputControllerRadius", &S::inputControllerRadius, 270},
        {"botLookDistance", &S::botLookDistance, 1},
        {"botOrdinaryLookAroundCooldown", &S::botOrdinaryLookAroundCooldown, 2},
        {"botExtraLookAroundCooldown", &S::botExtraLookAroundCooldown, 1},
        {"botOrdinaryLookAroundProbability", &S::botOrdinaryLookAroundProbability, 0.5f},
        {"botExtraLookAroundProbability", &S::botExtraLookAroundProbability, 0.75f},
        {"botOrdinaryPursueProbability", &S::botOrdinaryPursueProbability, 0.15f},
        {"botExtraPursueProbability", &S::botExtraPursueProbability, 0.35f},
        {"botGatherProbability", &S::botGatherProbability, 0.5f},
        {"pursueTargetPredictionTime", &S::pursueTargetPredictionTime, 0.2f},
        {"pursueTargetRefreshCooldown", &S::pursueTargetRefreshCooldown, 5},
        {"pursuePathRefreshCooldown", &S::pursuePathRefreshCooldown, 0.1f},
        {"minBotsSpawnCooldown", &S::minBotsSpawnCooldown, 0.05f},
        {"maxBotsSpawnCooldown", &S::maxBotsSpawnCooldown, 0.15f},
        {"userCharacterSafeRadius", &S::userCharacterSafeRadius, 2.5f},
        {"kickCooldown", &S::kickCooldown, 1},
        {"bottomKickCooldown", &S::bottomKickCooldown, 0.5f},
        {"maxKickDistance", &S::maxKickDistance, 1},
        {"botKicksBotKnockDownDistance", &S::botKicksBotKnockDownDistance, 0.75f},
        {"botKicksUserKnockDownDistance", &S::botKicksUserKnockDownDistance, 0.65f},
        {"userKicksBotKnockDownDistance", &S::userKicksBotKnockDownDistance, 0.95f},
        {"wakeUpStartSpeed", &S::wakeUpStartSpeed, 0.3f},
        {"wakeUpManualRotationAngle", &S::wakeUpManualRotationAngle, 5},
        {"wakeUpRotationForce", &S::wakeUpRotationForce, 0.5f},
        {"fencePushForce", &S::fencePushForce, 2},
        {"userFencePush", &S::userFencePush, 1},
        {"stepsLifeTimeDuration", &S::stepsLifeTimeDuration, 3},
        {"stepsDisappearDuration", &S::stepsDisappearDuration, 2},
        {"minDistanceBetweenBlocks", &S::minDistanceBetweenBlocks, 1},
        {"minDistanceBetweenBlocksAndCharacters", &S::minDistanceBetweenBlocksAndCharacters, 1},
        {"blockThrowForce", &S::blockThrowForce, 15},
        {"blockPushForce", &S::blockPushForce, 2},
        {"stackDestroyForce", &S::stackDestroyForce, 5},
        {"blockJumpDelay", &S::blockJumpDelay, 0.1f},
        {"cameraAdjustSpeed", &S::cameraAdjustSpeed, 0.05f},
        {"stackMaxBendSpeed", &S::stackMaxBendSpeed, 10},
        {"stackMinBendSpeed", &S::stackMinBendSpeed, 1},
        {"stackMaxBendAngle", &S::stackMaxBendAngle, 5},
        {"stackMinBendAngle", &S::stackMinBendAngle, 2},
        {"bendMaxAngleDecrease", &S::bendMaxAngleDecrease, 0.25f},
        {"bendSpeedDecrease", &S::bendSpeedDecrease, 0.4f},
    };
    const IntField ints[] = {
        {"charactersInitialBlocksAmount", &S::charactersInitialBlocksAmount, 5},
        {"botExtraOpponentsAmount", &S::botExtraOpponentsAmount, 3},
        {"wanderingPathLength", &S::wanderingPathLength, 10},
        {"maxBlockAtArena", &S::maxBlockAtArena, 30},
        {"blocksForKill", &S::blocksForKill, 2},
        {"bendBlocksLimits", &S::bendBlocksLimits, 5},
    };

    test::World world(ARENA_SOURCE_ASSETS);
    const GameSettings* packaged = GameSettings::instance();
    ASSERT_NE(packaged, nullptr);
    const GameSettings fresh;
    // Both elements must have the same pointer type for the braced list to compile, and they do
    // because both are pointers to const. Each value is thus checked twice: in the defaults and
    // after the load.
    for (const GameSettings* s : {&fresh, packaged}) {
        const char* which = s == &fresh ? "fresh" : "packaged";
        // The float comparison allows a few units in the last place, so 0.475 read from JSON text
        // need not match the literal bit for bit.
        for (const FloatField& f : floats) EXPECT_FLOAT_EQ(s->*f.field, f.value) << which << " " << f.name;
        for (const IntField& f : ints) EXPECT_EQ(s->*f.field, f.value) << which << " " << f.name;
        EXPECT_FALSE(s->adsOff) << which;
        EXPECT_EQ(s->debText.get(), nullptr) << which;
        EXPECT_EQ(s->levelName, GameSettings::LevelId::none) << which;
        EXPECT_EQ(s->gamePlayVersion, game::GamePlayVersion::V1) << which;
        EXPECT_EQ(s->BlocksSpawn_Offset, eng::Vec3(0, 0.52f, 0)) << which;
        EXPECT_EQ(s->Crown_Pos, eng::Vec3(0, 0.02f, 0)) << which;
        EXPECT_EQ(s->Crown_Scale, eng::Vec3(0.03f, 0.03f, 0.03f)) << which;
        EXPECT_EQ(s->VizorDef, nullptr) << which;
        EXPECT_EQ(s->VizorBlack, nullptr) << which;
        EXPECT_EQ(s->VizorWhite, nullptr) << which;
    }
}

// The level selection matches a level value's name against scene names, so the names and
// numbers of both enums are part of the resource format.
TEST_F(GameCoreSettings, EnumValuesKeepTheirNamesAndNumbers) {
    // The position in the table is the enum number: index 13 must be named Level13_MOVING_FENCE. A
    // level inserted in the middle would shift the ones after it and fail here.
    const char* levels[] = {"none",           "Level01_ARENA",    "Level02_BRIDGE",   "Level03_CUBE",
                            "Level04_CUBEPLUS", "Level05_EIGHT",  "Level06_PLUS",     "Level07_S",
                            "Level08_SPINNER", "Level09_TRIANGLE", "Level10_TRIPLET", "Level11_CITY_01",
                            "Level12_BEACH",  "Level13_MOVING_FENCE", "Level14_BOWTIE"};
    // 15 is the table's length, none plus fourteen levels, and has to grow with it.
    for (int i = 0; i < 15; ++i)
        EXPECT_STREQ(eng::EnumName(static_cast<GameSettings::LevelId>(i)), levels[i]) << i;
    EXPECT_STREQ(eng::EnumName(game::GamePlayVersion::V1), "V1");
    EXPECT_STREQ(eng::EnumName(game::GamePlayVersion::V2), "V2");
    EXPECT_EQ(static_cast<int>(game::GamePlayVersion::V2), 1);

    // Read from the resource by name.
    test::TempDir dir;
    // The folder becomes a project of its own, so the world built on it finds this resource and
    // not the packaged one.
    dir.Write("project.json", R"({"appId": "settings-enum-test"})");
    dir.Write("resources/GameSettings.json", R"({"levelName": "Level13_MOVING_FENCE"})");
    test::World world(dir.Path());
    const GameSettings* s = GameSettings::instance();
    ASSERT_NE(s, nullptr);
    // The file holds the name and the field holds the number, so this ties the two together:
    // Level13_MOVING_FENCE reads as 13, not as the default none.
    EXPECT_EQ(static_cast<int>(s->levelName), 13);
}

TEST_F(GameCoreSettings, LoadsOnceAndKeepsTheRecord) {
    test::World world(ARENA_SOURCE_ASSETS);
    GameSettings* first = GameSettings::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GameSettings::instance(), first);
    first->blocksForKill = 7;  // a kept record is the same object, not a reload
    // A second load would bring back the packaged value 2.
    EXPECT_EQ(GameSettings::instance()->blocksForKill, 7);
}

TEST_F(GameCoreSettings, MissingResourceGivesNothingAndTheNextReadTriesAgain) {
    test::TempDir dir;
    dir.Write("project.json", R"({"appId": "settings-test"})");
    test::World world(dir.Path());
    test::LogCapture log;
    EXPECT_EQ(GameSettings::instance(), nullptr);
    EXPECT_EQ(GameSettings::instance(), nullptr);
    EXPECT_TRUE(log.Contains("GameSettings"));

    // Written while the same world is running and without ForgetInstance: after two null results
    // the next call has to look at the folder again.
    dir.Write("resources/GameSettings.json", R"({"blocksForKill": 4, "gamePlayVersion": "V2"})");
    const GameSettings* s = GameSettings::instance();
    ASSERT_NE(s, nullptr);
    // 4 differs from the default 2, and V2 from the default V1, so neither check can pass by
    // falling back to a default.
    EXPECT_EQ(s->blocksForKill, 4);
    EXPECT_EQ(s->gamePlayVersion, game::GamePlayVersion::V2);
    EXPECT_FLOAT_EQ(s->charsSpeeds, 150.0f);  // fields the resource leaves out keep their defaults
}

// A number the settings cannot hold fails the read with the file and the JSON path: a double's
// overflow (even as the whole five-byte file), a float or an int field's range. Nothing is kept,
// and the mended file loads on the next read.
TEST_F(GameCoreSettings, NumbersTheFieldsCannotHoldFailTheReadWithTheFileAndPath) {
    struct Case {
        const char* text;
        const char* error;  // after the file name
    };
    // Limits decide the message. 1e309 is past a double's largest value, about 1.8e308, and is
    // quoted in the error; 1e39 fits a double but not a float, which ends near 3.4e38, and is
    // expected without the number. For an int field the spelling matters: 3e9 is refused as no
    // integer, while 3000000000 is an integer above 2147483647. The path is $ for the document
    // itself, and the [1] in Crown_Pos counts from zero.
    const Case cases[] = {
        {"1e309", "$: number out of range (1e309)"},
        {R"({"charsSpeeds": 1e309})", "$.charsSpeeds: number out of range (1e309)"},
        {R"({"charsSpeeds": -1e309})", "$.charsSpeeds: number out of range (-1e309)"},
        {R"({"charsSpeeds": 1e39})", "$.charsSpeeds: number out of range"},
        {R"({"Crown_Pos": [0, 2e308, 0]})", "$.Crown_Pos[1]: number out of range (2e308)"},
        {R"({"maxBlockAtArena": 3e9})", "$.maxBlockAtArena: expected integer, found number"},
        {R"({"maxBlockAtArena": -3e9})", "$.maxBlockAtArena: expected integer, found number"},
        {R"({"maxBlockAtArena": 3000000000})", "$.maxBlockAtArena: integer out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The pass before this one ended with a kept record, and the fixture clears just between
        // tests, so without this the bad file would not be read.
        GameSettings::ForgetInstance();
        test::TempDir dir;
        dir.Write("project.json", R"({"appId": "settings-test"})");
        dir.Write("resources/GameSettings.json", c.text);
        test::World world(dir.Path());
        // Created after the world, so that the single error counted below comes from the read.
        test::LogCapture log;
        EXPECT_EQ(GameSettings::instance(), nullptr);
        // One error exactly: a failure reported at two levels of the load would count as two.
        // Stopping here also keeps lines.back() below from being used on an empty log.
        ASSERT_EQ(log.Count(eng::LogLevel::Error), 1);
        const std::string want = dir / "resources/GameSettings.json" + ": " + c.error;
        EXPECT_TRUE(log.Contains(want)) << log.lines.back().text;

        // The mended file sits at the same path in the same world. 12 is not the default 30, so
        // the value below shows that this text was read.
        dir.Write("resources/GameSettings.json", R"({"maxBlockAtArena": 12})");
        const GameSettings* s = GameSettings::instance();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->maxBlockAtArena, 12);
        // Once kept, the record stays whatever becomes of the file.
        dir.Write("resources/GameSettings.json", c.text);
        // The pointer is the same although the file is broken again: a kept record is returned
        // without reading the resource.
        EXPECT_EQ(GameSettings::instance(), s);
    }
}

}  // namespace
