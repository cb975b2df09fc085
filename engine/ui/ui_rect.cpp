/*
 * Turns anchors, pivot and offsets into a box within a parent box, and answers pixel queries from
 * the result that the layout pass stored. Place is pure arithmetic on the fields, while
 * PixelCorners and ContainsPixel read the stored box and matrix, so field changes reach them after
 * the next layout.
 */
#include "engine/ui/ui_rect.h"

namespace eng {

ENG_COMPONENT(UiRect);

void UiRect::Describe(Fields<UiRect>& f) {
    f.Field("anchorMin", &UiRect::anchorMin)
        .Field("anchorMax", &UiRect::anchorMax)
        .Field("pivot", &UiRect::pivot)
        .Field("anchoredPosition", &UiRect::anchoredPosition)
        .Field("sizeDelta", &UiRect::sizeDelta);
}

// With x insets 10 and 30 in a parent 100 wide, sizeDelta is -40 and the position -10: the width
// is 60, the pivot lands at 40, and the box runs from 10 to 70.
void UiRect::SetStretch(Vec2 insetMin, Vec2 insetMax) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    sizeDelta = {-(insetMin.x + insetMax.x), -(insetMin.y + insetMax.y)};
    anchoredPosition = {(insetMin.x - insetMax.x) * 0.5f, (insetMin.y - insetMax.y) * 0.5f};
}

// Leaves the pivot as it is, so `position` places whichever point of the box the pivot names.
void UiRect::SetPoint(Vec2 anchor, Vec2 position, Vec2 size) {
    anchorMin = anchorMax = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

UiBox UiRect::Place(const UiBox& parent, Vec2* pivotPoint) const {
    const Vec2 boxMin{parent.min.x + anchorMin.x * parent.size.x, parent.min.y + anchorMin.y * parent.size.y};
    const Vec2 boxMax{parent.min.x + anchorMax.x * parent.size.x, parent.min.y + anchorMax.y * parent.size.y};
    const Vec2 size{(anchorMax.x - anchorMin.x) * parent.size.x + sizeDelta.x,
                    (anchorMax.y - anchorMin.y) * parent.size.y + sizeDelta.y};
    const Vec2 p{boxMin.x + (boxMax.x - boxMin.x) * pivot.x + anchoredPosition.x,
                 boxMin.y + (boxMax.y - boxMin.y) * pivot.y + anchoredPosition.y};
    if (pivotPoint) *pivotPoint = p;
    return {{p.x - pivot.x * size.x, p.y - pivot.y * size.y}, size};
}

std::array<Vec2, 4> UiRect::PixelCorners() const {
    auto c = box_.Corners();
    for (auto& v : c) v = toPixels_.Apply(v);
    return c;
}

bool UiRect::ContainsPixel(Vec2 pixel) const {
    Affine2 inv;
    // An element squashed to zero size by its scale has no inverse and contains no pixel.
    if (!laidOut_ || !toPixels_.Inverse(inv)) return false;
    return box_.Contains(inv.Apply(pixel));
}

}  // namespace eng
