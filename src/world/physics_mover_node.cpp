/*
 * Drives the rigid bodies of a parent block or group by force along a direction, with a speed
 * limit, in each physics frame. setup stores the host and calls apply, which reads the settings
 * and resolves the blocks; physics_process then picks a direction for the frame and hands each
 * distinct body to _drive. _drive calls _anti_stuck and _wall_probe, whose per-body memory in
 * _stuck and _probes carries over between frames. Marks left as metadata on the bodies are read
 * back by _drive and by wall probes.
 */
#include "world/physics_mover_node.h"

#include "engine/core/clock.h"
#include "engine/core/variant_util.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/mesh_node.h"
#include "world/block_physics.h"
#include "world/physics_mover_host.h"

#include <cmath>

using engine::MeshNode;
using engine::RigidBody;
using engine::vec3;

namespace {

// Compared with squared lengths, so vectors shorter than 0.001 count as zero.
constexpr float ZERO_LENGTH_SQ = 0.000001f;

vec3 normalised_or_zero(const vec3& v) {
  const float l2 = glm::dot(v, v);
  return l2 < ZERO_LENGTH_SQ ? vec3(0.0f) : v / std::sqrt(l2);
}

// Not normalised, as a basis can carry scale; callers pass the result through normalised_or_zero.
vec3 forward_axis(const RigidBody* b) { return -b->global_transform().basis[2]; }

float wrap_pi(float a) {
  // Shifting by pi first brings the result into -pi..pi: 1.5 pi becomes 2.5 pi, then 0.5 pi after
  // fmod, then -0.5 pi. fmod keeps the sign of its input, hence the correction for negatives.
  a = std::fmod(a + float(M_PI), 2.0f * float(M_PI));
  if (a < 0.0f) a += 2.0f * float(M_PI);
  return a - float(M_PI);
}

bool number_of(const QVariant& v, double* out) {
  if (!engine::is_number(v)) return false;
  *out = v.toDouble();
  return true;
}

}  // namespace

PhysicsMoveNode::PhysicsMoveNode() : engine::Node3D(QStringLiteral("PhysicsMove")) {
  clock = [] { return engine::Clock::msec(); };
  set_physics_process(true);
}

vec3 PhysicsMoveNode::read_direction(const QVariant& v) {
  const vec3 up(0.0f, 1.0f, 0.0f);
  if (v.typeId() == qMetaTypeId<vec3>()) return v.value<vec3>();
  if (engine::is_map(v)) {
    const QVariantMap m = v.toMap();
    // Each axis falls back separately, so a map holding just x = 1 gives (1, 1, 0), because y
    // defaults to 1.
    auto axis = [&m](const char* lower, const char* upper, double fallback) {
      const QString lo = QString::fromLatin1(lower), up_key = QString::fromLatin1(upper);
      if (m.contains(lo)) return engine::to_double(m.value(lo), fallback);
      if (m.contains(up_key)) return engine::to_double(m.value(up_key), fallback);
      return fallback;
    };
    return vec3(float(axis("x", "X", 0.0)), float(axis("y", "Y", 1.0)), float(axis("z", "Z", 0.0)));
  }
  if (engine::is_list(v)) {
    const QVariantList l = v.toList();
    double c[3];
    if (l.size() < 3) return up;
    for (int i = 0; i < 3; ++i) {
      if (!number_of(l[i], &c[i])) return up;
    }
    return vec3(float(c[0]), float(c[1]), float(c[2]));
  }
  if (engine::is_string(v)) {
    QList<double> nums;
    for (const QString& part : v.toString().split(QLatin1Char(','))) {
      const QString t = part.trimmed();
      // Blank parts are skipped and numbers after the third are ignored, but one part that is not
      // a number turns the whole text into up.
      if (t.isEmpty()) continue;
      bool ok = false;
      const double d = t.toDouble(&ok);
      if (!ok) return up;
      nums.append(d);
    }
    if (nums.size() < 3) return up;
    return vec3(float(nums[0]), float(nums[1]), float(nums[2]));
  }
  return up;
}

bool PhysicsMoveNode::is_train_name(const QString& name) {
  static const QStringList WORDS = {QStringLiteral("train"),      QStringLiteral("engine"),   QStringLiteral("wagon"),
                                    QStringLiteral("carriage"),   QStringLiteral("locomotive"),
                                    QStringLiteral("поезд")};
  const QString lower = name.toLower();
  for (const QString& w : WORDS) {
    if (lower.contains(w)) return true;
  }
  return false;
}

// Speed 2 gives a ray of 2.6; from speed 8 upwards the length stays at 8.
float PhysicsMoveNode::probe_length(float s) { return std::clamp(s * 0.9f + 0.8f, 1.2f, 8.0f); }

