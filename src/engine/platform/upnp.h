#pragma once

#include <QString>
#include <memory>

namespace engine {

// Port mapping on the home router (miniupnpc). Every call blocks the main loop
// for at most its time-out and returns a result code.
class Upnp {
public:
  enum class Result : int {
    Success = 0,
    NoDevices = 1,         // discovery found nothing
    DiscoveryFailed = 2,   // the discovery socket could not be used
    InvalidGateway = 3,    // devices, but no usable connected gateway
    NoGateway = 4,         // called before a successful discovery
    InvalidArgs = 5,
    MappingFailed = 6,     // the router refused; see upnp_error()
    RequestFailed = 7,     // the router did not answer the request
  };

  Upnp();
  ~Upnp();
  Upnp(const Upnp&) = delete;
  Upnp& operator=(const Upnp&) = delete;

  // Looks for gateways ("InternetGatewayDevice") and keeps the first usable one.
  Result discover(int timeout_ms = 600, int ttl = 2);
  bool has_gateway() const;
  // This machine's address towards the gateway.
  QString lan_address() const;

  // External port = internal port unless given; lease 0 means no time limit.
  Result add_port_mapping(int port, const QString& description, const QString& protocol = QStringLiteral("UDP"),
                          int internal_port = 0, int lease_seconds = 0);
  Result delete_port_mapping(int port, const QString& protocol = QStringLiteral("UDP"));
  // Empty when unknown.
  QString query_external_address();

  // The router's own code of the last refused request (UPnP error numbers), else 0.
  int upnp_error() const { return _upnp_error; }
  static QString result_text(Result r);

private:
  struct Gateway;
  std::unique_ptr<Gateway> _gw;
  int _upnp_error = 0;
};

}  // namespace engine
