/*
 * Turns an image's sprite reference and fill settings into a quad draw item, and computes the
 * outline of a partial fill. FillDrawItem resolves the reference each time it runs. FillPolygon
 * works in the unit square, and its points are ordered for a triangle fan around the first.
 */
#include "engine/ui/ui_image.h"

#include <cmath>

#include "engine/ui/draw_list.h"

namespace eng {

ENG_COMPONENT(UiImage);

int SpriteRef::Resolve() const {
    if (!set) return -1;
    // A name takes precedence: if it is not found the result is -1, with no fallback to the index.
    if (!name.empty()) return set->IndexOf(name);
    return set->Cell(index) ? index : -1;
}

void UiImage::Describe(Fields<UiImage>& f) {
    f.Base<UiGraphic>()
        .Field("sprite", &UiImage::sprite)
        .Field("type", &UiImage::type)
        .Field("fillMethod", &UiImage::fillMethod)
        .Field("fillAmount", &UiImage::fillAmount_);
}

void UiImage::SetFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : Clamp01(amount); }

void UiImage::SetSprite(std::shared_ptr<SpriteSet> set, int index) {
    sprite.set = std::move(set);
    sprite.index = index;
    sprite.name.clear();
}

void UiImage::SetSprite(std::shared_ptr<SpriteSet> set, const std::string& cellName) {
    sprite.set = std::move(set);
    sprite.index = -1;
    sprite.name = cellName;
}

bool UiImage::FillDrawItem(UiDrawItem& item, SpriteLibrary*) {
    item.kind = UiDrawItem::Kind::Quad;
    item.color = color;
    const int cell = sprite.Resolve();
    // An unresolved sprite leaves the item without one, and the quad is still drawn in its colour.
    if (cell >= 0) {
        item.sprite = sprite.set;
        item.spriteIndex = cell;
    }
    item.imageType = type;
    item.fillMethod = fillMethod;
    // Loaded data and direct writes skip the setter; clamp again here.
    item.fillAmount = type == ImageType::Filled ? (std::isnan(fillAmount_) ? 0.0f : Clamp01(fillAmount_)) : 1.0f;
    return !(type == ImageType::Filled && item.fillAmount <= 0);
}

std::vector<Vec2> UiImage::FillPolygon(FillMethod method, float amount) {
    const float a = std::isnan(amount) ? 0.0f : Clamp01(amount);
    if (a <= 0) return {};
    switch (method) {
        case FillMethod::HorizontalLeft: return {{0, 0}, {a, 0}, {a, 1}, {0, 1}};
        case FillMethod::HorizontalRight: return {{1 - a, 0}, {1, 0}, {1, 1}, {1 - a, 1}};
        case FillMethod::Radial360: break;
    }
    // Clockwise from the top: the fan's centre, the top middle, each corner passed, the end.
    const Vec2 center{0.5f, 0.5f};
    std::vector<Vec2> fan{center, {0.5f, 1}};
    const Vec2 corners[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};  // at 1/8, 3/8, 5/8, 7/8 of a turn
    // At a quarter turn only the first corner is passed and the end falls at (1, 0.5), so four
    // points cover the top right quarter.
    for (int i = 0; i < 4; ++i)
        if (a > 0.125f + 0.25f * float(i)) fan.push_back(corners[i]);
    const float angle = a * 2 * kPi;
    const Vec2 dir{std::sin(angle), std::cos(angle)};
    // Stretches the direction until its larger component is 0.5, which puts the end on the
    // square's edge.
    const float reach = 0.5f / std::fmax(std::fabs(dir.x), std::fabs(dir.y));
    Vec2 end = center + dir * reach;
    // Sine and cosine of a full turn are rounded, so the closing point is set exactly.
    if (a >= 1) end = {0.5f, 1};
    end.x = Clamp01(end.x);
    end.y = Clamp01(end.y);
    fan.push_back(end);
    return fan;
}

}  // namespace eng
