// Seats: the seat under the feet, sitting down on it by walking onto it,
// following it while seated, standing up.

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/mesh_node.h"
#include "game/player.h"
#include "game/seat_index.h"
#include "world/block_fields.h"
#include "world/block_physics.h"

#include <algorithm>
#include <cmath>

using engine::vec3;

namespace {

// How far around a seat's footprint and above or below its top the feet may be.
constexpr float FOOTPRINT_MARGIN = 0.1f;
constexpr float SEAT_BELOW_FEET = 0.5f;
constexpr float SEAT_ABOVE_FEET = 0.15f;
constexpr double SEAT_OFFSET_SHARE = 0.46;
constexpr double SEAT_OFFSET_NO_RIG = 0.32;
constexpr double STAND_OFF_MIN_HALF_WIDTH = 0.2;
constexpr double STAND_OFF_GAP = 0.12;

// The absolute scale keeps every extent positive on a mirrored seat, so the half sizes taken from
// it work as distances.
vec3 seat_size(const engine::MeshNode* seat) { return seat->get_aabb().size * glm::abs(seat->scale()); }
vec3 seat_center(const engine::MeshNode* seat) { return seat->global_transform().xform(seat->get_aabb().center()); }

QString vec3_text(const vec3& v) {
  return QStringLiteral("(%1, %2, %3)").arg(double(v.x), 0, 'f', 2).arg(double(v.y), 0, 'f', 2).arg(double(v.z), 0, 'f', 2);
}

}  // namespace

// Empty while standing or once the seat node is gone. _seat_taken never compares against an empty
// id, so a player that isn't seated can't block a seat.
QString Player::get_seat_id() const {
  if (!_seated || !_seat_node) return QString();
  return BlockFields::id(*_seat_node);
}

vec3 Player::get_seat_local() const { return _seated ? _seat_local : vec3(0.0f); }

// Accepts a seat whose top lies between 0.5 below and 0.15 above the feet: with the feet at 1.0,
// tops from 0.5 to 1.15 pass. Without a tree or a seat index there is no seat.
engine::MeshNode* Player::_seat_under_feet() {
  if (!tree() || !_seats) return nullptr;
  const vec3 p = global_position();
  const float feet = p.y - float(std::abs(_measures().bottom));
  const engine::Node* root = tree()->current_scene() ? tree()->current_scene() : tree()->root();
  return _seats->find_first(root, this, [&](engine::MeshNode* seat) {
    const vec3 size = seat_size(seat);
    const vec3 c = seat_center(seat);
    if (std::abs(p.x - c.x) > size.x / 2.0f + FOOTPRINT_MARGIN || std::abs(p.z - c.z) > size.z / 2.0f + FOOTPRINT_MARGIN) return false;
    const float top = c.y + size.y / 2.0f;
    return top >= feet - SEAT_BELOW_FEET && top <= feet + SEAT_ABOVE_FEET;
  });
}

// A seat without an id counts as free, since occupants are matched by id alone. Players already
// queued for deletion no longer hold their seat.
bool Player::_seat_taken(const engine::MeshNode* seat) const {
  const QString id = BlockFields::id(*seat);
  if (id.isEmpty() || !tree()) return false;
  for (engine::Node* n : tree()->get_nodes_in_group(QString::fromLatin1(PLAYERS_GROUP))) {
    if (n == this || n->is_queued_for_deletion()) continue;
    const auto* other = dynamic_cast<const SeatOccupant*>(n);
    if (other && other->get_seat_id() == id) return true;
  }
  return false;
}

void Player::_try_sit() {
  // A held jump blocks sitting only while input is enabled.
  if (_seated || _no_sit_timer > 0.0 || (input_enabled && held_keys().jump) || !is_on_floor()) return;
  engine::MeshNode* seat = _seat_under_feet();
  // Once off the seat it left, the player may take it again.
  if (_cleared_seat && _cleared_seat != seat) _cleared_seat = nullptr;
  if (!seat || seat == _cleared_seat || _seat_taken(seat)) return;
  sit_on(seat);
}

