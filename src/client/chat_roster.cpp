// The roster the host publishes, and the lookups of peers by id and nickname.

#include "client/chat_service.h"
#include "engine/core/console.h"
#include "shell/net_protocol.h"

#include <QVariantList>
#include <algorithm>

namespace {

// On the host, gathers the player and the connected peers into a roster, broadcasts it and applies
// the same map locally, so host and guests fill their list through one parser. A timer repeats
// this while the service is active. The lookups below turn a peer id into a nickname or shirt
// color and a nickname back into an id, preferring the player record over the transport's own
// data.
QVariantMap entry_map(const RosterEntry& e) {
  return {{QStringLiteral("id"), e.id}, {QStringLiteral("nick"), e.nick},
          {QStringLiteral("host"), e.host}, {QStringLiteral("rtt"), e.rtt}};
}

// Goes through double, so 41.7 gives 41; a value that does not convert gives the fallback.
int as_int(const QVariant& v, int fallback) {
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? int(d) : fallback;
}

}  // namespace

void ClientChatService::push_roster() {
  ChatTransport* net = _net();
  if (!net || !net->is_host()) return;
  Roster list;
  list << RosterEntry{net->my_id(), net->nick(), true, 0};
  for (int id : net->peer_ids()) list << RosterEntry{id, nick_for(id), false, peer_rtt(id)};
  std::stable_sort(list.begin(), list.end(), [](const RosterEntry& a, const RosterEntry& b) { return a.id < b.id; });
  QVariantList players;
  for (const RosterEntry& e : list) players << entry_map(e);
  const QVariantMap msg{{QStringLiteral("players"), players}, {QStringLiteral("max"), NetProtocol::MAX_PLAYERS}};
  net->broadcast(NetProtocol::MSG_ROSTER, msg);
  _apply_roster(msg);
}

void ClientChatService::_apply_roster(const QVariantMap& data) {
  const QVariant raw = data.value(QStringLiteral("players"));
  // A message without a player list leaves the previous roster in place.
  if (raw.typeId() != QMetaType::QVariantList) return;
  Roster list;
  for (const QVariant& item : raw.toList()) {
    RosterEntry e;
    if (item.typeId() != QMetaType::QVariantMap) {
      // An item that is not a map keeps its place as an entry marked as no record, so it still
      // counts in the size.
      e.record = false;
      list << e;
      continue;
    }
    const QVariantMap m = item.toMap();
    e.id = as_int(m.value(QStringLiteral("id")), 0);
    e.nick = m.value(QStringLiteral("nick")).toString();
    e.host = m.value(QStringLiteral("host")).toBool();
    e.rtt = as_int(m.value(QStringLiteral("rtt")), -1);
    list << e;
  }
  _players = list;
  _max_players = as_int(data.value(QStringLiteral("max")), NetProtocol::MAX_PLAYERS);
  // The roster is resent on a timer, so the console line appears only when the count differs from
  // the one last printed.
  if (_players.size() != _last_printed) {
    _last_printed = int(_players.size());
    engine::print(QStringLiteral("[roster] players online: %1").arg(_last_printed));
  }
  Q_EMIT roster_changed(_players, _max_players);
}

// Replaces the roster with the local player alone, under id 0, for when no host's list applies.
void ClientChatService::publish_local_roster() {
  const QString nick = _net() ? _net()->nick() : QStringLiteral("Player");
  _players = {RosterEntry{0, nick, true, 0}};
  _max_players = NetProtocol::MAX_PLAYERS;
  Q_EMIT roster_changed(_players, _max_players);
}

void ClientChatService::process(double delta) {
  if (!_active || !_net() || !_net()->is_host()) return;
  _roster_timer += delta;
  if (_roster_timer >= ROSTER_INTERVAL) {
    // Starts again from zero, so one long frame causes a single push and the overshoot is dropped.
    _roster_timer = 0.0;
    push_roster();
  }
}

QString ClientChatService::nick_for(int peer_id) const {
  if (const std::optional<ChatPeer> peer = _record(peer_id)) {
    const QString nick = peer->nick.trimmed();
    if (!nick.isEmpty()) return nick;
  }
  if (_net() && peer_id == _net()->my_id()) return _net()->nick();
  return QStringLiteral("Player %1").arg(peer_id);
}

// Ignores case and returns 0 for no match. The player's own nickname is tried first; among peers
// with equal names the first in the transport's order wins.
int ClientChatService::peer_by_nick(const QString& nick) const {
  const QString wanted = nick.trimmed().toLower();
  if (wanted.isEmpty() || !_net()) return 0;
  if (_net()->nick().toLower() == wanted) return _net()->my_id();
  for (int id : _net()->peer_ids()) {
    if (nick_for(id).toLower() == wanted) return id;
  }
  return 0;
}

QString ClientChatService::peer_shirt_color(int peer_id) const {
  auto shirt_of = [](const QVariantMap& look) { return look.value(QStringLiteral("shirt")).toString().trimmed(); };
  if (const std::optional<ChatPeer> peer = _record(peer_id)) {
    const QString shirt = shirt_of(peer->appearance);
    if (!shirt.isEmpty()) return clean_color(shirt);
  }
  // Only the local player has further sources: the local look, then the account's. Another peer
  // without a recorded shirt gets an empty string.
  if (_net() && peer_id == _net()->my_id()) {
    if (_services.local_appearance) {
      const QString shirt = shirt_of(_services.local_appearance());
      if (!shirt.isEmpty()) return clean_color(shirt);
    }
    if (_services.account_appearance) return clean_color(shirt_of(_services.account_appearance()));
  }
  return {};
}

std::optional<ChatPeer> ClientChatService::_record(int peer_id) const {
  return _services.player_record ? _services.player_record(peer_id) : std::nullopt;
}

int ClientChatService::peer_rtt(int peer_id) const { return _net() ? _net()->round_trip_time(peer_id) : -1; }
