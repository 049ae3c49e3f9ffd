// World scripts online: server scripts run where the world is hosted, and a
// script's sound plays once on every peer, through the host.

#include "game/game_script_host.h"
#include "game/game_world_host.h"
#include "world/click_detector_node.h"
#include "game/net_world_snapshot.h"
#include "net_fixture.h"

namespace {
// The id doubles as the name, and no ParentId is set: a test that needs the script under a block
// inserts one itself, as the paint test does with b0.
QVariantMap script(const QString& id, const QString& source, bool server = false) {
  return QVariantMap{{"Id", id}, {"Name", id}, {"Source", source}, {"Server", server}};
}
const QVariantMap SOUND{{"Id", "bell"}, {"Type", "Sound"}, {"ParentId", "b0"}};
}  // namespace

// join_world returns the scene's peer id, or 0 as soon as one step fails. It reports by value
// because gtest's ASSERT macros need a function returning void, so the caller has to check the
// result before using it.
class ScriptNetTest : public NetSceneTest {
protected:
  // The scene joined to a bare host that sends it this world.
  int join_world(GameRoot* r, Peer& host, const QVariantList& scripts) {
    if (host.nm->host(0) != NetworkManager::Error::Ok) return 0;
    r->join_game("127.0.0.1", host.port());
    if (!frames_until([&] { return !host.of("hello").isEmpty(); })) return 0;
    // The snapshot can only be addressed once the scene's hello has arrived, since its sender
    // field is where the peer id comes from.
    const int me = host.of("hello")[0].sender;
    NetWorldSnapshot s;
    s.blocks = world_blocks(2);
    s.scripts = scripts;
    s.entities = QVariantList{SOUND};
    host.nm->send_to(me, NetProtocol::MSG_WORLD_SNAPSHOT, s.to_map());
    // The notice marks the world as loaded. Returning earlier would let a caller ask about scripts
    // and sounds that are not there yet.
    if (!frames_until([&] { return notice(r).startsWith("World loaded from host"); })) return 0;
    return me;
  }
};

TEST_F(ScriptNetTest, AConnectedGuestSkipsServerScriptsAndSendsNoSounds) {
  GameRoot* r = open();
  Peer host;
  const int me = join_world(r, host, {script("srv", "output.print('server ran')", true), script("all", "output.print('guest ran')")});
  ASSERT_GT(me, 1);
  // Two scripts came in the snapshot and one starts: srv carries Server = true and is passed over.
  // Both still count in world_scripts() below, so skipping a script does not remove it from the
  // world.
  EXPECT_TRUE(console.has("🎮 ZolLua: started 1 scripts"));
  ASSERT_TRUE(frames_until([&] { return console.has("[ZolLua] guest ran"); }));
  EXPECT_FALSE(console.has("[ZolLua] server ran"));
  EXPECT_EQ(r->world_scripts().size(), 2);

  // The host's copy of the script plays it for everyone.
  EXPECT_TRUE(r->script_host().sound_play("bell"));
  EXPECT_TRUE(r->script_host().sound_stop("bell"));
  EXPECT_TRUE(r->script_host().sound_play("no such sound")) << "true without a node";
  // A message that was sent needs time to arrive, so an empty list means something only after this
  // wait.
  settle();
  EXPECT_TRUE(host.of(NetProtocol::MSG_SOUND).isEmpty());
}

TEST_F(ScriptNetTest, TheHostPlaysAScriptsSoundAndPassesItOnceToEveryGuest) {
  const QString file = write_world("bell.json", QVariantMap{{"blocks", world_blocks(1)}, {"entities", QVariantList{SOUND}},
                                                        {"scripts", QVariantList{script("srv", "output.print('server ran')", true)}}});
  GameRoot* r = open_host(file);
  ASSERT_TRUE(frames_until([&] { return console.has("[ZolLua] server ran"); })) << "the host runs server scripts";
  Peer a, b;
  for (Peer* g : {&a, &b}) {
    ASSERT_TRUE(connect_guest(*g));
    hello(*g, {{"nick", "G"}, {"protocol", 2}});
  }
  // Both guests must be welcomed before the sound plays, so that the counts below start from two
  // fully joined peers.
  ASSERT_TRUE(frames_until([&] { return !a.of("welcome").isEmpty() && !b.of("welcome").isEmpty(); }));
  EXPECT_TRUE(r->script_host().sound_play("bell")) << "the node exists";
  // No node is called "nothing", so the local result is false, yet the stop is still sent. That
  // makes two messages for each guest: play for bell, then stop.
  EXPECT_FALSE(r->script_host().sound_stop("nothing")) << "the local result, broadcast or not";
  ASSERT_TRUE(frames_until([&] { return a.of(NetProtocol::MSG_SOUND).size() == 2 && b.of(NetProtocol::MSG_SOUND).size() == 2; }));
  // The wait above ends the moment the second message is in. Running on and counting again catches
  // a duplicate that arrives late.
  settle();
  for (Peer* g : {&a, &b}) {
    const QList<NetMsg> got = g->of(NetProtocol::MSG_SOUND);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].data.value("id").toString(), "bell");
    EXPECT_EQ(got[0].data.value("action").toString(), "play");
    EXPECT_EQ(got[1].data.value("action").toString(), "stop");
  }
}

