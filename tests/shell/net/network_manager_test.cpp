/*
 * Connects real transports to each other over the loopback address and checks what they report.
 * Each Net places a manager in the shared test tree and logs its signals; connections and messages
 * advance while frames are pumped, so a check on the other end follows a wait. Bare peers stand
 * outside the tree and must be polled by hand. One case starts this same executable again as the
 * guest, to cross a real process boundary on the default port.
 */
#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/net/peer.h"
#include "shell/network_manager.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <memory>

using engine::net::NetError;

namespace {

// One logged message. The data of a message from the network still holds "t"; that of a local
// delivery by broadcast_all does not.
struct Msg {
  int sender;
  QString type;
  QVariantMap data;
};

// A transport in the tree with a log of what it reported.
struct Net {
  NetworkManager* nm;
  QList<Msg> got;
  QList<int> joined, left;
  int to_server = 0, failed = 0, server_gone = 0;
  // Taken inside the connected signal, to show that the id is already set when handlers run; -1
  // means the signal never came.
  int id_at_connect = -1;
  // The handlers capture this, so a Net must stay where it was built and not be copied.
  Net() : nm(new NetworkManager()) {
    zvtest::tree().root()->add_child(nm);
    QObject::connect(nm, &NetworkManager::message_received,
                     [this](int s, const QString& t, const QVariantMap& d) { got.append({s, t, d}); });
    QObject::connect(nm, &NetworkManager::peer_connected, [this](int id) { joined << id; });
    QObject::connect(nm, &NetworkManager::peer_disconnected, [this](int id) { left << id; });
    QObject::connect(nm, &NetworkManager::connected_to_server, [this] { ++to_server; id_at_connect = nm->my_id(); });
    QObject::connect(nm, &NetworkManager::connection_failed, [this] { ++failed; });
    QObject::connect(nm, &NetworkManager::server_disconnected, [this] { ++server_gone; });
  }
  // Deleted in the destructor body, while the lists its handlers append to still exist.
  ~Net() { delete nm; }
  // Gives 0 while there is no peer. After host(0) this is the port the system picked.
  int port() const { return nm->peer() ? nm->peer()->port() : 0; }
};

// Pumps one frame before each look at the predicate and returns false if it does not hold within
// ms milliseconds.
bool frames_until(const std::function<bool()>& pred, int ms = 4000) {
  return zvtest::wait_until([&] {
    zvtest::pump_frames(1);
    return pred();
  }, ms);
}

// The predicate never holds, so this uses up the full time. It gives an unwanted late message or
// signal the chance to show up before a check that nothing came.
void settle(int ms = 150) { frames_until([] { return false; }, ms); }

}  // namespace

TEST(NetworkManager, HostAndGuestsExchangeMessagesWithSenderIds) {
  Net host, a, b;
  // Port 0 asks the system for a free port, so cases do not collide with each other or with a
  // running host.
  ASSERT_EQ(host.nm->host(0), NetError::Ok);
  EXPECT_TRUE(host.nm->is_host());
  EXPECT_EQ(host.nm->my_id(), 1);
  ASSERT_EQ(a.nm->join("127.0.0.1", host.port()), NetError::Ok);
  ASSERT_EQ(b.nm->join("127.0.0.1", host.port()), NetError::Ok);
  EXPECT_TRUE(a.nm->is_networked());
  // join returns before the connection is up, and until then the guest has no id, which reads as
  // 0.
  EXPECT_EQ(a.nm->my_id(), 0);
  ASSERT_TRUE(frames_until([&] { return a.to_server && b.to_server && host.joined.size() == 2; }));
  // 1 is the host's id, so a guest's must be greater.
  EXPECT_GT(a.id_at_connect, 1);
  EXPECT_EQ(a.nm->my_id(), a.id_at_connect);

  a.nm->send_to(1, "hello", {{"v", 2}});
  b.nm->send_to(1, "player_state", {{"p", QVariantList{1, 2, 3}}}, true);
  ASSERT_TRUE(frames_until([&] { return host.got.size() == 2; }));
  // The two messages come from different guests and may arrive in either order, so they are told
  // apart by type.
  for (const Msg& m : host.got) {
    if (m.type == "hello") {
      EXPECT_EQ(m.sender, a.id_at_connect);
      EXPECT_EQ(m.data.value("t").toString(), "hello");  // "t" stays in the data
    } else {
      EXPECT_EQ(m.type, "player_state");
      EXPECT_EQ(m.sender, b.id_at_connect);
    }
  }

  // Nothing to oneself; a broadcast skips the sender; broadcast_all also delivers locally without "t".
  host.got.clear();
  host.nm->send_to(1, "self");
  host.nm->broadcast_all("roster", {{"max", 16}});
  // No frame has been pumped since the clear, so broadcast_all delivered locally before it
  // returned, and the message to oneself added nothing.
  ASSERT_EQ(host.got.size(), 1);
  EXPECT_EQ(host.got[0].sender, 1);
  EXPECT_FALSE(host.got[0].data.contains("t"));
  ASSERT_TRUE(frames_until([&] { return a.got.size() == 1 && b.got.size() == 1; }));
  EXPECT_EQ(a.got[0].type, "roster");
  EXPECT_EQ(a.got[0].sender, 1);
  settle();
  EXPECT_EQ(host.got.size(), 1);

  QList<int> roster = host.nm->peer_ids();
  EXPECT_EQ(roster.size(), 2);
  EXPECT_GE(host.nm->round_trip_time(a.id_at_connect), 0);
  // -1 marks an unknown peer, since 0 is a valid time on loopback.
  EXPECT_EQ(host.nm->round_trip_time(999), -1);
}

