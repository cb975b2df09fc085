// A screen-space canvas: the root of a UI hierarchy, filling the display. Its scale follows the
// display size against a reference resolution, leaning on width (match 0) or height (match 1):
//   s = 2^((1 − m)·log2(W / W_ref) + m·log2(H / H_ref)),
// and it measures (W / s) × (H / s) canvas units. Canvases draw by sort order, then scene order.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class Canvas : public Component {
public:
    Vec2 referenceResolution{1080, 1920};
    float match = 0.5f;
    int sortOrder = 0;

    // Pixels per canvas unit for a display of width × height pixels. A reference size or display
    // size that is not positive gives 1; match is clamped to [0, 1].
    static float ScaleFor(Vec2 reference, float match, int width, int height);
    float ScaleFor(int width, int height) const { return ScaleFor(referenceResolution, match, width, height); }

    // As of the last layout.
    float Scale() const { return scale_; }
    Vec2 Size() const { return size_; }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Fields<Canvas>& f);

private:
    friend class UiLayout;
    float scale_ = 1;
    Vec2 size_;
};

}  // namespace eng
