// The victory confetti of a level scene. It is laid out in the scene wherever is handy and
// moves itself under the camera once the scene has run its first frame, so that it follows the
// player's view and framing; then it hides until the results screen shows it after a win.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"

namespace game {

class Confetti : public eng::Component {
public:
    eng::Ref<eng::SceneObject> mainCamera;  // set in the scene: the camera's object

    // Runs once: after the first frame the camera has its start pose, so the confetti keeps
    // the world pose it was laid out with relative to that. The component then switches itself
    // off, so showing the object again later does not hide it again. Without a camera the
    // confetti is still put away, rather than showing where it was laid out.
    void OnAfterFrame() override;

    static void Describe(eng::Fields<Confetti>& f) { f.Field("mainCamera", &Confetti::mainCamera); }
};

}  // namespace game
