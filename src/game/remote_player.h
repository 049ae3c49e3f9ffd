#pragma once

// Another player of an online game as the game scene holds it: a node under
// the world root named "RemotePlayer_<peer id>", carrying the announced
// nick and look. Its body, name tag and movement come later; until then it
// stands where it was announced.

#include "engine/math/color.h"
#include "engine/scene/node3d.h"
#include "game/seat_occupant.h"

#include <QString>
#include <QVariantMap>

class RemotePlayer : public engine::Node3D, public SeatOccupant {
  Q_OBJECT
public:
  static constexpr const char* NAME_PREFIX = "RemotePlayer_";

  RemotePlayer(int peer_id, const QString& nickname, const QVariantMap& appearance);

  static QString node_name(int peer_id);
  // The body colour of a peer: a small palette by peer id.
  static engine::Color peer_color(int peer_id);

  int peer_id() const { return _peer_id; }
  QString get_nickname() const { return _nickname; }
  const QVariantMap& appearance() const { return _appearance; }
  void set_body_color(const engine::Color& c) { _body_color = c; }
  engine::Color body_color() const { return _body_color; }
  QString get_seat_id() const override { return QString(); }

  void enter_tree() override;

private:
  int _peer_id;
  QString _nickname;
  QVariantMap _appearance;
  engine::Color _body_color{0.3f, 0.6f, 1.0f};
};
