/*
 * Tests the bridge between a relay and the local game port, with a relay of the test's own and
 * plain sockets or real network managers at the ends. A datagram from the relay carries a two-byte
 * guest id; the proxy gives each guest a local socket of its own, so the game tells guests apart
 * by port, and answers to that port go back behind the same id. Two clocks matter: registrations
 * follow the frames that are pumped, while guest time-outs follow a time the test sets. Proxy work
 * happens in frames and socket delivery in Qt events, so most waits run both.
 */
#include "client/relay_proxy.h"
#include "relay/relay_stand_in.h"
#include "shell/network_manager.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// The local game port, as a plain socket that records senders.
struct GamePort {
  QUdpSocket socket;
  struct Got {
    QByteArray data;
    quint16 from;
  };
  // In order of arrival; the sender's port tells which guest a datagram came through.
  QList<Got> got;
  GamePort() { EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0)); }
  quint16 port() const { return socket.localPort(); }
  void drain() {
    while (socket.hasPendingDatagrams()) {
      // pendingDatagramSize() can be -1, which must not become a buffer size.
      QByteArray d(qMax<qint64>(socket.pendingDatagramSize(), 0), '\0');
      QHostAddress a;
      quint16 p = 0;
      const qint64 n = socket.readDatagram(d.data(), d.size(), &a, &p);
      // Zero is a valid length: an empty datagram is recorded too, and only a failed read is
      // skipped.
      if (n >= 0) got.append({d.left(n), p});
    }
  }
};

// Runs frames (the proxy's work) and Qt events (the stand-in's and sockets') until pred.
bool frames_until(const std::function<bool()>& pred, int ms = 3000) {
  // Each poll runs one frame and then asks pred. Tests also pass a pred that stays false, to let
  // things run for the given time; the result is then false and is ignored.
  return zvtest::wait_until([&] {
    zvtest::pump_frames(1);
    return pred();
  }, ms);
}

// Lets Qt deliver datagrams without running any frame.
void drain_events(int ms = 60) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    // With no frames run, the proxy gets no frame time here, so counting registrations does not
    // bring the next one closer.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

// The relay listens before the proxy is started, because start() needs its port. The clock stands
// at 1000 seconds until a test moves it. The time source reads this object's now, so the
// destructor deletes the proxy while that member still exists.
struct Rig {
  RelayStandIn relay;
  GamePort game;
  RelayProxy* proxy = new RelayProxy();
  double now = 1000.0;
  Rig() {
    EXPECT_TRUE(relay.listen("tok123"));
    zvtest::tree().root()->add_child(proxy);
    proxy->set_time_source([this] { return now; });
  }
  ~Rig() { delete proxy; }
  bool start() { return proxy->start("127.0.0.1", relay.port(), "tok123", game.port()); }
  // A datagram of the relay's own making, sent to the proxy's relay socket.
  void forge(const QByteArray& d) { relay.send_raw(d, QHostAddress::LocalHost, relay.host_port()); }
};

}  // namespace

TEST(RelayProxy, StartRefusesBadArguments) {
  RelayProxy p;
  struct Case { const char* host; int port; const char* token; int local; };
  // One bad argument per case: ports just outside 1 to 65535, an empty and a blank host, an empty
  // token and a local port of 0.
  const Case cases[] = {{"127.0.0.1", 0, "t", 4242},      {"127.0.0.1", 65536, "t", 4242},
                        {"", 9000, "t", 4242},            {"  ", 9000, "t", 4242},
                        {"127.0.0.1", 9000, "", 4242},    {"127.0.0.1", 9000, "t", 0}};
  for (const Case& c : cases) {
    EXPECT_FALSE(p.start(c.host, c.port, c.token, c.local)) << c.host << " " << c.port;
    EXPECT_FALSE(p.is_active());
  }
}

