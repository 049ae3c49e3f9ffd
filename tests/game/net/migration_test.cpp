// A lost host and its successor: the election, the takeover through the web
// service, the other guests' reconnection attempts, and the host's kicks and
// bans.

#include "net_fixture.h"
#include "support/http_standin.h"
#include "zollua/zollua_runtime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QUdpSocket>

namespace {
// A free UDP port with nothing listening on it.
// A free port that a later host takes. It lies below the system's range of
// ephemeral ports, so no socket of a test running beside this one is handed
// it meanwhile (a port taken that way failed the later host's bind).
int dead_port() {
  // Tries random ports from 20000 to 29999 until one can be bound. Binding to any address finds a
  // port taken on any interface, and the probe socket closes on return, so a later host can have
  // the port.
  for (;;) {
    const int port = 20000 + int(QRandomGenerator::global()->bounded(10000));
    QUdpSocket s;
    if (s.bind(QHostAddress::Any, quint16(port))) return port;
  }
}
}  // namespace

// The scene is a guest with all that a migration needs: a session code, a relay address and a web
// service that answers locally. Nothing listens on the relay port until a test starts a host
// there, so each test decides if and when a successor appears.
class MigrationTest : public NetSceneTest {
protected:
  // The base set-up has to run first, because the session used on the next line belongs to that
  // fixture.
  void SetUp() override {
    NetSceneTest::SetUp();
    session->site_url = QString::fromLatin1(site.base());
  }
  // The scene joined to a bare host by session code, with the id the host gives it
  // and the other players it announces; gives false when something failed.
  bool join_session(GameRoot* r, Peer& host, int my_id, const QList<int>& others, const QVariantList& scripts = {}) {
    if (host.nm->host(0) != NetworkManager::Error::Ok) return false;
    // These values make it a join by session code. With the code or the relay port missing, a lost
    // host starts no migration.
    session->joined_session_code = QStringLiteral("ABC234");
    session->relay_host = QStringLiteral("127.0.0.1");
    session->relay_port = relay;
    r->join_game("127.0.0.1", host.port());
    if (!frames_until([&] { return !host.of("hello").isEmpty(); })) return false;
    const int peer = host.of("hello").last().sender;
    // Two ids are in play. Messages are addressed to peer, the transport's id, while my_id is what
    // the scene calls itself and what the election goes by.
    host.nm->send_to(peer, NetProtocol::MSG_WELCOME, {{"id", my_id}, {"nickname", "Me"}});
    host.nm->send_to(peer, NetProtocol::MSG_WORLD_SNAPSHOT, {{"blocks", world_blocks(3)}, {"scripts", scripts}});
    for (int id : others) host.nm->send_to(peer, NetProtocol::MSG_PLAYER_JOIN, {{"id", id}, {"nickname", QStringLiteral("P%1").arg(id)}});
    // Waits for the avatars as well as the world, since the election reads the other players from
    // them. The guest's own id is left out because it gets no avatar of itself.
    return frames_until([&] {
      if (r->my_net_id != my_id || r->net().awaiting_world) return false;
      for (int id : others) {
        if (id != my_id && !r->find_remote_player(id)) return false;
      }
      return true;
    });
  }
  // Returns as soon as the scene has noticed the loss, so callers can check the first notice and
  // status before game time moves on.
  void lose_host(GameRoot* r, Peer& host) {
    host.nm->stop();
    ASSERT_TRUE(zvtest::pump_until([&] { return !r->is_online; }, 200));
  }
  QString status(GameRoot* r) const { return r->hud() ? r->hud()->net_status() : QString(); }
  // Gives each takeover request as its path, a space and its body, so one string shows both the
  // session code and the port that was sent.
  QStringList takeovers() const {
    QStringList out;
    for (const auto& q : site.requests()) {
      if (q.path.endsWith("/takeover")) out << QString::fromUtf8(q.path + " " + q.body);
    }
    return out;
  }

  zvtest::HttpStandin site;
  int relay = dead_port();
};

