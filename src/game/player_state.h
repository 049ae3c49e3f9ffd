#pragma once

// One player's replicated state: what a guest sends of its own player and
// what the host broadcasts of everyone. Every key has a default, so a state
// with keys missing or mistyped still reads.

#include "engine/math/math.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

struct PlayerState {
  int id = -1;
  double x = 0.0, y = 0.0, z = 0.0;
  double rot_y = 0.0;
  bool on_ground = true;
  bool sitting = false;
  QString seat;
  // Kept as received; read as a vector where it is used.
  QVariant seat_local = QVariantList{0.0, 0.0, 0.0};
  double look_pitch = 0.0;
  // 0..1 of full speed; -1 for none reported.
  double speed = -1.0;

  static PlayerState from_map(const QVariantMap& m);
  // With `id` only for a broadcast.
  QVariantMap to_map(bool with_id) const;

  engine::vec3 position() const { return engine::vec3(float(x), float(y), float(z)); }
  // Every number finite, the position and the seat offset within bound on each axis.
  bool within(double bound) const;
  engine::vec3 seat_offset() const;
};
