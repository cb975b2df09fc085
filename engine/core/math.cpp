/*
 * Computes vector, quaternion and colour operations on plain values, with no shared state.
 * Quaternions are built from an axis and angle, from two directions or from a basis, and
 * EulerAngles reads the angles back from the rotated axes. The normalising and projecting code
 * tests for lengths near zero before it divides, and falls back to the zero vector, the identity
 * or the unchanged input.
 */
#include "engine/core/math.h"

#include <algorithm>

namespace eng {

Vec3 Vec3::Normalized() const {
    float m = Magnitude();
    if (m <= 1e-5f) return Zero();
    return *this / m;
}

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

float Distance(Vec3 a, Vec3 b) { return (a - b).Magnitude(); }

float Angle(Vec3 a, Vec3 b) {
    // Doubles hold a product of squared lengths that a float cannot: two lengths of 1e10 give
    // 1e40, past float's range.
    double denom = std::sqrt(double(a.SqrMagnitude()) * double(b.SqrMagnitude()));
    if (denom < 1e-15) return 0.0f;
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN.
    double c = std::clamp(double(Dot(a, b)) / denom, -1.0, 1.0);
    return float(std::acos(c) * 180.0 / 3.14159265358979323846);
}

float SignedAngle(Vec3 a, Vec3 b, Vec3 axis) {
    float unsignedAngle = Angle(a, b);
    // From +Z to +X about +Y the cross product is +Y, so the result is +90. A zero dot product
    // counts as positive, so exactly opposite vectors give +180.
    float sign = Dot(axis, Cross(a, b)) < 0 ? -1.0f : 1.0f;
    return unsignedAngle * sign;
}

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
    float sq = v.SqrMagnitude();
    if (sq > maxLength * maxLength) {
        float m = std::sqrt(sq);
        return v * (maxLength / m);
    }
    return v;
}

Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

Vec3 ProjectOnPlane(Vec3 v, Vec3 normal) {
    float sq = normal.SqrMagnitude();
    if (sq < 1e-15f) return v;
    // Dividing by the squared length lets the normal be of any length above the cut-off.
    return v - normal * (Dot(v, normal) / sq);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float m = d.Magnitude();
    // The zero test matters for a negative maxDelta, where equal points would otherwise divide
    // zero by zero.
    if (m <= maxDelta || m == 0.0f) return target;
    return current + d / m * maxDelta;
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    if (n.IsZero()) return Identity();
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float x, float y, float z) {
    return AngleAxis(y, Vec3::Up()) * AngleAxis(x, Vec3::Right()) * AngleAxis(z, Vec3::Forward());
}

Quat Quat::operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w,
            w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(Vec3 v) const {
    // v' = v + 2w(u×v) + 2u×(u×v), u = (x, y, z)
    Vec3 u{x, y, z};
    // Both later terms use t, which saves a cross product. The formula is a pure rotation only for
    // a unit quaternion, and nothing here normalises it.
    Vec3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
}

Quat Quat::Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f) return Identity();
    return {x / m, y / m, z / m, w / m};
}

Quat Quat::Inverse() const {
    Quat n = Normalized();
    return {-n.x, -n.y, -n.z, n.w};
}

namespace {
Quat FromBasis(Vec3 r, Vec3 u, Vec3 f) {
    // Columns r, u, f of a rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // For a rotation matrix trace + 1 is 4w², so s is 4w; the identity has trace 3, giving s = 4
    // and w = 1. When w may be near zero, the other branches solve first for the component with
    // the largest diagonal entry, which keeps the divisor s well away from zero.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m21 - m12) / s;
        q.y = (m02 - m20) / s;
        q.z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q.w = (m21 - m12) / s;
        q.x = 0.25f * s;
        q.y = (m01 + m10) / s;
        q.z = (m02 + m20) / s;
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q.w = (m02 - m20) / s;
        q.x = (m01 + m10) / s;
        q.y = 0.25f * s;
        q.z = (m12 + m21) / s;
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q.w = (m10 - m01) / s;
        q.x = (m02 + m20) / s;
        q.y = (m12 + m21) / s;
        q.z = 0.25f * s;
    }
    return q.Normalized();
}

float Norm360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative remainder such as -1e-6 rounds to exactly 360 when 360 is added, which would
    // break the half-open range.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.IsZero()) return Identity();
    Vec3 r = Cross(up, f).Normalized();
    if (r.IsZero()) {
        // forward parallel to up: pick any perpendicular right axis
        r = Cross(std::fabs(f.y) < 0.9f ? Vec3::Up() : Vec3::Right(), f).Normalized();
    }
    Vec3 u = Cross(f, r);
    return FromBasis(r, u, f);
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.Normalized(), b = to.Normalized();
    if (a.IsZero() || b.IsZero()) return Identity();
    float d = eng::Dot(a, b);
    if (d > 1.0f - 1e-7f) return Identity();
    // Opposite vectors have a zero cross product, so it cannot supply the axis. Any perpendicular
    // will do for a half turn; +Y replaces +X when a lies along X.
    if (d < -1.0f + 1e-7f) {
        Vec3 axis = Cross(Vec3::Right(), a);
        if (axis.SqrMagnitude() < 1e-6f) axis = Cross(Vec3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Cross(a, b);
    // The cross product has length sin and 1 + d is 1 + cos, so normalising yields the half angle
    // without trigonometry. At 90 degrees the parts are 1 and 1, which is a half angle of 45.
    return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Vec3 Quat::EulerAngles() const {
    Vec3 fwd = Forward(), right = Right(), up = Up();
    float ex, ey, ez;
    // x = asin(-fwd.y), taken through atan2 so it stays precise near ±90.
    ex = std::atan2(-fwd.y, std::sqrt(fwd.x * fwd.x + fwd.z * fwd.z)) * kRad2Deg;
    // Looking straight up or down, yaw and roll turn about the same line, so only their
    // combination is known. Roll is set to 0 and the whole turn is read from the right axis as
    // yaw.
    if (std::fabs(fwd.y) > 1.0f - 1e-6f) {
        ez = 0.0f;
        ey = std::atan2(-right.z, right.x) * kRad2Deg;
    } else {
        ey = std::atan2(fwd.x, fwd.z) * kRad2Deg;
        ez = std::atan2(right.y, up.y) * kRad2Deg;
    }
    return {Norm360(ex), Norm360(ey), Norm360(ez)};
}

Quat Slerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    a = a.Normalized();
    b = b.Normalized();
    float d = a.Dot(b);
    // q and -q are the same rotation; flipping one to make the dot product positive takes the
    // shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Nearly equal rotations make sin(theta) almost zero, so they are blended linearly and
    // renormalised instead of divided by it.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float theta = std::acos(Clamp(d, -1.0f, 1.0f));
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                a.w * wa + b.w * wb}
        .Normalized();
}

float Angle(Quat a, Quat b) {
    float d = std::fabs(a.Normalized().Dot(b.Normalized()));
    return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = Angle(from, to);
    // Avoids dividing by a zero angle below. For rotations 90 degrees apart and a limit of 30, the
    // slerp fraction is 1/3.
    if (angle <= 1e-6f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Color Lerp(Color a, Color b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
float LerpF(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float Repeat360(float degrees) { return Norm360(degrees); }
float DeltaAngle(float a, float b) {
    float d = Norm360(b - a);
    // Wraps to the short way: from 10 to 350 the difference 340 becomes -20.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

}  // namespace eng