TEST_F(MigrationTest, EveryGuestElectsTheLowestIdAboveTheHost) {
  // Peer 1 is the host that left and does not count, while the guest itself does. Guest 9 with 1
  // and 7 present chooses 7; with only 1 present it chooses itself.
  const struct {
    int me;
    QList<int> others;
    int chosen;
  } cases[] = {{7, {1, 9}, 7}, {9, {1, 7}, 7}, {5, {}, 5}, {9, {1}, 9}, {12, {1, 4, 30}, 4}};
  for (const auto& c : cases) {
    GameRoot* r = open();
    // The id and the avatars are all that the election needs, so no connection is made.
    r->my_net_id = c.me;
    for (int id : c.others) r->create_remote_player(id, "x", engine::vec3(0.0f), {});
    EXPECT_EQ(r->migration_candidate(), c.chosen) << c.me;
    r->remove_all_remote_players();
  }
}

TEST_F(MigrationTest, TheElectedGuestHostsItsCopyAndTakesTheSessionOver) {
  site.set_handler([](const zvtest::HttpStandin::Request&) {
    return zvtest::HttpStandin::Reply{200, R"({"code":"ABC234"})"};
  });
  const QVariantList scripts{QVariantMap{{"Id", "srv"}, {"Name", "srv"}, {"Server", true}, {"Source", "local x = 1"}},
                             QVariantMap{{"Id", "all"}, {"Name", "all"}, {"Source", "while true do wait(1) end"}}};
  GameRoot* r = open();
  Peer host;
  // With id 7 and only 9 beside it, this guest has the lowest id above the host and is the one to
  // take over.
  ASSERT_TRUE(join_session(r, host, 7, {1, 9}, scripts));
  auto started = [&](const QString& id) {
    if (!r->lua_runtime()) return false;
    for (const auto& e : r->lua_runtime()->entries()) {
      if (e->id == id) return true;
    }
    return false;
  };
  EXPECT_FALSE(started("srv")) << "a guest skips server scripts";
  EXPECT_TRUE(started("all"));
  const int port = dead_port();
  // The successor will listen on this port. The checks below look for it both in the takeover
  // request and in the open transport.
  session->port = port;
  lose_host(r, host);
  EXPECT_EQ(notice(r), "Host left. Choosing a new host…");
  EXPECT_EQ(status(r), "Reconnecting…");
  // This stops just short of the 2 s wait, so hosting must not have begun yet.
  run_seconds(1.9);
  EXPECT_FALSE(transport->is_host()) << "waits 2 s";
  ASSERT_TRUE(frames_until([&] { return transport->is_host(); }, 3000));
  EXPECT_TRUE(r->is_online);
  // The guest was 7 and is now 1, the id a host has in its own game.
  EXPECT_EQ(r->my_net_id, 1);
  EXPECT_EQ(r->find_remote_player(9), nullptr) << "the old connection's avatars go";
  EXPECT_TRUE(r->net().players.contains(1));
  EXPECT_TRUE(started("srv")) << "the skipped server script starts";
  ASSERT_TRUE(frames_until([&] { return notice(r) == "You are the host now."; }));
  ASSERT_EQ(takeovers().size(), 1);
  EXPECT_TRUE(takeovers()[0].startsWith("/api/sessions/ABC234/takeover"));
  EXPECT_TRUE(takeovers()[0].contains(QStringLiteral("\"port\":%1").arg(port))) << takeovers()[0].toStdString();
  EXPECT_EQ(host_port(), port);
  EXPECT_EQ(status(r), "Online (host, session ABC234)");
  EXPECT_EQ(session->mode, "host");
  // A guest that comes back is greeted by the new host.
  Peer back;
  ASSERT_TRUE(connect_guest(back));
  hello(back, {{"nick", "Nine"}, {"protocol", 2}});
  ASSERT_TRUE(frames_until([&] { return !back.of("welcome").isEmpty(); }));
}

TEST_F(MigrationTest, ARefusedTakeoverLeavesTheGuestOfflineWithItsWorld) {
  // The service refuses and gives a reason. The notice must carry that message on to the player,
  // and the hosting must be undone.
  site.set_handler([](const zvtest::HttpStandin::Request&) {
    return zvtest::HttpStandin::Reply{409, R"({"message":"Someone else took it."})"};
  });
  GameRoot* r = open();
  Peer host;
  // Id 3 with nobody but the host beside it makes this guest the elected one, so it does ask for
  // the session.
  ASSERT_TRUE(join_session(r, host, 3, {1}));
  lose_host(r, host);
  ASSERT_TRUE(frames_until([&] { return notice(r).startsWith("Could not take over"); }, 5000));
  EXPECT_EQ(notice(r), "Could not take over the session: Someone else took it.");
  EXPECT_EQ(status(r), "Offline");
  EXPECT_FALSE(r->is_online);
  EXPECT_FALSE(transport->is_networked());
  EXPECT_EQ(block_count(r), 3);

  // Over: a later loss starts a migration of its own.
  Peer next;
  ASSERT_TRUE(join_session(r, next, 3, {1}));
  lose_host(r, next);
  EXPECT_EQ(notice(r), "Host left. Choosing a new host…");
}

