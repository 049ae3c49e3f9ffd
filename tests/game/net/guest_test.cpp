// The game scene as guest: joining with its timers and relay fallback, the
// greeting it sends, the world it receives, and what it takes from whom.

#include "engine/core/json.h"
#include "game/net_world_snapshot.h"
#include "net_fixture.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace {
const char* const UNREACHABLE = "❌ Could not reach the host. Check the address, the port and that the host is running.";
const char* const NO_WORLD = "❌ Connected, but the host did not send the world.";

// A free UDP port with nothing listening on it.
int dead_port() {
  // Binding to port 0 lets the system pick a free port, which localPort then reports. The socket
  // closes as the function returns, so the port is released and a join aimed at it gets no answer.
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

// Sends the pieces as one transfer: all carry the same id and total, and each keeps its true index
// even when the order is turned round. Three pieces with reversed set go out as index 2, 1, 0, so
// a receiver that went by arrival would build the wrong text.
void send_chunks(Peer& host, int to, const QString& id, const QStringList& pieces, bool reversed = false) {
  const int total = int(pieces.size());
  for (int k = 0; k < total; ++k) {
    const int i = reversed ? total - 1 - k : k;
    host.nm->send_to(to, NetProtocol::MSG_WORLD_CHUNK, {{"id", id}, {"index", i}, {"total", total}, {"data", pieces[i]}});
  }
}
}  // namespace

// The game scene is the guest here and a bare Peer is its host. The welcome, the world and the
// kick are sent by hand, so each test decides which step of the join comes late, goes wrong or
// stays out.
class GuestTest : public NetSceneTest {
protected:
  // The scene joined to a bare host; gives the guest's peer id.
  int join(GameRoot* r, Peer& host) {
    // Gives 0 when the host cannot open a port and when no greeting comes in time. The host is
    // peer 1, so callers check for an id above 1 before they go on.
    if (host.nm->host(0) != NetworkManager::Error::Ok) return 0;
    r->join_game("127.0.0.1", host.port());
    // The greeting is awaited, not just the connection, because its sender is the peer id that the
    // tests need for every later send_to.
    if (!frames_until([&] { return !host.of("hello").isEmpty(); })) return 0;
    return host.of("hello")[0].sender;
  }
  // The one script lets a test check the script count apart from the block count.
  static QString world_text(int blocks) {
    NetWorldSnapshot s;
    s.blocks = world_blocks(blocks, "h");
    s.scripts = QVariantList{QVariantMap{{"Name", "door"}}};
    return s.to_json_text();
  }
};

// Walks through a whole successful join in order: greeting, welcome, world in chunks, then the
// announced players. The chunks go out last to first, so the world loads only if it is put
// together by index.
TEST_F(GuestTest, GreetsTheHostAndPlaysTheWorldFromReversedChunks) {
  transport->set_nick("Ann");
  GameRoot* r = open();
  Peer host;
  const int me = join(r, host);
  ASSERT_GT(me, 1);
  EXPECT_TRUE(r->is_online);
  EXPECT_EQ(notice(r), "✅ Connected, saying hello...");
  const QVariantMap hello = host.of("hello")[0].data;
  EXPECT_EQ(hello.value("nick").toString(), "Ann");
  EXPECT_EQ(hello.value("protocol").toInt(), 2);
  EXPECT_FALSE(hello.contains("appearance")) << "no look known";

  // The host has the last word on the name: it answers Ann with Ann 2, and the guest must store
  // that in its transport as well as show it.
  host.nm->send_to(me, NetProtocol::MSG_WELCOME, {{"id", me}, {"nickname", "Ann 2"}});
  ASSERT_TRUE(frames_until([&] { return notice(r) == "✅ Welcome, Ann 2"; }));
  EXPECT_EQ(transport->nick(), "Ann 2") << "the host's name for us";
  send_chunks(host, me, "7_2", NetWorldChunks::split(world_text(500), 12000), true);
  ASSERT_TRUE(frames_until([&] { return notice(r).startsWith("World loaded from host"); }));
  EXPECT_EQ(notice(r), "World loaded from host (500 blocks)");
  EXPECT_TRUE(console.has("🌍 World snapshot received: 500 blocks, 1 scripts"));
  // Both must end with the world. A join timer that ran on would later close a good connection as
  // if no world had come.
  EXPECT_FALSE(r->net().awaiting_world);
  EXPECT_FALSE(r->net().join_timer->is_active());
  EXPECT_TRUE(r->tree()->progress().entries().isEmpty()) << "no transfer line once the world is there";
  zvtest::pump_frames(2);
  EXPECT_EQ(block_count(r), 500) << "the default world is gone";
  EXPECT_EQ(r->world_scripts().size(), 1);

  // Announced players: itself by notice only, others as avatars where announced.
  host.nm->send_to(me, NetProtocol::MSG_PLAYER_JOIN, {{"id", me}, {"nickname", "Ann 2"}});
  // The guest's own announcement was sent just before this one, so once peer 1 has an avatar, the
  // lack of one for the guest itself means something.
  host.nm->send_to(me, NetProtocol::MSG_PLAYER_JOIN, {{"id", 1}, {"nickname", "Host"}, {"x", 3.0}, {"y", 4.0}, {"z", 5.0}});
  ASSERT_TRUE(frames_until([&] { return r->find_remote_player(1) != nullptr; }));
  EXPECT_EQ(r->find_remote_player(me), nullptr);
  EXPECT_EQ(r->find_remote_player(1)->position(), engine::vec3(3, 4, 5));
  EXPECT_EQ(r->find_remote_player(1)->get_nickname(), "Host");
  // Twenty seconds outlast the wait for a snapshot, which other tests here see expire within 16 s,
  // so a timer left running would show.
  run_seconds(20);
  EXPECT_TRUE(r->is_online) << "no snapshot timeout once the world is there";
}