TEST(RelayProxy, RegistersAtOnceAndEveryTwoSeconds) {
  Rig r;
  ASSERT_TRUE(r.start());
  EXPECT_TRUE(r.proxy->is_active());
  drain_events();
  EXPECT_EQ(r.relay.registrations(), 1);
  zvtest::pump_frames(110);  // 1.83 s
  drain_events();
  EXPECT_EQ(r.relay.registrations(), 1);
  // 110 + 12 = 122 frames at 60 a second are 2.03 s. The next 121 frames bring the total to 4.05
  // s, past the third registration.
  zvtest::pump_frames(12);  // past 2.0 s
  drain_events();
  EXPECT_EQ(r.relay.registrations(), 2);
  zvtest::pump_frames(121);
  drain_events();
  EXPECT_EQ(r.relay.registrations(), 3);
  r.proxy->stop();
  // More than two seconds of frames, so a registration after stop() would show up in the count.
  zvtest::pump_frames(130);
  drain_events();
  EXPECT_EQ(r.relay.registrations(), 3);
}

TEST(RelayProxy, GuestDatagramsBridgeBothWays) {
  Rig r;
  ASSERT_TRUE(r.start());
  ASSERT_TRUE(frames_until([&] { return r.relay.has_host(); }));
  // The acknowledgement (with anything after it) is not guest data; 7 bytes "AIUBC O" are.
  r.forge("AIUBC OK and more");
  // The id is sent high byte first: 1 * 256 + 2 = 258.
  r.forge(QByteArray("\x01\x02", 2));                       // guest 258, empty datagram
  // The literal is split because a hex escape takes in as many hex digits as follow, and a, b and
  // c are hex digits.
  r.forge(QByteArray("\xff\xff" "abc", 5));                 // guest 65535
  r.forge(QByteArray("\x01", 1));                           // too short: dropped
  r.forge("AIUBC O");                                       // guest 0x4149 ("AI") with "UBC O"
  // Five datagrams were sent; the acknowledgement and the one-byte one must not arrive, which
  // leaves three.
  ASSERT_TRUE(frames_until([&] { r.game.drain(); return r.game.got.size() == 3; }));
  EXPECT_EQ(r.proxy->guest_count(), 3);
  EXPECT_EQ(r.game.got[0].data, QByteArray());
  EXPECT_EQ(r.game.got[0].from, r.proxy->guest_local_port(258));
  EXPECT_EQ(r.game.got[1].data, "abc");
  EXPECT_EQ(r.game.got[1].from, r.proxy->guest_local_port(65535));
  EXPECT_NE(r.game.got[0].from, r.game.got[1].from);
  EXPECT_EQ(r.game.got[2].data, "UBC O");
  EXPECT_EQ(r.game.got[2].from, r.proxy->guest_local_port(0x4149));

  // The game port's answer goes out through the relay socket behind its guest's id.
  r.game.socket.writeDatagram("answer", QHostAddress::LocalHost, r.game.got[1].from);
  QByteArray out;
  QObject::connect(&r.relay, &RelayStandIn::host_datagram, [&](const QByteArray& d) { out = d; });
  ASSERT_TRUE(frames_until([&] { return !out.isEmpty(); }));
  EXPECT_EQ(out, QByteArray("\xff\xff" "answer"));

  // Datagrams from anyone but the relay are dropped.
  QUdpSocket stranger;
  stranger.bind(QHostAddress::LocalHost, 0);
  // The length is given because the data starts with a zero byte, at which a plain string would
  // end. The target is the port the proxy uses towards the relay, so the sender is the only thing
  // wrong with it.
  stranger.writeDatagram(QByteArray("\x00\x07" "evil", 6), QHostAddress::LocalHost, r.relay.host_port());
  frames_until([] { return false; }, 150);
  r.game.drain();
  EXPECT_EQ(r.game.got.size(), 3);
  EXPECT_EQ(r.proxy->guest_count(), 3);
}

