/*
 * Folds the world-space mesh corners of blocks into one running box along the world axes and hands
 * it out as an outline frame.
 */
#include "studio/viewport/selection_bounds.h"

#include "engine/scene/mesh.h"
#include "engine/scene/mesh_node.h"

bool GroupBounds::add(const engine::MeshNode* block) {
  if (!block || block->is_queued_for_deletion() || !block->mesh()) return false;
  const engine::AABB box = block->mesh()->aabb();
  const engine::Transform3D t = block->global_transform();
  // The low three bits of i pick the side on each axis: i = 5 (binary 101) is high X, low Y, high
  // Z.
  for (int i = 0; i < 8; ++i) {
    const engine::vec3 local(i & 1 ? box.end().x : box.position.x, i & 2 ? box.end().y : box.position.y,
                             i & 4 ? box.end().z : box.position.z);
    const engine::vec3 p = t.xform(local);
    // The first corner replaces the zero start values, which would otherwise pull the origin into
    // the box.
    if (!measured) {
      _min = _max = p;
      measured = true;
    } else {
      _min = glm::min(_min, p);
      _max = glm::max(_max, p);
    }
  }
  center = (_min + _max) * 0.5f;
  half = (_max - _min) * 0.5f;
  return true;
}

OutlineFrame GroupBounds::frame() const {
  OutlineFrame f;
  f.xf = engine::Transform3D(engine::mat3(1.0f), center);
  f.size = half * 2.0f;
  return f;
}

GroupBounds GroupBounds::of(const QList<engine::MeshNode*>& blocks) {
  GroupBounds b;
  for (const engine::MeshNode* block : blocks) b.add(block);
  return b;
}
