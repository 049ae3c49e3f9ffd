// The game scene as host: greeting guests, sending them the world,
// announcing the players, and what it takes from whom.

#include "engine/core/json.h"
#include "game/net_world_snapshot.h"
#include "net_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>


namespace {
const char* const MISMATCH = "Client protocol mismatch. Update the Zolvar client and try again.";

// Puts a chunked transfer back together the way a guest would.
QVariantMap assemble(const QList<NetMsg>& chunks) {
  // Chunks go in as they arrived, each with its own id, index and total. The text is parsed once
  // after the loop, so callers first compare the number of chunks with the stated total.
  ChunkAssembly a;
  QString text;
  for (const NetMsg& m : chunks) {
    a.add(m.data.value("id").toString(), m.data.value("index").toInt(), m.data.value("total").toInt(),
          m.data.value("data").toString(), &text);
  }
  return engine::Json::parse(text).value.toMap();
}
}  // namespace

// Here the scene is the host and the Peers are its guests. They say only what a test sends for
// them, which allows greetings that are old, repeated or missing.
class HostTest : public NetSceneTest {};

// A hello without a protocol number marks an old guest. It must get the world as a single
// world_snapshot and no chunks.
TEST_F(HostTest, HelloWithoutProtocolGetsTheWholeWorldInOneMessage) {
  const QString file = write_world("w.json", QVariantMap{{"blocks", world_blocks(5)}, {"lighting", QVariantMap{{"time", 17.5}}}});
  GameRoot* r = open_host(file);
  Peer g;
  ASSERT_TRUE(connect_guest(g));
  hello(g, {{"nick", "Ann"}});
  // Two announcements are due, one for the host and one for the newcomer itself. Settling
  // afterwards gives anything sent twice the time to arrive before the messages are counted.
  ASSERT_TRUE(frames_until([&] { return g.of("player_join").size() == 2; }));
  settle();

  const QList<NetMsg> welcome = g.of("welcome");
  ASSERT_EQ(welcome.size(), 1);
  EXPECT_EQ(welcome[0].data.value("id").toInt(), g.nm->my_id());
  EXPECT_EQ(welcome[0].data.value("nickname").toString(), "Ann");
  const QList<NetMsg> snapshots = g.of("world_snapshot");
  ASSERT_EQ(snapshots.size(), 1);
  EXPECT_TRUE(g.of("world_chunk").isEmpty());
  EXPECT_EQ(ids_of(snapshots[0].data.value("blocks").toList()), "b0,b1,b2,b3,b4");
  EXPECT_DOUBLE_EQ(snapshots[0].data.value("lighting").toMap().value("time").toDouble(), 17.5);
  EXPECT_TRUE(console.has(QStringLiteral("👋 Hello from peer %1 (Ann)").arg(g.nm->my_id())));
  ASSERT_NE(r->find_remote_player(g.nm->my_id()), nullptr);
  EXPECT_EQ(r->find_remote_player(g.nm->my_id())->get_nickname(), "Ann");
  // No state has come from this guest yet, so its avatar stands at the default spot (0, 2, 0).
  EXPECT_EQ(r->find_remote_player(g.nm->my_id())->position(), engine::vec3(0, 2, 0));
}

