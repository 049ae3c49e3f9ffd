#pragma once

#include "engine/core/node.h"
#include "engine/net/peer.h"
#include "shell/net_protocol.h"

#include <QPointer>
#include <QVariantMap>

// The process-wide network transport: hosts a game (id 1) or joins one, and
// carries envelope messages between the peers of the star. Polled every frame.
class NetworkManager : public engine::Node {
  Q_OBJECT
public:
  using Error = engine::net::NetError;
  // Largest message a peer may send us; larger ones are dropped with a line.
  static constexpr int MAX_MESSAGE_BYTES = 1024 * 1024;
  // The host's reliable messages may carry a whole world, up to this bound.
  static constexpr int MAX_WORLD_MESSAGE_BYTES = 64 * 1024 * 1024;
  // The limit for a message from this sender on this channel.
  int message_limit(int sender_id, int channel) const;
  // The game scene keeps its own, shorter join limits.
  static constexpr int JOIN_TIMEOUT_MS = 30000;
  // A guest's handshake ends with its hello; a host drops guests that have
  // not sent one by then, and keeps only a few unfinished per address.
  static constexpr int HANDSHAKE_TIMEOUT_MS = 5000;
  static constexpr int MAX_UNFINISHED_PER_ADDRESS = 4;
  // For the next host() (tests use short ones).
  void set_handshake_timeout_ms(int ms) { _handshake_timeout_ms = ms; }

  explicit NetworkManager(const QString& name = QStringLiteral("NetworkManager"));
  ~NetworkManager() override;

  // The first one created that still lives.
  static NetworkManager* instance();

  Error host(int port = NetProtocol::DEFAULT_PORT, int max_players = NetProtocol::MAX_PLAYERS);
  Error join(const QString& ip, int port = NetProtocol::DEFAULT_PORT);
  void stop();
  bool is_networked() const;

  void send_to(int target_id, const QString& msg, const QVariantMap& payload = QVariantMap(), bool state = false);
  void broadcast(const QString& msg, const QVariantMap& payload = QVariantMap(), bool state = false);
  void broadcast_all(const QString& msg, const QVariantMap& payload = QVariantMap(), bool state = false);
  // A reliable message already packed as the envelope packs one (a big world's
  // chunks are made together in one pass).
  void send_packed_to(int target_id, const QByteArray& message);

  // --- fields
  bool is_host() const { return _is_host; }
  int my_id() const { return _my_id; }
  bool had_peers() const { return _had_peers; }
  bool intentional_stop() const { return _intentional_stop; }
  void set_intentional_stop(bool on) { _intentional_stop = on; }
  QString nick() const { return _nick; }
  void set_nick(const QString& n) { _nick = n; }

  // --- the open peer (null when idle) and the facilities others use of it
  engine::net::Peer* peer() const { return _peer; }
  QList<int> peer_ids() const;
  void disconnect_peer(int peer_id);
  // Whole milliseconds, -1 when unknown.
  int round_trip_time(int peer_id) const;
  // Bytes sent to the peer that have not reached it yet.
  qint64 unsent_bytes(int peer_id) const;
  bool is_server() const { return _peer && _peer->is_server(); }

  void process(double delta) override;

Q_SIGNALS:
  void connected_to_server();
  void connection_failed();
  void server_disconnected();
  void peer_connected(int peer_id);
  void peer_disconnected(int peer_id);
  void message_received(int sender_id, const QString& msg, const QVariantMap& data);

private:
  void _teardown();
  void _send(int target_id, const QString& msg, const QVariantMap& payload, bool state);
  void _on_packet(int sender, const QByteArray& data, int channel);
  void _on_peer_connected(int id);
  void _on_peer_disconnected(int id);
  void _on_connected();
  void _on_failed();
  void _on_server_gone();

  QPointer<engine::net::Peer> _peer;
  QList<QMetaObject::Connection> _links;
  bool _is_host = false;
  int _my_id = 0;
  bool _had_peers = false;
  bool _intentional_stop = false;
  QString _nick = QStringLiteral("Player");
  int _handshake_timeout_ms = HANDSHAKE_TIMEOUT_MS;
};
