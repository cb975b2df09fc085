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

    // Colours its own material black at alpha 0.1, moves to the world pose, detaches from
    // its parent (keeping the world pose), activates itself and starts Expire().
    void ShowAt(eng::Vec3 position, eng::Quat rotation);
    // Waits stepsLifeTimeDuration, then fades the alpha to 0 over stepsDisappearDuration
    // with Hide as the completion callback (stored in fadeTween).
    eng::Routine Expire();
    // Deactivates the footprint and clears fadeTween.
    void Hide();

    void OnCreate() override;   // first wake: settings := GameSettings::instance()
    void OnDestroy() override;  // kills a running fade without completing it

private:
    eng::RoutineHandle expiry_;  // the expiry of the latest show
};

}  // namespace game