TEST_F(HostTest, CurrentProtocolGetsChunksThenItsPlayersAndRepeatsAreIgnored) {
  const QString file = write_world("w.json", QVariantMap{{"blocks", world_blocks(300)}});
  GameRoot* r = open_host(file);
  ASSERT_TRUE(r->player);
  Peer g;
  ASSERT_TRUE(connect_guest(g));
  hello(g, {{"nick", "Ann"}, {"protocol", 2}});
  ASSERT_TRUE(frames_until([&] { return g.of("player_join").size() == 2; }));
  // The repeated hello carries another nick. If it were obeyed, a second welcome would arrive and
  // the chunks would outnumber their stated total.
  hello(g, {{"nick", "Ann again"}, {"protocol", 2}});
  settle(300);

  EXPECT_EQ(g.of("welcome").size(), 1) << "a second hello is ignored";
  EXPECT_TRUE(g.of("world_snapshot").isEmpty());
  const QList<NetMsg> chunks = g.of("world_chunk");
  // QList::value gives an empty message when no chunk came, so total becomes 0 and the next
  // assertion stops the test before chunks[0] is read.
  const int total = chunks.value(0).data.value("total").toInt();
  ASSERT_GE(total, 2);
  EXPECT_EQ(chunks.size(), total);
  // The transfer id ends in the guest's peer id, so transfers to two guests differ even when the
  // world is the same.
  EXPECT_TRUE(chunks[0].data.value("id").toString().endsWith(QStringLiteral("_%1").arg(g.nm->my_id())));
  // The snapshot is taken again from the scene to work out the length that the log must name. That
  // length counts code points, while QString::size counts UTF-16 units and would take an emoji as
  // two.
  const QString text = r->world_snapshot().to_json_text();
  EXPECT_TRUE(console.has(QStringLiteral("🌍 World snapshot: %1 chars in %2 chunk(s)").arg(NetWorldChunks::code_point_length(text)).arg(total)));
  const QVariantMap world = assemble(chunks);
  EXPECT_EQ(world.value("blocks").toList().size(), 300);

  // The host at its place first, then the newcomer itself at the default spot.
  const QList<NetMsg> joins = g.of("player_join");
  EXPECT_EQ(joins[0].data.value("id").toInt(), 1);
  EXPECT_NEAR(joins[0].data.value("y").toDouble(), r->player->global_position().y, 1e-4);
  EXPECT_EQ(joins[1].data.value("id").toInt(), g.nm->my_id());
  EXPECT_DOUBLE_EQ(joins[1].data.value("y").toDouble(), 2.0);
}

// The host's window shows the world on its way to a guest until the transport
// has delivered all of it.
TEST_F(HostTest, TheWorldOnItsWayToAGuestIsShownUntilItHasArrived) {
  const QString file = write_world("w.json", QVariantMap{{"blocks", world_blocks(1500)}});
  GameRoot* r = open_host(file);
  const engine::WorkProgress& window = r->tree()->progress();
  QStringList seen;
  // A progress line can come and go between two checks, so every change is recorded as it is
  // signalled. The same handler checks on each change that done never passes the total.
  QObject::connect(&window, &engine::WorkProgress::changed, r, [&] {
    if (const engine::WorkProgress::Entry* e = window.latest()) {
      EXPECT_LE(e->done, e->total);
      seen << QString("%1 %2").arg(e->text).arg(e->total);
    }
  });
  Peer g;
  ASSERT_TRUE(connect_guest(g));
  hello(g, {{"nick", "Ann"}, {"protocol", 2}});
  // The transfer is complete when as many chunks have come as the first one states. The test for
  // an empty list has to come first, because chunks[0] may not be read without it.
  ASSERT_TRUE(frames_until([&] {
    const QList<NetMsg> chunks = g.of("world_chunk");
    return !chunks.isEmpty() && chunks.size() == chunks[0].data.value("total").toInt();
  }));
  settle();
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_TRUE(seen.first().startsWith("Sending the world to Ann (kB) ")) << seen.first().toStdString();
  // The total is the last word of the recorded text: from "Sending the world to Ann (kB) 150" the
  // section gives 150.
  EXPECT_GT(seen.first().section(' ', -1).toInt(), 100) << "the whole world's size";
  EXPECT_FALSE(seen.join("|").contains("Preparing")) << "a small world is made at once, with no line";
  EXPECT_TRUE(window.entries().isEmpty()) << "the line goes once the guest has it all";
}

TEST_F(HostTest, OtherProtocolsAreKickedAndDropped) {
  GameRoot* r = open_host();
  // The accepted number is 2, so 1 and 3 try an older and a newer guest.
  for (int protocol : {1, 3}) {
    Peer g;
    ASSERT_TRUE(connect_guest(g));
    // The id is read while the guest is connected, because the checks after the drop still need
    // it.
    const int id = g.nm->my_id();
    hello(g, {{"nick", "Old"}, {"protocol", protocol}});
    // The reason has to reach the guest before the connection goes. Once gone is counted, the kick
    // must already be among its messages.
    ASSERT_TRUE(frames_until([&] { return g.gone > 0; })) << "protocol " << protocol << ": the host drops the guest";
    const QList<NetMsg> kicks = g.of("kick");
    ASSERT_EQ(kicks.size(), 1) << protocol;
    EXPECT_EQ(kicks[0].data.value("reason").toString(), MISMATCH);
    EXPECT_TRUE(g.of("welcome").isEmpty());
    EXPECT_TRUE(g.of("world_chunk").isEmpty());
    EXPECT_FALSE(r->net().players.contains(id));
    EXPECT_EQ(r->find_remote_player(id), nullptr);
  }
}

