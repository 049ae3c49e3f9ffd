/*
 * Builds this frame's label quads: prepare() orients, scales and culls each record, then adds
 * matching entries to _draws and _instances plus a sort entry that carries their common index. The
 * pass's own lists start afresh on each call, while the caller's sorted list is only appended to.
 */
#include "engine/render/label_pass.h"

#include "engine/render/instance_list.h"

#include <algorithm>

namespace engine {

void LabelPass::prepare(const std::vector<LabelRecord>& labels, const FrameView& view, std::vector<SortedDraw>& sorted) {
  _draws.clear();
  _instances.clear();
  for (const LabelRecord& l : labels) {
    if (!l.owner || !l.visible || l.alpha <= 0.0f || l.image.is_empty()) continue;
    Transform3D g = l.transform;
    if (l.billboard != LabelRecord::Billboard::Disabled) {
      const vec3 s = basis_scale(g.basis);
      mat3 rot = view.basis;
      if (l.billboard == LabelRecord::Billboard::FixedY) {
        // Turns about the vertical only, so the camera's z axis is flattened. Looking straight up
        // or down leaves nothing to normalize, and +Z stands in.
        vec3 z = view.basis[2];
        z.y = 0;
        z = glm::length(z) > 1e-6f ? glm::normalize(z) : vec3(0, 0, 1);
        rot = mat3(glm::cross(vec3(0, 1, 0), z), vec3(0, 1, 0), z);
      }
      g.basis = basis_scaled(rot, s);
    }
    if (l.fixed_size) {
      // Grows with the depth so that it keeps its size on screen; nothing
      // to draw behind the camera.
      const float depth = view.depth_of(g.origin);
      if (depth <= view.near) continue;
      g.basis = g.basis * depth;
    }
    const vec2 centre_local = l.quad_position + l.quad_size * 0.5f;
    const vec3 centre = g.xform(vec3(centre_local, 0.0f));
    // The longer side exceeds half the diagonal: at unit scale a 2 by 1 quad reaches 1.12 from its
    // centre and is tested with 2.01.
    const float reach = std::max(l.quad_size.x, l.quad_size.y) * glm::length(g.basis[0]) + 0.01f;
    if (!view.frustum.contains_sphere(centre, reach)) continue;
    const Transform3D quad(g.basis * mat3(vec3(l.quad_size.x, 0, 0), vec3(0, l.quad_size.y, 0), vec3(0, 0, 1)), centre);
    const int idx = int(_draws.size());
    _draws.push_back({l.owner, &l.image, l.image_revision, l.shaded, l.double_sided});
    _instances.resize(_instances.size() + INSTANCE_FLOATS);
    write_instance(&_instances[size_t(idx) * INSTANCE_FLOATS], quad, Color(1, 1, 1, l.alpha), vec3(1.0f));
    sorted.push_back({l.no_depth_test, l.render_priority, view.depth_of(centre), -1, idx});
  }
}

}  // namespace engine
