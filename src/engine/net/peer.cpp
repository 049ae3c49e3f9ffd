#include "engine/net/peer.h"

#include "engine/core/console.h"

#include <QRandomGenerator>
#include <algorithm>
#include <enet/enet.h>
#include <mutex>

namespace engine::net {

namespace {

// First byte of every packet.
enum Kind : quint8 {
  KIND_DATA = 0,
  KIND_ASSIGN_ID = 1,  // server -> client: 4 bytes, the client's id (big-endian)
  KIND_READY = 2,      // client -> server: the id arrived
};

constexpr int MAX_EVENTS_PER_POLL = 100000;
// How long an unfinished connection is safe from the per-address cap.
constexpr qint64 ADMISSION_GRACE_MS = 1000;
// Reliable bytes a peer may have unacknowledged. Peers are polled once a
// frame, so this bounds reliable throughput per frame: the library's own
// 64 KiB makes a world of some megabytes take hundreds of frames.
constexpr enet_uint32 RELIABLE_WINDOW_BYTES = 1024 * 1024;
// Socket buffers that hold a window's worth of datagrams between two polls.
constexpr int SOCKET_BUFFER_BYTES = 4 * 1024 * 1024;
// A connected peer that stops acknowledging is given up after this long, so
// a vanished host is noticed within seconds (the library waits up to 30 s).
constexpr enet_uint32 LOST_AFTER_MIN_MS = 5000;
constexpr enet_uint32 LOST_AFTER_MAX_MS = 8000;
void set_lost_after(ENetPeer* p) { enet_peer_timeout(p, 0, LOST_AFTER_MIN_MS, LOST_AFTER_MAX_MS); }

void widen(ENetHost* host) {
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, SOCKET_BUFFER_BYTES);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, SOCKET_BUFFER_BYTES);
}

bool ensure_enet() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (ok) {
      atexit(enet_deinitialize);
    } else {
      print_error(QStringLiteral("❌ Network: the UDP transport could not be initialised"));
    }
  });
  return ok;
}

QByteArray encode_id(int id) {
  QByteArray b(4, '\0');
  b[0] = char((id >> 24) & 0xff);
  b[1] = char((id >> 16) & 0xff);
  b[2] = char((id >> 8) & 0xff);
  b[3] = char(id & 0xff);
  return b;
}

int decode_id(const QByteArray& b, int at) {
  if (b.size() < at + 4) return 0;
  const auto* u = reinterpret_cast<const quint8*>(b.constData() + at);
  return int((quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]));
}

}  // namespace

QString net_error_text(NetError e) {
  switch (e) {
    case NetError::Ok: return QStringLiteral("ok");
    case NetError::InvalidParameter: return QStringLiteral("invalid parameter");
    case NetError::Unsupported: return QStringLiteral("IPv6 addresses are not supported");
    case NetError::CantResolve: return QStringLiteral("host name not found");
    case NetError::CantCreate: return QStringLiteral("could not open the UDP socket");
    case NetError::AlreadyInUse: return QStringLiteral("peer already open");
  }
  return QStringLiteral("unknown error");
}

Peer::Peer(QObject* parent) : QObject(parent) { _clock.start(); }

Peer::~Peer() { close(); }

QString Peer::normalize_address(const QString& address) {
  QString a = address.trimmed();
  if (a.startsWith(QLatin1Char('[')) && a.endsWith(QLatin1Char(']')) && a.size() >= 2) {
    a = a.mid(1, a.size() - 2);
  }
  if (a.startsWith(QLatin1String("::ffff:"), Qt::CaseInsensitive)) a = a.mid(7);
  return a;
}

NetError Peer::create_server(int port, int max_clients, const QString& bind_address) {
  if (_host) return NetError::AlreadyInUse;
  if (port < 0 || port > 65535 || max_clients < 1 || max_clients > 4095) return NetError::InvalidParameter;
  if (!ensure_enet()) return NetError::CantCreate;
  ENetAddress addr;
  addr.host = ENET_HOST_ANY;
  addr.port = quint16(port);
  if (!bind_address.isEmpty() && bind_address != QLatin1String("*")) {
    if (bind_address.contains(QLatin1Char(':'))) return NetError::Unsupported;
    if (enet_address_set_host_ip(&addr, bind_address.toUtf8().constData()) != 0) return NetError::InvalidParameter;
  }
  ENetHost* host = enet_host_create(&addr, size_t(max_clients), CHANNEL_COUNT, 0, 0);
  if (!host) return NetError::CantCreate;
  host->maximumPacketSize = size_t(_max_packet) + 1;
  widen(host);
  _host = host;
  _server = true;
  _id = SERVER_ID;
  _status = Status::Connected;
  return NetError::Ok;
}

