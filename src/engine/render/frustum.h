#pragma once

#include "engine/math/math.h"

namespace engine {

// The six planes of a view-projection volume; points inside have n·p + d >= 0.
struct Frustum {
  struct Plane {
    vec3 n{0.0f};
    float d = 0.0f;
  };
  Plane planes[6];

  static Frustum from_matrix(const mat4& view_proj);

  // Conservative: a box or sphere that crosses a corner region may pass.
  bool contains_box(const vec3& mn, const vec3& mx) const {
    for (const Plane& p : planes) {
      const vec3 far_corner(p.n.x >= 0 ? mx.x : mn.x, p.n.y >= 0 ? mx.y : mn.y, p.n.z >= 0 ? mx.z : mn.z);
      if (glm::dot(p.n, far_corner) + p.d < 0.0f) return false;
    }
    return true;
  }
  bool contains_sphere(const vec3& c, float r) const {
    for (const Plane& p : planes) {
      if (glm::dot(p.n, c) + p.d < -r) return false;
    }
    return true;
  }
};

}  // namespace engine