TEST(NetworkManager, HandlersMayStopAndSendReentrantly) {
  Net host, g;
  ASSERT_EQ(host.nm->host(0), NetError::Ok);
  // The host answers from inside the handler; the guest stops from inside its handler.
  QObject::connect(host.nm, &NetworkManager::message_received, [&](int s, const QString& t, const QVariantMap&) {
    if (t == "ping") {
      host.nm->send_to(s, "pong");
      // Sent right behind "pong", so it is already on its way when the guest stops; the guest must
      // still not deliver it.
      host.nm->send_to(s, "after");
    }
  });
  // Qt calls handlers in the order they were connected, so the logging one in Net records "pong"
  // before this one stops the transport.
  QObject::connect(g.nm, &NetworkManager::message_received, [&](int, const QString& t, const QVariantMap&) {
    if (t == "pong") g.nm->stop();
  });
  ASSERT_EQ(g.nm->join("127.0.0.1", host.port()), NetError::Ok);
  ASSERT_TRUE(frames_until([&] { return g.to_server == 1; }));
  g.nm->send_to(1, "ping");
  ASSERT_TRUE(frames_until([&] { return !g.nm->is_networked(); }));
  EXPECT_TRUE(g.nm->intentional_stop());
  EXPECT_TRUE(g.nm->had_peers());
  EXPECT_EQ(g.got.size(), 1) << "nothing after the stop inside the handler";
  // A guest that stops by its own will is not told that the server has gone.
  EXPECT_EQ(g.server_gone, 0);
  ASSERT_TRUE(frames_until([&] { return host.left.size() == 1; }));
  EXPECT_TRUE(host.nm->is_host()) << "the host keeps hosting after its last guest left";
}

TEST(NetworkManager, StopAndTearDownBookkeeping) {
  Net host, a, b;
  ASSERT_EQ(host.nm->host(0), NetError::Ok);
  a.nm->join("127.0.0.1", host.port());
  b.nm->join("127.0.0.1", host.port());
  ASSERT_TRUE(frames_until([&] { return a.to_server && b.to_server; }));

  // Stopped with two guests connected. The flag for having had peers must outlast the peers
  // themselves.
  host.nm->stop();
  EXPECT_TRUE(host.nm->had_peers());
  EXPECT_TRUE(host.nm->intentional_stop());
  EXPECT_FALSE(host.nm->is_networked());
  EXPECT_EQ(host.nm->my_id(), 0);
  ASSERT_TRUE(frames_until([&] { return a.server_gone && b.server_gone; }));
  settle();
  // Stopping the host does not report its own guests as having left, even after the extra wait.
  EXPECT_TRUE(host.left.isEmpty());
  EXPECT_EQ(a.server_gone, 1);
  EXPECT_FALSE(a.nm->is_networked());
  // This flag is how a guest tells its own stop from a lost host: here the transport went idle
  // without stop() being called on it.
  EXPECT_FALSE(a.nm->intentional_stop());

  // Idle stop keeps had_peers.
  host.nm->stop();
  EXPECT_TRUE(host.nm->had_peers());
  a.nm->send_to(1, "nothing");  // idle: a silent no-op
  a.nm->broadcast("nothing");
}

