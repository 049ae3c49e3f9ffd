/*
 * Runs one network peer at a time, as host or guest, and turns its packets into message_received
 * signals. host and join drop the old peer, make a new one and link its signals only once it has
 * opened. process polls the peer each frame, and incoming data passes the size and type checks of
 * _on_packet before any listener sees it. Each ending goes through _teardown, which returns role
 * and id to their idle values.
 */
#include "shell/network_manager.h"

#include "engine/core/console.h"
#include "engine/core/variant_util.h"

using engine::net::NetError;
using engine::net::Peer;

namespace {
QPointer<NetworkManager> g_instance;
}

NetworkManager::NetworkManager(const QString& name) : engine::Node(name) {
  // Later managers leave a living first one in place; once that is destroyed the pointer is null
  // and the next one created takes over.
  if (!g_instance) g_instance = this;
  set_process_mode(ProcessMode::Always);
  set_process(true);
}

NetworkManager::~NetworkManager() {
  _teardown();
}

NetworkManager* NetworkManager::instance() { return g_instance; }

bool NetworkManager::is_networked() const { return _peer && _peer->is_open(); }

NetError NetworkManager::host(int port, int max_players) {
  _intentional_stop = false;
  _had_peers = false;
  // Also resets the role and id, so a failure below leaves the manager idle rather than half in
  // the old game.
  _teardown();
  auto* p = new Peer(this);
  // Leaves 1024 bytes above the largest world message: 67108864 + 1024 = 67109888.
  p->set_max_send_size(MAX_WORLD_MESSAGE_BYTES + 1024);
  p->set_admission(_handshake_timeout_ms, MAX_UNFINISHED_PER_ADDRESS);
  const NetError err = p->create_server(port, max_players);
  if (err != NetError::Ok) {
    // Nothing is linked to this peer yet and _peer is still null, so it can be deleted at once.
    delete p;
    return err;
  }
  _peer = p;
  _links << connect(p, &Peer::peer_connected, this, &NetworkManager::_on_peer_connected);
  _links << connect(p, &Peer::peer_disconnected, this, &NetworkManager::_on_peer_disconnected);
  _links << connect(p, &Peer::packet_received, this, &NetworkManager::_on_packet);
  _is_host = true;
  _my_id = Peer::SERVER_ID;
  engine::print(QStringLiteral("🖥️ Host started on port %1 (max %2 players)").arg(port).arg(max_players));
  return NetError::Ok;
}

NetError NetworkManager::join(const QString& ip, int port) {
  _intentional_stop = false;
  _had_peers = false;
  _teardown();
  const QString address = Peer::normalize_address(ip);
  auto* p = new Peer(this);
  // The host alone can reach a guest, and its world messages are large.
  p->set_max_packet_size(MAX_WORLD_MESSAGE_BYTES + 1024);
  const NetError err = p->create_client(address, port, JOIN_TIMEOUT_MS);
  if (err != NetError::Ok) {
    delete p;
    return err;
  }
  _peer = p;
  _links << connect(p, &Peer::connected_to_server, this, &NetworkManager::_on_connected);
  _links << connect(p, &Peer::connection_failed, this, &NetworkManager::_on_failed);
  _links << connect(p, &Peer::server_disconnected, this, &NetworkManager::_on_server_gone);
  _links << connect(p, &Peer::packet_received, this, &NetworkManager::_on_packet);
  _is_host = false;
  // The id stays 0 until _on_connected learns the real one.
  _my_id = 0;
  engine::print(QStringLiteral("🔌 Connecting to %1:%2").arg(address).arg(port));
  return NetError::Ok;
}

void NetworkManager::stop() {
  _intentional_stop = true;
  // Must be read before _teardown drops the peer. When no open peer exists, the earlier value
  // stays.
  if (is_networked()) _had_peers = !_peer->peer_ids().isEmpty();
  _teardown();
}

void NetworkManager::_teardown() {
  // Unlinked before close, so that whatever the peer signals while closing no longer reaches the
  // handlers here.
  for (const auto& c : _links) disconnect(c);
  _links.clear();
  if (_peer) {
    Peer* p = _peer;
    // Cleared before close, so code reached from there already finds the manager idle.
    _peer = nullptr;
    p->close();
    // May be inside one of its own signals: freed later (or with this node, its parent).
    p->deleteLater();
  }
  _is_host = false;
  _my_id = 0;
}

void NetworkManager::process(double) {
  if (_peer) _peer->poll();
}

void NetworkManager::send_to(int target_id, const QString& msg, const QVariantMap& payload, bool state) {
  // Target 0 is what broadcast uses for everyone, so it is refused here; otherwise an unset id
  // would send a private message to all.
  if (!is_networked() || target_id <= 0 || target_id == _my_id) return;
  _send(target_id, msg, payload, state);
}