TEST_F(GuestTest, ACorruptedWorldIsReportedThenTheSnapshotTimeoutEndsTheJoin) {
  GameRoot* r = open();
  const int before = block_count(r);
  Peer host;
  const int me = join(r, host);
  ASSERT_GT(me, 1);
  // The pieces join to [1,2], which parses as JSON but is a list where a world has to be a map.
  // The transfer is complete, so it is the content that is refused.
  send_chunks(host, me, "1_2", {"[1,", "2]"});
  ASSERT_TRUE(frames_until([&] { return notice(r) == "❌ The host's world snapshot is corrupted."; }));
  // A bad world does not end the join by itself. The guest goes on waiting, and it is the snapshot
  // timer that closes the connection below.
  EXPECT_TRUE(r->net().awaiting_world);
  run_seconds(16);
  EXPECT_EQ(notice(r), NO_WORLD);
  EXPECT_FALSE(r->is_online);
  EXPECT_FALSE(transport->is_networked());
  EXPECT_EQ(block_count(r), before) << "a failure leaves the world";
}

TEST_F(GuestTest, TheWindowShowsHowMuchOfTheWorldHasComeUntilTheJoinGivesUp) {
  GameRoot* r = open();
  const engine::WorkProgress& window = r->tree()->progress();
  Peer host;
  const int me = join(r, host);
  ASSERT_GT(me, 1);
  const QStringList pieces = NetWorldChunks::split(world_text(300), 4000);
  // With four or more pieces, sending only 0 and 2 leaves at least two out, so the transfer cannot
  // complete.
  ASSERT_GE(pieces.size(), 4);
  const int total = int(pieces.size());
  // The gap at index 1 shows that progress counts the pieces received and not the highest index.
  // Out of six pieces the line must read 2/6 here, not 3/6.
  for (int i : {0, 2}) {
    host.nm->send_to(me, NetProtocol::MSG_WORLD_CHUNK, {{"id", "4_2"}, {"index", i}, {"total", total}, {"data", pieces[i]}});
  }
  // Gives an empty string when there is no entry, so the same helper can also check that the line
  // has gone.
  auto shown = [&] {
    const engine::WorkProgress::Entry* e = window.latest();
    return e ? QString("%1 %2/%3").arg(e->text).arg(e->done).arg(e->total) : QString();
  };
  const QString want = QString("Receiving the world from the host 2/%1").arg(total);
  ASSERT_TRUE(frames_until([&] { return shown() == want; })) << shown().toStdString();
  run_seconds(16);
  EXPECT_EQ(notice(r), NO_WORLD);
  EXPECT_EQ(shown(), "") << "a join given up leaves no line";
}

