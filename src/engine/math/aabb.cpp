/*
 * Combines, tests and transforms boxes by working on their minimum and maximum corners, then
 * rebuilding position and size through from_min_max.
 */
#include "engine/math/aabb.h"

#include <algorithm>

namespace engine {

// A default box is a point at the origin, so merging into one pulls the origin in.
AABB AABB::merge(const AABB& o) const { return from_min_max(glm::min(position, o.position), glm::max(end(), o.end())); }

AABB AABB::expand(const vec3& p) const { return from_min_max(glm::min(position, p), glm::max(end(), p)); }

bool AABB::contains(const vec3& p) const {
  const vec3 e = end();
  return p.x >= position.x && p.y >= position.y && p.z >= position.z && p.x <= e.x && p.y <= e.y && p.z <= e.z;
}

bool AABB::intersects(const AABB& o) const {
  const vec3 a = end(), b = o.end();
  // Strict comparisons: boxes that only touch do not intersect, although contains counts the faces
  // as inside.
  return position.x < b.x && o.position.x < a.x && position.y < b.y && o.position.y < a.y && position.z < b.z &&
         o.position.z < a.z;
}

AABB AABB::transformed(const Transform3D& t) const {
  // Arvo's method: per axis, add the smaller and larger of each basis term.
  vec3 mn = t.origin, mx = t.origin;
  const vec3 lo = position, hi = end();
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      const float a = t.basis[c][r] * lo[c];
      const float b = t.basis[c][r] * hi[c];
      // A negative term swaps the ends: -2 with lo 1 and hi 3 gives -2 and -6, so the minimum is
      // -6.
      mn[r] += std::min(a, b);
      mx[r] += std::max(a, b);
    }
  }
  return from_min_max(mn, mx);
}

}  // namespace engine
