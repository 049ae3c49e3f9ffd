/*
 * Binds IPv4 UDP sockets and drains them one datagram at a time, folding each sender to plain IPv4
 * so that addresses compare alike.
 */
#include "engine/net/sockets.h"

namespace engine::net {

std::unique_ptr<QUdpSocket> Sockets::open_udp(bool loopback_only, quint16 port) {
  auto s = std::make_unique<QUdpSocket>();
  const QHostAddress where = loopback_only ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4);
  if (!s->bind(where, port)) return nullptr;
  return s;
}

bool Sockets::take_datagram(QUdpSocket& socket, Datagram& out) {
  if (!socket.hasPendingDatagrams()) return false;
  const qint64 size = socket.pendingDatagramSize();
  // Qt reports a size of -1 when nothing is pending, hence the floor of zero.
  out.data.resize(qsizetype(qMax<qint64>(size, 0)));
  const qint64 n = socket.readDatagram(out.data.data(), out.data.size(), &out.sender, &out.sender_port);
  if (n < 0) {
    out.data.clear();
    // An error datagram (e.g. an ICMP report) was consumed; there may be more.
    return socket.hasPendingDatagrams() ? take_datagram(socket, out) : false;
  }
  // An empty datagram gives n = 0 and still counts as taken.
  out.data.resize(qsizetype(n));
  out.sender = plain_ipv4(out.sender);
  return true;
}

QHostAddress Sockets::plain_ipv4(const QHostAddress& a) {
  bool ok = false;
  const quint32 v4 = a.toIPv4Address(&ok);
  return ok ? QHostAddress(v4) : a;
}

}  // namespace engine::net
