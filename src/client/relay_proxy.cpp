/*
 * Moves datagrams between the relay server and the local game port, with one loopback socket per
 * guest id in _guests. start() checks its arguments, resolves the relay and sends the first
 * registration; from then on process() does the work by polling: it registers again at intervals,
 * hands relay datagrams to the guests' sockets, sends the game's answers back and drops silent
 * guests. stop() closes the sockets along with anything still waiting in them, so flush() has to
 * come before it.
 */
#include "client/relay_proxy.h"

#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/net/sockets.h"

#include <QHostInfo>

using engine::net::Sockets;

RelayProxy::RelayProxy(const QString& name) : engine::Node(name) {
  _now = [] { return engine::Clock::seconds(); };
}

RelayProxy::~RelayProxy() { stop(); }

// A false return leaves the proxy stopped, because the former session is ended before the
// arguments are checked.
bool RelayProxy::start(const QString& relay_host, int relay_port, const QString& token, int local_port) {
  stop();
  const QString host = relay_host.trimmed();
  if (host.isEmpty() || relay_port < 1 || relay_port > 65535 || token.isEmpty() || local_port <= 0 ||
      local_port > 65535) {
    return false;
  }
  // Datagrams are only taken from the relay's own address, so it is resolved once here.
  QHostAddress addr;
  if (!addr.setAddress(host)) {
    // Blocks the calling thread until the name lookup ends; an address given as text skips it.
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress& a : info.addresses()) {
      if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        addr = a;
        break;
      }
    }
    if (addr.isNull()) return false;
  }
  addr = Sockets::plain_ipv4(addr);
  if (addr.protocol() != QAbstractSocket::IPv4Protocol) return false;  // the relay socket is IPv4
  _relay = Sockets::open_udp(false);
  if (!_relay) return false;
  _relay_host = host;
  _relay_address = addr;
  _relay_port = quint16(relay_port);
  _token = token.toUtf8();
  _local_port = quint16(local_port);
  _active = true;
  _cap_reported = false;
  _register_timer = 0.0;
  _send_registration();
  set_process(true);
  engine::print(QStringLiteral("🌐 Relay proxy: %1:%2 -> local %3").arg(_relay_host).arg(relay_port).arg(local_port));
  return true;
}

void RelayProxy::stop() {
  _active = false;
  set_process(false);
  _guests.clear();
  _relay.reset();
}

int RelayProxy::guest_local_port(int guest_id) const {
  auto it = _guests.find(guest_id);
  return it == _guests.end() ? 0 : int(it->second.socket->localPort());
}

void RelayProxy::_send_registration() {
  if (_relay) _relay->writeDatagram(REGISTER_PREFIX + _token, _relay_address, _relay_port);
}

void RelayProxy::process(double delta) {
  if (!_active) return;
  _register_timer += delta;
  if (_register_timer >= REGISTER_INTERVAL) {
    _register_timer = 0.0;
    _send_registration();
  }

  Sockets::Datagram d;
  while (_relay && Sockets::take_datagram(*_relay, d)) {
    if (d.sender != _relay_address || d.sender_port != _relay_port) continue;
    _from_relay(d.data);
  }

  const double now = _now();
  for (auto it = _guests.begin(); it != _guests.end();) {
    Guest& g = it->second;
    // Answers go out before the age check, so a guest dropped now still gets its last ones. Only
    // relay datagrams renew last_seen; the game's answers do not.
    _to_relay(it->first, g);
    if (now - g.last_seen > GUEST_TIMEOUT) {
      it = _guests.erase(it);
    } else {
      ++it;
    }
  }
}

void RelayProxy::flush() {
  if (!_active || !_relay) return;
  for (auto& [id, g] : _guests) _to_relay(id, g);
}

void RelayProxy::_to_relay(int guest_id, Guest& g) {
  // High byte first: guest 300 becomes 1 and 44, since 300 = 1 * 256 + 44. _from_relay() reads it
  // the same way.
  QByteArray id(2, '\0');
  id[0] = char((guest_id >> 8) & 0xff);
  id[1] = char(guest_id & 0xff);
  // Built once: this runs for every guest on every frame.
  static const QHostAddress loopback(QHostAddress::LocalHost);
  Sockets::Datagram d;
  while (Sockets::take_datagram(*g.socket, d)) {
    // Only the game port's answers go out through the relay.
    if (d.sender != loopback || d.sender_port != _local_port) continue;
    g.answered = true;
    _relay->writeDatagram(id + d.data, _relay_address, _relay_port);
  }
}

void RelayProxy::_from_relay(const QByteArray& d) {
  if (d.size() < 2) return;
  // Must come before the id is read: the acknowledgement's first letters, A and I, would otherwise
  // count as guest 65 * 256 + 73 = 16713.
  if (d.size() >= 8 && d.startsWith(REGISTER_ACK)) return;
  // quint8 keeps bytes above 127 from turning negative where char is signed.
  const int id = (int(quint8(d[0])) << 8) | int(quint8(d[1]));
  auto it = _guests.find(id);
  if (it == _guests.end()) {
    if (int(_guests.size()) >= MAX_GUESTS) {
      auto spare = _spare_guest(_now());
      if (spare != _guests.end()) _guests.erase(spare);
    }
    if (int(_guests.size()) >= MAX_GUESTS) {
      if (!_cap_reported) {
        engine::print_warning(QStringLiteral("⚠️ Relay proxy: %1 guests already, further guests are dropped").arg(MAX_GUESTS));
        _cap_reported = true;
      }
      return;
    }
    auto socket = Sockets::open_udp(true);
    if (!socket) return;
    Guest g;
    g.socket = std::move(socket);
    it = _guests.emplace(id, std::move(g)).first;
  }
  it->second.last_seen = _now();
  it->second.socket->writeDatagram(d.mid(2), QHostAddress(QHostAddress::LocalHost), _local_port);
}

// Example at now = 100: an answered guest last seen at 96 is passed over, one last seen at 90
// qualifies, and an unanswered one seen at 99 is chosen before it. On a tie the lower id stays, as
// worse() must be strictly true to replace it.
std::map<int, RelayProxy::Guest>::iterator RelayProxy::_spare_guest(double now) {
  // Never answered first (a flood of made-up sources), then the longest unserved.
  auto worse = [](const Guest& a, const Guest& b) {
    if (a.answered != b.answered) return !a.answered;
    return a.last_seen < b.last_seen;
  };
  auto best = _guests.end();
  for (auto it = _guests.begin(); it != _guests.end(); ++it) {
    const Guest& g = it->second;
    if (g.answered && now - g.last_seen <= SPARE_AFTER) continue;
    if (best == _guests.end() || worse(g, best->second)) best = it;
  }
  return best;
}
