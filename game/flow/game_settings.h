// The game's one tuning record: speeds, forces, kick and knock-down rules, bot behaviour,
// block spawning and scattering, footprints, the follow camera and the stack sway.
//
// It is a record, not a component: the resource "GameSettings" (resources/GameSettings.json)
// holds its values. The field initialisers below are the defaults of a fresh record; the
// resource's values win for every field it lists. Nothing writes the fields at run time.
// Components that read it often keep GameSettings::instance() in a field named `settings`.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/assets/asset_database.h"
#include "engine/assets/reflect.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"

namespace game {

// The gameplay variant.
//   V1: stacks start empty; once the last bot is active the blocks are scattered over the
//       arena; a kick knocks its victim down when the attacker is at least twice as tall.
//   V2: every stack starts with charactersInitialBlocksAmount blocks; no blocks are
//       scattered; a kick knocks down when the two are within the pair's knock-down distance.
enum class GamePlayVersion : int32_t {
    V1 = 0,
    V2 = 1,
};

class GameSettings {
public:
    // Type of levelName. The value names are matched as text against level scene names, so
    // they must stay exactly as they are.
    enum class LevelId : int32_t {
        none = 0,
        Level01_ARENA = 1,
        Level02_BRIDGE = 2,
        Level03_CUBE = 3,
        Level04_CUBEPLUS = 4,
        Level05_EIGHT = 5,
        Level06_PLUS = 6,
        Level07_S = 7,
        Level08_SPINNER = 8,
        Level09_TRIANGLE = 9,
        Level10_TRIPLET = 10,
        Level11_CITY_01 = 11,
        Level12_BEACH = 12,
        Level13_MOVING_FENCE = 13,
        Level14_BOWTIE = 14,
    };

    // The shared record. Loaded from the resource "GameSettings" on the first call and kept
    // for the rest of the run (scene loads do not release it). When the resource cannot be
    // loaded the answer is null, nothing is kept, and the next call tries again; no record
    // with the defaults is made in that case.
    static GameSettings* instance();

    // Tests that run several engines with different asset folders drop the kept record here,
    // so the next instance() loads again.
    static void ForgetInstance();

    static void Describe(eng::Fields<GameSettings>& f);  // defined below, after the enum names

    // ---- Advertising and testing ----
    bool adsOff = false;                 // the ad manager switches itself off when set
    eng::Ref<eng::SceneObject> debText;  // a text label; read by nothing
    LevelId levelName = LevelId::none;   // not none: load the first level scene containing its name

    // ---- Stack layout ----
    // Local position of each stacked block relative to the block below it.
    eng::Vec3 BlocksSpawn_Offset{0.0f, 0.52f, 0.0f};

    // ---- Extra ----
    float charsSpeeds = 150.0f;                   // drive acceleration of a moving character
    std::shared_ptr<eng::Material> VizorDef;      // visor of a carried block (material 1)
    std::shared_ptr<eng::Material> VizorBlack;    // visor of a released block (material 1)
    std::shared_ptr<eng::Material> VizorWhite;    // head of a released block (material 0)
    float CameraStart_Offset = 6.81f;             // follow camera: base height and distance
    float CameraAdd_Offset = 0.09f;               // follow camera: share added per zoom unit above 1
    eng::Vec3 Crown_Pos{0.0f, 0.02f, 0.0f};       // crown's local position on each new parent
    eng::Vec3 Crown_Scale{0.03f, 0.03f, 0.03f};   // crown's local scale on each new parent

    // ---- Core game ----
    GamePlayVersion gamePlayVersion = GamePlayVersion::V1;

    // ---- Common character ----
    float userCharacterInitialKickPower = 10.0f;    // newtons, the player's base kick
    float botCharacterInitialKickPower = 9.0f;      // newtons, every bot's base kick
    float characterFieldOfView = 120.0f;            // degrees, full view angle of the eyes
    float userCharacterInitialSpeed = 0.5f;         // m/s, the player's speed cap
    float botCharacterInitialSpeed = 0.475f;        // m/s, every bot's speed cap
    float characterDragAmount = 2.0f;               // linear drag of every character body
    float userCharacterSpeedCheatingFactor = 0.05f; // "SpeedFactor" step per credited power
    int charactersInitialBlocksAmount = 5;          // V2: blocks on every stack at the start
    float characterKickBonusForBlocks = 0.025f;     // kick power share added per carried block

    // ---- Bottom kick ----
    float maxBottomKickWithoutAimingAngle = 45.0f;  // degrees; beyond it the kicker turns first
    float bottomKickUpForce = 1.0f;                 // upward part of the bottom kick's push

    // ---- Player's character ----
    float inputControllerRadius = 270.0f;  // pixels, the joystick's leash

    // ---- General bot movement ----
    int botExtraOpponentsAmount = 3;
    float botLookDistance = 1.0f;
    float botOrdinaryLookAroundCooldown = 2.0f;
    float botExtraLookAroundCooldown = 1.0f;
    float botOrdinaryLookAroundProbability = 0.5f;
    float botExtraLookAroundProbability = 0.75f;
    float botOrdinaryPursueProbability = 0.15f;
    float botExtraPursueProbability = 0.35f;
    float botGatherProbability = 0.5f;

