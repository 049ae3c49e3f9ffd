// The free drag of the 3D view: a press on a block arms it, six pixels of
// travel start it, and from then on the block (or the multi-selection it
// belongs to) stands on whatever the mouse is over, on the ribbon's grid and
// pulled to neighbouring edges. The release writes the blocks back.

#include "studio/viewport/editor_viewport_interaction.h"

#include "editor_model/game_main.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "shell/units.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/free_drag.h"
#include "studio/viewport/gizmo_parts.h"
#include "studio/viewport/outline_box.h"

#include <QMouseEvent>
#include <QSet>
#include <cmath>

using engine::vec3;

void EditorViewportInteraction::start_potential_drag(engine::Node* collider, const vec3& hit_pos,
                                                     const QPointF& window_pos) {
  // A pressed point off the world (not finite) counts as none.
  arm_drag(collider, outline_box::is_finite(hit_pos) ? std::optional<vec3>(hit_pos) : std::nullopt, window_pos);
}

void EditorViewportInteraction::arm_drag(engine::Node* collider, std::optional<vec3> hit_pos,
                                         std::optional<QPointF> window_pos) {
  if (_view_only()) return;
  cancel_marquee();
  engine::MeshNode* block = block_lookup::block_in_chain(collider, block_lookup::BLOCK_SEARCH_LEVELS);
  const QString id = block_lookup::block_id(block);
  if (!block || id.isEmpty() || !builder || block_lookup::is_locked(block)) return;

  // A drag whose release never came keeps what it moved and closes its step.
  if (drag.undo_open) end_drag();
  drag = FreeDragState();
  drag.armed = true;
  drag.drag_block = block;
  drag.press_point = viewport_mouse_pos(window_pos ? *window_pos : builder->mouse_window_pos());
  const vec3 origin = block->global_position();
  drag.anchor = origin;
  if (hit_pos) {
    drag.grab_offset = origin - *hit_pos;
    drag.grab_offset.y = 0.0f;
  }

  Connector* hub = builder->ensure_connector();
  QStringList ids{id};
  if (hub) {
    const QStringList& multi = hub->get_multi_selection();
    if (multi.size() > 1 && multi.contains(id)) ids = multi;
  }
  GameMain* gm = builder->game_main();
  if (!gm) return;
  for (const QString& each : ids) {
    engine::MeshNode* node = gm->get_block_by_id(each);
    if (gizmo::is_live(node)) drag.group.append({node, node->global_position()});
  }
}

void EditorViewportInteraction::update_drag(QMouseEvent* event) {
  if (event) update_drag_at(_window_point(event));
}

void EditorViewportInteraction::update_drag_at(const QPointF& window_pos) {
  engine::MeshNode* lead = drag.drag_block.data();
  if (!gizmo::is_live(lead) || !builder) return;
  engine::Camera3D* camera = builder->camera();
  Connector* hub = builder->ensure_connector();
  if (!camera || !hub) return;

  const QPointF vp = viewport_mouse_pos(window_pos);
  if (!drag.active) {
    const QPointF d = vp - drag.press_point;
    if (std::hypot(d.x(), d.y()) < DRAG_THRESHOLD_PX) return;
    drag.active = true;
    hub->remove_tool_handles();
    drag.undo_open = hub->edits().open_step(QStringLiteral("move"));
  }

  engine::PhysicsWorld* world = engine::PhysicsWorld::find(hub);
  if (!world) return;
  const engine::vec2 p(float(vp.x()), float(vp.y()));
  const vec3 from = camera->project_ray_origin(p);
  const vec3 dir = camera->project_ray_normal(p);
  engine::RayQuery q;
  q.from = from;
  q.to = from + dir * DRAG_RAY_LENGTH;
  q.collision_mask = DRAG_RAY_MASK;
  q.exclude = drag_excluded_bodies();

  vec3 target;
  if (const std::optional<engine::RayHit> hit = world->intersect_ray(q); hit && hit->collider) {
    // The lead stands on the top of whatever is under the mouse, whichever
    // face the mouse is over; anything that is no block is the ground.
    engine::MeshNode* under = block_lookup::block_in_chain(hit->collider, block_lookup::BLOCK_SEARCH_LEVELS);
    const float top = under ? under->global_position().y + free_drag::half_height(under) : 0.0f;
    target = vec3(hit->position.x + drag.grab_offset.x, top + free_drag::half_height(lead),
                  hit->position.z + drag.grab_offset.z);
  } else {
    const vec3 forward = -camera->global_transform().basis[2];
    const std::optional<vec3> meet =
        free_drag::plane_meeting(from, dir, drag.anchor, forward, DRAG_RAY_LENGTH);
    if (!meet) return;
    target = *meet + drag.grab_offset;
  }

  double step = 0.0;
  if (builder->grid_snap_enabled()) step = Units::to_meters(builder->parse_snap_value(builder->snap_text()));

  SnapModes::_ensure_loaded();
  SnapNeighbors others;
  if (SnapModes::edge_enabled) {
    QSet<const engine::MeshNode*> moving;
    for (const FreeDragState::Member& m : drag.group) moving.insert(m.block.data());
    const Connector::BlockList& blocks = hub->get_blocks();
    others.reserve(size_t(blocks.size()));
    for (const auto& b : blocks) {
      if (gizmo::is_live(b) && !moving.contains(b.data())) others.push_back(SnapNeighbor::of(b));
    }
  }
  target = free_drag::fit_target(target, step, SnapModes::world_half(lead), others, SnapModes::edge_enabled);

  // Only the lead is fitted; the others keep their places around it.
  const vec3 delta = target - drag.anchor;
  QList<engine::MeshNode*> moved;
  for (const FreeDragState::Member& m : drag.group) {
    if (!gizmo::is_live(m.block)) continue;
    m.block->set_global_position(m.start + delta);
    moved.append(m.block);
  }
  if (!moved.isEmpty()) hub->edits().tell_moving(moved);
}

void EditorViewportInteraction::end_drag() {
  Connector* hub = builder ? builder->ensure_connector() : nullptr;
  if (drag.active && !drag.group.isEmpty()) sync_dragged_positions();
  if (drag.undo_open && hub) hub->edits().close_step();
  // Handles removed at the start come back with the next selection.
  drag = FreeDragState();
}

void EditorViewportInteraction::sync_dragged_positions() {
  Connector* hub = builder ? builder->ensure_connector() : nullptr;
  if (!hub) return;
  QList<engine::MeshNode*> moved;
  for (const FreeDragState::Member& m : drag.group) {
    if (gizmo::is_live(m.block)) moved.append(m.block);
  }
  if (!moved.isEmpty()) hub->edits().keep_transforms(moved);
}

std::vector<const engine::CollisionObject*> EditorViewportInteraction::drag_excluded_bodies() const {
  std::vector<const engine::CollisionObject*> out;
  for (const FreeDragState::Member& m : drag.group) {
    if (!gizmo::is_live(m.block)) continue;
    for (engine::Node* c : m.block->children()) {
      if (auto* body = qobject_cast<engine::CollisionObject*>(c)) out.push_back(body);
    }
  }
  return out;
}

QVariantList EditorViewportInteraction::drag_excluded_rids() {
  QVariantList out;
  for (const engine::CollisionObject* body : drag_excluded_bodies()) {
    out.append(QVariant::fromValue(static_cast<QObject*>(const_cast<engine::CollisionObject*>(body))));
  }
  return out;
}
