// Health, death and respawn. A dead player breaks into tumbling pieces, one
// per avatar part, and comes back a few seconds later wearing a new avatar.

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape.h"
#include "engine/scene/mesh_node.h"
#include "game/player.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

using engine::vec3;

namespace {

// A random number from a up to but not including b: a draw of 0.5 in u(3.5, 6.5) gives 5.0.
double u(double a, double b) { return a + (b - a) * QRandomGenerator::global()->generateDouble(); }

QString vec_text(const vec3& v) {
  return QStringLiteral("(%1, %2, %3)").arg(double(v.x), 0, 'f', 2).arg(double(v.y), 0, 'f', 2).arg(double(v.z), 0, 'f', 2);
}

}  // namespace

// --- health

QMetaObject::Connection Player::on_health_changed(QObject* context, std::function<void(double, double)> call) {
  // Tied to the context object, so Qt drops the connection when that object is destroyed.
  return connect(this, &Player::health_changed, context, [call = std::move(call)](double h, double m) { call(h, m); });
}

void Player::take_damage(double amount, const vec3& source_dir) {
  // A NaN passes the <= 0 test, and std::max(0.0, NaN) gives 0, so without the finite check it
  // would kill.
  if (_dead || !std::isfinite(amount) || amount <= 0.0) return;
  _health = std::max(0.0, _health - amount);
  // Listeners hear of the zero before die runs, while is_dead is still false.
  Q_EMIT health_changed(_health, _max_health);
  if (_health <= 0.0) die(source_dir);
}

void Player::kill(const vec3& source_dir) {
  if (_dead) return;
  _health = 0.0;
  Q_EMIT health_changed(_health, _max_health);
  die(source_dir);
}

void Player::heal(double amount) {
  if (_dead || !std::isfinite(amount) || amount <= 0.0) return;
  _health = std::min(_max_health, _health + amount);
  Q_EMIT health_changed(_health, _max_health);
}

void Player::set_health(double value) {
  // std::clamp hands a NaN back unchanged, and a NaN health would never compare as <= 0. Zero or
  // less is allowed and kills: -5 becomes 0, then die.
  if (_dead || !std::isfinite(value)) return;
  _health = std::clamp(value, 0.0, _max_health);
  Q_EMIT health_changed(_health, _max_health);
  if (_health <= 0.0) die();
}

// --- death

void Player::die(const vec3& shock_dir) {
  if (_dead) return;
  // Set before the signals below, so a listener of died that deals damage or kills again returns
  // at once.
  _dead = true;
  _health = 0.0;
  input_enabled = false;
  _wants_move = false;
  set_velocity(vec3(0.0f));
  _end_freeze();
  if (_seated) {
    _seated = false;
    _seat_node = nullptr;
  }
  _pointer->release();

  _break_into_debris(shock_dir);
  // The dead body touches nothing.
  set_collision_layer(0);
  set_collision_mask(0);

  Q_EMIT died();
  engine::print(QStringLiteral("💀 Player died at %1, velocity %2, on floor %3")
                    .arg(vec_text(global_position()), vec_text(velocity()),
                         is_on_floor() ? QStringLiteral("yes") : QStringLiteral("no")));
  // Raised before the timer copies it, so timers left from earlier deaths no longer match.
  ++_death_gen;
  _start_auto_respawn();
}

