/*
 * Parents the confetti to the camera, then disables the component and deactivates the object,
 * whether or not a camera was there.
 */
#include "game/flow/confetti.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace game {

void Confetti::OnAfterFrame() {
    if (eng::SceneObject* camera = mainCamera.get())
        transform().SetParent(&camera->transform(), true);
    else
        eng::Log::Warning("confetti '", object().Name(), "' has no camera to follow");
    SetEnabled(false);
    object().SetActive(false);
}

ENG_COMPONENT(Confetti);

}  // namespace game
