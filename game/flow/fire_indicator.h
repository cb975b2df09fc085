// An arc drawn by the "Sprite" shader on its object's sprite renderer, filled from a value that
// animation events or UI bindings hand to Fill by name. The arc shrinks as the value grows: 0
// shows the whole circle, 1 none.
#pragma once

#include <memory>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/render/material.h"

namespace game {

class FireIndicator : public eng::Component {
public:
    // The sprite renderer's own copy, so that filling one indicator leaves the shared material
    // and every other indicator as they are. Taken at creation.
    std::shared_ptr<eng::Material> arcMaterial;

    // Sets "_Arc1" to (1 - v) x 360 degrees. Values outside [0, 1] go through the same formula;
    // the shader shows nothing below 0 and the full circle above 360.
    void Fill(float v);

    void OnCreate() override;

    static void Describe(eng::Fields<FireIndicator>& f) { f.Method("Fill", &FireIndicator::Fill); }
};

}  // namespace game
