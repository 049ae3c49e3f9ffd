#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

// A stand-in for the outside UDP relay server, for tests. It accepts
// "AIUBC <token>" registrations (answering "AIUBC OK"), puts a 16-bit
// big-endian guest id in front of every datagram a guest sends and passes it
// to the registered host, and passes the host's datagrams back to its guests
// (to every guest: the datagrams carry no guest id). Driven by the Qt event loop.
class RelayStandIn : public QObject {
  Q_OBJECT
public:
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

  int registrations() const { return _registrations; }
  bool has_host() const { return _host_port != 0; }
  quint16 host_port() const { return _host_port; }
  int guest_count() const { return _guest_ids.size(); }
  // Datagrams that arrived from the host (after registration).
  int host_datagrams() const { return _host_datagrams; }

Q_SIGNALS:
  void registered(const QHostAddress& host, quint16 port);
  void host_datagram(const QByteArray& data);

private:
  void _read();
  static QString _key(const QHostAddress& a, quint16 p);

  QUdpSocket _socket;
  QByteArray _token;
  QHostAddress _host_address;
  quint16 _host_port = 0;
  QHash<QString, int> _guest_ids;
  QHash<int, QPair<QHostAddress, quint16>> _guests;
  int _next_id = 1;
  int _registrations = 0;
  int _host_datagrams = 0;
  bool _ack = true;
};