TEST(RelayProxy, SilentGuestIsDroppedAndComesBackOnANewPort) {
  Rig r;
  ASSERT_TRUE(r.start());
  ASSERT_TRUE(frames_until([&] { return r.relay.has_host(); }));
  r.forge(QByteArray("\x00\x05" "a", 3));
  ASSERT_TRUE(frames_until([&] { return r.proxy->guest_count() == 1; }));
  const int first_port = r.proxy->guest_local_port(5);
  // The game keeps sending to it, which does not count as the relay serving it.
  r.now += 59.0;
  r.game.socket.writeDatagram("x", QHostAddress::LocalHost, quint16(first_port));
  frames_until([] { return false; }, 100);
  EXPECT_EQ(r.proxy->guest_count(), 1);
  r.now += 1.5;
  ASSERT_TRUE(frames_until([&] { return r.proxy->guest_count() == 0; }));
  r.forge(QByteArray("\x00\x05" "b", 3));
  ASSERT_TRUE(frames_until([&] { return r.proxy->guest_count() == 1; }));
  // The id is the same, but its old socket was given up, so the game sees a new sender.
  EXPECT_NE(r.proxy->guest_local_port(5), first_port);

  // A new start drops every guest of the old bridging.
  ASSERT_TRUE(r.start());
  EXPECT_EQ(r.proxy->guest_count(), 0);
}

TEST(RelayProxy, GuestSocketsAreCapped) {
  Rig r;
  ASSERT_TRUE(r.start());
  ASSERT_TRUE(frames_until([&] { return r.relay.has_host(); }));
  for (int id = 0; id < RelayProxy::MAX_GUESTS + 10; ++id) {
    // Splits the id into high and low byte with no data after it; a bare id is enough to take up a
    // socket.
    r.forge(QByteArray(1, char(id >> 8)) + QByteArray(1, char(id & 0xff)));
  }
  ASSERT_TRUE(frames_until([&] { return r.proxy->guest_count() == RelayProxy::MAX_GUESTS; }));
  // Reaching the cap does not show that it holds, so the ten extra ids get time to arrive before
  // the second check.
  frames_until([] { return false; }, 100);
  EXPECT_EQ(r.proxy->guest_count(), RelayProxy::MAX_GUESTS);
}

// Guests on the far side of the relay, as plain sockets that record what reaches them.
struct FarGuest {
  QUdpSocket socket;
  QList<QByteArray> got;
  FarGuest() { EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0)); }
  // Goes to the relay's own port, not the proxy's; the relay adds the id on the way to the host.
  void send(const Rig& r, const QByteArray& d) { socket.writeDatagram(d, QHostAddress::LocalHost, r.relay.port()); }
  void drain() {
    while (socket.hasPendingDatagrams()) {
      QByteArray d(qMax<qint64>(socket.pendingDatagramSize(), 0), '\0');
      const qint64 n = socket.readDatagram(d.data(), d.size());
      if (n >= 0) got << d.left(n);
    }
  }
};

TEST(RelayProxy, EachGuestReceivesOnlyItsOwnTraffic) {
  Rig r;
  ASSERT_TRUE(r.start());
  ASSERT_TRUE(frames_until([&] { return r.relay.has_host(); }));
  FarGuest a, b;
  a.send(r, "from a");
  ASSERT_TRUE(frames_until([&] { r.game.drain(); return r.game.got.size() == 1; }));
  // Sent only after a's datagram has reached the game, so that got[0] is surely a and got[1] is b.
  b.send(r, "from b");
  ASSERT_TRUE(frames_until([&] { r.game.drain(); return r.game.got.size() == 2; }));
  ASSERT_EQ(r.game.got[0].data, "from a");
  for (int i = 0; i < 3; ++i) {
    r.game.socket.writeDatagram("to a " + QByteArray::number(i), QHostAddress::LocalHost, r.game.got[0].from);
    r.game.socket.writeDatagram("to b " + QByteArray::number(i), QHostAddress::LocalHost, r.game.got[1].from);
  }
  ASSERT_TRUE(frames_until([&] {
    a.drain();
    b.drain();
    return a.got.size() >= 3 && b.got.size() >= 3;
  }));
  // Runs on after the third datagram, so that a stray or doubled one would break the exact
  // comparisons below.
  frames_until([&] { a.drain(); b.drain(); return false; }, 100);
  EXPECT_EQ(a.got, (QList<QByteArray>{"to a 0", "to a 1", "to a 2"}));
  EXPECT_EQ(b.got, (QList<QByteArray>{"to b 0", "to b 1", "to b 2"}));
}

