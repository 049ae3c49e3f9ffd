/*
 * Computes the box around a group of blocks and the twelve bars that draw its edges.
 * frame_from_blocks measures the mesh corners in a reference orientation and returns a centred
 * frame with its full size; bar_for_edge then lays out one bar in that frame. The bar thickness
 * comes from the camera when there is one, and from the box's smallest side otherwise.
 */
#include "studio/viewport/outline_box.h"

#include "engine/scene/camera3d.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_node.h"

#include <algorithm>
#include <cmath>

namespace outline_box {

const std::array<engine::vec3, 8> CORNERS = {{
    {-0.5f, -0.5f, -0.5f},
    {0.5f, -0.5f, -0.5f},
    {0.5f, 0.5f, -0.5f},
    {-0.5f, 0.5f, -0.5f},
    {-0.5f, -0.5f, 0.5f},
    {0.5f, -0.5f, 0.5f},
    {0.5f, 0.5f, 0.5f},
    {-0.5f, 0.5f, 0.5f},
}};

// The first four edges ring the -z face, the next four the +z face, and the last four join them
// along z.
const std::array<std::array<int, 2>, 12> EDGES = {{
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
}};

bool is_finite(const engine::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool is_finite(const engine::mat3& m) { return is_finite(m[0]) && is_finite(m[1]) && is_finite(m[2]); }

int edge_axis(const engine::vec3& a, const engine::vec3& b) {
  const engine::vec3 d = glm::abs(b - a);
  if (d.x >= d.y && d.x >= d.z) return 0;
  return d.y >= d.z ? 1 : 2;
}

// A side of 0.1 gives 0.006, while a side of 1 would give 0.06 and is capped at 0.03.
float thickness_without_camera(float min_side) { return std::clamp(min_side * 0.06f, 0.004f, EDGE_THICKNESS); }

float thickness_for_camera(float min_side, float camera_distance, float fov_degrees, float view_height) {
  const float h = std::max(view_height, 1.0f);
  const float metres_per_pixel = 2.0f * camera_distance * std::tan(engine::deg_to_rad(fov_degrees) * 0.5f) / h;
  // At 10 m, 90 degrees and 1000 pixels a pixel covers 0.02 m, so the bar is 0.028 thick. The
  // floor of 0.004 on the upper limit keeps it above the lower one, as std::clamp requires, even
  // for a flat box.
  return std::clamp(metres_per_pixel * OUTLINE_PIXELS, 0.0015f, std::max(min_side * 0.25f, 0.004f));
}

float bar_thickness(float min_side, const engine::Camera3D* camera, const engine::vec3& point) {
  if (!camera || camera->is_queued_for_deletion()) return thickness_without_camera(min_side);
  const float distance = glm::length(camera->global_position() - point);
  const float height = camera->has_viewport() ? camera->viewport_size().y : FALLBACK_VIEW_HEIGHT;
  return thickness_for_camera(min_side, distance, camera->fov(), height);
}

Bar bar_for_edge(int edge, const engine::vec3& size, float thickness) {
  const engine::vec3& a = CORNERS[size_t(EDGES[size_t(edge)][0])];
  const engine::vec3& b = CORNERS[size_t(EDGES[size_t(edge)][1])];
  const engine::vec3 pa = a * size;
  const engine::vec3 pb = b * size;
  // The axis comes from the unit corners, so it stays right when the box has no extent along it.
  const int axis = edge_axis(a, b);
  Bar bar;
  bar.size = engine::vec3(thickness);
  bar.size[axis] = glm::length(pb - pa) + thickness;
  bar.position = (pa + pb) * 0.5f;
  return bar;
}

std::optional<OutlineFrame> frame_from_blocks(const QList<engine::MeshNode*>& blocks, engine::MeshNode* reference) {
  engine::mat3 r(1.0f);
  if (reference && !reference->is_queued_for_deletion()) {
    const engine::mat3 basis = reference->global_transform().basis;
    if (is_finite(basis)) {
      const engine::mat3 ortho = engine::orthonormalized(basis);
      if (is_finite(ortho) && std::abs(glm::determinant(ortho)) > 0.00001f) r = ortho;
    }
  }
  // The transpose is the inverse because r is orthonormal.
  const engine::mat3 to_r = glm::transpose(r);
  bool taken = false;
  engine::vec3 lo(0.0f);
  engine::vec3 hi(0.0f);
  for (engine::MeshNode* block : blocks) {
    if (!block || block->is_queued_for_deletion() || !block->mesh()) continue;
    const engine::Transform3D t = block->global_transform();
    if (!is_finite(t.basis) || !is_finite(t.origin)) continue;
    const engine::AABB box = block->mesh()->aabb();
    if (!is_finite(box.position) || !is_finite(box.size)) continue;
    // The bits of i choose the low or high end on x, y and z, which gives all eight corners.
    for (int i = 0; i < 8; ++i) {
      const engine::vec3 local(i & 1 ? box.end().x : box.position.x, i & 2 ? box.end().y : box.position.y,
                               i & 4 ? box.end().z : box.position.z);
      const engine::vec3 p = to_r * t.xform(local);
      if (!is_finite(p)) continue;
      // The first point starts the bounds; starting from zero would stretch the box to the origin.
      lo = taken ? glm::min(lo, p) : p;
      hi = taken ? glm::max(hi, p) : p;
      taken = true;
    }
  }
  if (!taken) return std::nullopt;
  OutlineFrame f;
  // The centre was measured in the reference axes and is turned back into world space.
  f.xf = engine::Transform3D(r, r * ((lo + hi) * 0.5f));
  f.size = glm::abs(hi - lo);
  return f;
}

}  // namespace outline_box
