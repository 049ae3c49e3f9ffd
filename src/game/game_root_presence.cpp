// Rich presence: what the player is doing, refreshed at once and every few seconds.

#include "game/game_root.h"

#include <algorithm>

// Needs client mode and a set_playing callback. A repeated call refreshes again but adds no second
// timer, since the first is kept in _presence_timer; without a tree only the immediate refresh
// happens.
void GameRoot::_setup_presence() {
  if (!client_mode || !_services.set_playing) return;
  refresh_presence();
  if (!_presence_timer && tree()) {
    _presence_timer = tree()->create_timer(PRESENCE_INTERVAL, [this] { refresh_presence(); }, this, /*repeat=*/true);
  }
}

// Being online decides before the session's mode does: a hosting transport gives "host", any other
// online state "join". A session still offline but set to join already shows "join".
GameRoot::PresenceValues GameRoot::presence_values() const {
  const ClientSession* session = _services.session;
  const NetworkManager* transport = _services.transport;
  PresenceValues v;
  v.title = session ? session->current_game_name : QString();
  if (is_online && transport && transport->is_host()) v.mode = QStringLiteral("host");
  else if (is_online) v.mode = QStringLiteral("join");
  else if (session && session->mode == QLatin1String("join")) v.mode = QStringLiteral("join");
  else v.mode = QStringLiteral("offline");
  // Offline gives -1. Online, an empty roster still counts as 1, and a roster of 3 gives 3.
  v.players = is_online ? std::max(int(roster().size()), 1) : -1;
  return v;
}

void GameRoot::refresh_presence() {
  if (!client_mode || !_services.set_playing) return;
  const PresenceValues v = presence_values();
  _services.set_playing(v.title, v.mode, v.players);
}

void GameRoot::refresh_local_appearance() {
  ClientSession* session = _services.session;
  if (!session) return;
  // Kept in the field as well as applied, so that a player spawned later gets the same look.
  _local_appearance = session->appearance();
  if (_services.transport) _services.transport->set_nick(session->net_nick());
  if (player) player->apply_appearance(_local_appearance);
  // Later joiners get the new look.
  if (is_online && _hosting()) _register_local_player();
}
