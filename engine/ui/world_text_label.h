// A text label drawn in the world at its transform's pose and scale: names above characters,
// power figures over blocks. The label lays out in its own plane, `size` label units across,
// each label unit `worldScale` world units (at scale 1); the pivot sits at the transform.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/label_content.h"

namespace eng {

class WorldTextLabel : public Component, public LabelContent {
public:
    Color color = Color::White();
    Vec2 size{400, 60};
    Vec2 pivot{0.5f, 0.5f};
    float worldScale = 0.01f;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Fields<WorldTextLabel>& f);
};

}  // namespace eng
