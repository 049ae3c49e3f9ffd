/*
 * Keeps a face visual's node fitted to its block. place_on_block hangs the node there and feeds
 * the virtual setters, through which a derived class can react to new dimensions. In editor mode
 * the node also owns a pick body, which sync_pick moves and sizes to match the visual.
 */
#include "world/block_face_component.h"

#include "engine/physics/collision_shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/mesh_node.h"

#include <algorithm>
#include <cmath>

using engine::vec2;
using engine::vec3;

BlockFaceComponent::BlockFaceComponent(const QString& name, const QString& pick_name)
    : engine::Node3D(name), _pick_name(pick_name) {}

void BlockFaceComponent::set_parent_half(const vec3& half) { _parent_half = half; }

void BlockFaceComponent::set_block_size(const vec3& size) { _block_size = size; }

// Switching on twice keeps the first body. Switching off clears the pointer at once though the
// body is freed later, so switching on again in the same frame makes a new one.
void BlockFaceComponent::set_editor_mode(bool on) {
  _editor_mode = on;
  if (on) {
    if (_pick) return;
    _pick = new engine::StaticBody(_pick_name);
    _pick->set_collision_layer(PICK_LAYER);
    _pick->set_collision_mask(0);
    _pick->set_meta(IS_COMPONENT_PICK, true);
    // The 1 x 1 box is only a start; sync_pick gives it the face's size.
    _pick->add_child(new engine::CollisionShape(engine::Shape::box(vec3(1.0f, 1.0f, PICK_DEPTH)), PICK_SHAPE_NAME));
    add_child(_pick);
    // Comes last, so the derived class finds the body and its shape already in the tree.
    pick_added();
  } else if (_pick) {
    _pick->queue_free();
    _pick = nullptr;
  }
}

void BlockFaceComponent::place_on_block(engine::MeshNode* block) {
  if (!block) return;
  if (parent_node() != block) {
    if (parent_node()) parent_node()->remove_child(this);
    block->add_child(this);
  }
  set_position(vec3(0.0f));
  // The half extents leave out the block's scale and the size includes it. A 2 x 1 x 2 mesh scaled
  // by (3, 1, -1) gives half (1, 0.5, 1) and size (6, 1, 2); abs keeps a mirrored block's size
  // positive. A repeated call on the same block just refreshes these.
  const vec3 mesh_size = block->get_aabb().size;
  set_parent_half(mesh_size * 0.5f);
  set_block_size(mesh_size * glm::abs(block->scale()));
}

vec3 BlockFaceComponent::scale_compensation(const vec3& euler) const {
  const engine::Node3D* up = parent_3d();
  if (!up) return vec3(1.0f);
  // The block's world transform reaches the visual through this node.
  const engine::mat3 frame = global_transform().basis * engine::basis_from_euler_yxz(euler);
  vec3 c(1.0f);
  for (int i = 0; i < 3; ++i) {
    const float len = glm::length(frame[i]);
    c[i] = len <= 0.000001f ? 1.0f : 1.0f / len;
  }
  return c;
}

void BlockFaceComponent::sync_pick(const engine::Transform3D& visual_local, const vec2& size, const QString& entity_id) {
  if (!_pick) return;
  _pick->set_meta(ENTITY_ID, entity_id);
  _pick->set_transform(visual_local);
  auto* shape = qobject_cast<engine::CollisionShape*>(_pick->find_child(PICK_SHAPE_NAME, false));
  if (!shape) return;
  const vec3 box(std::max(size.x, PICK_MIN_SIZE), std::max(size.y, PICK_MIN_SIZE), PICK_DEPTH);
  // A new shape is made only when the size differs, so repeated syncs of an unchanged face keep
  // the old one.
  if (shape->shape().size() != box) shape->set_shape(engine::Shape::box(box));
}

// The transform is stripped of scale, so the scale goes into the size instead, and the outline
// still fits. The visual must not be null.
EditorBox BlockFaceComponent::editor_box_of(const engine::Node3D* visual, const vec2& size) {
  const engine::Transform3D& t = visual->global_transform();
  EditorBox box;
  box.transform = engine::Transform3D(engine::orthonormalized(t.basis), t.origin);
  box.size = vec3(std::max(size.x * glm::length(t.basis[0]), PICK_MIN_SIZE),
                  std::max(size.y * glm::length(t.basis[1]), PICK_MIN_SIZE), OUTLINE_DEPTH);
  return box;
}