TEST_F(MigrationTest, WithoutACodeOrRelayTheGuestJustGoesOffline) {
  for (const bool with_code : {false, true}) {
    GameRoot* r = open();
    Peer host;
    ASSERT_TRUE(join_session(r, host, 3, {1}));
    // The join set both values, and each round takes one away: the code in the first, the relay
    // port in the second. Either loss alone must prevent the migration.
    if (with_code) session->relay_port = 0;
    else session->joined_session_code.clear();
    lose_host(r, host);
    EXPECT_EQ(notice(r), "🛑 Host disconnected") << with_code;
    // An elected guest takes over after 2 s, so a takeover would have started within this time.
    run_seconds(3);
    EXPECT_FALSE(transport->is_networked()) << "no takeover";
  }
}

TEST_F(MigrationTest, OtherGuestsRetryTheRelayEightTimesThenGiveUp) {
  GameRoot* r = open();
  Peer host;
  // Guest 9 sees a lower id, 7, and leaves the takeover to it. It only tries the relay, where
  // nobody listens in this test.
  ASSERT_TRUE(join_session(r, host, 9, {1, 7}));
  lose_host(r, host);
  EXPECT_EQ(status(r), "Reconnecting…");
  zvtest::pump_frames(2);
  EXPECT_TRUE(transport->is_networked()) << "the first attempt starts at once";
  EXPECT_EQ(session->joined_session_code, "ABC234");
  EXPECT_EQ(session->mode, "join");
  // The search is still going on after 60 s and has ended by 65 s, so the two checks lie on either
  // side of the last attempt's end.
  run_seconds(60);
  EXPECT_NE(notice(r), "Could not find the new host. Host a world from the menu.");
  run_seconds(5);
  EXPECT_EQ(notice(r), "Could not find the new host. Host a world from the menu.");
  EXPECT_EQ(status(r), "Offline");
  EXPECT_TRUE(takeovers().isEmpty());
}

TEST_F(MigrationTest, AGuestReachesTheNewHostInALaterAttempt) {
  GameRoot* r = open();
  Peer host;
  ASSERT_TRUE(join_session(r, host, 9, {1, 7}));
  lose_host(r, host);
  run_seconds(9);  // past the first attempt
  Peer fresh;
  // The successor opens on the relay port, the address that every attempt goes to. The first
  // attempt has already failed by now, so only a later one can find it.
  ASSERT_EQ(fresh.nm->host(relay), NetworkManager::Error::Ok);
  ASSERT_TRUE(frames_until([&] { return !fresh.of("hello").isEmpty(); }, 15000));
  const int peer = fresh.of("hello").last().sender;
  // No welcome is sent this time. The snapshot alone must be enough to complete the return.
  fresh.nm->send_to(peer, NetProtocol::MSG_WORLD_SNAPSHOT, {{"blocks", world_blocks(5)}});
  ASSERT_TRUE(frames_until([&] { return !r->net().awaiting_world && r->is_online; }));
  // Longer than the 6 s an attempt lasts, so an attempt still being timed would have cut the new
  // connection by now.
  run_seconds(7);
  EXPECT_TRUE(r->is_online);
  EXPECT_EQ(block_count(r), 5);
  EXPECT_NE(notice(r), "Could not find the new host. Host a world from the menu.");
  // A search without success gives up within 65 s. Staying online past that shows that the return
  // ended it.
  run_seconds(70);
  EXPECT_TRUE(r->is_online) << "no further attempts";
}

