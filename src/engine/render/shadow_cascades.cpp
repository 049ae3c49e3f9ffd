/*
 * Splits the view into depth slices and fits an orthographic light projection around each one. A
 * slice's corners give a sphere, the sphere's radius gives the texel size, and that size drives
 * both the snapping and the biases. The light-space boxes of the slices are merged into one
 * volume, which serves as a quick first test before the per-slice ones.
 */
#include "engine/render/shadow_cascades.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

void ShadowCascades::setup(const LightRecord* sun, const FrameView& view) {
  on = false;
  count = 0;
  if (!sun || !sun->shadow || sun->energy <= 0.0f) return;
  on = true;
  opacity = std::clamp(sun->shadow_opacity, 0.0f, 1.0f);
  blur = sun->shadow_blur;
  // Keeps the range at least 0.1 long, even when the sun's distance lies before the near plane.
  max_distance = std::max(std::min(sun->shadow_max_distance, view.far), view.near + 0.1f);
  // Only 1, 2 or 4 slices exist, so a request for 3 gives 2.
  count = sun->shadow_splits >= 4 ? 4 : sun->shadow_splits >= 2 ? 2 : 1;
  static const float ratios4[4] = {0.1f, 0.2f, 0.5f, 1.0f};
  static const float ratios2[2] = {0.25f, 1.0f};
  static const float ratios1[1] = {1.0f};
  const float* ratios = count == 4 ? ratios4 : count == 2 ? ratios2 : ratios1;
  const vec3 shine = sun->direction;
  // A nearly vertical sun would be parallel to the y axis, so z serves as the up vector there.
  const mat3 lb = basis_looking_at(shine, std::abs(shine.y) > 0.99f ? vec3(0, 0, 1) : vec3(0, 1, 0));
  const mat3 lb_inv = glm::transpose(lb);
  const float ty = std::tan(glm::radians(view.fov) * 0.5f), tx = ty * view.aspect();
  const int tiles_per_row = 2;
  const float tile_res = float(ATLAS_SIZE / tiles_per_row);
  float prev = view.near;
  vec3 box_min(1e30f), box_max(-1e30f);
  for (int c = 0; c < MAX; ++c) splits[c] = 1e30f;
  for (int c = 0; c < count; ++c) {
    // With a distance of 100 and four slices the ends are 10, 20, 50 and 100.
    const float far_d = max_distance * ratios[c];
    const float near_d = prev;
    prev = far_d;
    splits[c] = far_d;
    // Bounding sphere of the slice: stable under camera turns.
    vec3 centre(0.0f);
    vec3 corners[8];
    int k = 0;
    for (float d : {near_d, far_d}) {
      for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
          corners[k] = view.position + view.basis * vec3(sx * tx * d, sy * ty * d, -d);
          centre += corners[k++];
        }
      }
    }
    centre /= 8.0f;
    float radius = 0.0f;
    for (const vec3& p : corners) radius = std::max(radius, glm::length(p - centre));
    // Rounding up to a sixteenth hides float noise in the radius, which would otherwise change the
    // texel size and defeat the snapping: 10.03 becomes 10.0625.
    radius = std::ceil(radius * 16.0f) / 16.0f;
    // Snap the centre to whole texels in light space.
    const float texel = 2.0f * radius / tile_res;
    // A tile is 1024 texels wide, so a radius of 16 gives texels of 0.03125. Only x and y are
    // snapped, since z does not move the texel grid.
    vec3 lc = lb_inv * centre;
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    const vec3 snapped = lb * lc;
    const mat4 lview = Transform3D(lb, snapped).affine_inverse().to_mat4();
    // The negative near value reaches back towards the sun, so casters outside the slice are still
    // in the volume.
    const mat4 lproj = glm::ortho(-radius, radius, -radius, radius, -(radius + CASTER_REACH), radius + 1.0f);
    matrix[c] = lproj * lview;
    volume[c] = Frustum::from_matrix(matrix[c]);
    const int tx_i = c % tiles_per_row, ty_i = c / tiles_per_row;
    rect[c] = vec4(float(tx_i) / tiles_per_row, float(ty_i) / tiles_per_row, 1.0f / tiles_per_row, 1.0f / tiles_per_row);
    const float depth_range = 2.0f * radius + CASTER_REACH + 1.0f;
    // Dividing by the depth range turns a world distance into depth units. At least one texel of
    // bias remains when the sun's own bias is zero or negative.
    bias[c] = texel * (1.0f + 2.0f * std::max(sun->shadow_bias, 0.0f)) / depth_range;
    normal_bias[c] = texel * std::max(sun->shadow_normal_bias, 0.0f) * 1.5f;
    box_min = glm::min(box_min, vec3(lc.x - radius, lc.y - radius, lc.z - radius - 1.0f));
    box_max = glm::max(box_max, vec3(lc.x + radius, lc.y + radius, lc.z + radius + CASTER_REACH));
  }
  const mat4 lview = Transform3D(lb, vec3(0.0f)).affine_inverse().to_mat4();
  // The boxes were gathered in the light's axes without a translation, hence the origin in this
  // view. The projection measures distance along -z, so the z limits swap and change sign.
  const mat4 box_proj = glm::ortho(box_min.x, box_max.x, box_min.y, box_max.y, -box_max.z, -box_min.z);
  all = Frustum::from_matrix(box_proj * lview);
}

}  // namespace engine
