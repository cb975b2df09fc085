// 4×4 matrices, column-major (m[column * 4 + row]), for the renderer.
#pragma once

#include "engine/core/math.h"

namespace eng {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 Identity() { return {}; }
    static Mat4 Translation(Vec3 t);
    static Mat4 Rotation(Quat q);
    static Mat4 Scaling(Vec3 s);
    static Mat4 TRS(Vec3 t, Quat q, Vec3 s);
    // Right-handed GL perspective (looks down −Z), vertical field of view in degrees.
    static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
    static Mat4 Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ);

    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;
    Vec3 MultiplyPoint(Vec3 p) const;   // with the perspective divide
    Vec3 MultiplyVector(Vec3 v) const;  // no translation
    Mat4 Inverse() const;               // general inverse (identity when singular)
    Mat4 Transposed() const;
};

}  // namespace eng