// A big world from the host stands over frames; a reload that comes while it
// is built replaces it, and only the newer world is noticed.
TEST_F(GuestTest, ABigWorldFromTheHostIsBuiltOverFramesAndANewerOneWins) {
  GameRoot* r = open();
  const engine::WorkProgress& window = r->tree()->progress();
  Peer host;
  const int me = join(r, host);
  ASSERT_GT(me, 1);
  // Three slices of blocks cannot be built in one go, which leaves frames in between for the
  // reload to arrive in.
  const int total = GameRoot::BUILD_SLICE * 3;
  host.nm->send_to(me, NetProtocol::MSG_WORLD_SNAPSHOT, NetWorldSnapshot{world_blocks(total, "h"), {}, {}, {}}.to_map());
  ASSERT_TRUE(frames_until([&] { return window.latest() && window.latest()->text == "Building the world"; }));
  EXPECT_LT(block_count(r), total);
  // The wait for the world ends when the snapshot arrives, not when its last block stands, so a
  // long build cannot run into the snapshot timeout.
  EXPECT_FALSE(r->net().awaiting_world);
  host.nm->send_to(me, NetProtocol::MSG_WORLD_RELOAD, NetWorldSnapshot{world_blocks(4, "r"), {}, {}, {}}.to_map());
  ASSERT_TRUE(frames_until([&] { return notice(r).startsWith("World reloaded"); }));
  EXPECT_EQ(notice(r), "World reloaded (4 blocks)");
  // An older build that had not stopped would add more blocks in these frames and push the count
  // above 4.
  zvtest::pump_frames(5);
  EXPECT_EQ(block_count(r), 4) << "the older build stopped";
  EXPECT_TRUE(window.entries().isEmpty());
  EXPECT_FALSE(console.has("World loaded from host")) << "the dropped build tells nothing";
}

TEST_F(GuestTest, HostOnlyMessagesFromAnyoneElseAreIgnored) {
  GameRoot* r = open();
  Peer host;
  const int me = join(r, host);
  ASSERT_GT(me, 1);
  const int before = block_count(r);
  const QVariantMap world = NetWorldSnapshot{world_blocks(3), {}, {}, {}}.to_map();
  // Each message would leave a trace if it were obeyed: an avatar for peer 9, the end of the game,
  // a world of 3 blocks, or 99 as the guest's own id.
  const QList<std::pair<QString, QVariantMap>> messages{
      {NetProtocol::MSG_PLAYER_JOIN, {{"id", 9}, {"nickname", "Eve"}}},
      {NetProtocol::MSG_KICK, {{"reason", "bye"}}},
      {NetProtocol::MSG_WORLD_SNAPSHOT, world},
      {NetProtocol::MSG_WORLD_RELOAD, world},
      {NetProtocol::MSG_WORLD_CHUNK, {{"id", "x"}, {"index", 0}, {"total", 1}, {"data", engine::Json::write_string(world)}}},
      {NetProtocol::MSG_WELCOME, {{"id", 99}, {"nickname", "Eve"}}},
  };
  // Emitting the transport's signal directly lets the test name peer 5 as the sender. What the
  // bare host sends arrives as coming from peer 1, so it could not play this part.
  for (const auto& [type, data] : messages) Q_EMIT transport->message_received(5, type, data);
  zvtest::pump_frames(2);
  EXPECT_EQ(r->find_remote_player(9), nullptr);
  EXPECT_TRUE(r->is_online);
  EXPECT_TRUE(transport->is_networked());
  EXPECT_EQ(block_count(r), before);
  EXPECT_EQ(r->my_net_id, me);
  EXPECT_TRUE(r->net().awaiting_world);
}