// Made-up sources fill every guest socket; real guests still get one.
TEST(RelayProxy, AFloodOfSourcesLeavesRoomForRealGuests) {
  Rig r;
  ASSERT_TRUE(r.start());
  ASSERT_TRUE(frames_until([&] { return r.relay.has_host(); }));
  auto forge_guest = [&](int id) { r.forge(QByteArray(1, char(id >> 8)) + QByteArray(1, char(id & 0xff)) + "x"); };
  for (int id = 0; id < RelayProxy::MAX_GUESTS; ++id) forge_guest(id);
  ASSERT_TRUE(frames_until([&] { return r.proxy->guest_count() == RelayProxy::MAX_GUESTS; }));

  // A guest the game answers holds its socket through any number of new sources.
  forge_guest(1000);
  ASSERT_TRUE(frames_until([&] { return r.proxy->guest_local_port(1000) != 0; }));
  const quint16 real = quint16(r.proxy->guest_local_port(1000));
  // The answer is what sets this guest apart from the made-up ones; the pause after it lets the
  // proxy see it before the next flood.
  r.game.socket.writeDatagram("welcome", QHostAddress::LocalHost, real);
  frames_until([] { return false; }, 100);
  for (int id = 2000; id < 2000 + 3 * RelayProxy::MAX_GUESTS; ++id) forge_guest(id);
  frames_until([] { return false; }, 300);
  EXPECT_EQ(r.proxy->guest_local_port(1000), real);
  EXPECT_EQ(r.proxy->guest_count(), RelayProxy::MAX_GUESTS);

  // All answered and served: a newcomer waits; once they fall silent it gets a place.
  for (int id = 2000; id < 2000 + 3 * RelayProxy::MAX_GUESTS; ++id) {
    // A local port of 0 means the id has no socket, so just the sources that hold one are
    // answered.
    if (const int port = r.proxy->guest_local_port(id)) r.game.socket.writeDatagram("ok", QHostAddress::LocalHost, quint16(port));
  }
  frames_until([] { return false; }, 200);
  // Fresh relay traffic for the last MAX_GUESTS ids and for 1000 makes their holders served as
  // well as answered, so none can be given up for 5000.
  for (int id = 2000 + 2 * RelayProxy::MAX_GUESTS; id < 2000 + 3 * RelayProxy::MAX_GUESTS; ++id) forge_guest(id);
  forge_guest(1000);
  frames_until([] { return false; }, 200);
  forge_guest(5000);
  frames_until([] { return false; }, 200);
  EXPECT_EQ(r.proxy->guest_local_port(5000), 0);
  r.now += RelayProxy::SPARE_AFTER + 1.0;
  // Guest 1000 is heard from before the newcomer asks. The other way round it would be as silent
  // as the rest and could lose its socket.
  forge_guest(1000);
  forge_guest(5000);
  ASSERT_TRUE(frames_until([&] { return r.proxy->guest_local_port(5000) != 0; }));
  EXPECT_EQ(r.proxy->guest_local_port(1000), real) << "the guest the relay still serves keeps its socket";
}