// The new host may leave at once: back with it, the guest is out of the
// first migration and the second loss starts one of its own.
TEST_F(MigrationTest, ANewHostLeavingRightAfterTheReconnectionStartsTheNextMigration) {
  GameRoot* r = open();
  Peer host;
  ASSERT_TRUE(join_session(r, host, 9, {1, 7}));
  lose_host(r, host);
  Peer next;
  ASSERT_EQ(next.nm->host(relay), NetworkManager::Error::Ok);
  ASSERT_TRUE(frames_until([&] { return !next.of("hello").isEmpty(); }, 15000));
  const int peer = next.of("hello").last().sender;
  // The guest is 4 now and no other player is announced. After the second loss it is therefore the
  // lowest and takes over itself, whereas as 9 beside 7 it had to look for another host.
  next.nm->send_to(peer, NetProtocol::MSG_WELCOME, {{"id", 4}, {"nickname", "Me"}});
  next.nm->send_to(peer, NetProtocol::MSG_WORLD_SNAPSHOT, {{"blocks", world_blocks(2)}});
  ASSERT_TRUE(frames_until([&] { return r->is_online && !r->net().awaiting_world; }));
  // The migration has to be over as soon as the world is in. One still marked as running would get
  // in the way of the loss that follows at once.
  EXPECT_FALSE(r->net().migration.running);
  next.nm->stop();
  ASSERT_TRUE(zvtest::pump_until([&] { return !r->is_online; }, 200));
  EXPECT_EQ(notice(r), "Host left. Choosing a new host…");
  EXPECT_TRUE(r->net().migration.running);
  ASSERT_TRUE(frames_until([&] { return transport->is_host(); }, 5000)) << "alone now, it takes over";
}

// The new host reaches the relay only after its takeover, seconds into the
// first attempt; the attempt's tries start afresh once, so it still connects
// in that attempt instead of after the transport's ever longer waits.
TEST_F(MigrationTest, ANewHostThatComesLateInTheFirstAttemptIsStillReachedInIt) {
  GameRoot* r = open();
  Peer host;
  ASSERT_TRUE(join_session(r, host, 9, {1, 7}));
  lose_host(r, host);
  QElapsedTimer clock;
  clock.start();
  // Game time at the pace of the clock, as the transport's own waits go.
  qint64 last = 0;
  // Moves the scene on by the real time passed since the last round, so 25 ms on the clock become
  // a step of 0.025 s. The step is at least 1 ms, since a round can take less than the clock can
  // show.
  const auto live_until = [&](const std::function<bool()>& pred, qint64 until_ms) {
    while (clock.elapsed() < until_ms) {
      if (pred()) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      const qint64 now = clock.elapsed();
      zvtest::tree().step(double(std::max<qint64>(now - last, 1)) / 1000.0);
      last = now;
      QThread::msleep(5);
    }
    // One last look after the deadline, so that a result from the final round still counts.
    return pred();
  };
  // The condition is never true, which makes this a plain wait of 4 s.
  live_until([] { return false; }, 4000);
  Peer fresh;
  ASSERT_EQ(fresh.nm->host(relay), NetworkManager::Error::Ok);
  // The limit counts from the start of the clock and not from this call. Four of the 6 s are
  // already gone, which leaves the guest about two to connect.
  EXPECT_TRUE(live_until([&] { return !fresh.of("hello").isEmpty(); }, 6000)) << "within the first attempt's 6 s";
}

