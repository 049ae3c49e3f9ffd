/*
 * Relays UDP datagrams between one registered host and many guests through a single socket. _read
 * empties the socket and sorts each datagram by content and sender into a registration, host
 * traffic or guest traffic. A registration sets the host endpoint that the other two paths depend
 * on, and drops the known guests when that endpoint changes. _guest_ids (endpoint to id) and
 * _guests (id to endpoint) mirror each other, so an entry must be added to or removed from both.
 */
#include "relay/relay_stand_in.h"

#include <QRandomGenerator>

namespace {
const QByteArray PREFIX = QByteArrayLiteral("AIUBC ");
const QByteArray ACK = QByteArrayLiteral("AIUBC OK");
constexpr int ID_COUNT = 0x10000;

// An IPv4 address can arrive in its IPv6-mapped form, such as ::ffff:127.0.0.1. Both forms are
// brought to plain IPv4 so that comparing with the host address and building guest keys give one
// result per sender.
QHostAddress plain(const QHostAddress& a) {
  bool ok = false;
  const quint32 v4 = a.toIPv4Address(&ok);
  return ok ? QHostAddress(v4) : a;
}
}  // namespace

RelayStandIn::RelayStandIn(QObject* parent) : QObject(parent) {
  _clock.start();
  _now = [this] { return _clock.elapsed(); };
  connect(&_socket, &QUdpSocket::readyRead, this, &RelayStandIn::_read);
}

bool RelayStandIn::listen(const QString& token, const QHostAddress& address, quint16 port) {
  _token = token.toUtf8();
  return _socket.bind(address, port);
}

void RelayStandIn::send_raw(const QByteArray& data, const QHostAddress& to, quint16 port) {
  _socket.writeDatagram(data, to, port);
}

QString RelayStandIn::_key(const QHostAddress& a, quint16 p) { return a.toString() + QLatin1Char(':') + QString::number(p); }

void RelayStandIn::_read() {
  // readyRead is not emitted again for datagrams left waiting, so everything pending is read in
  // one go.
  while (_socket.hasPendingDatagrams()) {
    // The pending size can be -1, which the lower bound turns into an empty buffer.
    QByteArray d(qMax<qint64>(_socket.pendingDatagramSize(), 0), '\0');
    QHostAddress from;
    quint16 from_port = 0;
    const qint64 n = _socket.readDatagram(d.data(), d.size(), &from, &from_port);
    if (n < 0) continue;
    d.resize(n);
    from = plain(from);
    const QByteArray payload = d.mid(PREFIX.size());
    // Registrations are tested before host traffic, so the current host can register again from
    // its own socket without the datagram being passed on to a guest.
    if (d.startsWith(PREFIX) && payload == _token) {
      _register(from, from_port, false);
    } else if (d.startsWith(PREFIX) && !_secret.isEmpty() && payload == _token + ' ' + _secret) {
      _register(from, from_port, true);
    } else if (_host_port != 0 && from == _host_address && from_port == _host_port) {
      _from_host(d);
    } else if (_host_port != 0) {  // no host yet: guests have nowhere to go
      _from_guest(d, from, from_port);
    }
  }
}

void RelayStandIn::_register(const QHostAddress& from, quint16 from_port, bool proven) {
  const qint64 now = _now();
  // A host last seen at 5000 is live up to and including 15000 and can be replaced from 15001.
  const bool live = _host_port != 0 && now - _host_seen <= HOST_TIMEOUT_MS;
  const bool same_socket = from == _host_address && from_port == _host_port;
  // While the host keeps registering, only its own socket, or a new port on
  // its machine that shows the secret the host was given, keeps the token;
  // anyone else gets it once the host has fallen silent.
  if (live && !same_socket && !(proven && from == _host_address)) {
    ++_refused;
    return;
  }
  ++_registrations;
  if (!same_socket) {
    // The guests belonged to the old host's bridging.
    _guest_ids.clear();
    _guests.clear();
    // Only a live host that moved to a new port with its secret keeps that secret. Every other
    // change of socket makes a new one, so the previous host's secret stops working.
    if (!live || !proven) _secret = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
  }
  _host_address = from;
  _host_port = from_port;
  _host_seen = now;
  if (_ack) _socket.writeDatagram(ACK + ' ' + _secret, from, from_port);
  Q_EMIT registered(from, from_port);
}

void RelayStandIn::_from_host(const QByteArray& d) {
  ++_host_datagrams;
  Q_EMIT host_datagram(d);
  if (d.size() < 2) return;
  // The bytes 0x01 0x02 give id 258. Without the quint8 casts a byte from 0x80 up could be
  // sign-extended and spoil the id.
  const int id = (int(quint8(d[0])) << 8) | int(quint8(d[1]));
  const auto it = _guests.constFind(id);
  if (it != _guests.constEnd()) _socket.writeDatagram(d.mid(2), it->address, it->port);
}

void RelayStandIn::_from_guest(const QByteArray& d, const QHostAddress& from, quint16 from_port) {
  const qint64 now = _now();
  // Sweeping before the lookup lets a guest that was silent too long be dropped first and then
  // enter as a new one.
  _expire_guests(now);
  const QString key = _key(from, from_port);
  int id = _guest_ids.value(key, -1);
  if (id < 0) {
    // Ids of guests still known are not given out again.
    for (int tries = 0; tries < ID_COUNT && _guests.contains(_next_id & 0xffff); ++tries) _next_id = (_next_id + 1) & 0xffff;
    // The mask is needed because set_next_guest_id stores its number unchecked.
    id = _next_id & 0xffff;
    if (_guests.contains(id)) return;  // every id taken
    _next_id = (_next_id + 1) & 0xffff;
    _guest_ids.insert(key, id);
    _guests.insert(id, Guest{from, from_port, now});
  }
  _guests[id].last_seen = now;
  QByteArray framed;
  framed.append(char((id >> 8) & 0xff));
  framed.append(char(id & 0xff));
  framed.append(d);
  _socket.writeDatagram(framed, _host_address, _host_port);
}

void RelayStandIn::_expire_guests(qint64 now) {
  // Sweeps at most once per 1000 ms, since this runs for every guest datagram. A _last_sweep of 0
  // lets the first call through.
  if (now - _last_sweep < 1000 && _last_sweep != 0) return;
  _last_sweep = now;
  for (auto it = _guests.begin(); it != _guests.end();) {
    if (now - it->last_seen > GUEST_TIMEOUT_MS) {
      // The key is built from the entry, so this must come before the erase that destroys it.
      _guest_ids.remove(_key(it->address, it->port));
      it = _guests.erase(it);
    } else {
      ++it;
    }
  }
}
