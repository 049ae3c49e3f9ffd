/*
 * Turns a press in the 3D view into a single hit. pick gathers the bodies along the ray with
 * cast_stack, lets small_block_assist override that stack with a block that is tiny on screen, and
 * otherwise picks from the stack by a cycling index. The last stack, its body pointers, the index,
 * the press point and the time carry over between presses, so pick must compare against them
 * before it overwrites them. The two search steps leave that memory alone; cast_stack only adds to
 * the query counter.
 */
#include "studio/viewport/viewport_picker.h"

#include "engine/core/variant_util.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh.h"
#include "studio/viewport/block_lookup.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

const QString IS_COMPONENT_PICK = QStringLiteral("is_component_pick");

bool finite(const engine::vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Left and top edges inside, right and bottom outside.
bool inside(double x, double y, double left, double top, double right, double bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

// The camera's perspective taken once for a whole walk over the blocks:
// points are projected in the camera's own axes (what its projection matrix
// does to a point), without building matrices per point.
struct Projector {
  // sx and sy turn sideways offset over depth into pixels. With a 90 degree fov and an 800 x 600
  // view, tan_half is 1 and both come to 300, so a point 10 ahead and 5 to the right lands at x =
  // 400 + 0.5 * 300 = 550. The axes are normalized so that a scaled camera node does not distort
  // depths.
  explicit Projector(const engine::Camera3D& camera) {
    const engine::Transform3D& g = camera.global_transform();
    origin = g.origin;
    right = glm::normalize(g.basis[0]);
    up = glm::normalize(g.basis[1]);
    forward = -glm::normalize(g.basis[2]);
    near = camera.near();
    size = camera.viewport_size();
    const float tan_half = std::tan(glm::radians(camera.fov()) * 0.5f);
    const float aspect = size.x / std::max(size.y, 1.0f);
    sx = 0.5f * size.x / (tan_half * aspect);
    sy = 0.5f * size.y / tan_half;
  }
  float depth(const engine::vec3& p) const { return glm::dot(p - origin, forward); }
  bool behind(const engine::vec3& p) const { return depth(p) < near; }
  // Only for points in front of the camera.
  engine::vec2 screen(const engine::vec3& p) const {
    const engine::vec3 d = p - origin;
    const float z = std::max(glm::dot(d, forward), 1e-9f);
    // View pixels grow downward, hence the minus on the up axis.
    return engine::vec2(0.5f * size.x + glm::dot(d, right) / z * sx, 0.5f * size.y - glm::dot(d, up) / z * sy);
  }
  engine::vec3 origin, right, up, forward;
  engine::vec2 size;
  float near = 0.05f;
  float sx = 1.0f;
  float sy = 1.0f;
};

constexpr size_t PREFETCH_AHEAD = 8;

// Touches the node in 64-byte steps, so that each step asks for another cache line. A prefetch is
// only a hint and changes no state.
void prefetch_node(const engine::MeshNode* node) {
  const char* bytes = reinterpret_cast<const char*>(node);
  for (size_t at = 0; at < sizeof(engine::MeshNode); at += 64) __builtin_prefetch(bytes + at);
}

}  // namespace

ViewportPicker::Ray ViewportPicker::ray_through(const engine::Camera3D& camera, const QPointF& view_point) {
  const engine::vec2 p(float(view_point.x()), float(view_point.y()));
  Ray r;
  r.from = camera.project_ray_origin(p);
  r.to = r.from + camera.project_ray_normal(p) * RAY_LENGTH;
  return r;
}

QList<ViewportPicker::Hit> ViewportPicker::cast_stack(engine::PhysicsWorld& world, const Ray& ray) {
  QList<Hit> out;
  engine::RayQuery q;
  q.from = ray.from;
  q.to = ray.to;
  q.collision_mask = PICK_MASK;
  q.collide_with_bodies = true;
  q.collide_with_areas = false;
  for (int i = 0; i < STACKED_RAYS; ++i) {
    ++queries;
    const std::optional<engine::RayHit> hit = world.intersect_ray(q);
    if (!hit || !hit->collider) break;
    engine::CollisionObject* body = hit->collider;
    const Hit h{body, hit->position};
    if (engine::to_bool(body->get_meta(IS_COMPONENT_PICK), false)) {
      out.append(h);
      break;
    }
    // A body without a block ends the walk and is kept only as the first hit: block, block, ground
    // gives the two blocks, ground alone gives the ground.
    if (!block_lookup::block_in_chain(body, block_lookup::BLOCK_SEARCH_LEVELS)) {
      if (out.isEmpty()) out.append(h);
      break;
    }
    out.append(h);
    // Without this the next query would meet the same body again and fill the stack with copies.
    // The exclusion is per body, so a block with two bodies can stand in the stack twice.
    q.exclude.push_back(body);
  }
  return out;
}

ViewportPicker::Hit ViewportPicker::small_block_assist(const engine::Camera3D& camera, const BlockList& blocks,
                                                       const QPointF& view_point, const Ray& ray,
                                                       const QList<Hit>& stack) {
  if (blocks.isEmpty()) return {};
  double front = std::numeric_limits<double>::infinity();
  if (!stack.isEmpty()) {
    if (!block_lookup::block_in_chain(stack.first().collider, block_lookup::BLOCK_SEARCH_LEVELS)) return {};
    // Stays infinite when the ray hit nothing; the depth test further down is then skipped and a
    // small block at any distance can win.
    front = glm::length(stack.first().position - ray.from);
  }
  const double view_h =
      camera.has_viewport() ? std::max(double(camera.viewport_size().y), 1.0) : FALLBACK_VIEW_HEIGHT;
  const double tan_half = std::tan(glm::radians(double(camera.fov())) * 0.5);
  const double px = view_point.x();
  const double py = view_point.y();
  const Projector proj(camera);

  // The nodes lie all over the heap and each is looked at only briefly: the
  // walk takes their addresses first, then fetches each node a few blocks
  // ahead of its turn, so that it does not wait on memory block by block.
  std::vector<engine::MeshNode*> nodes;
  nodes.reserve(size_t(blocks.size()));
  for (const auto& ref : blocks) {
    // Blocks deleted since the list was made read as null here and drop out.
    if (engine::MeshNode* block = ref.data()) nodes.push_back(block);
  }
  engine::MeshNode* best = nullptr;
  double best_area = std::numeric_limits<double>::infinity();
  for (size_t n = 0; n < nodes.size(); ++n) {
    if (n + PREFETCH_AHEAD < nodes.size()) prefetch_node(nodes[n + PREFETCH_AHEAD]);
    engine::MeshNode* block = nodes[n];
    if (block->is_queued_for_deletion() || !block->mesh()) continue;
    const engine::AABB box = block->mesh()->aabb();
    if (box.size == engine::vec3(0.0f)) continue;
    const engine::Transform3D t = block->global_transform();
    const engine::vec3 centre = t.xform(box.center());
    if (proj.behind(centre)) continue;
    const engine::vec2 c = proj.screen(centre);
    if (!finite(c)) continue;
    const double d0 = glm::length(centre - ray.from);
    if (d0 <= 0.001) continue;

    // Quick square around the centre before projecting the corners.
    const double radius = glm::length(box.size) * 0.5;
    // Half the box's diagonal in pixels. A unit cube (radius 0.87) at distance 100, with a 90
    // degree fov and a view 900 high, gives 0.87 / 100 * 450 = 3.9, so with the margin the press
    // must lie within about 9.9 px of the centre.
    const double radius_px = radius / std::max(d0 * tan_half, 0.001) * view_h * 0.5;
    const double hs = radius_px + ASSIST_QUICK_MARGIN_PX;
    if (!inside(px, py, c.x - hs, c.y - hs, c.x + hs, c.y + hs)) continue;

    bool behind = false;
    engine::vec2 mn(std::numeric_limits<float>::infinity());
    engine::vec2 mx(-std::numeric_limits<float>::infinity());
    for (int i = 0; i < 8 && !behind; ++i) {
      // The low three bits of i choose the corner: i = 5 (binary 101) takes the end of x, the
      // start of y and the end of z.
      const engine::vec3 local(i & 1 ? box.end().x : box.position.x, i & 2 ? box.end().y : box.position.y,
                               i & 4 ? box.end().z : box.position.z);
      const engine::vec3 w = t.xform(local);
      // screen() holds only in front of the camera, so one corner behind the near plane rules the
      // whole block out.
      if (proj.behind(w)) {
        behind = true;
        break;
      }
      const engine::vec2 s = proj.screen(w);
      mn = glm::min(mn, s);
      mx = glm::max(mx, s);
    }
    if (behind) continue;
    const double w = double(mx.x) - mn.x;
    const double h = double(mx.y) - mn.y;
    // Written as a negation so that NaN sizes are dropped as well.
    if (!(w > 0.0) || !(h > 0.0)) continue;
    const double area = w * h;
    // Small means a short side of at most 14 px or an area of at most 900: a 10 x 200 strip and a
    // 30 x 30 square stay, a 40 x 40 square goes.
    if (std::min(w, h) > ASSIST_SIDE_PX && area > ASSIST_AREA_PX2) continue;
    if (!inside(px, py, mn.x, mn.y, mx.x, mx.y)) continue;
    // Measured to the block's origin, not its surface. With the front hit at 20, an origin at 21
    // stays and one at 22 is dropped.
    const double d = glm::length(t.origin - ray.from);
    if (std::isfinite(front) && d > front + ASSIST_DEPTH_SLACK) continue;
    // On equal areas the block earlier in the list wins.
    if (area < best_area) {
      best_area = area;
      best = block;
    }
  }
  if (!best) return {};
  // The position is the block's own, not a point on its surface under the mouse.
  return Hit{best, best->global_position()};
}

// The old point and time may stay: with no identities left, the next stack cannot match, so it
// starts at its front.
void ViewportPicker::_forget_stack() {
  stack.clear();
  identities.clear();
  index = 0;
}

ViewportPicker::Hit ViewportPicker::pick(engine::PhysicsWorld& world, const engine::Camera3D& camera,
                                         const BlockList& blocks, const Ray& ray, const QPointF& view_point,
                                         const QPointF& window_point, qint64 now_ms) {
  const QList<Hit> hits = cast_stack(world, ray);
  if (hits.isEmpty()) _forget_stack();
  if (Hit assisted = small_block_assist(camera, blocks, view_point, ray, hits)) {
    _forget_stack();
    return assisted;
  }
  if (hits.isEmpty()) return {};

  QList<const engine::CollisionObject*> ids;
  ids.reserve(hits.size());
  // These pointers are only compared, never followed, so they may outlive their bodies.
  for (const Hit& h : hits) ids.append(qobject_cast<engine::CollisionObject*>(h.collider.data()));
  const QPointF delta = window_point - point;
  const bool cycles = std::hypot(delta.x(), delta.y()) <= CYCLE_DISTANCE_PX && now_ms - time_ms <= CYCLE_TIME_MS &&
                      ids == identities;
  // Wraps around: with three hits, index 2 goes to (2 + 1) % 3 = 0, the front one again.
  index = cycles && hits.size() > 1 ? (index + 1) % int(hits.size()) : 0;
  stack = hits;
  identities = ids;
  // Distance and time count from the latest press, not the first of the series, so a slow series
  // can go on cycling as long as each gap stays within the limits.
  point = window_point;
  time_ms = now_ms;
  return stack.at(index);
}
