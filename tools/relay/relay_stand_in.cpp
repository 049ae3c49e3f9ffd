#include "relay/relay_stand_in.h"

namespace {
const QByteArray PREFIX = QByteArrayLiteral("AIUBC ");
const QByteArray ACK = QByteArrayLiteral("AIUBC OK");

QHostAddress plain(const QHostAddress& a) {
  bool ok = false;
  const quint32 v4 = a.toIPv4Address(&ok);
  return ok ? QHostAddress(v4) : a;
}
}  // namespace

RelayStandIn::RelayStandIn(QObject* parent) : QObject(parent) {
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
  while (_socket.hasPendingDatagrams()) {
    QByteArray d(qMax<qint64>(_socket.pendingDatagramSize(), 0), '\0');
    QHostAddress from;
    quint16 from_port = 0;
    const qint64 n = _socket.readDatagram(d.data(), d.size(), &from, &from_port);
    if (n < 0) continue;
    d.resize(n);
    from = plain(from);
    if (d.startsWith(PREFIX) && d.mid(PREFIX.size()) == _token) {
      ++_registrations;
      _host_address = from;
      _host_port = from_port;
      if (_ack) _socket.writeDatagram(ACK, from, from_port);
      Q_EMIT registered(from, from_port);
      continue;
    }
    if (_host_port != 0 && from == _host_address && from_port == _host_port) {
      ++_host_datagrams;
      Q_EMIT host_datagram(d);
      for (auto it = _guests.constBegin(); it != _guests.constEnd(); ++it) {
        _socket.writeDatagram(d, it.value().first, it.value().second);
      }
      continue;
    }
    if (_host_port == 0) continue;  // no host yet: guests have nowhere to go
    const QString key = _key(from, from_port);
    int id = _guest_ids.value(key, -1);
    if (id < 0) {
      id = _next_id & 0xffff;
      _next_id = (_next_id + 1) & 0xffff;
      _guest_ids.insert(key, id);
      _guests.insert(id, {from, from_port});
    }
    QByteArray framed;
    framed.append(char((id >> 8) & 0xff));
    framed.append(char(id & 0xff));
    framed.append(d);
    _socket.writeDatagram(framed, _host_address, _host_port);
  }
}
