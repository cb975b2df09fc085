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

    // Called by the revive flow after it has placed the character, which then waits in
    // Idle until play resumes.
    void Revive();

    // ---- Character slots ----
    void OnCreate() override;
    // The camera stops before the fall is announced.
    void HandleFallenDown(int carriedBlocks) override;
    // The camera takes one last step, then stays where the win found it.
    void SetWinner() override;
    void HandleKickAtVictim() override;

    // After the frame's motion, so the camera sees where the character ended up.
    void OnAfterFrame() override;

    static void Describe(eng::Fields<UserCharacter>& f) {
        f.Base<Character>()
            .Field("mainCamera", &UserCharacter::mainCamera)
            .Field("cameraTarget", &UserCharacter::cameraTarget);
    }

private:
    // The camera climbs and backs off as the stack grows, by one fixed step of cameraLevel
    // per frame, always looking down at 45 degrees from behind the target.
    void CameraStep();
};

}  // namespace game
