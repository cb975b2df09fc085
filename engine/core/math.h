// Vectors, quaternions and colours. Y up, forward +Z, right +X; angles in degrees.
#pragma once

#include <cmath>
#include <cstdint>

namespace eng {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Approximate equality: squared distance below 1e-10.
    bool operator==(Vec2 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Zero when the length is at most 1e-5.
    Vec3 Normalized() const;
    // Approximate equality: squared distance below 1e-10.
    bool operator==(Vec3 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
    // A vector whose squared length is below 1e-10 counts as zero.
    bool IsZero() const { return SqrMagnitude() < 1e-10f; }
};

inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
Vec3 Scale(Vec3 a, Vec3 b);  // component-wise product
float Distance(Vec3 a, Vec3 b);
// Unsigned angle in degrees in [0, 180]; 0 when either vector has zero length.
float Angle(Vec3 a, Vec3 b);
// Angle of b relative to a about `axis`, signed by the side of the turn.
float SignedAngle(Vec3 a, Vec3 b, Vec3 axis);
Vec3 ClampMagnitude(Vec3 v, float maxLength);
Vec3 Lerp(Vec3 a, Vec3 b, float t);         // t clamped to [0, 1]
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);
Vec3 ProjectOnPlane(Vec3 v, Vec3 normal);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    // The axis need not be of unit length; a zero axis gives identity.
    static Quat AngleAxis(float degrees, Vec3 axis);
    // Ry(y)·Rx(x)·Rz(z): Z applied first, then X, then Y.
    static Quat Euler(float x, float y, float z);
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    // Rotation that turns +Z to `forward` with +Y as close to `up` as possible.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    // Shortest rotation turning `from` onto `to`.
    static Quat FromToRotation(Vec3 from, Vec3 to);

    Quat operator*(Quat o) const;
    Vec3 operator*(Vec3 v) const;
    Quat Inverse() const;  // conjugate of the normalised quaternion
    Quat Normalized() const;
    float Dot(Quat o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // Inverse of Euler(): each angle in [0, 360).
    Vec3 EulerAngles() const;
    Vec3 Forward() const { return *this * Vec3::Forward(); }
    Vec3 Right() const { return *this * Vec3::Right(); }
    Vec3 Up() const { return *this * Vec3::Up(); }
    // Same rotation (q and -q included), within a small tolerance.
    bool operator==(Quat o) const { return std::fabs(Dot(o)) > 1.0f - 1e-6f; }
};

Quat Slerp(Quat a, Quat b, float t);  // shortest arc, t clamped to [0, 1]
float Angle(Quat a, Quat b);          // degrees between two orientations
Quat RotateTowards(Quat from, Quat to, float maxDegrees);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    bool operator==(const Color& o) const {
        return std::fabs(r - o.r) < 1e-5f && std::fabs(g - o.g) < 1e-5f &&
               std::fabs(b - o.b) < 1e-5f && std::fabs(a - o.a) < 1e-5f;
    }
};

Color Lerp(Color a, Color b, float t);

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float LerpF(float a, float b, float t);  // t clamped to [0, 1]
// Normalises degrees into [0, 360).
float Repeat360(float degrees);
// Signed difference b - a in (-180, 180].
float DeltaAngle(float a, float b);

}  // namespace eng