TEST_F(HostTest, NicksAreCleanedAndKeptApartFromTheHostsAndEachOther) {
  transport->set_nick("Player");
  open_host();
  Peer a, b, c;
  // All three connect first but are greeted one at a time, each after the welcome of the one
  // before. The name a guest gets depends on those already taken, so the order must be fixed.
  for (Peer* g : {&a, &b, &c}) ASSERT_TRUE(connect_guest(*g));
  // Without the outer spaces and the control character this is "player". It matches the host's
  // "Player" when case is ignored, so it gets a number but keeps its own spelling: "player 2".
  hello(a, {{"nick", QString::fromUtf8("  pla\x01yer ")}, {"protocol", 2}});
  ASSERT_TRUE(frames_until([&] { return !a.of("welcome").isEmpty(); }));
  // This clashes with the name just given to the first guest. The number is added to the whole
  // name, which makes "PLAYER 2 2" and not "PLAYER 3".
  hello(b, {{"nick", "PLAYER 2"}, {"protocol", 2}});
  ASSERT_TRUE(frames_until([&] { return !b.of("welcome").isEmpty(); }));
  // Nobody here is called server, yet the name gets a number, so it counts as taken from the
  // start.
  hello(c, {{"nick", "server"}, {"protocol", 2}});
  ASSERT_TRUE(frames_until([&] { return !c.of("welcome").isEmpty(); }));
  EXPECT_EQ(a.of("welcome")[0].data.value("nickname").toString(), "player 2");
  EXPECT_EQ(b.of("welcome")[0].data.value("nickname").toString(), "PLAYER 2 2");
  EXPECT_EQ(c.of("welcome")[0].data.value("nickname").toString(), "server 2");
}

TEST_F(HostTest, NewcomerLearnsEveryoneAndOthersLearnOnlyTheNewcomer) {
  GameRoot* r = open_host();
  Peer a, b;
  ASSERT_TRUE(connect_guest(a));
  hello(a, {{"nick", "Ann"}, {"protocol", 2}});
  ASSERT_TRUE(frames_until([&] { return a.of("player_join").size() == 2; }));
  // The state moves Ann away from the default spot, so the place announced to Bob can be told from
  // a default one.
  a.nm->send_to(1, NetProtocol::MSG_PLAYER_STATE, {{"x", 5.0}, {"y", 1.0}, {"z", -2.0}}, true);
  // Bob must not greet before the host has stored this state, or he could be told of the default
  // place instead.
  ASSERT_TRUE(frames_until([&] { return r->net().states.contains(a.nm->my_id()); }));

  ASSERT_TRUE(connect_guest(b));
  hello(b, {{"nick", "Bob"}, {"protocol", 2}});
  // Bob hears of the host, of Ann and of himself. Ann had two announcements from her own greeting,
  // and Bob's is her third.
  ASSERT_TRUE(frames_until([&] { return b.of("player_join").size() == 3 && a.of("player_join").size() == 3; }));
  settle();
  const QList<NetMsg> to_b = b.of("player_join");
  ASSERT_EQ(to_b.size(), 3);
  EXPECT_EQ(to_b[0].data.value("id").toInt(), 1);
  EXPECT_EQ(to_b[1].data.value("id").toInt(), a.nm->my_id());
  EXPECT_EQ(to_b[1].data.value("nickname").toString(), "Ann");
  EXPECT_DOUBLE_EQ(to_b[1].data.value("x").toDouble(), 5.0);
  EXPECT_DOUBLE_EQ(to_b[1].data.value("z").toDouble(), -2.0);
  EXPECT_EQ(to_b[2].data.value("id").toInt(), b.nm->my_id());
  const QList<NetMsg> to_a = a.of("player_join");
  EXPECT_EQ(to_a[2].data.value("id").toInt(), b.nm->my_id()) << "Ann hears of Bob only";

  // Ann leaves: her record, state and avatar go, Bob is told.
  const int ann = a.nm->my_id();
  // Her id was saved before this call, since the checks below look for it after the connection is
  // closed.
  a.nm->stop();
  ASSERT_TRUE(frames_until([&] { return !b.of("player_leave").isEmpty(); }));
  EXPECT_EQ(b.of("player_leave")[0].data.value("id").toInt(), ann);
  EXPECT_FALSE(r->net().players.contains(ann));
  EXPECT_FALSE(r->net().states.contains(ann));
  EXPECT_EQ(r->find_remote_player(ann), nullptr);
}

