// The player's fighter: a Character that also drives the follow camera (after every frame),
// stops it when the character falls or wins, comes back on a revive, and makes the phone
// vibrate when one of its kicks lands.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "game/characters/character.h"

namespace game {

class UserCharacter : public Character {
public:
    eng::Ref<eng::SceneObject> mainCamera;    // set in the scene: the camera's object
    eng::Ref<eng::SceneObject> cameraTarget;  // set in the scene: the point kept in view
    bool followCamera = true;                 // the camera follows only while set
    float cameraLevel = 0.0f;                 // smoothed stack level behind the camera distance

    // Camera following on, activity Idle, name label shown. Called by the revive flow after
    // it has placed the character.
    void Revive();

    // ---- Character slots ----
    // Character's creation step, then cameraLevel := height().
    void OnCreate() override;
    // followCamera := false, then Character's.
    void HandleFallenDown(int carriedBlocks) override;
    // Character's, one camera step, then followCamera := false.
    void SetWinner() override;
    // Character's (nothing), then one rigid haptic impact.
    void HandleKickAtVictim() override;

    void OnAfterFrame() override;  // CameraStep

    static void Describe(eng::Fields<UserCharacter>& f) {
        f.Base<Character>()
            .Field("mainCamera", &UserCharacter::mainCamera)
            .Field("cameraTarget", &UserCharacter::cameraTarget);
    }

private:
    // The follow camera: steps cameraLevel towards height - 5 and puts mainCamera at
    // cameraTarget + (0, K, -K). Does nothing while followCamera is off.
    void CameraStep();
};

}  // namespace game