NetError Peer::create_client(const QString& address, int port, int timeout_ms) {
  if (_host) return NetError::AlreadyInUse;
  const QString a = normalize_address(address);
  if (a.isEmpty() || port < 1 || port > 65535) return NetError::InvalidParameter;
  if (a.contains(QLatin1Char(':'))) return NetError::Unsupported;  // the transport speaks IPv4 only
  if (!ensure_enet()) return NetError::CantCreate;
  ENetAddress addr;
  addr.port = quint16(port);
  // Numeric addresses never touch the resolver; names may block briefly.
  if (enet_address_set_host_ip(&addr, a.toUtf8().constData()) != 0 &&
      enet_address_set_host(&addr, a.toUtf8().constData()) != 0) {
    return NetError::CantResolve;
  }
  ENetHost* host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
  if (!host) return NetError::CantCreate;
  host->maximumPacketSize = size_t(_max_packet) + 1;
  widen(host);
  ENetPeer* peer = enet_host_connect(host, &addr, CHANNEL_COUNT, 0);
  if (!peer) {
    enet_host_destroy(host);
    return NetError::CantCreate;
  }
  _host = host;
  _server_peer = peer;
  _server = false;
  _id = 0;
  _status = Status::Connecting;
  _connect_timeout_ms = timeout_ms > 0 ? timeout_ms : DEFAULT_CONNECT_TIMEOUT_MS;
  _connect_clock.start();
  enet_host_flush(host);
  return NetError::Ok;
}

void Peer::close() {
  if (!_host) {
    _reset_state();
    return;
  }
  ENetHost* host = _host;
  for (size_t i = 0; i < host->peerCount; ++i) {
    ENetPeer* p = &host->peers[i];
    if (p->state != ENET_PEER_STATE_DISCONNECTED && p->state != ENET_PEER_STATE_ZOMBIE) {
      enet_peer_disconnect_now(p, 0);
    }
  }
  enet_host_flush(host);
  enet_host_destroy(host);
  _host = nullptr;
  _reset_state();
}

void Peer::_reset_state() {
  _server_peer = nullptr;
  _server = false;
  _id = 0;
  _status = Status::Disconnected;
  _remotes.clear();
  _ids.clear();
  _half_open.clear();
  ++_generation;
}

int Peer::port() const { return _host ? int(_host->address.port) : 0; }

int Peer::_new_client_id() const {
  for (;;) {
    const int id = int(QRandomGenerator::global()->bounded(2, 0x7fffffff));
    if (!_remotes.contains(id)) return id;
  }
}

