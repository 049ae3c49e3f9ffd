/*
 * Places a new block in the world scene where the mouse points. The pointer is converted to view
 * pixels and sent as a ray through the camera; a hit gives the spot, and without one a second ray
 * looks for the floor ahead of the camera. Adding a block runs this search first, then has the
 * world model create the block, attach it to its parent and refresh the explorer.
 */
#include "studio/hub_block_adder.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "studio/viewport/connector.h"

#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <cmath>

using engine::print;
using engine::vec2;
using engine::vec3;

namespace {
// Only the world's own bodies (blocks and ground), never gizmo handles.
constexpr uint32_t WORLD_MASK = 1;
// The view size assumed when nothing reports one.
const vec2 FALLBACK_VIEW(800.0f, 600.0f);

QString v3(const vec3& v) { return QStringLiteral("(%1, %2, %3)").arg(v.x).arg(v.y).arg(v.z); }
}  // namespace

// Adding half and taking the floor sends ties upward for negative values too: 1.25 becomes 1.5 and
// -1.25 becomes -1.0, where std::round would give -1.5.
float HubBlockAdder::round_to_grid(float v) { return std::floor(v / GRID + 0.5f) * GRID; }

vec2 HubBlockAdder::view_point(const vec2& container_point, const vec2& container_size, const vec2& view_size) {
  vec2 p = container_point;
  // A container of 400x300 showing an 800x600 view turns (100, 50) into (200, 100). Without a
  // positive size there is nothing to divide by, and the point stays unscaled.
  if (container_size.x > 0.0f && container_size.y > 0.0f) p *= view_size / container_size;
  // The cursor can be far outside the container; for a view 800 wide, x is held between -800 and
  // 1600.
  p.x = std::clamp(p.x, -view_size.x, 2.0f * view_size.x);
  p.y = std::clamp(p.y, -view_size.y, 2.0f * view_size.y);
  return p;
}

vec3 HubBlockAdder::spawn_position(Connector* hub, QWidget* view_container, const QString& shape) {
  GameMain* gm = hub ? hub->get_game_main() : nullptr;
  const float h = gm ? float(gm->get_shape_half_height(shape)) : 0.5f;
  engine::Camera3D* camera = hub ? hub->_camera.data() : nullptr;
  engine::PhysicsWorld* physics = hub ? engine::PhysicsWorld::find(hub) : nullptr;
  // Without a camera or physics world no ray can be cast, so the block stands on height 0 at the
  // origin.
  if (!camera || !physics) return vec3(0.0f, h, 0.0f);

  const vec2 view = camera->has_viewport() ? camera->viewport_size() : FALLBACK_VIEW;
  vec2 point = view * 0.5f;
  if (view_container) {
    const QPoint local = view_container->mapFromGlobal(QCursor::pos());
    point = view_point(vec2(float(local.x()), float(local.y())),
                       vec2(float(view_container->width()), float(view_container->height())), view);
  }

  // The camera looks along its negative Z axis.
  const vec3 forward = -camera->global_transform().basis[2];
  const vec3 from = camera->project_ray_origin(point);
  vec3 dir = camera->project_ray_normal(point);
  // A direction of almost no length cannot be normalised, so the view direction takes its place.
  if (glm::length(dir) < 0.0001f) dir = forward;
  engine::RayQuery query;
  query.from = from;
  query.to = from + glm::normalize(dir) * MAX_RAY;
  query.collision_mask = WORLD_MASK;
  if (auto hit = physics->intersect_ray(query)) {
    // Only x and z snap to the grid. The height stays exact so that the block rests on the point
    // hit: a hit at (3.2, 2.3, 3.3) with half height 0.5 gives (3.0, 2.8, 3.5).
    const vec3 at(round_to_grid(hit->position.x), hit->position.y + h, round_to_grid(hit->position.z));
    engine::Node* body_parent = hit->collider ? hit->collider->parent_node() : nullptr;
    print(QStringLiteral("🎯 spawn %1 half=%2 hit=%3 on %4 -> %5")
              .arg(shape)
              .arg(h)
              .arg(v3(hit->position), body_parent ? body_parent->objectName() : QStringLiteral("-"), v3(at)));
    return at;
  }

  // Looking straight up or down leaves no horizontal direction, so negative Z is used instead.
  vec3 flat(forward.x, 0.0f, forward.z);
  flat = glm::length(flat) < 0.001f ? vec3(0.0f, 0.0f, -1.0f) : glm::normalize(flat);
  const vec3 cam = camera->global_position();
  const vec3 ahead = cam + flat * AHEAD;
  const float x = round_to_grid(ahead.x), z = round_to_grid(ahead.z);
  engine::RayQuery down;
  // The probe goes down at the already rounded x and z, so the floor is measured where the block
  // will stand. It starts 10 above the camera; finding nothing means floor height 0.
  down.from = vec3(x, cam.y + 10.0f, z);
  down.to = down.from - vec3(0.0f, 2000.0f, 0.0f);
  down.collision_mask = WORLD_MASK;
  const auto floor_hit = physics->intersect_ray(down);
  const float floor_y = floor_hit ? floor_hit->position.y : 0.0f;
  const vec3 at(x, floor_y + h, z);
  print(QStringLiteral("🎯 spawn %1 (no hit under cursor): floor_y=%2 half=%3 -> %4").arg(shape).arg(floor_y).arg(h).arg(v3(at)));
  return at;
}

engine::MeshNode* HubBlockAdder::add_block(Connector* hub, QWidget* view_container, const QString& shape,
                                           const QString& parent_id) {
  print(QStringLiteral("🧊 Adding block: %1 parent=%2").arg(shape, parent_id));
  GameMain* gm = hub ? hub->get_game_main() : nullptr;
  if (!gm) {
    print(QStringLiteral("GameMain not initialized!"));
    return nullptr;
  }
  engine::MeshNode* block = gm->add_block(shape, spawn_position(hub, view_container, shape));
  if (!block) {
    print(QStringLiteral("❌ Failed to create block!"));
    return nullptr;
  }
  // The parent is set before the explorer is refreshed, so the refresh already finds the block in
  // its place.
  if (!parent_id.isEmpty()) gm->set_parent(block->get_meta(QStringLiteral("id")).toString(), parent_id, QStringLiteral("block"));
  hub->_update_explorer();
  return block;
}
