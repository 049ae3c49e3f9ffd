/*
 * Converts a player's state to and from the keyed map it travels in, and checks its numbers
 * against a bound. from_map fills gaps with defaults and does no range check, so within is a
 * separate step for the caller. The seat offset stays a raw variant until seat_offset unpacks it.
 */
#include "game/player_state.h"

#include <cmath>

#include "engine/core/variant_util.h"
#include "game/net_transform.h"

PlayerState PlayerState::from_map(const QVariantMap& m) {
  PlayerState s;
  s.id = int(engine::vget_int(m, QStringLiteral("id"), -1));
  s.x = engine::vget_double(m, QStringLiteral("x"));
  s.y = engine::vget_double(m, QStringLiteral("y"));
  s.z = engine::vget_double(m, QStringLiteral("z"));
  s.rot_y = engine::vget_double(m, QStringLiteral("rot_y"));
  s.on_ground = engine::vget_bool(m, QStringLiteral("on_ground"), true);
  s.sitting = engine::vget_bool(m, QStringLiteral("sitting"), false);
  s.seat = engine::vget_string(m, QStringLiteral("seat"));
  // Read only when present, so a missing key leaves the zero vector in place instead of an invalid
  // variant.
  if (m.contains(QStringLiteral("seat_local"))) s.seat_local = m.value(QStringLiteral("seat_local"));
  s.look_pitch = engine::vget_double(m, QStringLiteral("look_pitch"));
  // Zero would read as standing still; -1 makes RemotePlayer work out the speed from movement.
  s.speed = engine::vget_double(m, QStringLiteral("speed"), -1.0);
  return s;
}

QVariantMap PlayerState::to_map(bool with_id) const {
  QVariantMap m{{QStringLiteral("x"), x},
                {QStringLiteral("y"), y},
                {QStringLiteral("z"), z},
                {QStringLiteral("rot_y"), rot_y},
                {QStringLiteral("on_ground"), on_ground},
                {QStringLiteral("sitting"), sitting},
                {QStringLiteral("seat"), seat},
                {QStringLiteral("seat_local"), seat_local},
                {QStringLiteral("look_pitch"), look_pitch},
                {QStringLiteral("speed"), speed}};
  if (with_id) m.insert(QStringLiteral("id"), id);
  return m;
}

// The bound is inclusive and applies per axis: with 100, an x of -100 passes and 100.5 fails. Yaw,
// pitch and speed need only be finite.
bool PlayerState::within(double bound) const {
  const auto fine = [bound](double v) { return std::isfinite(v) && std::abs(v) <= bound; };
  const engine::vec3 offset = seat_offset();
  return fine(x) && fine(y) && fine(z) && std::isfinite(rot_y) && std::isfinite(look_pitch) && std::isfinite(speed) &&
         fine(offset.x) && fine(offset.y) && fine(offset.z);
}

engine::vec3 PlayerState::seat_offset() const { return NetTransform::unpack_vec(seat_local); }
