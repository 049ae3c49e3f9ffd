#pragma once

// A game scene whose transport runs in the test tree, and bare transports
// that stand for the other side of the connection and log what reaches them.

#include "../game_fixture.h"
#include "engine/core/variant_util.h"
#include "game/remote_player.h"

#include <QList>
#include <functional>

struct NetMsg {
  int sender;
  QString type;
  QVariantMap data;
};

// A transport in the tree with a log of what it received.
struct Peer {
  NetworkManager* nm;
  QList<NetMsg> got;
  QList<int> joined, left;
  int gone = 0;
  Peer() : nm(new NetworkManager()) {
    zvtest::tree().root()->add_child(nm);
    QObject::connect(nm, &NetworkManager::message_received,
                     [this](int s, const QString& t, const QVariantMap& d) { got.append({s, t, d}); });
    QObject::connect(nm, &NetworkManager::peer_connected, [this](int id) { joined << id; });
    QObject::connect(nm, &NetworkManager::peer_disconnected, [this](int id) { left << id; });
    QObject::connect(nm, &NetworkManager::server_disconnected, [this] { ++gone; });
  }
  ~Peer() { delete nm; }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  int port() const { return nm->peer() ? nm->peer()->port() : 0; }
  QList<NetMsg> of(const QString& type) const {
    QList<NetMsg> out;
    for (const NetMsg& m : got) {
      if (m.type == type) out << m;
    }
    return out;
  }
};

class NetSceneTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    zvtest::tree().root()->add_child(transport.get());
  }

  static bool frames_until(const std::function<bool()>& pred, int ms = 5000) {
    return zvtest::wait_until([&] {
      zvtest::pump_frames(1);
      return pred();
    }, ms);
  }
  // Runs frames for a while (network traffic settles).
  static void settle(int ms = 200) { frames_until([] { return false; }, ms); }
  // Game time: n seconds of frames.
  static void run_seconds(double s) { zvtest::pump_frames(int(s * 60.0 + 0.5)); }

  // A game scene hosting on a free port, with the given world file played.
  GameRoot* open_host(const QString& world_file = QString()) {
    if (!world_file.isEmpty()) arguments << world_file;
    GameRoot* r = open();
    r->host_game(0);
    EXPECT_TRUE(r->is_online);
    return r;
  }
  int host_port() const { return transport->peer() ? transport->peer()->port() : 0; }

  // A bare guest connected to the scene's host.
  bool connect_guest(Peer& g) {
    if (g.nm->join("127.0.0.1", host_port()) != NetworkManager::Error::Ok) return false;
    return frames_until([&] { return g.nm->my_id() > 1; });
  }
  static void hello(Peer& g, const QVariantMap& payload) { g.nm->send_to(1, NetProtocol::MSG_HELLO, payload); }

  static QVariantList world_blocks(int n, const QString& prefix = QStringLiteral("b")) {
    QVariantList out;
    for (int i = 0; i < n; ++i) out << block(prefix + QString::number(i), i * 2.0, 1.0, 0.0);
    return out;
  }
  static QString ids_of(const QVariantList& blocks) {
    QStringList ids;
    for (const QVariant& b : blocks) ids << engine::vget_string(b.toMap(), QStringLiteral("Id"));
    return ids.join(',');
  }
  static QString notice(GameRoot* r) { return r->hud() ? r->hud()->notice() : QString(); }
};