TEST(NetworkManager, HostWhileJoiningReplacesTheJoinSilently) {
  Net g;
  // Holding the port open keeps any other program from answering there, so the join stays pending.
  QUdpSocket quiet;  // a port nobody answers on
  ASSERT_TRUE(quiet.bind(QHostAddress::LocalHost, 0));
  // Spaces, brackets and the mapped IPv4 prefix are stripped, which leaves 127.0.0.1.
  ASSERT_EQ(g.nm->join(" [::FFFF:127.0.0.1] ", quiet.localPort()), NetError::Ok);
  EXPECT_EQ(g.nm->my_id(), 0);
  ASSERT_EQ(g.nm->host(0), NetError::Ok);
  EXPECT_EQ(g.nm->my_id(), 1);
  settle();
  // Dropping the pending join for a host role counts neither as a failed connection nor as a stop
  // asked for by the user.
  EXPECT_EQ(g.failed, 0);
  EXPECT_FALSE(g.nm->intentional_stop());

  // Hosting on a taken port: an error, and idle afterwards.
  Net other;
  // The first host still holds this port.
  EXPECT_NE(other.nm->host(g.port()), NetError::Ok);
  EXPECT_FALSE(other.nm->is_networked());
  EXPECT_FALSE(other.nm->is_host());
  EXPECT_EQ(other.nm->my_id(), 0);
  EXPECT_NE(other.nm->join("[fe80::1]"), NetError::Ok) << "IPv6 is refused clearly, not left hanging";
  EXPECT_FALSE(other.nm->is_networked());
}

TEST(NetworkManager, MalformedAndOversizedInputIsContained) {
  Net host;
  ASSERT_EQ(host.nm->host(0), NetError::Ok);
  engine::net::Peer raw;  // a hostile client that sends raw bytes
  ASSERT_EQ(raw.create_client("127.0.0.1", host.port()), NetError::Ok);
  ASSERT_TRUE(frames_until([&] { raw.poll(); return raw.status() == engine::net::Peer::Status::Connected; }));
  QStringList lines;
  // The listener writes to a local list, so it is removed below before that list goes out of
  // scope.
  const int id = engine::Console::add_listener([&](const QString& l, engine::LogLevel) { lines << l; });
  // No handler sees a message whose type is not a text, however it would convert.
  const char* untyped[] = {"[1]", "not json", R"({"x":"hello"})", R"({"t":5})", R"({"t":true})",
                           R"({"t":null})", R"({"t":["hello"]})", R"({"t":{"hello":1}})"};
  for (const char* m : untyped) raw.send(1, m, 0);
  // Ten bytes over the limit. It is logged once for its size and does not appear among the
  // messages without a text type.
  raw.send(1, QByteArray(NetworkManager::MAX_MESSAGE_BYTES + 10, ' '), 0);
  // Sent last on the same channel, so its arrival shows that the connection outlived the bad
  // input.
  raw.send(1, R"({"t":"chat"})", 0);
  ASSERT_TRUE(frames_until([&] { raw.poll(); return !host.got.isEmpty(); }));
  settle();
  engine::Console::remove_listener(id);
  ASSERT_EQ(host.got.size(), 1);
  EXPECT_EQ(host.got[0].type, "chat");
  EXPECT_EQ(lines.filter("dropped a message of").size(), 1);
  EXPECT_EQ(lines.filter("without a text type").size(), int(std::size(untyped))) << lines.join('\n').toStdString();
}

// A host while guests connect and never greet, beside a guest that does.
TEST(NetworkManager, ConnectFloodLeavesRoomForARealGuest) {
  Net host;
  // Short enough that silent guests give up their places well within the ten seconds the real
  // guest is allowed.
  host.nm->set_handshake_timeout_ms(1500);
  ASSERT_EQ(host.nm->host(0), NetError::Ok);
  std::vector<std::unique_ptr<engine::net::Peer>> flood;
  // 100 clients compete for 16 player places, so the host fills up unless silent ones are dropped.
  for (int i = 0; i < 100; ++i) {
    flood.push_back(std::make_unique<engine::net::Peer>());
    ASSERT_EQ(flood.back()->create_client("127.0.0.1", host.port(), 2500), NetError::Ok);
  }
  // The flood clients are not in the tree, so they are polled here alongside each frame.
  auto pump = [&](const std::function<bool()>& pred, int ms) {
    return frames_until([&] {
      for (auto& f : flood) f->poll();
      return pred();
    }, ms);
  };
  // The result is ignored on purpose: this only gives the flood a head start, however many got in.
  pump([&] { return host.joined.size() >= 4; }, 2000);

  Net g;
  int greeted = 0;
  // Greets from inside the signal, so the handshake time is not spent waiting.
  QObject::connect(g.nm, &NetworkManager::connected_to_server, [&] { g.nm->send_to(1, "hello", {{"nick", "Real"}}); });
  QObject::connect(host.nm, &NetworkManager::message_received, [&](int s, const QString& t, const QVariantMap&) {
    if (t == "hello") greeted = s;
  });
  ASSERT_EQ(g.nm->join("127.0.0.1", host.port()), NetError::Ok);
  ASSERT_TRUE(pump([&] { return greeted != 0; }, 10000)) << "flood peers held: " << host.nm->peer_ids().size();
  EXPECT_EQ(greeted, g.nm->my_id());
  // Once every flood client has given up, only the guest that greeted is left.
  ASSERT_TRUE(pump([&] {
    for (auto& f : flood) if (f->is_open()) return false;
    return true;
  }, 8000));
  // Gives the host a little more time to notice the last clients that closed.
  pump([] { return false; }, 200);
  EXPECT_EQ(host.nm->peer_ids(), QList<int>{greeted});
  // Either counter above zero would mean the real guest had been turned away or dropped.
  EXPECT_EQ(g.server_gone + g.failed, 0);
}

