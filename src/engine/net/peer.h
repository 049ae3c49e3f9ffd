#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

struct _ENetHost;
struct _ENetPeer;

namespace engine::net {

// Result codes of opening a peer (0 is success).
enum class NetError : int {
  Ok = 0,
  InvalidParameter = 1,  // bad port, limit or address text
  Unsupported = 2,       // an IPv6 address: the transport speaks IPv4 only
  CantResolve = 3,       // host name not found
  CantCreate = 4,        // the socket could not be opened or bound (port taken)
  AlreadyInUse = 5,      // this peer is already open
};
QString net_error_text(NetError e);

// A UDP peer over ENet in a star: one server (id 1) and its clients. Two
// channels: 0 reliable and ordered, 1 unreliable. The server hands every
// client its id in a small handshake before the client reports "connected".
// Nothing happens between polls: poll() once per frame delivers events and
// packets in arrival order, one at a time; handlers may send or close.
class Peer : public QObject {
  Q_OBJECT
public:
  static constexpr int SERVER_ID = 1;
  static constexpr int CHANNEL_RELIABLE = 0;
  static constexpr int CHANNEL_UNRELIABLE = 1;
  static constexpr int CHANNEL_COUNT = 2;
  static constexpr int DEFAULT_MAX_PACKET_SIZE = 8 * 1024 * 1024;
  static constexpr int DEFAULT_CONNECT_TIMEOUT_MS = 5000;

  enum class Status { Disconnected, Connecting, Connected };

  explicit Peer(QObject* parent = nullptr);
  ~Peer() override;

  // Trims white space, removes surrounding "[...]" and a leading "::ffff:" (any case).
  static QString normalize_address(const QString& address);

  // Listens on UDP port (all IPv4 interfaces, or bind_address) for up to max_clients.
  NetError create_server(int port, int max_clients, const QString& bind_address = QString());
  // Connects to a host name or IPv4 address (normalised first). The outcome comes
  // as connected_to_server or connection_failed; no answer within timeout_ms fails.
  NetError create_client(const QString& address, int port, int timeout_ms = DEFAULT_CONNECT_TIMEOUT_MS);
  // Closes at once, telling connected peers, and emits no signal.
  void close();

  void poll();

  Status status() const { return _status; }
  bool is_open() const { return _host != nullptr; }
  bool is_server() const { return _server; }
  // 1 on the server, the given id on a connected client, else 0.
  int unique_id() const { return _id; }
  int port() const;

  // target 0: every connected remote peer (never this one). A client reaches only
  // the server. False when nothing was queued.
  bool send(int target_id, const QByteArray& data, int channel);
  bool broadcast(const QByteArray& data, int channel) { return send(0, data, channel); }
  // Disconnects one peer; unless now, after everything queued for it was delivered.
  void disconnect_peer(int peer_id, bool now = false);
  // Connected remote peers (server: its clients; client: {1} once connected).
  // One that stops acknowledging is lost within a few seconds.
  QList<int> peer_ids() const;
  // Last round-trip time in whole milliseconds, -1 until measured or unknown peer.
  int round_trip_time(int peer_id) const;
  // Bytes queued for a peer that it has not acknowledged yet (0 for an unknown peer).
  qint64 unsent_bytes(int peer_id) const;

  // Larger packets are refused by the receiver (and not sent).
  void set_max_packet_size(int bytes) { _max_packet = bytes; }
  int max_packet_size() const { return _max_packet; }
  // A separate, larger limit for what this peer sends (0: the receive limit).
  // A server may send whole worlds without accepting packets that large.
  void set_max_send_size(int bytes) { _max_send = bytes; }
  int max_send_size() const { return _max_send > 0 ? _max_send : _max_packet; }

  // Server: a connection is unfinished until admit() (its owner's greeting
  // arrived). Unfinished ones older than timeout_ms are dropped, and beyond
  // its per_address newest an address loses those past a short grace, so a
  // connect flood cannot hold the slots while a real guest, which greets
  // within a round trip, is never dropped. timeout_ms 0: off (the default).
  void set_admission(int timeout_ms, int per_address);
  void admit(int peer_id);

Q_SIGNALS:
  void peer_connected(int peer_id);       // server
  void peer_disconnected(int peer_id);    // server
  void connected_to_server();             // client, unique_id() already set
  void connection_failed();               // client; closed before the signal
  void server_disconnected();             // client; closed before the signal
  void packet_received(int sender_id, const QByteArray& data, int channel);

private:
  struct Remote {
    _ENetPeer* peer = nullptr;
    bool sent_reliable = false;
    bool measured = false;
    bool admitted = false;
    qint64 since_ms = 0;  // on the peer's clock, when the connection was first seen
    quint64 order = 0;    // first-seen order
  };
  struct HalfOpen {
    quint32 connect_id = 0;
    qint64 since_ms = 0;
    quint64 order = 0;
  };
  void _enforce_admission();
  void _reset_state();
  int _new_client_id() const;
  void _handle_connect(_ENetPeer* p);
  void _handle_disconnect(_ENetPeer* p);
  // kind: the first byte; payload: the rest.
  void _handle_receive(_ENetPeer* p, quint8 kind, const QByteArray& payload, int channel);
  bool _send_raw(_ENetPeer* p, quint8 kind, const QByteArray& data, int channel);
  void _fail_connect();

  _ENetHost* _host = nullptr;
  _ENetPeer* _server_peer = nullptr;  // client side
  bool _server = false;
  int _id = 0;
  Status _status = Status::Disconnected;
  QMap<int, Remote> _remotes;         // connected remote peers by id
  QHash<_ENetPeer*, int> _ids;
  int _max_packet = DEFAULT_MAX_PACKET_SIZE;
  int _max_send = 0;
  int _connect_timeout_ms = DEFAULT_CONNECT_TIMEOUT_MS;
  QElapsedTimer _connect_clock;
  int _admission_timeout_ms = 0;
  int _admission_per_address = 0;
  QElapsedTimer _clock;
  QHash<_ENetPeer*, HalfOpen> _half_open;  // server: connections the library has not completed
  quint64 _next_order = 1;
  quint64 _generation = 0;            // bumps on close, so handlers that close end the poll
};

}  // namespace engine::net
