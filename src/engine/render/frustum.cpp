/*
 * Extracts the view volume's planes from the rows of the view-projection matrix.
 */
#include "engine/render/frustum.h"

namespace engine {

Frustum Frustum::from_matrix(const mat4& m) {
  const vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  const vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  Frustum f;
  for (int i = 0; i < 6; ++i) {
    // Unit normals make n·p + d a true distance, which contains_sphere compares with its radius.
    const float len = glm::length(vec3(p[i]));
    f.planes[i] = {vec3(p[i]) / len, p[i].w / len};
  }
  return f;
}

}  // namespace engine