TEST_F(MigrationTest, TheHostKicksAndBans) {
  GameRoot* r = open_host();
  transport->set_nick("Player");
  Peer bob, cy;
  ASSERT_TRUE(connect_guest(bob));
  hello(bob, {{"nick", "Bob"}, {"protocol", 2}});
  ASSERT_TRUE(connect_guest(cy));
  hello(cy, {{"nick", "Player"}, {"protocol", 2}});
  ASSERT_TRUE(frames_until([&] { return !bob.of("welcome").isEmpty() && !cy.of("welcome").isEmpty(); }));
  ASSERT_EQ(cy.of("welcome")[0].data.value("nickname").toString(), "Player 2");
  const int b = bob.nm->my_id();
  const int c = cy.nm->my_id();

  // The transport hands out the peer ids, so the unknown one is chosen to differ from Bob's:
  // 424242, or 424243 if he has that number.
  const int not_connected = b == 424242 ? 424243 : 424242;
  for (int id : {1, 0, -3, not_connected}) {
    EXPECT_FALSE(r->kick_player(id)) << id;
    EXPECT_FALSE(notice(r).startsWith("Kicked")) << id;
  }
  EXPECT_FALSE(r->ban_player(1));
  // A refused ban must leave no record behind.
  EXPECT_TRUE(r->net().banned_peers.isEmpty());

  EXPECT_TRUE(r->kick_player(b));
  EXPECT_EQ(notice(r), "Kicked Bob") << "by nick, not by peer id";
  ASSERT_TRUE(frames_until([&] { return bob.gone > 0; }));
  ASSERT_EQ(bob.of("kick").size(), 1);
  // No reason was given to kick_player, so the guest gets the default one. The ban below passes
  // its own.
  EXPECT_EQ(bob.of("kick")[0].data.value("reason").toString(), "Kicked by admin");

  EXPECT_TRUE(r->ban_player(c, "Spam"));
  EXPECT_EQ(notice(r), "Kicked Player 2");
  EXPECT_TRUE(r->net().banned_peers.contains(c));
  EXPECT_EQ(r->net().banned_peers.value(c).reason, "Spam");
  EXPECT_GT(r->net().banned_peers.value(c).at, 1.0e9);
  ASSERT_TRUE(frames_until([&] { return cy.gone > 0; }));
  EXPECT_EQ(cy.of("kick").value(0).data.value("reason").toString(), "Spam");

  // It comes back under the nick it sent, the one it was given, or a look-alike of either.
  for (const QString& nick : {QStringLiteral("Player"), QStringLiteral(" PLAYER 2 "), QString::fromUtf8("Pl\xd0\xb0yer"),
                              QString::fromUtf8("Player\xe2\x80\x8b 2")}) {
    // Every return is a new connection, so the ban has to hold by name and not by peer id alone.
    Peer again;
    ASSERT_TRUE(connect_guest(again));
    hello(again, {{"nick", nick}, {"protocol", 2}});
    ASSERT_TRUE(frames_until([&] { return again.gone > 0; })) << nick.toStdString();
    EXPECT_EQ(again.of("kick").value(0).data.value("reason").toString(), "You are banned from this session.");
    EXPECT_TRUE(again.of("welcome").isEmpty());
  }
  // A kick bans nobody.
  Peer back;
  ASSERT_TRUE(connect_guest(back));
  hello(back, {{"nick", "Bob"}, {"protocol", 2}});
  EXPECT_TRUE(frames_until([&] { return !back.of("welcome").isEmpty(); }));
}

TEST_F(MigrationTest, OnAGuestKicksAndBansAreRefused) {
  GameRoot* r = open();
  Peer host;
  ASSERT_TRUE(join_session(r, host, 3, {1}));
  // The refusal comes from the guest's role: nobody has id 5 here, yet the notice speaks of the
  // host only.
  EXPECT_FALSE(r->kick_player(5));
  EXPECT_EQ(notice(r), "Only host can kick.");
  EXPECT_FALSE(r->ban_player(5));
  EXPECT_EQ(notice(r), "Only host can ban.");
  // The kick goes to the transport id that the greeting came from, not to 3, which is only the id
  // given in the welcome. It carries no reason, and the general notice is shown.
  host.nm->send_to(r->my_net_id == 3 ? host.of("hello").last().sender : 0, NetProtocol::MSG_KICK, {});
  ASSERT_TRUE(zvtest::pump_until([&] { return !r->is_online; }, 200));
  EXPECT_EQ(notice(r), "You were removed from the game by the host.");
  EXPECT_EQ(r->hud()->net_status(), "Offline");
  // Past the 2 s after which this guest, the lowest one left, would otherwise have taken over.
  run_seconds(3);
  EXPECT_FALSE(transport->is_networked()) << "a kick starts no migration";
  EXPECT_EQ(r->find_remote_player(1), nullptr) << "the others' avatars go with the game";
  EXPECT_EQ(block_count(r), 3) << "the world stays";
}

TEST_F(MigrationTest, AGuestRefusedAtItsGreetingIsToldWhy) {
  GameRoot* r = open();
  Peer host;
  ASSERT_EQ(host.nm->host(0), NetworkManager::Error::Ok);
  r->join_game("127.0.0.1", host.port());
  ASSERT_TRUE(frames_until([&] { return !host.of("hello").isEmpty(); }));
  // No world has been sent, so the guest is still joining. At this stage the host's reason is
  // shown, while a guest already in the game gets the general notice.
  host.nm->send_to(host.of("hello").last().sender, NetProtocol::MSG_KICK, {{"reason", "You are banned from this session."}});
  ASSERT_TRUE(zvtest::pump_until([&] { return !r->is_online; }, 200));
  EXPECT_EQ(notice(r), "❌ You are banned from this session.");
}
