// The rect of a UI element inside its parent's rect. For a parent rect P, the anchor box spans
// P.min + anchor·P.size; the size is (anchorMax − anchorMin)·P.size + sizeDelta; the pivot sits
// at lerp(anchor box min, max, pivot) + anchoredPosition. The object's local scale and Z
// rotation apply about the pivot (a pop scales in place) and carry over to the children; its
// local position plays no part (anchoredPosition places the element).
#pragma once

#include <array>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/ui_geometry.h"

namespace eng {

class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    // Shorthands for the common set-ups.
    void SetStretch(Vec2 insetMin = {}, Vec2 insetMax = {});  // fills the parent, less the insets
    void SetPoint(Vec2 anchor, Vec2 position, Vec2 size);     // a fixed size at one anchor

    // Where this rect lies in a parent rect, and its pivot point, in the parent's layout space.
    UiBox Place(const UiBox& parent, Vec2* pivotPoint = nullptr) const;

    // Results of the last layout (a frame's layout runs before UI events and again before
    // drawing). The box is in this element's layout space, which ToPixels() maps to display pixels.
    const UiBox& Box() const { return box_; }
    const Affine2& ToPixels() const { return toPixels_; }
    Vec2 PivotPoint() const { return pivotPoint_; }
    std::array<Vec2, 4> PixelCorners() const;  // bottom-left, bottom-right, top-right, top-left
    Vec2 PixelCenter() const { return toPixels_.Apply(box_.Center()); }
    bool ContainsPixel(Vec2 pixel) const;
    // False until a layout has placed it (and while it is outside any active canvas).
    bool IsLaidOut() const { return laidOut_; }

    static void Describe(Fields<UiRect>& f);

private:
    friend class UiLayout;
    UiBox box_;
    Affine2 toPixels_;
    Vec2 pivotPoint_;
    bool laidOut_ = false;
};

}  // namespace eng