TEST_F(HostTest, OnlyGreetedPeersSendStatesClicksAndSounds) {
  // One detector on the door with the right button switched off and the wheel not mentioned, one
  // sound, and a light. The light exists in the world, so a sound request for it must be refused
  // for its type and not for an unknown id.
  const QVariantList entities{
      QVariantMap{{"Id", "cd1"}, {"Type", "ClickDetector"}, {"ParentId", "door"}, {"RightClick", false}},
      QVariantMap{{"Id", "s1"}, {"Type", "Sound"}, {"ParentId", "door"}},
      QVariantMap{{"Id", "lamp"}, {"Type", "Light"}},
  };
  const QVariantList scripts{QVariantMap{{"Id", "knock"}, {"ParentId", "door"},
                                         {"Source", "function OnClick() output.print('knock') end"}}};
  const QString file = write_world("w.json", QVariantMap{{"blocks", world_blocks(1)}, {"entities", entities}, {"scripts", scripts}});
  GameRoot* r = open_host(file);
  QList<QStringList> clicks, sounds;
  QObject::connect(r, &GameRoot::guest_click, [&](const QString& a, const QString& b) { clicks << QStringList{a, b}; });
  QObject::connect(r, &GameRoot::sound_action, [&](const QString& a, const QString& b) { sounds << QStringList{a, b}; });
  // Both are connected, but only one of them greets. They send the same messages below, so the
  // greeting alone explains any difference in the results.
  Peer stranger, guest;
  ASSERT_TRUE(connect_guest(stranger));
  ASSERT_TRUE(connect_guest(guest));
  hello(guest, {{"nick", "Ann"}, {"protocol", 2}});
  ASSERT_TRUE(frames_until([&] { return guest.of("player_join").size() == 2; }));

  for (Peer* p : {&stranger, &guest}) {
    p->nm->send_to(1, NetProtocol::MSG_PLAYER_STATE, {{"x", 1.0}}, true);
    // The door's detector allows just the first of these. OnTouch is no mouse click at all and
    // must not get in by this way either.
    for (const char* e : {"OnClick", "OnRightClick", "OnWheelClick", "OnTouch"}) {
      p->nm->send_to(1, NetProtocol::MSG_SCRIPT_EVENT, {{"parentId", "door"}, {"event", e}});
    }
    // Nothing named window has a detector, so even a left click on it must come to nothing.
    p->nm->send_to(1, NetProtocol::MSG_SCRIPT_EVENT, {{"parentId", "window"}, {"event", "OnClick"}});
    p->nm->send_to(1, NetProtocol::MSG_SOUND, {{"id", "s1"}, {"action", "play"}});
    p->nm->send_to(1, NetProtocol::MSG_SOUND, {{"id", "lamp"}, {"action", "play"}});
    p->nm->send_to(1, NetProtocol::MSG_SOUND, {{"id", "s1"}, {"action", "explode"}});
  }
  // The valid sound request follows the guest's clicks on the door, so its echo shows that the
  // host has got that far. Settling leaves time for anything wrongly accepted to show up.
  ASSERT_TRUE(frames_until([&] { return !guest.of("sound_event").isEmpty(); }));
  settle(300);

  EXPECT_FALSE(r->net().states.contains(stranger.nm->my_id()));
  EXPECT_TRUE(r->net().states.contains(guest.nm->my_id()));
  // Only the enabled left button of the guest's detector; right is off, wheel off by default.
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_EQ(clicks[0].at(0), "door");
  EXPECT_EQ(clicks[0].at(1), "OnClick");
  EXPECT_EQ(console.lines.count("[ZolLua] knock"), 1) << "raised for the host's scripts as a local click is";
  ASSERT_EQ(sounds.size(), 1);
  EXPECT_EQ(sounds[0].at(0), "s1");
  // Passed on to every guest, the sender included.
  EXPECT_EQ(guest.of("sound_event").size(), 1);
  // The stranger hears the sound without having greeted. The greeting decides what a peer may
  // send, not whether it is told of this event.
  EXPECT_EQ(stranger.of("sound_event").size(), 1);
}

