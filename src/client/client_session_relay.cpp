// The router's UDP port and the relay proxy of a hosted game.

#include "client/client_session.h"

#include "client/port_mapper.h"
#include "client/relay_proxy.h"
#include "engine/core/console.h"

void ClientSession::set_port_mapper(std::unique_ptr<PortMapper> mapper) {
  _close_router_port();
  _port_mapper = std::move(mapper);
}

void ClientSession::_open_router_port() {
  upnp_open = false;
  upnp_message.clear();
  // A mapping left from an earlier session of this run is closed first.
  _close_router_port();
  if (!_port_mapper) _port_mapper = std::make_unique<UpnpPortMapper>();
  const int port = _session_port;
  const QString forward = QStringLiteral(" If friends outside your network cannot join, forward UDP port %1 on your router.").arg(port);
  const PortMapper::Result found = _port_mapper->discover(UPNP_DISCOVERY_MS, UPNP_TTL);
  if (found != PortMapper::Result::Success) {
    if (found == PortMapper::Result::NoDevices)
      upnp_message = QStringLiteral("No UPnP router found.") + forward;
    else if (found == PortMapper::Result::InvalidGateway)
      upnp_message = QStringLiteral("UPnP gateway is not usable.") + forward;
    else
      upnp_message = QStringLiteral("UPnP is unavailable.") + forward;
    return;
  }
  const PortMapper::Result mapped = _port_mapper->map_udp(port, QString::fromLatin1(UPNP_DESCRIPTION));
  if (mapped != PortMapper::Result::Success) {
    upnp_message =
        QStringLiteral("UPnP could not open UDP port %1. Forward it on your router for players outside your network.").arg(port);
    const int code = _port_mapper->router_error() > 0 ? _port_mapper->router_error() : int(mapped);
    engine::print(
        QStringLiteral("🌐 UPnP: port mapping failed (%1), players outside the LAN need port forwarding").arg(code));
    return;
  }
  _mapped_port = port;
  upnp_open = true;
  upnp_message = QStringLiteral("UPnP: UDP %1 is open (external %2).").arg(port).arg(_port_mapper->external_address());
  engine::print(QStringLiteral("🌐 ") + upnp_message);
}

// The router would otherwise keep the port open long after the game.
void ClientSession::_close_router_port() {
  if (_mapped_port <= 0 || !_port_mapper) return;
  const int port = _mapped_port;
  _mapped_port = 0;
  if (_port_mapper->unmap_udp(port) == PortMapper::Result::Success)
    engine::print(QStringLiteral("🌐 UPnP: UDP %1 closed").arg(port));
}

void ClientSession::_start_relay() {
  _stop_relay();
  if (relay_port <= 0 || relay_host.isEmpty() || relay_token.isEmpty() || _session_port <= 0) return;
  auto* proxy = new RelayProxy(QStringLiteral("RelayProxy"));
  add_child(proxy);
  relay_active = proxy->start(relay_host, relay_port, relay_token, _session_port);
  if (relay_active) {
    _relay_proxy = proxy;
  } else {
    remove_child(proxy);
    delete proxy;
  }
}

void ClientSession::_stop_relay() {
  relay_active = false;
  if (!_relay_proxy) return;
  RelayProxy* proxy = _relay_proxy;
  _relay_proxy = nullptr;
  proxy->flush();
  proxy->stop();
  remove_child(proxy);
  delete proxy;
}
