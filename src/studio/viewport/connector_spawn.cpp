// Where new blocks and imported models land: on whatever a ray from the
// camera through the mouse meets first (blocks and the ground), else on the
// floor a few metres ahead of the camera.

#include "engine/core/console.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"

#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <cmath>

using engine::print;
using engine::vec2;
using engine::vec3;

namespace {

// Blocks and the ground only: component pick bodies and gizmo handles lie
// on other layers.
constexpr uint32_t SPAWN_MASK = 1;
// The view size assumed when nothing reports one.
const vec2 FALLBACK_VIEW(800.0f, 600.0f);

QString v3(const vec3& v) { return QStringLiteral("(%1, %2, %3)").arg(v.x).arg(v.y).arg(v.z); }

}  // namespace

float Connector::_round_to_spawn_grid(float v) { return std::floor(v / SPAWN_GRID + 0.5f) * SPAWN_GRID; }

// Converts a point in the widget to view pixels: x 400 in a container 800 wide becomes 800 in a
// view 1600 wide. A container without size is not divided by. The clamp allows one view size
// beyond each edge, so for that view x stays within -1600..3200 however far away the cursor is.
vec2 Connector::_spawn_view_point(const vec2& container_point, const vec2& container_size, const vec2& view_size) {
  vec2 p = container_point;
  if (container_size.x > 0.0f && container_size.y > 0.0f) p *= view_size / container_size;
  p.x = std::clamp(p.x, -view_size.x, 2.0f * view_size.x);
  p.y = std::clamp(p.y, -view_size.y, 2.0f * view_size.y);
  return p;
}

vec3 Connector::_spawn_position(const QString& shape, double half_override) {
  float h = SPAWN_HALF_HEIGHT;
  // A half height of zero or more is taken as given; a negative one means none was given, and the
  // shape's own is used, or the constant when there is no game_main.
  if (half_override >= 0.0) h = float(half_override);
  else if (game_main) h = float(game_main->get_shape_half_height(shape));
  engine::Camera3D* camera = _camera.data();
  engine::PhysicsWorld* physics = is_inside_tree() ? engine::PhysicsWorld::find(this) : nullptr;
  // Without a camera or a physics world there is nothing to aim with, so the block stands at the
  // world origin, raised by its half height.
  if (!camera || !physics) return vec3(0.0f, h, 0.0f);

  const vec2 view = camera->has_viewport() ? camera->viewport_size() : FALLBACK_VIEW;
  // The point starts at the view's centre, is replaced by the cursor when there is a container,
  // and last by a fixed screen point, which is taken as view pixels without scaling or clamping.
  vec2 point = view * 0.5f;
  if (QWidget* container = _view_container()) {
    const QPoint local = container->mapFromGlobal(QCursor::pos());
    point = _spawn_view_point(vec2(float(local.x()), float(local.y())),
                              vec2(float(container->width()), float(container->height())), view);
  }
  const bool fixed = _spawn_screen_point.has_value();
  if (fixed) point = vec2(float(_spawn_screen_point->x()), float(_spawn_screen_point->y()));

  const vec3 forward = -camera->global_transform().basis[2];
  const vec3 from = camera->project_ray_origin(point);
  vec3 dir = camera->project_ray_normal(point);
  // Normalising a zero direction would put NaN into the ray, so the camera's own forward steps in.
  if (glm::length(dir) < 0.0001f) dir = forward;
  engine::RayQuery query;
  query.from = from;
  query.to = from + glm::normalize(dir) * SPAWN_RAY_LENGTH;
  query.collision_mask = SPAWN_MASK;
  if (auto hit = physics->intersect_ray(query)) {
    // The hit normal is not used: a block's side gives a block standing on
    // the side's height, not one stuck to it.
    const vec3 at(_round_to_spawn_grid(hit->position.x), hit->position.y + h, _round_to_spawn_grid(hit->position.z));
    engine::Node* body_parent = hit->collider ? hit->collider->parent_node() : nullptr;
    print(QStringLiteral("🎯 spawn %1 half=%2 hit=%3 fixed_point=%4 on %5 -> %6")
              .arg(shape)
              .arg(h)
              .arg(v3(hit->position), fixed ? QStringLiteral("true") : QStringLiteral("false"),
                   body_parent ? body_parent->objectName() : QStringLiteral("-"), v3(at)));
    return at;
  }

  vec3 flat(forward.x, 0.0f, forward.z);
  // A camera looking straight up or down has no horizontal forward, so world -Z is used instead.
  flat = glm::length(flat) < 0.001f ? vec3(0.0f, 0.0f, -1.0f) : glm::normalize(flat);
  const vec3 cam = camera->global_position();
  const vec3 ahead = cam + flat * SPAWN_AHEAD;
  const float x = _round_to_spawn_grid(ahead.x), z = _round_to_spawn_grid(ahead.z);
  // The second ray drops at the snapped x and z, so the floor height belongs to the spot where the
  // block will stand. If it meets nothing, the floor counts as y 0.
  engine::RayQuery down;
  down.from = vec3(x, cam.y + SPAWN_DOWN_FROM, z);
  down.to = down.from - vec3(0.0f, SPAWN_DOWN_LENGTH, 0.0f);
  down.collision_mask = SPAWN_MASK;
  const auto floor_hit = physics->intersect_ray(down);
  const float floor_y = floor_hit ? floor_hit->position.y : 0.0f;
  const vec3 at(x, floor_y + h, z);
  print(QStringLiteral("🎯 spawn %1 (no hit under cursor): floor_y=%2 half=%3 -> %4")
            .arg(shape)
            .arg(floor_y)
            .arg(h)
            .arg(v3(at)));
  return at;
}

engine::MeshNode* Connector::add_block(const QString& shape, const QString& parent_id) {
  print(QStringLiteral("🧊 Adding block: %1 parent=%2").arg(shape, parent_id));
  if (!game_main) {
    print(QStringLiteral("GameMain not initialized!"));
    return nullptr;
  }
  const vec3 at = _spawn_position(shape);
  // The fixed screen point serves one block: it is dropped once read, even if creating the block
  // then fails, so the next one follows the cursor again.
  clear_spawn_screen_point();
  engine::MeshNode* block = game_main->add_block(shape, at);
  if (!block) {
    print(QStringLiteral("❌ Failed to create block!"));
    return nullptr;
  }
  const QString id = block_lookup::block_id(block);
  if (!parent_id.isEmpty()) game_main->set_parent(id, parent_id, QStringLiteral("block"));
  _update_explorer();
  select_block(id);
  return block;
}

// Lends the last viewport mouse position to _spawn_position as its fixed point, then puts the
// earlier value back, so a point waiting for add_block survives. Without a recorded mouse
// position, the earlier value applies.
vec3 Connector::get_model_spawn_position(double bottom_offset) {
  const std::optional<QPointF> kept = _spawn_screen_point;
  if (_last_viewport_mouse) _spawn_screen_point = *_last_viewport_mouse;
  // A negative offset is raised to 0; passed on as it is, it would read as "not given" and bring
  // in a shape height.
  const vec3 at = _spawn_position(QStringLiteral("Model"), std::max(bottom_offset, 0.0));
  _spawn_screen_point = kept;
  return at;
}
