/*
 * Computes a canvas's scale and has the UI system track it only while it is enabled.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/ui/ui_system.h"

namespace eng {

ENG_COMPONENT(Canvas);

void Canvas::Describe(Fields<Canvas>& f) {
    f.Field("referenceResolution", &Canvas::referenceResolution)
        .Field("match", &Canvas::match)
        .Field("sortOrder", &Canvas::sortOrder);
}

float Canvas::ScaleFor(Vec2 reference, float match, int width, int height) {
    // Written as !(x > 0) so that a NaN reference size also gives 1.
    if (!(reference.x > 0) || !(reference.y > 0) || width <= 0 || height <= 0) return 1;
    const float m = std::isfinite(match) ? Clamp01(match) : 0.0f;
    const double logW = std::log2(double(width) / reference.x);
    const double logH = std::log2(double(height) / reference.y);
    // Averages in log space: 2160 x 1920 against 1080 x 1920 at match 0.5 gives logs 1 and 0, so s
    // = 2^0.5, about 1.41.
    const double s = std::exp2((1.0 - m) * logW + m * logH);
    return std::isfinite(s) && s > 0 ? float(s) : 1.0f;
}

void Canvas::OnEnable() {
    if (UiSystem* ui = UiSystem::Of(*this)) ui->Track(this);
}

void Canvas::OnDisable() {
    if (UiSystem* ui = UiSystem::Of(*this)) ui->Untrack(this);
}

}  // namespace eng