void NetworkManager::send_packed_to(int target_id, const QByteArray& message) {
  if (!is_networked() || target_id <= 0 || target_id == _my_id) return;
  _peer->send(target_id, message, NetProtocol::CH_RELIABLE);
}

void NetworkManager::broadcast(const QString& msg, const QVariantMap& payload, bool state) {
  if (!is_networked()) return;
  _send(0, msg, payload, state);
}

// Delivers to this process as well, even when idle, with _my_id as the sender. The local copy is
// deep, so listeners don't share nested data with the caller, and it lacks "t", which messages
// from the network still carry.
void NetworkManager::broadcast_all(const QString& msg, const QVariantMap& payload, bool state) {
  broadcast(msg, payload, state);
  QVariantMap local = engine::deep_copy(payload);
  local.remove(QStringLiteral("t"));
  Q_EMIT message_received(_my_id, msg, local);
}

void NetworkManager::_send(int target_id, const QString& msg, const QVariantMap& payload, bool state) {
  _peer->send(target_id, NetProtocol::pack_utf8(msg, payload),
              state ? NetProtocol::CH_STATE : NetProtocol::CH_RELIABLE);
}

// The large bound needs all three conditions: we are a guest, the sender is the host, the channel
// is the reliable one. A 2 MiB message then passes, while the same one on the state channel, or
// from a guest to the host, exceeds 1 MiB and is dropped.
int NetworkManager::message_limit(int sender_id, int channel) const {
  const bool from_host = !_is_host && sender_id == Peer::SERVER_ID && channel == NetProtocol::CH_RELIABLE;
  return from_host ? MAX_WORLD_MESSAGE_BYTES : MAX_MESSAGE_BYTES;
}

void NetworkManager::_on_packet(int sender, const QByteArray& data, int channel) {
  const int limit = message_limit(sender, channel);
  // Checked before parsing, so an oversized message costs no JSON work. One of exactly the limit
  // still passes.
  if (data.size() > limit) {
    engine::print_warning(QStringLiteral("⚠️ Network: dropped a message of %1 bytes from peer %2 (limit %3)")
                              .arg(data.size()).arg(sender).arg(limit));
    return;
  }
  const QVariantMap m = NetProtocol::unpack_utf8(data);
  // Handlers compare the type with texts: anything else (a number, a list
  // holding a type text, nothing) must not reach them converted.
  const QVariant type = m.value(QStringLiteral("t"));
  // Text that is no JSON object unpacks to an empty map, so it ends here too.
  if (type.typeId() != QMetaType::QString) {
    engine::print_warning(QStringLiteral("⚠️ Network: dropped a message without a text type from peer %1").arg(sender));
    return;
  }
  const QString t = type.toString();
  // Admitted before the signal, so the handshake is finished by the time listeners answer the
  // hello.
  if (_is_host && (t == NetProtocol::MSG_HELLO || t == NetProtocol::MSG_TEAM_HELLO) && _peer) _peer->admit(sender);
  Q_EMIT message_received(sender, t, m);
}

void NetworkManager::_on_peer_connected(int id) {
  engine::print(QStringLiteral("🔗 Peer connected: %1").arg(id));
  Q_EMIT peer_connected(id);
}

void NetworkManager::_on_peer_disconnected(int id) {
  engine::print(QStringLiteral("🔌 Peer disconnected: %1").arg(id));
  Q_EMIT peer_disconnected(id);
}

void NetworkManager::_on_connected() {
  // Set before the signal, so listeners can already use my_id().
  _my_id = _peer ? _peer->unique_id() : 0;
  engine::print(QStringLiteral("✅ Connected to server (my id: %1)").arg(_my_id));
  Q_EMIT connected_to_server();
}

void NetworkManager::_on_failed() {
  engine::print(QStringLiteral("❌ Connection failed"));
  // Torn down before the signal: a listener may call join or host at once, and a teardown
  // afterwards would close that new peer.
  _teardown();
  Q_EMIT connection_failed();
}

void NetworkManager::_on_server_gone() {
  engine::print(QStringLiteral("🛑 Server disconnected"));
  _teardown();
  Q_EMIT server_disconnected();
}

QList<int> NetworkManager::peer_ids() const { return _peer ? _peer->peer_ids() : QList<int>(); }

void NetworkManager::disconnect_peer(int peer_id) {
  if (_peer) _peer->disconnect_peer(peer_id);
}

int NetworkManager::round_trip_time(int peer_id) const { return _peer ? _peer->round_trip_time(peer_id) : -1; }

qint64 NetworkManager::unsent_bytes(int peer_id) const { return _peer ? _peer->unsent_bytes(peer_id) : 0; }
