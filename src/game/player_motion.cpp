// Platform carry, pushing loose blocks, step-up, unstick and the animation drive.

#include "engine/core/clock.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/mesh_node.h"
#include "game/player.h"
#include "world/block_fields.h"

#include <QSet>
#include <algorithm>
#include <cmath>

using engine::vec3;

namespace {

// What counts as ground under the feet for the platform carry.
constexpr float PLATFORM_NORMAL_MIN = 0.6f;
constexpr float PLATFORM_RAY_UP = 0.1f;
constexpr float PLATFORM_RAY_DOWN = 0.3f;
constexpr float PLATFORM_MAX_JUMP = 1.0f;
constexpr float CARRY_SKIP_RISE = 0.15f;
// Contacts higher than this above the body's origin do not push.
constexpr float PUSH_MAX_HEIGHT = 1.2f;
constexpr float PUSH_MIN_CAP = 1.0f;
constexpr float STEP_MIN_SPEED = 0.05f;
constexpr float STEP_WALL_START = 0.1f;
constexpr float STEP_PROBE_LIFT = 0.05f;
constexpr float STEP_NORMAL_MIN = 0.7f;
constexpr float STEP_MIN_LIFT = 0.02f;
constexpr float STEP_FORWARD = 0.15f;
constexpr double UNSTICK_AFTER = 1.0;
constexpr float UNSTICK_RADIUS = 0.04f;
constexpr float UNSTICK_RAISE = 0.22f;
constexpr float UNSTICK_HOP = 5.0f;
constexpr double SPEED01_RATE = 6.0;

// The first ancestor of what a hit names (itself included) that is a block node.
engine::MeshNode* block_of(engine::Node* n) {
  for (; n; n = n->parent_node()) {
    auto* m = qobject_cast<engine::MeshNode*>(n);
    if (m && BlockFields::has_id(*m)) return m;
  }
  return nullptr;
}

float horizontal_length(const vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

engine::MeshNode* Player::_block_under_feet() {
  const auto& hits = slide_collisions();
  if (!hits.empty() && hits.back().normal.y > PLATFORM_NORMAL_MIN && hits.back().node) return block_of(hits.back().node);
  const vec3 p = global_position();
  const float bottom = float(capsule_bottom());
  const std::optional<engine::RayHit> hit =
      _ray(vec3(p.x, bottom + PLATFORM_RAY_UP, p.z), vec3(p.x, bottom - PLATFORM_RAY_DOWN, p.z));
  if (!hit || hit->normal.y < PLATFORM_NORMAL_MIN) return nullptr;
  return block_of(hit->node);
}

void Player::_carry_with_platform() {
  if (flying || noclip || velocity().y > CARRY_SKIP_RISE) return;
  engine::MeshNode* block = _block_under_feet();
  if (!block) return;
  const qint64 now = engine::Clock::msec();
  for (auto it = _platform_last.begin(); it != _platform_last.end();) {
    if (now - it->t > PLATFORM_CACHE_MS) it = _platform_last.erase(it);
    else ++it;
  }
  const vec3 origin = block->global_position();
  auto it = _platform_last.find(block->instance_id());
  if (it != _platform_last.end()) {
    // The block's turning is not followed, and a jump of a metre or more is not a ride.
    const vec3 move = origin - it->p;
    if (glm::dot(move, move) > 1e-8f && glm::length(move) < PLATFORM_MAX_JUMP) set_global_position(global_position() + move);
  }
  _platform_last.insert(block->instance_id(), PlatformSeen{origin, now});
}

// `walk` is the horizontal velocity the player walked with this frame: the
// slide takes from the velocity what a block in the way stops, so walking
// straight into a block would leave nothing to push it with.
void Player::_push_loose_blocks(const vec3& walk, double delta) {
  if (_seated || glm::dot(walk, walk) < 0.01f) return;
  const vec3 dir = glm::normalize(walk);
  const float cap = std::max(horizontal_length(walk), PUSH_MIN_CAP);
  const float origin_y = global_position().y;
  QSet<engine::RigidBody*> pushed;
  for (const engine::SlideCollision& c : slide_collisions()) {
    auto* body = qobject_cast<engine::RigidBody*>(c.collider.data());
    if (!body || pushed.contains(body) || body->get_meta(QStringLiteral("physics_move")).toBool()) continue;
    if (c.position.y > origin_y + PUSH_MAX_HEIGHT) continue;
    pushed.insert(body);
    body->wake_up();
    // Pushed blocks never outrun the player: the excess goes, and the push
    // is cut to what keeps the speed after the next step within the cap (a
    // light block would gain more than the cap from one frame's full push).
    const vec3 lv = body->linear_velocity();
    const float along = glm::dot(lv, dir);
    if (along > cap) body->set_linear_velocity(lv - dir * (along - cap));
    const float room = std::max(cap - along, 0.0f) * body->mass() / float(delta);
    body->apply_central_force(dir * std::min(float(PUSH_FORCE), room));
  }
}

// Like the push, the climb follows the way the player walked: a step met
// head-on stops the slide, which leaves no velocity to climb along.
void Player::_step_up(const vec3& walk) {
  if (!is_on_floor() || horizontal_length(walk) < STEP_MIN_SPEED) return;
  const vec3 dir = glm::normalize(vec3(walk.x, 0.0f, walk.z));
  const vec3 p = global_position();
  const float bottom = float(capsule_bottom());
  const float reach = float(STEP_REACH);

  const vec3 wall_from = vec3(p.x, bottom + STEP_PROBE_LIFT, p.z) + dir * STEP_WALL_START;
  const std::optional<engine::RayHit> wall = _ray(wall_from, wall_from + dir * reach);
  if (!wall || std::abs(wall->normal.y) > STEP_NORMAL_MIN) return;

  const vec3 clear_from(p.x, bottom + float(STEP_MAX) + STEP_PROBE_LIFT, p.z);
  const vec3 clear_to = clear_from + dir * reach;
  if (_ray(clear_from, clear_to)) return;  // too tall

  const std::optional<engine::RayHit> ground = _ray(clear_to, clear_to - vec3(0.0f, float(STEP_MAX) + 0.2f, 0.0f));
  if (!ground || ground->normal.y < STEP_NORMAL_MIN) return;

  const float lift = ground->position.y - bottom;
  if (!(lift > STEP_MIN_LIFT && lift <= float(STEP_MAX))) return;
  set_global_position(p + vec3(0.0f, lift + 0.01f, 0.0f) + dir * STEP_FORWARD);
  vec3 v = velocity();
  v.y = 0.0f;
  set_velocity(v);
  _stepped_up = true;
}

void Player::_unstick(double delta) {
  const vec3 p = global_position();
  const vec3 from_anchor = p - _unstick_anchor;
  if (_seated || flying || noclip || !_wants_move || !is_on_floor() || horizontal_length(from_anchor) > UNSTICK_RADIUS) {
    _unstick_timer = 0.0;
    _unstick_anchor = p;
    return;
  }
  _unstick_timer += delta;
  if (_unstick_timer < UNSTICK_AFTER) return;
  // Wanted to move for a second without moving: a small hop frees the body.
  _unstick_timer = 0.0;
  _unstick_anchor = p;
  set_global_position(p + vec3(0.0f, UNSTICK_RAISE, 0.0f));
  vec3 v = velocity();
  v.y = UNSTICK_HOP;
  set_velocity(v);
}

void Player::_animate(double delta, double top) {
  const vec3 v = velocity();
  const double target = std::clamp(double(horizontal_length(v)) / std::max(top, 0.01), 0.0, 1.0);
  const double step = delta * SPEED01_RATE;
  _speed01 = _speed01 < target ? std::min(_speed01 + step, target) : std::max(_speed01 - step, target);

  const double y = global_position().y;
  const bool airborne = !is_on_floor() && !_stepped_up;
  if (airborne) {
    _fall_start_y = std::max(_fall_start_y.value_or(y), y);
    _air_time += delta;
  } else {
    _fall_start_y.reset();
    _air_time = 0.0;
  }
  // Small drops keep the walking pose.
  const bool in_air = airborne && (v.y > 0.05f || (_fall_start_y && *_fall_start_y - y > FALL_MIN_HEIGHT) || _air_time > AIR_GRACE);
  if (_rig) _rig->animate(delta, _speed01, !in_air, v.y, _view.look_pitch);
  _stepped_up = false;
}