TEST_F(GuestTest, ReloadsKeepOrClearTheOtherPlayers) {
  GameRoot* r = open();
  Peer host;
  const int me = join(r, host);
  ASSERT_GT(me, 1);
  host.nm->send_to(me, NetProtocol::MSG_WORLD_SNAPSHOT, NetWorldSnapshot{world_blocks(2), {}, {}, {}}.to_map());
  host.nm->send_to(me, NetProtocol::MSG_PLAYER_JOIN, {{"id", 1}, {"nickname", "Host"}});
  ASSERT_TRUE(frames_until([&] { return r->find_remote_player(1) != nullptr; }));

  // This reload says nothing of keep_players, which must mean that they stay. The same map goes
  // out again below with the key set to false, so only that key can make the difference.
  QVariantMap reload = NetWorldSnapshot{world_blocks(3, "r"), {}, {}, QVariantMap{{"time", 20.0}}}.to_map();
  host.nm->send_to(me, NetProtocol::MSG_WORLD_RELOAD, reload);
  ASSERT_TRUE(frames_until([&] { return notice(r) == "World reloaded (3 blocks)"; }));
  EXPECT_NE(r->find_remote_player(1), nullptr) << "kept by default";
  EXPECT_DOUBLE_EQ(r->world_lighting().value("time").toDouble(), 20.0);

  reload.insert("keep_players", false);
  host.nm->send_to(me, NetProtocol::MSG_WORLD_RELOAD, reload);
  // The second reload's notice would read the same as the first one's, so the avatar's
  // disappearance is the sign that it was handled.
  ASSERT_TRUE(frames_until([&] { return r->find_remote_player(1) == nullptr; }));
  zvtest::pump_frames(2);
  // Exactly three ids: a reload that added to the world instead of replacing it would list them
  // twice.
  EXPECT_EQ(ids_of(WorldBuilder::collect_blocks_from_nodes(r->world_root())), "r0,r1,r2");
}

TEST_F(GuestTest, LosingTheHostOrBeingKickedKeepsTheWorld) {
  for (const bool kicked : {false, true}) {
    GameRoot* r = open();
    Peer host;
    const int me = join(r, host);
    ASSERT_GT(me, 1);
    host.nm->send_to(me, NetProtocol::MSG_WORLD_SNAPSHOT, NetWorldSnapshot{world_blocks(4), {}, {}, {}}.to_map());
    // The world has to be in first. Without it, losing the host would be a failed join, which ends
    // with other notices.
    ASSERT_TRUE(frames_until([&] { return !r->net().awaiting_world; }));
    zvtest::pump_frames(2);
    ASSERT_TRUE(r->is_online);
    // The reason is sent, yet the notice expected below is the general text without it. A guest in
    // the game is told only that it was removed.
    if (kicked) host.nm->send_to(me, NetProtocol::MSG_KICK, {{"reason", "Be nice"}});
    else host.nm->stop();
    // Checked at once: game time runs fast here and notices fade after 4 s.
    ASSERT_TRUE(zvtest::pump_until([&] { return !r->is_online; }, 200)) << kicked;
    EXPECT_EQ(notice(r), kicked ? "You were removed from the game by the host." : "🛑 Host disconnected");
    EXPECT_EQ(r->hud()->net_status(), "Offline");
    EXPECT_EQ(block_count(r), 4) << kicked;
    EXPECT_FALSE(transport->is_networked());
  }
}

