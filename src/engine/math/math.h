#pragma once

// glm aliases and the transform helpers the program needs.
// A basis is a glm::mat3 whose columns are the X, Y and Z axes (scale included).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace engine {

using vec2 = glm::vec2;
using vec3 = glm::vec3;
using vec4 = glm::vec4;
using mat3 = glm::mat3;
using mat4 = glm::mat4;
using quat = glm::quat;

constexpr float PI = 3.14159265358979323846f;
constexpr float TAU = 2.0f * PI;
inline float deg_to_rad(float d) { return d * (PI / 180.0f); }
inline float rad_to_deg(float r) { return r * (180.0f / PI); }

// Rotation from Euler angles (radians) composed as Ry * Rx * Rz.
mat3 basis_from_euler_yxz(const vec3& euler);
// The angles that basis_from_euler_yxz turns back into this rotation
// (scale is removed first). At the gimbal edge (x = ±90°) z is 0.
vec3 euler_yxz_from_basis(const mat3& basis);

mat3 basis_from_axes(const vec3& x, const vec3& y, const vec3& z);
inline vec3 basis_axis(const mat3& b, int i) { return b[i]; }
mat3 basis_scaled(const mat3& rotation, const vec3& scale);
vec3 basis_scale(const mat3& b);
// Gram-Schmidt on the columns, X first; scale is lost.
mat3 orthonormalized(const mat3& b);
quat basis_to_quat(const mat3& b);
mat3 quat_to_basis(const quat& q);
// Rotation that turns -Z towards `target - eye`, Y as close to `up` as it can.
mat3 basis_looking_at(const vec3& forward, const vec3& up = vec3(0, 1, 0));

// An affine transform: basis (with scale) and origin.
struct Transform3D {
  mat3 basis{1.0f};
  vec3 origin{0.0f};

  Transform3D() = default;
  Transform3D(const mat3& b, const vec3& o) : basis(b), origin(o) {}

  vec3 xform(const vec3& p) const { return basis * p + origin; }
  vec3 xform_dir(const vec3& d) const { return basis * d; }
  Transform3D operator*(const Transform3D& o) const { return {basis * o.basis, basis * o.origin + origin}; }
  Transform3D affine_inverse() const {
    const mat3 inv = glm::inverse(basis);
    return {inv, inv * -origin};
  }
  mat4 to_mat4() const;
  static Transform3D from_mat4(const mat4& m);
  bool operator==(const Transform3D& o) const { return basis == o.basis && origin == o.origin; }
  bool is_equal_approx(const Transform3D& o, float eps = 1e-5f) const;
  // Interpolates position linearly and rotation by slerp (scale linearly).
  Transform3D interpolate_with(const Transform3D& to, float t) const;
};

bool is_equal_approx(float a, float b, float eps = 1e-5f);
bool is_equal_approx(const vec3& a, const vec3& b, float eps = 1e-5f);

}  // namespace engine