void Peer::poll() {
  if (!_host) return;
  const quint64 gen = _generation;
  ENetEvent ev;
  for (int n = 0; n < MAX_EVENTS_PER_POLL; ++n) {
    const int r = enet_host_service(_host, &ev, 0);
    if (r <= 0) break;
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: _handle_connect(ev.peer); break;
      case ENET_EVENT_TYPE_DISCONNECT: _handle_disconnect(ev.peer); break;
      case ENET_EVENT_TYPE_RECEIVE: {
        // The payload is copied once, straight out of the library's packet.
        const ENetPacket* packet = ev.packet;
        if (packet->dataLength > 0) {
          const quint8 kind = packet->data[0];
          const qsizetype size = qsizetype(packet->dataLength) - 1;
          if (size > _max_packet) {
            print_warning(QStringLiteral("⚠️ Network: dropped a packet of %1 bytes (limit %2)").arg(size).arg(_max_packet));
          } else {
            const QByteArray payload(reinterpret_cast<const char*>(packet->data) + 1, size);
            enet_packet_destroy(ev.packet);
            _handle_receive(ev.peer, kind, payload, int(ev.channelID));
            break;
          }
        }
        enet_packet_destroy(ev.packet);
        break;
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
    if (gen != _generation || !_host) return;  // a handler closed the peer
  }
  // Round-trip times count once a reliable packet of ours was acknowledged.
  for (auto it = _remotes.begin(); it != _remotes.end(); ++it) {
    Remote& r = it.value();
    // The library sets its window again whenever the two sides settle their bandwidth.
    r.peer->windowSize = std::max(r.peer->windowSize, RELIABLE_WINDOW_BYTES);
    // Its throttle reads a slower round trip as congestion and shrinks the
    // window to a packet or two, but acknowledgements here come once a frame:
    // a long frame (a big world's host) would starve a transfer to a trickle.
    r.peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
    if (r.sent_reliable && !r.measured && enet_list_empty(&r.peer->sentReliableCommands) &&
        enet_list_empty(&r.peer->outgoingCommands)) {
      r.measured = true;
    }
  }
  if (_server && _admission_timeout_ms > 0) {
    _enforce_admission();
    if (gen != _generation || !_host) return;
  }
  if (_status == Status::Connecting && _connect_clock.elapsed() > _connect_timeout_ms) {
    _fail_connect();
    return;
  }
  if (_host) enet_host_flush(_host);
}

void Peer::_fail_connect() {
  close();
  Q_EMIT connection_failed();
}

void Peer::_handle_connect(ENetPeer* p) {
  if (!_server) return;  // the client learns its id from the handshake, not here
  const int id = _new_client_id();
  Remote r;
  r.peer = p;
  // A connection that lingered half-open keeps its age.
  const auto half = _half_open.constFind(p);
  const bool seen = half != _half_open.constEnd() && half->connect_id == p->connectID;
  r.since_ms = seen ? half->since_ms : _clock.elapsed();
  r.order = seen ? half->order : _next_order++;
  _half_open.remove(p);
  _remotes.insert(id, r);
  _ids.insert(p, id);
  set_lost_after(p);
  _send_raw(p, KIND_ASSIGN_ID, encode_id(id), CHANNEL_RELIABLE);
  _remotes[id].sent_reliable = true;
  Q_EMIT peer_connected(id);
}

void Peer::_handle_disconnect(ENetPeer* p) {
  if (_server) {
    const int id = _ids.take(p);
    if (id == 0) return;
    _remotes.remove(id);
    Q_EMIT peer_disconnected(id);
    return;
  }
  if (p != _server_peer) return;
  const bool was_connected = _status == Status::Connected;
  close();
  if (was_connected) {
    Q_EMIT server_disconnected();
  } else {
    Q_EMIT connection_failed();
  }
}

void Peer::_handle_receive(ENetPeer* p, quint8 kind, const QByteArray& payload, int channel) {
  if (_server) {
    const int id = _ids.value(p, 0);
    if (id == 0) return;
    if (kind == KIND_DATA) Q_EMIT packet_received(id, payload, channel);
    return;  // KIND_READY only confirms the handshake
  }
  if (p != _server_peer) return;
  if (kind == KIND_ASSIGN_ID) {
    const int id = decode_id(payload, 0);
    if (_status != Status::Connecting || id <= SERVER_ID) return;
    _id = id;
    _status = Status::Connected;
    Remote r;
    r.peer = p;
    r.sent_reliable = true;
    _remotes.insert(SERVER_ID, r);
    _ids.insert(p, SERVER_ID);
    set_lost_after(p);
    _send_raw(p, KIND_READY, QByteArray(), CHANNEL_RELIABLE);
    Q_EMIT connected_to_server();
    return;
  }
  if (kind == KIND_DATA && _status == Status::Connected) Q_EMIT packet_received(SERVER_ID, payload, channel);
}

bool Peer::_send_raw(ENetPeer* p, quint8 kind, const QByteArray& data, int channel) {
  const enet_uint32 flags = channel == CHANNEL_RELIABLE ? ENET_PACKET_FLAG_RELIABLE : 0;
  ENetPacket* packet = enet_packet_create(nullptr, size_t(data.size()) + 1, flags);
  if (!packet) return false;
  packet->data[0] = kind;
  if (!data.isEmpty()) memcpy(packet->data + 1, data.constData(), size_t(data.size()));
  // The host's limit bounds what it sends as well as what it takes in: lift it
  // for this one send only (it is checked on sending and while receiving).
  const size_t limit = _host->maximumPacketSize;
  if (packet->dataLength > limit) _host->maximumPacketSize = packet->dataLength;
  const int sent = enet_peer_send(p, enet_uint8(channel), packet);
  _host->maximumPacketSize = limit;
  if (sent != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

bool Peer::send(int target_id, const QByteArray& data, int channel) {
  if (!_host || _status != Status::Connected) return false;
  if (channel < 0 || channel >= CHANNEL_COUNT) return false;
  if (data.size() > max_send_size()) {
    print_warning(QStringLiteral("⚠️ Network: refused to send a packet of %1 bytes (limit %2)").arg(data.size()).arg(max_send_size()));
    return false;
  }
  if (target_id == _id) return false;
  bool any = false;
  for (auto it = _remotes.begin(); it != _remotes.end(); ++it) {
    if (target_id != 0 && it.key() != target_id) continue;
    if (_send_raw(it.value().peer, KIND_DATA, data, channel)) {
      any = true;
      if (channel == CHANNEL_RELIABLE) it.value().sent_reliable = true;
    }
  }
  return any;
}

void Peer::disconnect_peer(int peer_id, bool now) {
  if (!_host) return;
  if (!_server) {
    if (peer_id == SERVER_ID) close();
    return;
  }
  auto it = _remotes.find(peer_id);
  if (it == _remotes.end()) return;
  ENetPeer* p = it.value().peer;
  if (now) {
    enet_peer_disconnect_now(p, 0);
    _remotes.erase(it);
    _ids.remove(p);
    Q_EMIT peer_disconnected(peer_id);
  } else {
    enet_peer_disconnect_later(p, 0);
  }
}

void Peer::set_admission(int timeout_ms, int per_address) {
  _admission_timeout_ms = std::max(0, timeout_ms);
  _admission_per_address = std::max(1, per_address);
}

void Peer::admit(int peer_id) {
  auto it = _remotes.find(peer_id);
  if (it != _remotes.end()) it.value().admitted = true;
}

void Peer::_enforce_admission() {
  const qint64 now = _clock.elapsed();
  struct Unfinished {
    ENetPeer* peer;
    int id;  // 0: not yet completed by the library
    qint64 since;
    quint64 order;
  };
  QHash<enet_uint32, QList<Unfinished>> by_address;
  QHash<ENetPeer*, HalfOpen> half_open;
  for (size_t i = 0; i < _host->peerCount; ++i) {
    ENetPeer* p = &_host->peers[i];
    if (p->state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && p->state != ENET_PEER_STATE_CONNECTION_PENDING &&
        p->state != ENET_PEER_STATE_CONNECTION_SUCCEEDED) {
      continue;
    }
    HalfOpen h = _half_open.value(p);
    if (h.order == 0 || h.connect_id != p->connectID) h = HalfOpen{p->connectID, now, _next_order++};
    half_open.insert(p, h);
    by_address[p->address.host].append({p, 0, h.since_ms, h.order});
  }
  _half_open = half_open;
  for (auto it = _remotes.cbegin(); it != _remotes.cend(); ++it) {
    const Remote& r = it.value();
    if (!r.admitted) by_address[r.peer->address.host].append({r.peer, it.key(), r.since_ms, r.order});
  }
  const qint64 grace = std::min<qint64>(ADMISSION_GRACE_MS, _admission_timeout_ms / 2);
  QList<Unfinished> drop;
  for (auto it = by_address.begin(); it != by_address.end(); ++it) {
    QList<Unfinished>& list = it.value();
    // The newest are kept: the ones that have waited longest are the ones
    // that never will finish.
    std::sort(list.begin(), list.end(), [](const Unfinished& a, const Unfinished& b) { return a.order > b.order; });
    for (int i = 0; i < list.size(); ++i) {
      const qint64 age = now - list[i].since;
      if (age > _admission_timeout_ms || (i >= _admission_per_address && age > grace)) drop << list[i];
    }
  }
  for (const Unfinished& u : drop) {
    // Told, so that a client stops trying instead of coming back.
    enet_peer_disconnect_now(u.peer, 0);
    if (u.id == 0) {
      _half_open.remove(u.peer);
      continue;
    }
    print_warning(QStringLiteral("⚠️ Network: dropped peer %1, which did not finish the handshake").arg(u.id));
    _remotes.remove(u.id);
    _ids.remove(u.peer);
    const quint64 gen = _generation;
    Q_EMIT peer_disconnected(u.id);
    if (gen != _generation || !_host) return;
  }
}

QList<int> Peer::peer_ids() const { return _remotes.keys(); }

int Peer::round_trip_time(int peer_id) const {
  auto it = _remotes.constFind(peer_id);
  if (it == _remotes.constEnd() || !it.value().measured) return -1;
  return int(it.value().peer->roundTripTime);
}

qint64 Peer::unsent_bytes(int peer_id) const {
  auto it = _remotes.constFind(peer_id);
  if (it == _remotes.constEnd() || !it.value().peer) return 0;
  ENetPeer* p = it.value().peer;
  qint64 bytes = 0;
  // Each command is one fragment of a packet, or the whole of a small one.
  for (ENetList* list : {&p->outgoingCommands, &p->sentReliableCommands}) {
    for (ENetListIterator c = enet_list_begin(list); c != enet_list_end(list); c = enet_list_next(c)) {
      bytes += qint64(reinterpret_cast<const ENetOutgoingCommand*>(c)->fragmentLength);
    }
  }
  return bytes;
}

}  // namespace engine::net
