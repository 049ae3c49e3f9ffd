/*
 * Builds rotation bases from angles, axes, quaternions or a view direction, takes them apart
 * again, and blends and compares transforms. Conversions to angles and quaternions first pass
 * through orthonormalized, so scale and shear do not reach the trigonometry. Interpolation splits
 * each basis into scale and rotation, blends them separately and joins them again.
 */
#include "engine/math/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

mat3 basis_from_euler_yxz(const vec3& e) {
  const float cx = std::cos(e.x), sx = std::sin(e.x);
  const float cy = std::cos(e.y), sy = std::sin(e.y);
  const float cz = std::cos(e.z), sz = std::sin(e.z);
  // glm is column-major: m[col][row].
  const mat3 rx(1, 0, 0, 0, cx, sx, 0, -sx, cx);
  const mat3 ry(cy, 0, -sy, 0, 1, 0, sy, 0, cy);
  const mat3 rz(cz, sz, 0, -sz, cz, 0, 0, 0, 1);
  return ry * rx * rz;
}

vec3 euler_yxz_from_basis(const mat3& basis) {
  const mat3 m = orthonormalized(basis);
  // Row r, column c: m[c][r].
  auto at = [&](int r, int c) { return m[c][r]; };
  // For Ry*Rx*Rz: at(1,2) = -sin(x).
  const float m12 = at(1, 2);
  vec3 e(0.0f);
  if (m12 < 1.0f - 1e-6f) {
    if (m12 > -1.0f + 1e-6f) {
      e.x = std::asin(-m12);
      // Both arguments carry the factor cos(x), which is positive here and cancels in atan2; near
      // ±90° it vanishes, hence the separate branches.
      e.y = std::atan2(at(0, 2), at(2, 2));
      e.z = std::atan2(at(1, 0), at(1, 1));
    } else {
      // x = +90°: only y - z is defined; put it all in y.
      e.x = PI * 0.5f;
      e.y = std::atan2(at(0, 1), at(0, 0));
      e.z = 0.0f;
    }
  } else {
    e.x = -PI * 0.5f;
    // At x = -90° the first row holds cos(y + z) and -sin(y + z), so the sum goes into y with its
    // sign turned.
    e.y = -std::atan2(at(0, 1), at(0, 0));
    e.z = 0.0f;
  }
  return e;
}

mat3 basis_from_axes(const vec3& x, const vec3& y, const vec3& z) { return mat3(x, y, z); }

mat3 basis_scaled(const mat3& rotation, const vec3& scale) {
  return mat3(rotation[0] * scale.x, rotation[1] * scale.y, rotation[2] * scale.z);
}

vec3 basis_scale(const mat3& b) {
  vec3 s(glm::length(b[0]), glm::length(b[1]), glm::length(b[2]));
  // Column lengths cannot show mirroring, but the determinant can. Negating all three flips its
  // sign: diag(-1, 1, 1) gives (-1, -1, -1).
  if (glm::determinant(b) < 0.0f) s = -s;
  return s;
}

mat3 orthonormalized(const mat3& b) {
  vec3 x = b[0], y = b[1], z = b[2];
  // Scaled down by the largest component first: the plain length of a
  // column 1e20 long overflows to infinity and every later step divides by it.
  auto safe_norm = [](vec3 v, vec3 fallback) {
    const float m = std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    // Written as a negation so that a NaN in m also takes the fallback.
    if (!(m > 0.0f) || !std::isfinite(m)) return fallback;
    v /= m;
    const float l = glm::length(v);
    return l > 1e-12f ? v / l : fallback;
  };
  x = safe_norm(x, vec3(1, 0, 0));
  // The fallback is world Y with its part along x removed. When x is nearly parallel to Y that
  // cross product would approach zero, so Z is used instead.
  y = safe_norm(y - x * glm::dot(x, y), glm::abs(x.y) < 0.9f ? glm::normalize(glm::cross(glm::cross(x, vec3(0, 1, 0)), x)) : vec3(0, 0, 1));
  z = safe_norm(z - x * glm::dot(x, z) - y * glm::dot(y, z), glm::cross(x, y));
  return mat3(x, y, z);
}

quat basis_to_quat(const mat3& b) { return glm::normalize(glm::quat_cast(orthonormalized(b))); }
mat3 quat_to_basis(const quat& q) { return glm::mat3_cast(glm::normalize(q)); }

mat3 basis_looking_at(const vec3& forward, const vec3& up) {
  vec3 f = glm::length(forward) > 1e-12f ? glm::normalize(forward) : vec3(0, 0, -1);
  vec3 z = -f;
  vec3 x = glm::cross(up, z);
  // With up parallel to z the cross product vanishes, so another axis stands in: looking along (0,
  // -1, 0) uses (1, 0, 0) and gives x = (0, 0, 1).
  if (glm::length(x) < 1e-6f) x = glm::cross(std::abs(z.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0), z);
  x = glm::normalize(x);
  const vec3 y = glm::cross(z, x);
  return mat3(x, y, z);
}

mat4 Transform3D::to_mat4() const {
  mat4 m(basis);
  m[3] = vec4(origin, 1.0f);
  return m;
}

Transform3D Transform3D::from_mat4(const mat4& m) { return {mat3(m), vec3(m[3])}; }

bool Transform3D::is_equal_approx(const Transform3D& o, float eps) const {
  for (int i = 0; i < 3; ++i) {
    if (!engine::is_equal_approx(basis[i], o.basis[i], eps)) return false;
  }
  return engine::is_equal_approx(origin, o.origin, eps);
}

// The basis is rebuilt from rotation and scale even at t = 0, so shear is lost.
Transform3D Transform3D::interpolate_with(const Transform3D& to, float t) const {
  const vec3 s0 = glm::abs(basis_scale(basis)), s1 = glm::abs(basis_scale(to.basis));
  const quat q = glm::slerp(basis_to_quat(basis), basis_to_quat(to.basis), t);
  return {basis_scaled(quat_to_basis(q), glm::mix(s0, s1, t)), glm::mix(origin, to.origin, t)};
}

// The tolerance is absolute up to magnitude 1 and relative beyond: with eps 1e-5, values near 1000
// may differ by about 0.01. NaN equals nothing.
bool is_equal_approx(float a, float b, float eps) { return std::abs(a - b) <= eps * std::max(1.0f, std::max(std::abs(a), std::abs(b))); }

bool is_equal_approx(const vec3& a, const vec3& b, float eps) {
  return is_equal_approx(a.x, b.x, eps) && is_equal_approx(a.y, b.y, eps) && is_equal_approx(a.z, b.z, eps);
}

}  // namespace engine