PhysicsMoveNode::Settings PhysicsMoveNode::Settings::from_entity(const QVariantMap& e) {
  Settings s;
  s.id = engine::vget_string(e, QStringLiteral("Id"));
  s.parent_id = engine::vget_string(e, QStringLiteral("ParentId"));
  s.enabled = engine::vget_bool(e, QStringLiteral("Enabled"), true);
  // A missing key keeps the default of Settings instead of taking read_direction's fallback.
  if (e.contains(QStringLiteral("LookVector"))) s.look = read_direction(e.value(QStringLiteral("LookVector")));
  s.use_own_direction = engine::vget_bool(e, QStringLiteral("UseOwnDirection"), false);
  s.force = engine::vget_double(e, QStringLiteral("Force"), 50.0);
  s.speed = engine::vget_double(e, QStringLiteral("Speed"), 10.0);
  s.follow_rails = engine::vget_bool(e, QStringLiteral("FollowRails"), false);
  s.keep_upright = engine::vget_bool(e, QStringLiteral("KeepUpright"), true);
  s.align_to_direction = engine::vget_bool(e, QStringLiteral("AlignToDirection"), false);
  s.anti_gravity = engine::vget_bool(e, QStringLiteral("AntiGravity"), false);
  s.ignore_world = engine::vget_bool(e, QStringLiteral("IgnoreWorld"), false);
  return s;
}

PhysicsMoverHost* PhysicsMoveNode::_host_api() const {
  return _host ? dynamic_cast<PhysicsMoverHost*>(_host.data()) : nullptr;
}

void PhysicsMoveNode::setup(engine::Node* host, const QVariantMap& e) {
  // Must be set before apply, which asks the host for the blocks.
  _host = host;
  apply(e);
}

void PhysicsMoveNode::apply(const QVariantMap& e) {
  entity = engine::deep_copy(e);
  _settings = Settings::from_entity(entity);
  // Forgetting the prepared blocks lets the next driven frame release anchored ones again.
  _prepared.clear();
  _stuck.clear();
  _blocks.clear();
  _train_parent = false;
  PhysicsMoverHost* host = _host_api();
  const QString& pid = _settings.parent_id;
  if (!host || pid.isEmpty()) return;
  // The parent id is tried as a block first; a single block skips the name test below, so
  // _train_parent stays false for it.
  if (MeshNode* b = host->get_block_by_id(pid)) {
    _blocks.append(b);
    return;
  }
  for (const QString& id : host->get_entity_member_ids(pid)) {
    if (MeshNode* b = host->get_block_by_id(id)) _blocks.append(b);
  }
  if (host->offers_get_entity()) {
    const QVariantMap parent = host->get_entity(pid);
    _train_parent = is_train_name(engine::vget_string(parent, QStringLiteral("Name")));
  }
}

QList<MeshNode*> PhysicsMoveNode::moved_blocks() const {
  QList<MeshNode*> out;
  for (const auto& b : _blocks) {
    if (b) out.append(b);
  }
  return out;
}

bool PhysicsMoveNode::keeps_upright() const {
  return _settings.keep_upright || _settings.follow_rails || _settings.align_to_direction || _train_parent;
}

RigidBody* PhysicsMoveNode::_first_body() const {
  for (const auto& b : _blocks) {
    if (!b) continue;
    RigidBody* body = BlockPhysics::driving_body(b);
    if (body && body->is_inside_tree()) return body;
  }
  return nullptr;
}

// Signed: motion against the direction gives a negative speed. A rail's direction is not taken
// into account.
double PhysicsMoveNode::current_speed() const {
  RigidBody* body = _first_body();
  if (!body) return 0.0;
  const vec3 dir = normalised_or_zero(_settings.use_own_direction ? forward_axis(body) : _settings.look);
  if (dir == vec3(0.0f)) return 0.0;
  return glm::dot(body->linear_velocity(), dir);
}

vec3 PhysicsMoveNode::get_forward_direction() const {
  RigidBody* body = _first_body();
  const vec3 f = body ? normalised_or_zero(forward_axis(body)) : vec3(0.0f);
  return f == vec3(0.0f) ? vec3(0, 0, -1) : f;
}

vec3 PhysicsMoveNode::get_right_direction() const {
  RigidBody* body = _first_body();
  const vec3 r = body ? normalised_or_zero(body->global_transform().basis[0]) : vec3(0.0f);
  return r == vec3(0.0f) ? vec3(1, 0, 0) : r;
}

// --- every physics frame