TEST_F(HostTest, ALargeWorldReachesAnOldGuestWhole) {
  // Over 3 MB of block records: far beyond a normal message's limit.
  QVariantList blocks = world_blocks(12000);
  // The names alone make 12000 × 200 = 2.4 million characters, and the other fields take the text
  // past the 3 MB checked below. Each record is a copy from toMap, so it has to be written back
  // into the list.
  for (QVariant& b : blocks) {
    QVariantMap m = b.toMap();
    m.insert("Name", QString(200, 'n'));
    b = m;
  }
  const QString file = write_world("big.json", QVariantMap{{"blocks", blocks}});
  open_host(file);
  Peer g;
  ASSERT_TRUE(connect_guest(g));
  // No protocol number is sent, so the whole world has to travel as one message and cannot be
  // split.
  hello(g, {{"nick", "Old"}});
  ASSERT_TRUE(frames_until([&] { return !g.of("world_snapshot").isEmpty(); }, 20000));
  EXPECT_GT(engine::Json::write(g.of("world_snapshot")[0].data).size(), 3 * 1000 * 1000);
  EXPECT_EQ(g.of("world_snapshot")[0].data.value("blocks").toList().size(), 12000);
}

// A world built over frames: a guest greeted before it stands still gets all
// of it, entities and lighting included, and once.
TEST_F(HostTest, AGuestGreetedWhileTheWorldIsBuiltGetsItWhole) {
  // Enough blocks that the build is still going on when the guest has connected. The assertion on
  // block_count below stops the test if it is not.
  constexpr int N = 20000;
  const QString file = write_world("big.json", QVariantMap{{"blocks", world_blocks(N)},
                                                           {"lighting", QVariantMap{{"time", 9.0}}},
                                                           {"entities", QVariantList{QVariantMap{{"Id", "s"}, {"Type", "Sound"}}}}});
  GameRoot* r = open_host(file);
  Peer g;
  ASSERT_TRUE(connect_guest(g));
  ASSERT_LT(block_count(r), N) << "the greeting must come while the world is built";
  hello(g, {{"nick", "Ann"}, {"protocol", 2}});
  ASSERT_TRUE(frames_until([&] {
    const QList<NetMsg> chunks = g.of("world_chunk");
    return !chunks.isEmpty() && chunks.size() == chunks[0].data.value("total").toInt();
  }, 20000));
  settle();

  const QList<NetMsg> chunks = g.of("world_chunk");
  EXPECT_EQ(chunks.size(), chunks[0].data.value("total").toInt()) << "one world, sent once";
  // One line is logged for each world sent. A partial snapshot sent at the greeting and a full one
  // after the build would make two.
  EXPECT_EQ(console.count(QStringLiteral("🌍 World snapshot: ")), 1);
  const QVariantMap world = assemble(chunks);
  // A snapshot taken at the greeting would hold fewer than N blocks. The lighting and the entity
  // show that the rest of the file is in it too.
  EXPECT_EQ(world.value("blocks").toList().size(), N);
  EXPECT_DOUBLE_EQ(world.value("lighting").toMap().value("time").toDouble(), 9.0);
  EXPECT_EQ(world.value("entities").toList().size(), 1);
}

TEST_F(HostTest, LoadingAWorldFileSendsGuestsTheNewWorldOnly) {
  const QString first = write_world("first.json", QVariantMap{{"blocks", world_blocks(4, "old")}});
  GameRoot* r = open_host(first);
  Peer g;
  ASSERT_TRUE(connect_guest(g));
  hello(g, {{"nick", "Ann"}, {"protocol", 2}});
  ASSERT_TRUE(frames_until([&] { return g.of("player_join").size() == 2; }));

  // This file parses but has no blocks key. It must be refused before anything changes: the host
  // keeps its 4 blocks and the guest hears nothing.
  const QString broken = write_world("broken.json", QVariantMap{{"entities", QVariantList()}});
  EXPECT_FALSE(r->load_world_file(broken));
  EXPECT_EQ(notice(r), "No 'blocks' in file");
  EXPECT_EQ(block_count(r), 4);

  const QString second = write_world("second.json", QVariantMap{{"blocks", world_blocks(2, "new")},
                                                                 {"lighting", QVariantMap{{"time", 6.0}}},
                                                                 {"entities", QVariantList{QVariantMap{{"Id", "s"}, {"Type", "Sound"}}}}});
  EXPECT_TRUE(r->load_world_file(second));
  EXPECT_EQ(notice(r), "World loaded: second.json (2 blocks)");
  // A guest already in the game gets the new world as a world_reload, with no second welcome. The
  // reload says openly that the players are kept.
  ASSERT_TRUE(frames_until([&] { return !g.of("world_reload").isEmpty(); }));
  settle();
  EXPECT_EQ(g.of("world_reload").size(), 1) << "the broken file sent nothing";
  const QVariantMap reload = g.of("world_reload")[0].data;
  EXPECT_EQ(ids_of(reload.value("blocks").toList()), "new0,new1");
  EXPECT_TRUE(reload.value("keep_players").toBool());
  EXPECT_DOUBLE_EQ(reload.value("lighting").toMap().value("time").toDouble(), 6.0);
  EXPECT_EQ(reload.value("entities").toList().size(), 1);
  EXPECT_EQ(ids_of(WorldBuilder::collect_blocks_from_nodes(r->world_root())), "new0,new1");
}