TEST_F(ScriptNetTest, AGuestsClickGoesToTheHostAndNotToItsOwnScripts) {
  GameRoot* r = open();
  Peer host;
  ASSERT_TRUE(host.nm->host(0) == NetworkManager::Error::Ok);
  r->join_game("127.0.0.1", host.port());
  ASSERT_TRUE(frames_until([&] { return !host.of("hello").isEmpty(); }));
  const int me = host.of("hello")[0].sender;
  NetWorldSnapshot s;
  s.blocks = world_blocks(1);
  // The script and the click detector share the parent b0, so a click handled locally would call
  // this very OnClick and print the line the test forbids.
  s.scripts = QVariantList{QVariantMap{{"Id", "k"}, {"ParentId", "b0"}, {"Source", "function OnClick() output.print('guest heard') end"}}};
  s.entities = QVariantList{QVariantMap{{"Id", "cd"}, {"Type", "ClickDetector"}, {"ParentId", "b0"}}};
  host.nm->send_to(me, NetProtocol::MSG_WORLD_SNAPSHOT, s.to_map());
  ASSERT_TRUE(frames_until([&] { return notice(r).startsWith("World loaded from host"); }));
  // Gives the script time to run and define OnClick; otherwise the silence checked at the end
  // could just mean that the function did not exist yet.
  settle(100);
  ASSERT_TRUE(GameWorldHost::of(r)->click_node("cd"));
  GameWorldHost::of(r)->click_node("cd")->handle_click("left");
  ASSERT_TRUE(frames_until([&] { return !host.of(NetProtocol::MSG_SCRIPT_EVENT).isEmpty(); }));
  const QVariantMap sent = host.of(NetProtocol::MSG_SCRIPT_EVENT)[0].data;
  // The event names the detector's parent, b0, and not the detector's own id, cd.
  EXPECT_EQ(sent.value("parentId").toString(), "b0");
  EXPECT_EQ(sent.value("event").toString(), "OnClick");
  settle(100);
  EXPECT_FALSE(console.has("[ZolLua] guest heard"));
}

TEST_F(ScriptNetTest, TheHostNamesItsGuestsByNicknameInTheTouchTest) {
  GameRoot* r = open_host(write_world("pad.json", QVariantMap{{"blocks", world_blocks(1)}}));
  Peer g;
  ASSERT_TRUE(connect_guest(g));
  hello(g, {{"nick", "Ann"}, {"protocol", 2}});
  ASSERT_TRUE(frames_until([&] { return r->find_remote_player(g.nm->my_id()) != nullptr; }));
  r->create_remote_player(99, "ghost", {5, 1, 5}, {});  // a node no record names
  QStringList who;
  for (const QVariant& p : GameWorldHost::of(r)->touch_players()) who << p.toMap().value("who").toString();
  // Order counts here. Ann is listed by the nick from her hello, while the "ghost" passed to
  // create_remote_player is not used: that entry falls back to RemotePlayer_99.
  EXPECT_EQ(who, QStringList({"client", "Ann", "RemotePlayer_99"}));
}

// Whatever path a host script takes to a block, its new looks reach the guests.
TEST_F(ScriptNetTest, ABlockRecolouredByAHostScriptReachesTheGuestsByEveryPath) {
  const struct {
    const char* path;
    const char* source;
  } cases[] = {
      {"its parent", "script.parent"},
      {"a found block", "workspace:FindFirstChild('Door')"},
  };
  for (const auto& c : cases) {
    // On a timer, so the guest sees changes made after it came.
    const QString source = QStringLiteral("local red = false\nwhile true do\n  wait(0.2)\n  red = not red\n"
                                          "  local b = %1\n  if red then b.Color = '#ff0000' else b.Color = '#0000ff' end\nend")
                               .arg(QString::fromLatin1(c.source));
    QVariantMap s = script("paint", source, true);
    s.insert("ParentId", "b0");
    QVariantList blocks = world_blocks(2);
    QVariantMap door = blocks[0].toMap();
    door.insert("Name", "Door");
    // toMap() returned a copy, so the renamed block has to be stored back. Block b0 is now both
    // the script's parent and the one named Door, and both cases paint the same block.
    blocks[0] = door;
    GameRoot* r = open_host(write_world("paint.json", QVariantMap{{"blocks", blocks}, {"scripts", QVariantList{s}}}));
    Peer g;
    ASSERT_TRUE(connect_guest(g)) << c.path;
    hello(g, {{"nick", "G"}, {"protocol", 2}});
    const auto painted = [&] {
      // Rescans everything received so far on each call, skipping the blue updates and other
      // blocks until one item paints b0 red.
      for (const NetMsg& m : g.of(NetProtocol::MSG_BLOCK_PROPS)) {
        for (const QVariant& item : m.data.value("items").toList()) {
          const QVariantMap i = item.toMap();
          if (i.value("id") == "b0" && i.value("p").toMap().value("col").toString().toLower() == "#ff0000") return true;
        }
      }
      return false;
    };
    // EXPECT and not ASSERT, so a failed case still stops its guest and leaves the world before
    // the next one hosts.
    EXPECT_TRUE(frames_until(painted, 3000)) << c.path;
    g.nm->stop();
    r->leave_to_menu();
    zvtest::pump_frames(2);
  }
}
