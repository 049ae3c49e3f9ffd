#pragma once

#include "engine/math/math.h"

namespace engine {

// Axis-aligned box: position is the minimum corner, size is non-negative.
struct AABB {
  vec3 position{0.0f};
  vec3 size{0.0f};

  AABB() = default;
  AABB(const vec3& pos, const vec3& sz) : position(pos), size(sz) {}
  static AABB from_min_max(const vec3& mn, const vec3& mx) { return AABB(mn, mx - mn); }

  vec3 end() const { return position + size; }
  vec3 center() const { return position + size * 0.5f; }
  bool has_volume() const { return size.x > 0 && size.y > 0 && size.z > 0; }
  float volume() const { return size.x * size.y * size.z; }
  AABB merge(const AABB& o) const;
  AABB expand(const vec3& point) const;
  AABB grow(float by) const { return AABB(position - vec3(by), size + vec3(2 * by)); }
  bool contains(const vec3& p) const;
  bool intersects(const AABB& o) const;
  // The box around this box after the transform.
  AABB transformed(const Transform3D& t) const;
  bool operator==(const AABB& o) const { return position == o.position && size == o.size; }
};

}  // namespace engine
