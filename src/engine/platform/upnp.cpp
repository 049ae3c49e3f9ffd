#include "engine/platform/upnp.h"

#include <cstring>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

namespace engine {

struct Upnp::Gateway {
  UPNPUrls urls;
  IGDdatas data;
  char lan[64] = {0};
  ~Gateway() { FreeUPNPUrls(&urls); }
};

Upnp::Upnp() = default;
Upnp::~Upnp() = default;

bool Upnp::has_gateway() const { return _gw != nullptr; }

QString Upnp::lan_address() const { return _gw ? QString::fromLatin1(_gw->lan) : QString(); }

Upnp::Result Upnp::discover(int timeout_ms, int ttl) {
  _gw.reset();
  _upnp_error = 0;
  static const char* const types[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                      "urn:schemas-upnp-org:device:InternetGatewayDevice:2", nullptr};
  int err = 0;
  UPNPDev* list = upnpDiscoverDevices(types, timeout_ms, nullptr, nullptr, 0, 0,
                                      static_cast<unsigned char>(qBound(1, ttl, 255)), &err, 0);
  if (!list) return err == UPNPDISCOVER_SUCCESS ? Result::NoDevices : Result::DiscoveryFailed;
  auto gw = std::make_unique<Gateway>();
  memset(&gw->urls, 0, sizeof(gw->urls));
  memset(&gw->data, 0, sizeof(gw->data));
  const int r = UPNP_GetValidIGD(list, &gw->urls, &gw->data, gw->lan, int(sizeof(gw->lan)));
  freeUPNPDevlist(list);
  if (r != 1) {
    // Not connected or not a gateway: nothing to map on.
    return Result::InvalidGateway;
  }
  _gw = std::move(gw);
  return Result::Success;
}

Upnp::Result Upnp::add_port_mapping(int port, const QString& description, const QString& protocol,
                                    int internal_port, int lease_seconds) {
  _upnp_error = 0;
  if (!_gw) return Result::NoGateway;
  if (port < 1 || port > 65535 || internal_port < 0 || internal_port > 65535 || lease_seconds < 0) {
    return Result::InvalidArgs;
  }
  const QByteArray ext = QByteArray::number(port);
  const QByteArray in = QByteArray::number(internal_port > 0 ? internal_port : port);
  const QByteArray proto = protocol.toUpper().toLatin1();
  const QByteArray desc = description.toUtf8();
  const QByteArray lease = QByteArray::number(lease_seconds);
  const int r = UPNP_AddPortMapping(_gw->urls.controlURL, _gw->data.first.servicetype, ext.constData(),
                                    in.constData(), _gw->lan, desc.constData(), proto.constData(), nullptr,
                                    lease.constData());
  if (r == UPNPCOMMAND_SUCCESS) return Result::Success;
  if (r > 0) {
    _upnp_error = r;
    return Result::MappingFailed;
  }
  return r == UPNPCOMMAND_INVALID_ARGS ? Result::InvalidArgs : Result::RequestFailed;
}

Upnp::Result Upnp::delete_port_mapping(int port, const QString& protocol) {
  _upnp_error = 0;
  if (!_gw) return Result::NoGateway;
  if (port < 1 || port > 65535) return Result::InvalidArgs;
  const QByteArray ext = QByteArray::number(port);
  const QByteArray proto = protocol.toUpper().toLatin1();
  const int r = UPNP_DeletePortMapping(_gw->urls.controlURL, _gw->data.first.servicetype, ext.constData(),
                                       proto.constData(), nullptr);
  if (r == UPNPCOMMAND_SUCCESS) return Result::Success;
  if (r > 0) {
    _upnp_error = r;
    return Result::MappingFailed;
  }
  return Result::RequestFailed;
}

QString Upnp::query_external_address() {
  if (!_gw) return QString();
  char ip[64] = {0};
  if (UPNP_GetExternalIPAddress(_gw->urls.controlURL, _gw->data.first.servicetype, ip) != UPNPCOMMAND_SUCCESS) {
    return QString();
  }
  return QString::fromLatin1(ip);
}

QString Upnp::result_text(Result r) {
  switch (r) {
    case Result::Success: return QStringLiteral("success");
    case Result::NoDevices: return QStringLiteral("no devices found");
    case Result::DiscoveryFailed: return QStringLiteral("discovery failed");
    case Result::InvalidGateway: return QStringLiteral("no usable gateway");
    case Result::NoGateway: return QStringLiteral("no gateway discovered");
    case Result::InvalidArgs: return QStringLiteral("invalid arguments");
    case Result::MappingFailed: return QStringLiteral("refused by the gateway");
    case Result::RequestFailed: return QStringLiteral("the gateway did not answer");
  }
  return QStringLiteral("unknown");
}

}  // namespace engine
