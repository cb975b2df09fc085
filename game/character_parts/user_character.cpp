#include "game/character_parts/user_character.h"

#include <cmath>

#include "game/characters/character_physics.h"
#include "game/flow/game_settings.h"
#include "platform/services/haptics.h"
#include "platform/services/services.h"

namespace game {

namespace {

// The camera rests while its level is this close to where it is heading.
constexpr float kCameraLevelTolerance = 0.1f;
// Up to this height the camera keeps its base distance.
constexpr int kCameraRestHeight = 6;
// The level the camera heads for is the height less this.
constexpr int kCameraLevelOffset = 5;

}  // namespace

void UserCharacter::Revive() {
    followCamera = true;
    if (CharacterPhysics* p = physics()) p->SetActivity(Activity::Idle);
    ShowName(true);
}

void UserCharacter::OnCreate() {
    Character::OnCreate();
    cameraLevel = float(height());
}

void UserCharacter::HandleFallenDown(int carriedBlocks) {
    // The camera stops before anyone hears of the fall.
    followCamera = false;
    Character::HandleFallenDown(carriedBlocks);
}

void UserCharacter::SetWinner() {
    Character::SetWinner();
    CameraStep();
    followCamera = false;
}

void UserCharacter::HandleKickAtVictim() {
    Character::HandleKickAtVictim();
    eng::Services::Haptics().Impact(eng::HapticImpact::Rigid);
}

void UserCharacter::OnAfterFrame() { CameraStep(); }

void UserCharacter::CameraStep() {
    if (!followCamera) return;
    const GameSettings* s = gameSettings() ? gameSettings() : GameSettings::instance();
    if (!s) return;

    const int h = height();
    const float target = float(h - kCameraLevelOffset);
    float level = cameraLevel;
    const bool tall = h > kCameraRestHeight;
    const bool resting = std::fabs(level - 1.0f) <= kCameraLevelTolerance;
    // One fixed step per frame towards the target, stopping at the first value close to it.
    if ((tall || !resting) && std::fabs(level - target) > kCameraLevelTolerance) {
        level = level > target ? level - s->cameraAdjustSpeed : level + s->cameraAdjustSpeed;
        cameraLevel = level;
    }

    const float base = s->CameraStart_Offset;
    const bool atRest = !tall && std::fabs(level - 1.0f) <= kCameraLevelTolerance;
    const float distance = atRest ? base + base * (level - 1.0f)
                                  : base + base * (level - 1.0f) * s->CameraAdd_Offset;

    if (!mainCamera || !cameraTarget) return;
    mainCamera->transform().SetPosition(cameraTarget->transform().Position() + eng::Vec3(0.0f, distance, -distance));
}

ENG_COMPONENT(UserCharacter);

}  // namespace game
