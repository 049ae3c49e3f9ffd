#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QUdpSocket>
#include <memory>

namespace engine::net {

// Thin helpers over Qt's sockets for the shapes the program uses.
class Sockets {
public:
  // A non-blocking UDP socket on a free port, on all IPv4 interfaces or on 127.0.0.1 only.
  // Null when no port could be bound.
  static std::unique_ptr<QUdpSocket> open_udp(bool loopback_only, quint16 port = 0);
  struct Datagram {
    QByteArray data;
    QHostAddress sender;
    quint16 sender_port = 0;
  };
  // Takes one waiting datagram; false when none waits.
  static bool take_datagram(QUdpSocket& socket, Datagram& out);
  // The IPv4 address an address compares as (IPv4-mapped IPv6 folded).
  static QHostAddress plain_ipv4(const QHostAddress& a);
};

}  // namespace engine::net
