// The splash shown wherever something enters the water. Every splash is made in advance, a
// batch per frame, so that showing one never creates an object mid-match; each is used once.
#pragma once

#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

namespace eng {
class Collider;
}

namespace game {

class Water : public eng::Component {
public:
    static constexpr int splashesPerPass = 20;
    static constexpr int poolTarget = 200;           // filling stops once this many wait
    static constexpr double splashLifetime = 3.0;    // seconds a shown splash lives

    // ---- set in the scene ----
    eng::Ref<eng::SceneObject> splashTemplate;  // expected inactive: a splash shows when activated

    // ---- run-time state ----
    // Made and not yet used, last made on top; they wait as children of the water.
    std::vector<eng::Ref<eng::SceneObject>> splashPool;

    // Fills the pool a batch per frame until a pass finds it full.
    eng::Routine FillSplashPool();

    void OnCreate() override;
    // Any collider, of any tag, shows its own splash at the water's height.
    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::Fields<Water>& f) { f.Field("splashTemplate", &Water::splashTemplate); }
};

}  // namespace game