TEST_F(GuestTest, JoinTimersAndTheRelayFallback) {
  // Nothing listens: 12 s, then the failure.
  {
    GameRoot* r = open();
    r->join_game("127.0.0.1", dead_port());
    EXPECT_EQ(r->hud()->net_status(), "Connecting...");
    EXPECT_DOUBLE_EQ(r->net().join_timer->wait_time(), GameRoot::JOIN_TIMEOUT_SEC);
    // The checks lie on either side of the 12 s limit: nothing at 11.5 s, the failure at 12.5 s.
    run_seconds(11.5);
    EXPECT_NE(notice(r), UNREACHABLE);
    run_seconds(1);
    EXPECT_EQ(notice(r), UNREACHABLE);
    EXPECT_FALSE(transport->is_networked());
  }
  // A pending fallback: 4 s direct, then the relay with 12 s, once per scene.
  {
    session->join_fallback_host = "127.0.0.1";
    session->join_fallback_port = dead_port();
    GameRoot* r = open();
    r->join_game("127.0.0.2", dead_port());
    EXPECT_DOUBLE_EQ(r->net().join_timer->wait_time(), GameRoot::DIRECT_JOIN_TIMEOUT_SEC);
    // Earlier lines go, so the search below finds only what happens from here on.
    console.lines.clear();
    run_seconds(3.8);
    EXPECT_FALSE(console.has(QStringLiteral("Connecting to 127.0.0.1:%1").arg(session->join_fallback_port)));
    run_seconds(0.4);
    EXPECT_TRUE(r->net().fallback_tried);
    EXPECT_TRUE(console.has(QStringLiteral("Connecting to 127.0.0.1:%1").arg(session->join_fallback_port)));
    EXPECT_DOUBLE_EQ(r->net().join_timer->wait_time(), GameRoot::JOIN_TIMEOUT_SEC);
    run_seconds(12.2);
    EXPECT_EQ(notice(r), UNREACHABLE);
    // The short limit of 4 s applies only while a fallback is still to come. It was used up above,
    // so this join gets the full 12 s at once.
    r->join_game("127.0.0.2", dead_port());
    EXPECT_DOUBLE_EQ(r->net().join_timer->wait_time(), GameRoot::JOIN_TIMEOUT_SEC) << "the fallback was used";
  }
  // Joining the fallback's own address uses none.
  {
    GameRoot* r = open();
    // The session still holds the fallback set in the block above. Joining that very address
    // leaves fallback_host empty, so there is no second try at the same place.
    r->join_game(session->join_fallback_host, session->join_fallback_port);
    EXPECT_TRUE(r->net().fallback_host.isEmpty());
    EXPECT_DOUBLE_EQ(r->net().join_timer->wait_time(), GameRoot::JOIN_TIMEOUT_SEC);
  }
}

TEST_F(GuestTest, ADirectHostThatSendsNoWorldGivesWayToTheRelay) {
  // The direct host accepts the connection and takes the greeting but stays silent, so it is the
  // wait for the world that fails here and not the connecting.
  Peer direct, relay;
  ASSERT_EQ(relay.nm->host(0), NetworkManager::Error::Ok);
  // Another spelling of the same machine, so the relay counts as elsewhere.
  session->join_fallback_host = "localhost";
  session->join_fallback_port = relay.port();
  transport->set_nick("Ann");
  GameRoot* r = open();
  ASSERT_EQ(direct.nm->host(0), NetworkManager::Error::Ok);
  r->join_game("127.0.0.1", direct.port());
  ASSERT_TRUE(frames_until([&] { return !direct.of("hello").isEmpty(); }));
  EXPECT_DOUBLE_EQ(r->net().join_timer->wait_time(), GameRoot::SNAPSHOT_TIMEOUT_SEC);
  // The two waits lie on either side of the snapshot limit: at 14.5 s the relay has seen nobody,
  // and after 15.5 s it must be greeted.
  run_seconds(14.5);
  EXPECT_TRUE(relay.joined.isEmpty());
  run_seconds(1);
  ASSERT_TRUE(frames_until([&] { return !relay.of("hello").isEmpty(); })) << "the relay gets the second greeting";
  EXPECT_EQ(relay.of("hello")[0].data.value("nick").toString(), "Ann");
  EXPECT_TRUE(r->is_online);
  EXPECT_TRUE(r->net().awaiting_world);
  EXPECT_TRUE(r->net().fallback_tried);
  // The relay gets a full snapshot wait of its own, not what the first connection left over.
  EXPECT_DOUBLE_EQ(r->net().join_timer->wait_time(), GameRoot::SNAPSHOT_TIMEOUT_SEC);
}

TEST_F(GuestTest, HostingTwiceOrOnATakenPortChangesNothing) {
  Peer other;
  ASSERT_EQ(other.nm->host(0), NetworkManager::Error::Ok);
  GameRoot* r = open();
  r->host_game(other.port());
  EXPECT_EQ(notice(r), QStringLiteral("Host failed (port %1)").arg(other.port()));
  EXPECT_FALSE(r->is_online);
  // The notice names the port that was asked for, so it says 0 even though the system picks the
  // actual one.
  r->host_game(0);
  EXPECT_TRUE(r->is_online);
  EXPECT_EQ(notice(r), "🖥️ Hosting on port 0");
  EXPECT_TRUE(r->net().players.contains(1));
  // The other host really listens on this port, so a join that was not ignored could connect and
  // end the hosting.
  r->join_game("127.0.0.1", other.port());
  EXPECT_TRUE(transport->is_host()) << "online: a join does nothing";
}
