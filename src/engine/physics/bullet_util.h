#pragma once

// Conversions between our math types and Bullet's (physics internals only).

#include "engine/math/math.h"

#include <btBulletDynamicsCommon.h>

namespace engine::bullet {

inline btVector3 to_bt(const vec3& v) { return btVector3(v.x, v.y, v.z); }
inline vec3 from_bt(const btVector3& v) { return vec3(float(v.x()), float(v.y()), float(v.z())); }

// A rotation-only basis (columns are axes) to Bullet's row-major matrix.
inline btMatrix3x3 to_bt(const mat3& r) {
  return btMatrix3x3(r[0].x, r[1].x, r[2].x, r[0].y, r[1].y, r[2].y, r[0].z, r[1].z, r[2].z);
}
inline mat3 from_bt(const btMatrix3x3& m) {
  return mat3(vec3(m[0].x(), m[1].x(), m[2].x()), vec3(m[0].y(), m[1].y(), m[2].y()),
              vec3(m[0].z(), m[1].z(), m[2].z()));
}

// Bullet transforms carry no scale: the basis is orthonormalised first.
inline btTransform to_bt(const Transform3D& t) { return btTransform(to_bt(orthonormalized(t.basis)), to_bt(t.origin)); }
inline Transform3D from_bt(const btTransform& t) { return Transform3D(from_bt(t.getBasis()), from_bt(t.getOrigin())); }

}  // namespace engine::bullet