void PhysicsMoveNode::physics_process(double delta) {
  const float dt = float(delta);
  if (!_settings.enabled) return;
  if (PhysicsMoverHost* host = _host_api(); host && host->is_networked() && !host->is_network_host()) return;

  vec3 d = _settings.look;
  if (glm::dot(d, d) < ZERO_LENGTH_SQ) {
    // A zero look vector is still workable with UseOwnDirection, since _drive replaces the zero
    // with the body's own forward axis.
    if (!_settings.use_own_direction) return;
    d = vec3(0.0f);
  } else {
    d = glm::normalize(d);
  }

  bool rail_dir = false;
  if (_settings.follow_rails) {
    _rail_timer -= delta;
    if (_rail_timer <= 0.0) {
      _rail_timer = RAIL_COLLECT_INTERVAL;
      _collect_rails_shared();
    }
    // The rail is looked up at the first live block, and the direction found there serves the
    // whole set. With no rail, the look direction stays.
    vec3 at = global_position();
    for (const auto& b : _blocks) {
      if (b) {
        at = b->global_position();
        break;
      }
    }
    const vec3 r = rail_direction(at);
    if (r != vec3(0.0f)) {
      d = r;
      rail_dir = true;
    }
  }

  const float f = float(_settings.force);
  // A negative speed becomes 0, which _drive treats as having no speed limit.
  const float s = float(std::max(0.0, _settings.speed));
  const bool upright = keeps_upright();

  QSet<const RigidBody*> driven;
  for (const auto& bp : _blocks) {
    MeshNode* block = bp.data();
    if (!block) continue;
    if (!_prepared.contains(block)) {
      // Done once per block until the next apply, so a block anchored in the meantime is not
      // released again here.
      _prepared.insert(block);
      if (BlockPhysics::is_anchored(block)) BlockPhysics::set_anchored(block, false);
    }
    RigidBody* body = BlockPhysics::driving_body(block);
    // Blocks can share one driving body; without this set it would be pushed once per block.
    if (!body || driven.contains(body)) continue;
    driven.insert(body);
    _drive(body, d, rail_dir, upright, f, s, dt);
  }
}

void PhysicsMoveNode::_drive(RigidBody* body, const vec3& d, bool rail_dir, bool upright, float f, float s, float dt) {
  if (body->can_sleep()) body->set_can_sleep(false);
  if (body->is_sleeping()) body->wake_up();

  if (upright) {
    if (!body->is_angular_locked(0)) body->set_angular_lock(0, true);
    if (!body->is_angular_locked(2)) body->set_angular_lock(2, true);
    if (body->angular_damp() < 8.0f) body->set_angular_damp(8.0f);
    body->set_angular_velocity(vec3(0.0f, body->angular_velocity().y, 0.0f));
    // The mark limits this setup to one time per body, so a physics material given to it later is
    // not overwritten each frame.
    if (!body->has_meta(META_TRAIN_STABLE)) {
      engine::PhysicsMaterial m;
      m.friction = 0.08f;
      m.bounce = 0.0f;
      m.rough = false;
      m.absorbent = true;
      body->set_physics_material(m);
      if (body->linear_damp() < 0.2f) body->set_linear_damp(0.2f);
      body->set_meta(META_TRAIN_STABLE, true);
    }
  }

  // _wall_probe reads this mark, so a mover does not brake for a body that is itself being moved.
  body->set_meta(META_PHYSICS_MOVE, true);
  const float gravity = _settings.anti_gravity ? 0.0f : 1.0f;
  if (body->gravity_scale() != gravity) body->set_gravity_scale(gravity);
  const uint32_t mask = _settings.ignore_world ? 0u : WORLD_LAYER;
  if (body->collision_mask() != mask) body->set_collision_mask(mask);
  body->set_meta(META_IGNORE_WORLD, _settings.ignore_world);

  vec3 u = d;
  if (_settings.use_own_direction && !rail_dir) {
    const vec3 own = normalised_or_zero(forward_axis(body));
    if (own != vec3(0.0f)) u = own;
  }

  if (rail_dir || _settings.align_to_direction) {
    const vec3 z = body->global_transform().basis[2];
    // Both angles are the heading of the +Z axis, which points away from the travel direction. A
    // body facing -Z that should go along +X has an error of -pi/2; times 6 that is about -9.4,
    // held to -2.5 radians per second. Small errors turn it proportionally slower.
    const float wanted = std::atan2(-u.x, -u.z);
    const float current = std::atan2(z.x, z.z);
    const float error = wrap_pi(wanted - current);
    body->set_angular_velocity(vec3(0.0f, std::clamp(error * 6.0f, -2.5f, 2.5f), 0.0f));
  }

  // Must run before the velocity is read below: it may change the velocity, and an earlier copy
  // written back at the end would undo that.
  _anti_stuck(body, u, f, s, dt);
  const bool wall = _wall_probe(body, u, s);

  if (f != 0.0f) body->apply_central_force(u * f);

  vec3 v = body->linear_velocity();
  if (s > 0.0f) {
    const float a = glm::dot(v, u);
    // Just the part along u is trimmed: with a limit of 10 and a = 12, u * 2 is taken off and
    // sideways motion stays.
    if (a > s) v -= u * (a - s);
    else if (a < -s) v += u * (-s - a);
    if (_settings.follow_rails) {
      const float h = std::sqrt(v.x * v.x + v.z * v.z);
      // On rails sideways speed counts too: a horizontal speed of 15 with a limit of 10 scales x
      // and z by 2/3.
      if (h > s) {
        v.x *= s / h;
        v.z *= s / h;
      }
    }
  }
  if (upright) {
    const float a = glm::dot(v, u);
    if (wall && a > 0.0f) {
      // The min stops the brake at standstill, so it cannot push the body backwards.
      v -= u * std::min(a, WALL_BRAKE * dt);
    } else if (f == 0.0f) {
      // Coasting without force keeps about 20% of the horizontal speed after one second, whatever
      // the frame rate.
      const float k = std::exp(-1.6f * dt);
      v.x *= k;
      v.z *= k;
    } else if (f * a < 0.0f) {
      const float sign = a > 0.0f ? 1.0f : -1.0f;
      // The force opposes the motion, so braking is added that grows with speed: at 5 units per
      // second it is 20 per second, again no further than standstill.
      v -= u * sign * std::min(std::abs(a), (10.0f + 2.0f * std::abs(a)) * dt);
    }
    if (v.y > 0.01f) v.y *= 0.25f;
  }
  body->set_linear_velocity(v);
}