    // ---- Bot pursuit ----
    float pursueTargetPredictionTime = 0.2f;
    float pursueTargetRefreshCooldown = 5.0f;
    float pursuePathRefreshCooldown = 0.1f;

    // ---- Bot wandering ----
    int wanderingPathLength = 10;

    // ---- Bot spawning ----
    float minBotsSpawnCooldown = 0.05f;
    float maxBotsSpawnCooldown = 0.15f;
    float userCharacterSafeRadius = 2.5f;

    // ---- Kicks ----
    float kickCooldown = 1.0f;
    float bottomKickCooldown = 0.5f;
    float maxKickDistance = 1.0f;
    float botKicksBotKnockDownDistance = 0.75f;
    float botKicksUserKnockDownDistance = 0.65f;
    float userKicksBotKnockDownDistance = 0.95f;

    // ---- Wake-up ----
    float wakeUpStartSpeed = 0.3f;          // compared with the squared speed
    float wakeUpManualRotationAngle = 5.0f; // degrees of tilt below which the body is set upright
    float wakeUpRotationForce = 0.5f;       // newtons per degree of remaining tilt

    // ---- Fence ----
    float fencePushForce = 2.0f;  // Fence::pushForce(), for blocks and bots
    float userFencePush = 1.0f;   // the same push for the player's character

    // ---- Footprints ----
    float stepsLifeTimeDuration = 3.0f;
    float stepsDisappearDuration = 2.0f;

    // ---- Blocks ----
    int maxBlockAtArena = 30;
    float minDistanceBetweenBlocks = 1.0f;
    float minDistanceBetweenBlocksAndCharacters = 1.0f;
    float blockThrowForce = 15.0f;
    float blockPushForce = 2.0f;   // also Block::pushForce()
    float stackDestroyForce = 5.0f;
    float blockJumpDelay = 0.1f;
    int blocksForKill = 2;

    // ---- Camera ----
    float cameraAdjustSpeed = 0.05f;  // zoom step per frame

    // ---- Stack animation ----
    float stackMaxBendSpeed = 10.0f;
    float stackMinBendSpeed = 1.0f;
    float stackMaxBendAngle = 5.0f;
    float stackMinBendAngle = 2.0f;
    int bendBlocksLimits = 5;
    float bendMaxAngleDecrease = 0.25f;
    float bendSpeedDecrease = 0.4f;

private:
    // The kept record; empty until the first successful load.
    inline static std::shared_ptr<GameSettings> self;
};

}  // namespace game

ENG_ENUM(game::GamePlayVersion, {"V1", game::GamePlayVersion::V1}, {"V2", game::GamePlayVersion::V2});

ENG_ENUM(game::GameSettings::LevelId,
         {"none", game::GameSettings::LevelId::none},
         {"Level01_ARENA", game::GameSettings::LevelId::Level01_ARENA},
         {"Level02_BRIDGE", game::GameSettings::LevelId::Level02_BRIDGE},
         {"Level03_CUBE", game::GameSettings::LevelId::Level03_CUBE},
         {"Level04_CUBEPLUS", game::GameSettings::LevelId::Level04_CUBEPLUS},
         {"Level05_EIGHT", game::GameSettings::LevelId::Level05_EIGHT},
         {"Level06_PLUS", game::GameSettings::LevelId::Level06_PLUS},
         {"Level07_S", game::GameSettings::LevelId::Level07_S},
         {"Level08_SPINNER", game::GameSettings::LevelId::Level08_SPINNER},
         {"Level09_TRIANGLE", game::GameSettings::LevelId::Level09_TRIANGLE},
         {"Level10_TRIPLET", game::GameSettings::LevelId::Level10_TRIPLET},
         {"Level11_CITY_01", game::GameSettings::LevelId::Level11_CITY_01},
         {"Level12_BEACH", game::GameSettings::LevelId::Level12_BEACH},
         {"Level13_MOVING_FENCE", game::GameSettings::LevelId::Level13_MOVING_FENCE},
         {"Level14_BOWTIE", game::GameSettings::LevelId::Level14_BOWTIE});

