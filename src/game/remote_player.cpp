#include "game/remote_player.h"

#include <array>
#include <cstdlib>

RemotePlayer::RemotePlayer(int peer_id, const QString& nickname, const QVariantMap& appearance)
    : engine::Node3D(node_name(peer_id)), _peer_id(peer_id), _nickname(nickname), _appearance(appearance) {}

QString RemotePlayer::node_name(int peer_id) { return QString::fromLatin1(NAME_PREFIX) + QString::number(peer_id); }

engine::Color RemotePlayer::peer_color(int peer_id) {
  static const std::array<engine::Color, 6> palette{{
      {0.35f, 0.6f, 1.0f},
      {1.0f, 0.55f, 0.2f},
      {0.35f, 0.9f, 0.45f},
      {0.95f, 0.3f, 0.4f},
      {0.85f, 0.7f, 0.2f},
      {0.65f, 0.4f, 0.95f},
  }};
  return palette[size_t(std::abs(peer_id) % 6)];
}

void RemotePlayer::enter_tree() {
  engine::Node3D::enter_tree();
  add_to_group(QString::fromLatin1(PLAYERS_GROUP));
}
