// A character's footprints: at each leg step over arena ground it shows the next footprint
// of its ring under that foot, flat on the floor and turned to the trail's heading.
#pragma once

#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "game/arena/step.h"
#include "game/character_parts/character_animations_events.h"

namespace game {

class CharacterTrail : public eng::Component {
public:
    // ---- set in the scene ----
    std::vector<eng::Ref<Step>> steps;                     // the ring; at least one
    eng::Ref<CharacterAnimationsEvents> animationsEvents;  // the character's events
    eng::Ref<eng::SceneObject> leftLeg;                    // left foot
    eng::Ref<eng::SceneObject> rightLeg;                   // right foot

    int nextStep = 0;  // ring index of the next footprint

    void OnLeftStep();
    void OnRightStep();
    // The ring's oldest footprint moves to the new place.
    void PlaceStep(eng::Vec3 position);

    // Never unsubscribes: events hold the trail weakly and skip it once destroyed.
    void OnStart() override;

    static void Describe(eng::Fields<CharacterTrail>& f) {
        f.Field("steps", &CharacterTrail::steps)
            .Field("animationsEvents", &CharacterTrail::animationsEvents)
            .Field("leftLeg", &CharacterTrail::leftLeg)
            .Field("rightLeg", &CharacterTrail::rightLeg);
    }
};

}  // namespace game
