#pragma once

#include "engine/core/node.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QUdpSocket>
#include <functional>
#include <memory>

// Bridges a UDP relay server and the local game port: the host registers with
// the relay under a token, and every guest arriving through the relay becomes
// its own loopback socket towards the game port, so the local transport sees
// one peer per guest. Both directions carry the guest id in front of each
// datagram, so the relay hands the game's answers to that guest alone.
class RelayProxy : public engine::Node {
  Q_OBJECT
public:
  static inline const QByteArray REGISTER_PREFIX = QByteArrayLiteral("AIUBC ");
  static inline const QByteArray REGISTER_ACK = QByteArrayLiteral("AIUBC OK");
  static constexpr double REGISTER_INTERVAL = 2.0;
  static constexpr double GUEST_TIMEOUT = 60.0;
  // Guest sockets open at once. When all are taken, a new guest takes the
  // place of one the game never answered, or of one the relay has not served
  // for SPARE_AFTER seconds (a live guest's transport talks several times a
  // second); otherwise its datagrams are dropped.
  static constexpr int MAX_GUESTS = 128;
  static constexpr double SPARE_AFTER = 5.0;

  explicit RelayProxy(const QString& name = QStringLiteral("RelayProxy"));
  ~RelayProxy() override;

  bool start(const QString& relay_host, int relay_port, const QString& token, int local_port);
  // Passes on what the game port has sent its guests so far: a stopping host's
  // goodbye must reach relay guests before the proxy goes.
  void flush();
  void stop();
  bool is_active() const { return _active; }

  int guest_count() const { return int(_guests.size()); }
  // The loopback port the guest's socket uses, 0 when the guest is unknown.
  int guest_local_port(int guest_id) const;
  // Seconds since program start unless replaced (tests).
  void set_time_source(std::function<double()> now) { _now = std::move(now); }

  void process(double delta) override;

private:
  struct Guest {
    std::unique_ptr<QUdpSocket> socket;
    double last_seen = 0.0;
    bool answered = false;  // the game port sent it something
  };
  // The guest whose place a new one may take, or end().
  std::map<int, Guest>::iterator _spare_guest(double now);
  void _send_registration();
  void _from_relay(const QByteArray& d);
  void _to_relay(int guest_id, Guest& g);

  QString _relay_host;
  QHostAddress _relay_address;
  quint16 _relay_port = 0;
  QByteArray _token;
  quint16 _local_port = 0;
  std::unique_ptr<QUdpSocket> _relay;
  std::map<int, Guest> _guests;
  double _register_timer = 0.0;
  bool _active = false;
  bool _cap_reported = false;
  std::function<double()> _now;
};