// The turn about Y that brings +Z onto the seat's Z axis: an axis along +X gives a yaw of pi/2.
double Player::_seat_yaw(const engine::mat3& seat_basis) const {
  const vec3 z = engine::basis_axis(seat_basis, 2);
  return std::atan2(double(z.x), double(z.z));
}

// Places the body's origin above the seat's top by a share of the rig's depth below its torso
// centre: a bottom of -0.6 gives 0.46 * 0.6 = 0.276.
void Player::sit_on(engine::MeshNode* seat) {
  if (!seat || seat->is_queued_for_deletion()) return;
  const double offset = _rig ? SEAT_OFFSET_SHARE * std::abs(_rig->bottom_from_center()) : SEAT_OFFSET_NO_RIG;
  const vec3 size = seat_size(seat);
  const vec3 c = seat_center(seat);
  const vec3 point(c.x, c.y + size.y / 2.0f + float(offset), c.z);
  set_global_position(point);
  set_velocity(vec3(0.0f));
  // Kept in the seat's own space, so _follow_seat finds the same spot again after the seat moves
  // or turns. It must be set, along with _seat_node, before the _follow_seat call below.
  _seat_local = seat->to_local(point);
  _seat_node = seat;
  _seated = true;
  _follow_seat();
  _view.orbit_yaw = 0.0;
  if (_rig) _rig->set_sitting(true);
  _sit_grace = SIT_GRACE;
  engine::print(QStringLiteral("🪑 Player: sat on the seat at %1").arg(vec3_text(c)));
}

// A seat that has disappeared ends the sitting; stand_up then skips the step off the seat and
// leaves the player where it is.
void Player::_follow_seat() {
  if (!_seat_node) {
    stand_up();
    return;
  }
  const engine::Transform3D& t = _seat_node->global_transform();
  // The seat's pitch and roll, and its yaw from its Z axis.
  const vec3 euler = engine::euler_yxz_from_basis(engine::orthonormalized(t.basis));
  const double yaw = _seat_yaw(t.basis);
  set_global_position(t.xform(_seat_local));
  set_rotation(vec3(euler.x, float(yaw), euler.z));
  // Both yaws follow the seat, so the view turns with it and stand_up can set the body upright at
  // the last seat yaw.
  _yaw = yaw;
  _view.body_yaw = yaw;
}

void Player::stand_up() {
  if (!_seated) return;
  if (engine::MeshNode* seat = _seat_node.data()) {
    if (engine::RigidBody* body = BlockPhysics::driving_body(seat)) set_velocity(body->linear_velocity());
    // Remembered so that _try_sit doesn't put the player straight back on the seat it has just
    // left.
    _cleared_seat = seat;
    vec3 z = engine::basis_axis(seat->global_transform().basis, 2);
    z.y = 0.0f;
    // A seat whose Z axis points straight up or down has no horizontal direction left to
    // normalize, so world +Z stands in.
    z = glm::dot(z, z) > 1e-8f ? glm::normalize(z) : vec3(0.0f, 0.0f, 1.0f);
    const double half_width = std::max(_measures().torso_width / 2.0, STAND_OFF_MIN_HALF_WIDTH);
    // Clears the seat's edge by half a torso and a gap: a seat 1.0 deep and a torso 0.35 wide give
    // 0.5 + 0.2 + 0.12 = 0.82.
    const double off = seat_size(seat).z / 2.0 + half_width + STAND_OFF_GAP;
    set_global_position(global_position() + z * float(off));
  }
  _seated = false;
  _seat_node = nullptr;
  _no_sit_timer = NO_SIT_AFTER_STAND;
  if (_rig) _rig->set_sitting(false);
  set_rotation(vec3(0.0f, float(_yaw), 0.0f));
  engine::print(QStringLiteral("🪑 Player: stood up at %1").arg(vec3_text(global_position())));
}