// Moves the rig's own part nodes onto physics bodies rather than copying them, which leaves the
// rig without them until respawn builds a new one.
void Player::_break_into_debris(const vec3& shock_dir) {
  if (!_rig) return;
  const QList<engine::MeshNode*> parts = _rig->part_nodes();
  if (parts.isEmpty()) return;
  _rig->set_face(QStringLiteral("sad"));

  // Hung beside the player where possible, so the pieces do not depend on its node.
  engine::Node* host = parent_node() ? parent_node() : this;
  vec3 dir(shock_dir.x, 0.0f, shock_dir.z);
  // A kill without a direction passes zero; the pieces then fly the way the body faces.
  if (glm::length(dir) < 0.05f) {
    const vec3 forward = -global_transform().basis[2];
    dir = vec3(forward.x, 0.0f, forward.z);
  }
  dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : vec3(0.0f, 0.0f, -1.0f);

  int index = 0;
  for (engine::MeshNode* part : parts) {
    const engine::Transform3D world = part->global_transform();
    // Scale may be negative and parts may be thin, so each side is made positive and at least
    // 0.05: a 0.02 side becomes 0.05.
    const vec3 size = glm::max(part->get_aabb().size * glm::abs(engine::basis_scale(world.basis)), vec3(DEBRIS_MIN_SIDE));

    auto* body = new engine::RigidBody(QString::fromLatin1(DEBRIS_PREFIX) + QString::number(index++));
    body->set_as_top_level(true);
    body->set_collision_layer(DEBRIS_LAYER);
    body->set_collision_mask(DEBRIS_MASK);
    body->set_mass(DEBRIS_MASS);
    body->add_child(new engine::CollisionShape(engine::Shape::box(size)));
    engine::Transform3D at;
    at.origin = world.origin;
    body->set_transform(at);
    host->add_child(body);

    // The part takes its face, shirt picture and whatever it wears along.
    part->reparent(body);
    part->set_global_transform(world);

    const vec3 scatter(float(u(-1.0, 1.0)), float(u(0.2, 0.8)), float(u(-0.8, 0.8)));
    // dir is level and scatter rises by at least 0.2, so the sum is never zero and can be
    // normalized.
    const vec3 fling = glm::normalize(dir * 1.6f + scatter) * float(u(3.5, 6.5)) + vec3(0.0f, float(u(1.0, 3.0)), 0.0f);
    body->set_linear_velocity(fling);
    body->set_angular_velocity(vec3(float(u(-7.0, 7.0)), float(u(-7.0, 7.0)), float(u(-7.0, 7.0))));
    _death_parts << body;
  }
  _remove_debris_later();
}

void Player::_remove_debris_later() {
  // The timer holds its own list, so the next death starts with an empty one.
  const QList<QPointer<engine::RigidBody>> bodies = _death_parts;
  _death_parts.clear();
  if (bodies.isEmpty() || !tree()) return;
  // The debris outlives the player when the player goes first.
  tree()->create_timer(DEBRIS_LIFETIME, [bodies] {
    for (const QPointer<engine::RigidBody>& b : bodies) {
      if (b) b->queue_free();
    }
  });
}

void Player::_start_auto_respawn() {
  if (!is_inside_tree()) return;
  const int gen = _death_gen;
  tree()->create_timer(AUTO_RESPAWN_DELAY, [this, gen] {
    // Example: a death makes the count 1, an early respawn 2, a second death 3. The first timer
    // still holds 1 and does nothing, so it cannot cut the second wait short.
    if (_death_gen == gen && _dead) respawn();
  }, this);
}

// --- respawn

void Player::respawn(std::optional<vec3> at_position) {
  if (!_dead) return;
  ++_death_gen;
  _dead = false;
  _health = _max_health;
  input_enabled = true;
  set_collision_layer(LAYER);
  set_collision_mask(MASK);
  set_velocity(vec3(0.0f));
  _end_freeze();
  const vec3 at = at_position.value_or(_spawn_position);
  set_global_position(at);
  _fall_start_y.reset();
  _air_time = 0.0;

  // The old rig's parts went off with the debris.
  _build_rig();
  if (!_appearance_cache.isEmpty()) apply_appearance(QVariantMap(_appearance_cache));
  _update_rig_visibility();

  Q_EMIT respawned();
  Q_EMIT health_changed(_health, _max_health);
  if (_view.lock_mode) _pointer->capture();
  else _pointer->release();
  engine::print(QStringLiteral("✨ Player respawned at %1").arg(vec_text(at)));
}

// The automatic respawn also runs after this kill, and whichever timer fires first wins: with a
// delay of 0.9 this one does, while one above 3 seconds comes too late.
void Player::die_and_respawn(double delay) {
  if (_dead) {
    respawn();
    return;
  }
  kill();
  if (!tree()) return;
  const int gen = _death_gen;
  tree()->create_timer(std::max(0.0, delay), [this, gen] {
    if (_death_gen == gen && _dead) respawn();
  }, this);
}