// The guest side of the two-process check below, run as a child process.
TEST(NetworkManagerChild, GuestProcess) {
  // The parent sets this variable for the child, so an ordinary run of the whole suite skips the
  // case.
  if (qEnvironmentVariableIsEmpty("ZV_NET_CHILD")) GTEST_SKIP() << "runs only as the child of TwoProcesses";
  Net g;
  bool pong = false, done = false;
  int id_before_signal = -1;
  QObject::connect(g.nm, &NetworkManager::connected_to_server, [&] { id_before_signal = g.nm->my_id(); });
  QObject::connect(g.nm, &NetworkManager::message_received, [&](int s, const QString& t, const QVariantMap&) {
    if (s == 1 && t == "pong") pong = true;
    if (s == 1 && t == "done") done = true;
  });
  ASSERT_EQ(g.nm->join(" [::FFFF:127.0.0.1] ", 4242), NetError::Ok);
  ASSERT_TRUE(frames_until([&] { return g.to_server == 1; }, 5000));
  ASSERT_GT(id_before_signal, 1);
  // Carries the id the guest believes it has, which the parent compares with the sender id it
  // sees.
  g.nm->send_to(1, "ping", {{"id", id_before_signal}});
  ASSERT_TRUE(frames_until([&] {
    // Runs inside the predicate, so it is repeated with each frame until the host answers.
    if (!done) g.nm->send_to(1, "state", {}, true);  // unreliable: repeat until seen
    return pong && done;
  }, 5000));
  g.nm->stop();
}

TEST(NetworkManager, TwoProcessesOnTheDefaultPort) {
  Net host;
  QStringList lines;
  const int lid = engine::Console::add_listener([&](const QString& l, engine::LogLevel) { lines << l; });
  // Uses the default port, which the child expects too, so port 4242 must be free on the machine.
  ASSERT_EQ(host.nm->host(), NetError::Ok);
  engine::Console::remove_listener(lid);
  EXPECT_TRUE(lines.contains("🖥️ Host started on port 4242 (max 16 players)")) << lines.join('\n').toStdString();

  int ping_sender = 0;
  bool state_seen = false;
  QObject::connect(host.nm, &NetworkManager::message_received, [&](int s, const QString& t, const QVariantMap& d) {
    if (t == "ping") {
      ping_sender = s;
      EXPECT_EQ(engine::to_int(d.value("id")), s) << "the guest knew its id before it was connected";
      host.nm->send_to(s, "pong");
    }
    // The guest repeats this message, so the flag keeps the answer to a single one.
    if (t == "state" && !state_seen) {
      state_seen = true;
      host.nm->send_to(s, "done");
    }
  });
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZV_NET_CHILD", "1");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The filter keeps the child to its one case, so it does not start a child of its own.
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=NetworkManagerChild.GuestProcess"});
  ASSERT_TRUE(child.waitForStarted(5000));
  // Waits by pumping frames, because a blocking wait for the process would stop the host from
  // answering it.
  const bool ended = frames_until([&] { return child.state() == QProcess::NotRunning; }, 15000);
  // A child that hangs is killed so that its output can still be read and shown with the failure
  // below.
  if (!ended) child.kill();
  child.waitForFinished(2000);
  const QByteArray out = child.readAll();
  ASSERT_TRUE(ended) << out.toStdString();
  // A failed check in the child shows up here as a nonzero exit code. A skipped case would give 0
  // as well, so the checks below also prove that the messages went through.
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("Connecting to 127.0.0.1:4242")) << out.toStdString();
  EXPECT_GT(ping_sender, 1);
  EXPECT_TRUE(state_seen);
  EXPECT_EQ(host.joined, QList<int>{ping_sender});
}
