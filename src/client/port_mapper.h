#pragma once

// What hosting needs of the home router: find it, open a UDP port, close it
// again. The default talks UPnP; tests hand in their own.

#include "engine/platform/upnp.h"

#include <QString>
#include <memory>

class PortMapper {
public:
  using Result = engine::Upnp::Result;
  virtual ~PortMapper() = default;

  virtual Result discover(int timeout_ms, int ttl) = 0;
  // External port = internal port; no lease limit.
  virtual Result map_udp(int port, const QString& description) = 0;
  virtual Result unmap_udp(int port) = 0;
  // Empty when unknown.
  virtual QString external_address() = 0;
  // The router's own code of the last refused request, else 0.
  virtual int router_error() const = 0;
};

class UpnpPortMapper : public PortMapper {
public:
  Result discover(int timeout_ms, int ttl) override { return _upnp.discover(timeout_ms, ttl); }
  Result map_udp(int port, const QString& description) override {
    return _upnp.add_port_mapping(port, description, QStringLiteral("UDP"), port, 0);
  }
  Result unmap_udp(int port) override { return _upnp.delete_port_mapping(port, QStringLiteral("UDP")); }
  QString external_address() override { return _upnp.query_external_address(); }
  int router_error() const override { return _upnp.upnp_error(); }

private:
  engine::Upnp _upnp;
};
