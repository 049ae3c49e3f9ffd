#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <functional>

// A stand-in for the outside UDP relay server, for tests. It accepts
// "AIUBC <token>" registrations (answering "AIUBC OK <secret>"), puts a
// 16-bit big-endian guest id in front of every datagram a guest sends and
// passes it to the registered host, and passes each datagram of the host,
// which starts with the same id, to that guest alone (without the id). While
// the host registers, no other socket takes its token, not even one on the
// same machine, unless it registers as "AIUBC <token> <secret>" with the
// secret the host was answered. Guests not heard from for a while are
// forgotten. Driven by the Qt event loop.
class RelayStandIn : public QObject {
  Q_OBJECT
public:
  // A host that has not registered again for this long may be replaced.
  static constexpr qint64 HOST_TIMEOUT_MS = 10000;
  static constexpr qint64 GUEST_TIMEOUT_MS = 60000;

  explicit RelayStandIn(QObject* parent = nullptr);

  // Listens on address:port (port 0: a free one). Only this token is accepted.
  bool listen(const QString& token, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost),
              quint16 port = 0);
  quint16 port() const { return _socket.localPort(); }

  // Sends a raw datagram from the relay's socket (tests forge relay traffic with it).
  void send_raw(const QByteArray& data, const QHostAddress& to, quint16 port);
  // Whether registrations are answered.
  void set_acknowledge(bool on) { _ack = on; }
  // The id the next new guest gets.
  void set_next_guest_id(int id) { _next_id = id; }
  // Milliseconds on a steady clock unless replaced (tests).
  void set_time_source(std::function<qint64()> now_ms) { _now = std::move(now_ms); }

  int registrations() const { return _registrations; }
  // Registrations of the token from another socket while the host was live.
  int refused_registrations() const { return _refused; }
  bool has_host() const { return _host_port != 0; }
  QHostAddress host_address() const { return _host_address; }
  quint16 host_port() const { return _host_port; }
  int guest_count() const { return _guest_ids.size(); }
  // Datagrams that arrived from the host (after registration).
  int host_datagrams() const { return _host_datagrams; }

Q_SIGNALS:
  void registered(const QHostAddress& host, quint16 port);
  void host_datagram(const QByteArray& data);

private:
  struct Guest {
    QHostAddress address;
    quint16 port = 0;
    qint64 last_seen = 0;
  };
  void _read();
  void _register(const QHostAddress& from, quint16 from_port, bool proven);
  void _from_host(const QByteArray& d);
  void _from_guest(const QByteArray& d, const QHostAddress& from, quint16 from_port);
  void _expire_guests(qint64 now);
  static QString _key(const QHostAddress& a, quint16 p);

  QUdpSocket _socket;
  QByteArray _token;
  QByteArray _secret;  // given to the host with each answer; changes with the host
  QHostAddress _host_address;
  quint16 _host_port = 0;
  qint64 _host_seen = 0;
  QHash<QString, int> _guest_ids;
  QHash<int, Guest> _guests;
  int _next_id = 1;
  int _registrations = 0;
  int _refused = 0;
  int _host_datagrams = 0;
  bool _ack = true;
  qint64 _last_sweep = 0;
  QElapsedTimer _clock;
  std::function<qint64()> _now;
};
