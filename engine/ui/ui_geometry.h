// Rectangles and 2D affine maps of the UI layout. Origin bottom-left, y up, like input.
#pragma once

#include <array>
#include <cmath>

#include "engine/core/math.h"

namespace eng {

// An axis-aligned box: lower-left corner and size.
struct UiBox {
    Vec2 min;
    Vec2 size;

    Vec2 Max() const { return min + size; }
    Vec2 Center() const { return min + size * 0.5f; }
    // Edges included.
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
    // Bottom-left, bottom-right, top-right, top-left.
    std::array<Vec2, 4> Corners() const {
        Vec2 m = Max();
        return {min, Vec2{m.x, min.y}, m, Vec2{min.x, m.y}};
    }
};

// p' = (a·x + c·y + tx, b·x + d·y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2 Identity() { return {}; }
    static Affine2 Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine2 Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 Rotation(float degrees) {
        const float r = degrees * kDeg2Rad;
        const float cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // Scales by (sx, sy) then turns by `degrees` (counter-clockwise), both about `pivot`.
    static Affine2 AboutPivot(Vec2 pivot, float sx, float sy, float degrees) {
        return Translation(pivot) * Rotation(degrees) * Scale(sx, sy) * Translation(-pivot);
    }

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // (this ∘ o)(p) = this(o(p)).
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float Determinant() const { return a * d - b * c; }
    // False (and `out` untouched) when the map squashes everything onto a line or a point.
    bool Inverse(Affine2& out) const {
        const float det = Determinant();
        if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
        const float inv = 1.0f / det;
        out.a = d * inv;
        out.b = -b * inv;
        out.c = -c * inv;
        out.d = a * inv;
        out.tx = -(out.a * tx + out.c * ty);
        out.ty = -(out.b * tx + out.d * ty);
        return true;
    }
};

}  // namespace eng