TEST_F(HostTest, ARemovedPlayerFreesItsNameAtOnce) {
  GameRoot* r = open();
  // Avatars are made and removed directly here, so the scene is only opened and does not host.
  RemotePlayer* first = r->create_remote_player(12, "Ann", engine::vec3(1, 2, 3), {});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(r->create_remote_player(12, "Other", engine::vec3(), {}), first) << "one per peer id";
  EXPECT_EQ(first->body_color().r, RemotePlayer::peer_color(12).r);
  // The id has to be free as soon as this call returns. The next avatar for peer 12 must be a new
  // one with the exact name RemotePlayer_12, even if the old one is only freed later.
  r->remove_remote_player(12);
  EXPECT_EQ(r->find_remote_player(12), nullptr) << "never one being freed";
  RemotePlayer* again = r->create_remote_player(12, "Bob", engine::vec3(), {});
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->name(), "RemotePlayer_12");
  EXPECT_EQ(r->find_remote_player(12), again);
  r->create_remote_player(13, "Cy", engine::vec3(), {});
  r->remove_all_remote_players();
  EXPECT_EQ(r->find_remote_player(12), nullptr);
  EXPECT_EQ(r->find_remote_player(13), nullptr);
  zvtest::pump_frames(1);
}

TEST_F(HostTest, TheSessionIsListedOrStaysLanOnlyAndHostingGoesOn) {
  session->client_mode = true;
  session->site_url = "http://games.test:8080";
  GameRoot* r = open();
  session->pending_game_id = "g1";
  r->host_game(0);
  ASSERT_TRUE(r->is_online);
  // Nobody is signed in, so the request ends with this line. The service's two possible answers
  // are then given by hand through its signals.
  EXPECT_TRUE(console.has("not signed in")) << "the session service was asked";
  Q_EMIT session->session_ready("ABC123");
  // Only the host name of site_url is shown; the scheme and the port 8080 are left out.
  EXPECT_EQ(notice(r), QString::fromUtf8("🌐 Session listed on games.test — code ABC123"));
  EXPECT_TRUE(session->pending_game_id.isEmpty());
  // Either answer must use up the pending id. The first has already cleared it, so it is set
  // again, or the check after the failure would prove nothing.
  session->pending_game_id = "g2";
  Q_EMIT session->session_failed("no route");
  EXPECT_EQ(notice(r), "Session is LAN-only: no route");
  EXPECT_TRUE(session->pending_game_id.isEmpty());
  EXPECT_TRUE(r->is_online);
  EXPECT_TRUE(transport->is_host());
}

TEST_F(HostTest, TheWorldDialogLoadsTheChosenFileAndGoesWithTheScene) {
  const QString file = write_world("picked.json", QVariantMap{{"blocks", world_blocks(3, "p")}});
  GameRoot* r = open();
  r->open_world_dialog();
  // A QPointer becomes null when its object is destroyed, so the test can ask whether a dialog
  // still lives without touching freed memory.
  QPointer<QFileDialog> first = r->world_dialog();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->windowTitle(), "Load World");
  EXPECT_EQ(first->size(), QSize(700, 480));
  EXPECT_EQ(first->fileMode(), QFileDialog::ExistingFile);
  r->open_world_dialog();
  QPointer<QFileDialog> second = r->world_dialog();
  ASSERT_TRUE(second);
  zvtest::pump_frames(2);
  EXPECT_FALSE(first) << "a second dialog frees the first";
  // The signal takes the place of a user's choice in the dialog.
  Q_EMIT second->fileSelected(file);
  EXPECT_EQ(notice(r), "World loaded: picked.json (3 blocks)");
  zvtest::tree().change_scene(QString::fromLatin1(BLANK_SCENE));
  zvtest::pump_frames(2);
  // Qt holds a deleteLater back until control returns to an event loop. Sending the deferred
  // deletes by hand makes sure that none is still waiting when the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(second) << "no dialog outlives its scene";
}