TEST(RelayProxy, TransportGuestsJoinThroughTheRelay) {
  Rig r;
  auto* host = new NetworkManager("HostNet");
  zvtest::tree().root()->add_child(host);
  // Port 0 lets the system choose a free one, which is then read back from the peer for the proxy.
  ASSERT_EQ(host->host(0), engine::net::NetError::Ok);
  ASSERT_TRUE(r.proxy->start("127.0.0.1", r.relay.port(), "tok123", host->peer()->port()));
  ASSERT_TRUE(frames_until([&] { return r.relay.has_host(); }));
  QList<int> host_saw;
  QObject::connect(host, &NetworkManager::message_received, [&](int s, const QString& t, const QVariantMap&) {
    if (t == "hello") {
      host_saw << s;
      host->send_to(s, "welcome", {{"id", s}});
    }
  });
  struct Guest {
    NetworkManager* net;
    QList<int> welcomed;
  };
  Guest guests[2];
  for (Guest& g : guests) {
    g.net = new NetworkManager("GuestNet");
    zvtest::tree().root()->add_child(g.net);
    QObject::connect(g.net, &NetworkManager::message_received, [&g](int, const QString& t, const QVariantMap& d) {
      if (t == "welcome") g.welcomed << d.value("id").toInt();
    });
    // A copy of the pointer for the lambda below; g itself refers to an element of the array,
    // which outlives both network managers.
    NetworkManager* net = g.net;
    QObject::connect(net, &NetworkManager::connected_to_server, [net] { net->send_to(1, "hello"); });
    ASSERT_EQ(net->join("127.0.0.1", r.relay.port()), engine::net::NetError::Ok);
  }
  ASSERT_TRUE(frames_until([&] { return !guests[0].welcomed.isEmpty() && !guests[1].welcomed.isEmpty(); }, 5000));
  // Time for a welcome to turn up twice or at the wrong guest.
  frames_until([] { return false; }, 200);
  // The host put the id it saw into the message, so a guest that finds its own id there got the
  // answer meant for it.
  for (Guest& g : guests) EXPECT_EQ(g.welcomed, QList<int>{g.net->my_id()});
  EXPECT_EQ(host_saw.size(), 2);
  EXPECT_EQ(r.proxy->guest_count(), 2);
  for (Guest& g : guests) delete g.net;
  delete host;
}

// A host that stops says goodbye to its relay guests as to direct ones, when
// the proxy passes on what the transport sent before it goes; without that,
// the guests learn of it only from the transport's time-out.
TEST(RelayProxy, AStoppingHostsGoodbyeReachesRelayGuests) {
  for (const bool flushed : {true, false}) {
    SCOPED_TRACE(flushed);
    Rig r;
    auto* host = new NetworkManager("HostNet");
    zvtest::tree().root()->add_child(host);
    ASSERT_EQ(host->host(0), engine::net::NetError::Ok);
    ASSERT_TRUE(r.proxy->start("127.0.0.1", r.relay.port(), "tok123", host->peer()->port()));
    ASSERT_TRUE(frames_until([&] { return r.relay.has_host(); }));
    auto* guest = new NetworkManager("GuestNet");
    zvtest::tree().root()->add_child(guest);
    int gone = 0;
    QObject::connect(guest, &NetworkManager::server_disconnected, [&] { ++gone; });
    ASSERT_EQ(guest->join("127.0.0.1", r.relay.port()), engine::net::NetError::Ok);
    // Id 1 is the host, so a greater one means that the guest has joined.
    ASSERT_TRUE(frames_until([&] { return guest->my_id() > 1; }, 5000));
    host->stop();
    // The order matters: host->stop() sends the goodbye to the proxy's guest sockets, flush()
    // carries it on to the relay, and stop() ends the bridging. With flush() left out the goodbye
    // gets no further than the proxy.
    if (flushed) r.proxy->flush();
    r.proxy->stop();
    // Well inside the transport's own time-out.
    EXPECT_EQ(frames_until([&] { return gone == 1; }, 1500), flushed);
    // Deleted inside the loop body, while the counter its lambda refers to still exists.
    delete guest;
    delete host;
  }
}
