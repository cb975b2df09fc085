// One footprint mark: a flat mesh left on the arena floor. Shown by a character's footprint
// trail, it stays faint for a while, fades out and hides itself. Footprints are pooled by
// the trail, so ShowAt accepts one in any state (never shown, hidden, or still showing).
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"

namespace game {

class GameSettings;

class Step : public eng::Component {
public:
    eng::Ref<eng::MeshRenderer> stepRenderer;  // own renderer, fetched at a show that finds it missing
    eng::Tween fadeTween;                      // the running fade, or empty
    GameSettings* settings = nullptr;          // taken when the footprint first wakes

    void ShowAt(eng::Vec3 position, eng::Quat rotation);
    // The footprint's life: faint for stepsLifeTimeDuration, then fading out over
    // stepsDisappearDuration.
    eng::Routine Expire();
    void Hide();

    void OnCreate() override;
    void OnDestroy() override;  // kills a running fade without completing it

private:
    eng::RoutineHandle expiry_;  // the expiry of the latest show
};

}  // namespace game
