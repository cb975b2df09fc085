// Our math types to Bullet's and back, and a constraint mask as Bullet's per-axis factors.
// Physics sources only: Bullet types stay out of every header other code includes.
#pragma once

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "engine/core/math.h"
#include "engine/physics/collision.h"

namespace eng {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
// Bullet builds a basis from the quaternion as given, so a drifted one would shear the shape.
inline btTransform MakeTransform(Vec3 p, Quat q) { return btTransform(ToBt(q.Normalized()), ToBt(p)); }

// 0 on a frozen axis, 1 on a free one.
inline btVector3 LinearFactor(int mask) {
    return {mask & Constraints::FreezePositionX ? 0.f : 1.f, mask & Constraints::FreezePositionY ? 0.f : 1.f,
            mask & Constraints::FreezePositionZ ? 0.f : 1.f};
}
inline btVector3 AngularFactor(int mask) {
    return {mask & Constraints::FreezeRotationX ? 0.f : 1.f, mask & Constraints::FreezeRotationY ? 0.f : 1.f,
            mask & Constraints::FreezeRotationZ ? 0.f : 1.f};
}
// A velocity with Bullet's factors applied, as the solver itself would see it.
inline Vec3 Frozen(Vec3 v, const btVector3& factor) { return {v.x * factor.x(), v.y * factor.y(), v.z * factor.z()}; }

}  // namespace eng