void PhysicsMoveNode::_anti_stuck(RigidBody* body, const vec3& u, float f, float s, float dt) {
  if (std::abs(f) < 0.001f || s <= 0.1f) {
    _stuck.remove(body);
    return;
  }
  const float height = body->global_position().y;
  auto it = _stuck.find(body);
  if (it == _stuck.end()) it = _stuck.insert(body, StuckState{0.0, height});
  const float sign = f > 0.0f ? 1.0f : -1.0f;
  const float progress = glm::dot(body->linear_velocity(), u) * sign;
  // Progress is measured in the sense of the force, so reversing counts too. With speed 10,
  // reaching 2.5 clears the timer and renews the reference height.
  if (progress >= s * 0.25f) {
    it->time = 0.0;
    it->ref_height = height;
    return;
  }
  it->time += dt;
  // The timer is not reset after a kick, so the help below repeats each frame until the body makes
  // progress.
  if (it->time < STUCK_TIME) return;
  const float sunk = it->ref_height - height;
  // A small drop since the last good progress counts as sinking and is undone; a drop of 0.75 or
  // more is left alone.
  if (sunk > 0.0f && sunk < 0.75f) {
    vec3 p = body->global_position();
    p.y = it->ref_height;
    body->set_global_position(p);
    vec3 v = body->linear_velocity();
    if (v.y < 0.0f) {
      v.y = 0.0f;
      body->set_linear_velocity(v);
    }
  }
  // Force 50 at 60 frames per second gives an impulse of 0.75; the cap of 90 is reached at force
  // 6000.
  body->apply_central_impulse(u * sign * std::clamp(std::abs(f) * dt * 0.9f, 0.0f, 90.0f));
  const vec3 w = body->angular_velocity();
  body->set_angular_velocity(vec3(w.x * 0.5f, w.y, w.z * 0.5f));
}

bool PhysicsMoveNode::_wall_probe(RigidBody* body, const vec3& u, float s) {
  ProbeState& st = _probes[body];
  if (!keeps_upright() || s <= 0.5f || u == vec3(0.0f)) return st.wall;
  const qint64 now = clock ? clock() : engine::Clock::msec();
  if (now < st.next_ms) return st.wall;
  // Set before the world lookup, so a failed lookup also waits for the next interval; until then
  // the last answer is returned.
  st.next_ms = now + WALL_PROBE_MS;
  engine::PhysicsWorld* world = engine::PhysicsWorld::find(body);
  if (!world) return st.wall;
  engine::RayQuery q;
  // The ray starts 0.7 above the body's centre, so obstacles that stay below that line go unseen
  // on level travel.
  q.from = body->global_position() + vec3(0.0f, 0.7f, 0.0f);
  q.to = q.from + u * probe_length(s);
  q.collision_mask = WORLD_LAYER;
  q.exclude.push_back(body);
  ++_probes_cast;
  const std::optional<engine::RayHit> hit = world->intersect_ray(q);
  // A normal with y below 0.5 means a surface steeper than 60 degrees, so floors and gentler ramps
  // do not count as walls.
  st.wall = hit && hit->normal.y < 0.5f && !hit->node->get_meta(META_PHYSICS_MOVE).toBool();
  return st.wall;
}