namespace game {

// Every field, by its exact name, in declaration order.
inline void GameSettings::Describe(eng::Fields<GameSettings>& f) {
    using S = GameSettings;
    f.Field("adsOff", &S::adsOff)
        .Field("debText", &S::debText)
        .Field("levelName", &S::levelName)
        .Field("BlocksSpawn_Offset", &S::BlocksSpawn_Offset)
        .Field("charsSpeeds", &S::charsSpeeds)
        .Field("VizorDef", &S::VizorDef)
        .Field("VizorBlack", &S::VizorBlack)
        .Field("VizorWhite", &S::VizorWhite)
        .Field("CameraStart_Offset", &S::CameraStart_Offset)
        .Field("CameraAdd_Offset", &S::CameraAdd_Offset)
        .Field("Crown_Pos", &S::Crown_Pos)
        .Field("Crown_Scale", &S::Crown_Scale)
        .Field("gamePlayVersion", &S::gamePlayVersion)
        .Field("userCharacterInitialKickPower", &S::userCharacterInitialKickPower)
        .Field("botCharacterInitialKickPower", &S::botCharacterInitialKickPower)
        .Field("characterFieldOfView", &S::characterFieldOfView)
        .Field("userCharacterInitialSpeed", &S::userCharacterInitialSpeed)
        .Field("botCharacterInitialSpeed", &S::botCharacterInitialSpeed)
        .Field("characterDragAmount", &S::characterDragAmount)
        .Field("userCharacterSpeedCheatingFactor", &S::userCharacterSpeedCheatingFactor)
        .Field("charactersInitialBlocksAmount", &S::charactersInitialBlocksAmount)
        .Field("characterKickBonusForBlocks", &S::characterKickBonusForBlocks)
        .Field("maxBottomKickWithoutAimingAngle", &S::maxBottomKickWithoutAimingAngle)
        .Field("bottomKickUpForce", &S::bottomKickUpForce)
        .Field("inputControllerRadius", &S::inputControllerRadius)
        .Field("botExtraOpponentsAmount", &S::botExtraOpponentsAmount)
        .Field("botLookDistance", &S::botLookDistance)
        .Field("botOrdinaryLookAroundCooldown", &S::botOrdinaryLookAroundCooldown)
        .Field("botExtraLookAroundCooldown", &S::botExtraLookAroundCooldown)
        .Field("botOrdinaryLookAroundProbability", &S::botOrdinaryLookAroundProbability)
        .Field("botExtraLookAroundProbability", &S::botExtraLookAroundProbability)
        .Field("botOrdinaryPursueProbability", &S::botOrdinaryPursueProbability)
        .Field("botExtraPursueProbability", &S::botExtraPursueProbability)
        .Field("botGatherProbability", &S::botGatherProbability)
        .Field("pursueTargetPredictionTime", &S::pursueTargetPredictionTime)
        .Field("pursueTargetRefreshCooldown", &S::pursueTargetRefreshCooldown)
        .Field("pursuePathRefreshCooldown", &S::pursuePathRefreshCooldown)
        .Field("wanderingPathLength", &S::wanderingPathLength)
        .Field("minBotsSpawnCooldown", &S::minBotsSpawnCooldown)
        .Field("maxBotsSpawnCooldown", &S::maxBotsSpawnCooldown)
        .Field("userCharacterSafeRadius", &S::userCharacterSafeRadius)
        .Field("kickCooldown", &S::kickCooldown)
        .Field("bottomKickCooldown", &S::bottomKickCooldown)
        .Field("maxKickDistance", &S::maxKickDistance)
        .Field("botKicksBotKnockDownDistance", &S::botKicksBotKnockDownDistance)
        .Field("botKicksUserKnockDownDistance", &S::botKicksUserKnockDownDistance)
        .Field("userKicksBotKnockDownDistance", &S::userKicksBotKnockDownDistance)
        .Field("wakeUpStartSpeed", &S::wakeUpStartSpeed)
        .Field("wakeUpManualRotationAngle", &S::wakeUpManualRotationAngle)
        .Field("wakeUpRotationForce", &S::wakeUpRotationForce)
        .Field("fencePushForce", &S::fencePushForce)
        .Field("userFencePush", &S::userFencePush)
        .Field("stepsLifeTimeDuration", &S::stepsLifeTimeDuration)
        .Field("stepsDisappearDuration", &S::stepsDisappearDuration)
        .Field("maxBlockAtArena", &S::maxBlockAtArena)
        .Field("minDistanceBetweenBlocks", &S::minDistanceBetweenBlocks)
        .Field("minDistanceBetweenBlocksAndCharacters", &S::minDistanceBetweenBlocksAndCharacters)
        .Field("blockThrowForce", &S::blockThrowForce)
        .Field("blockPushForce", &S::blockPushForce)
        .Field("stackDestroyForce", &S::stackDestroyForce)
        .Field("blockJumpDelay", &S::blockJumpDelay)
        .Field("blocksForKill", &S::blocksForKill)
        .Field("cameraAdjustSpeed", &S::cameraAdjustSpeed)
        .Field("stackMaxBendSpeed", &S::stackMaxBendSpeed)
        .Field("stackMinBendSpeed", &S::stackMinBendSpeed)
        .Field("stackMaxBendAngle", &S::stackMaxBendAngle)
        .Field("stackMinBendAngle", &S::stackMinBendAngle)
        .Field("bendBlocksLimits", &S::bendBlocksLimits)
        .Field("bendMaxAngleDecrease", &S::bendMaxAngleDecrease)
        .Field("bendSpeedDecrease", &S::bendSpeedDecrease);
}

}  // namespace game
