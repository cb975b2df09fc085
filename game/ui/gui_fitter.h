// Keeps the screens usable on very narrow portrait displays: below a width-to-height ratio of
// 1:2 the canvas follows the reference height a little more (match 0.6), so that the layout
// made for a 9:16 phone does not run off the sides. Checked once, when the canvas is created.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"

namespace game {

class GuiFitter : public eng::Component {
public:
    static constexpr float kNarrowRatio = 0.5f;
    static constexpr float kNarrowMatch = 0.6f;

    // Sits on the object that carries the canvas and its scaling.
    void OnCreate() override;

    static void Describe(eng::Fields<GuiFitter>&) {}
};

}  // namespace game
