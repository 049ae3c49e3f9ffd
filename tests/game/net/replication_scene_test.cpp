// Replicated state through a real connection: the host scene's streams as a
// bare guest receives them, and a guest scene shown what a bare host sends.

#include "engine/physics/rigid_body.h"
#include "game/block_state_stream.h"
#include "game/net_transform.h"
#include "engine/core/json.h"
#include "net_fixture.h"

namespace {
// Runs one game scene against bare transports on the local machine: as a host whose streams bare
// guests log, or as a guest fed messages written out by the test. greet and join_with_world go
// through the handshake first and give the guest's peer id, or 0 when a step of it fails, so tests
// go on only with an id above 1. After that, tests send, run frames until the peer's log or the
// scene shows the result, and then check the values. Rates are measured by count_after, which
// needs the sending stopped before the second count.
QVariantMap body_block(const QString& id, double x, double y) {
  return {{"Id", id}, {"Type", "Cube"}, {"X", x}, {"Y", y}, {"Z", 0.0}, {"Anchored", false}};
}
}  // namespace

class ReplicationTest : public NetSceneTest {
protected:
  // A greeted bare guest; gives its id.
  int greet(Peer& g, const QString& nick) {
    // Id 1 belongs to the host, so connect_guest waits for an id above 1. The 0 given here on
    // failure can therefore not be mistaken for a guest.
    if (!connect_guest(g)) return 0;
    hello(g, {{"nick", nick}, {"protocol", 2}});
    // Having an id means just that the transport is connected. The welcome shows that the scene
    // has answered the hello, so tests may send player states from here on.
    if (!frames_until([&] { return !g.of("welcome").isEmpty(); })) return 0;
    return g.nm->my_id();
  }
  // The scene joined to a bare host that sends it a world; gives the guest's id.
  int join_with_world(GameRoot* r, Peer& host, const QVariantList& blocks) {
    // Hosting comes first, because port 0 asks for a free port and host.port() knows the number
    // only once the transport is up.
    if (host.nm->host(0) != NetworkManager::Error::Ok) return 0;
    r->join_game("127.0.0.1", host.port());
    if (!frames_until([&] { return !host.of("hello").isEmpty(); })) return 0;
    // The hello's sender is the guest's id as the host sees it, which is the address for the
    // messages that follow.
    const int me = host.of("hello").last().sender;
    host.nm->send_to(me, NetProtocol::MSG_WORLD_SNAPSHOT, {{"blocks", blocks}});
    if (!frames_until([&] { return notice(r).startsWith("World loaded from host"); })) return 0;
    zvtest::pump_frames(2);
    return me;
  }
  // Counts now, runs the scene for `seconds` of frames, stops its sending and
  // lets the rest arrive; gives the count from before.
  static int count_after(GameRoot* r, double seconds, const std::function<int()>& count) {
    const int before = count();
    run_seconds(seconds);
    // Sending must stop before the wait. Otherwise the messages of the 150 ms of settling would be
    // added to those of the measured seconds and the rate would come out too high. Processing is
    // switched on again afterwards, so the scene can be used further.
    r->set_process(false);
    settle(150);
    r->set_process(true);
    return before;
  }
  static QList<NetMsg> bcasts_of(const Peer& p, int id) {
    QList<NetMsg> out;
    for (const NetMsg& m : p.of("player_state_bcast")) {
      // A message without an id reads as 0 here, which matches no real peer.
      if (m.data.value("id").toInt() == id) out << m;
    }
    return out;
  }
};

TEST_F(ReplicationTest, HostTakesGuestStatesAndBroadcastsEveryone) {
  GameRoot* r = open_host(write_world("w.json", QVariantMap{{"blocks", QVariantList{block("seat", 4, 1, 0)}}}));
  ASSERT_TRUE(frames_until([&] { return r->player != nullptr; }));
  Peer ann, bob;
  const int a = greet(ann, "Ann");
  const int b = greet(bob, "Bob");
  ASSERT_GT(a, 1);
  ASSERT_GT(b, 1);
  // The state leaves out on_ground and speed to show their defaults on the host, and carries no
  // id: the host files it under the sender.
  ann.nm->send_to(1, NetProtocol::MSG_PLAYER_STATE,
                  {{"x", 3.0}, {"y", 2.0}, {"z", -1.0}, {"rot_y", 1.5}, {"sitting", true}, {"seat", "seat"}, {"seat_local", QVariantList{0, 0.5, 0}}},
                  true);
  ASSERT_TRUE(frames_until([&] { return r->net().states.contains(a); }));
  const PlayerState& s = r->net().states[a];
  EXPECT_EQ(s.position(), engine::vec3(3, 2, -1));
  EXPECT_TRUE(s.on_ground) << "absent: its default";
  EXPECT_EQ(s.speed, -1.0);
  RemotePlayer* avatar = r->find_remote_player(a);
  ASSERT_TRUE(avatar);
  // The target is compared, not the shown position, because the avatar takes some frames to get to
  // its target.
  EXPECT_EQ(avatar->target_position(), engine::vec3(3, 2, -1));
  EXPECT_EQ(avatar->get_seat_id(), "seat");

  // Bob has to receive two kinds of state: Ann's, passed on by the host, and that of the host's
  // own player under id 1.
  ASSERT_TRUE(frames_until([&] { return !bcasts_of(bob, a).isEmpty() && !bcasts_of(bob, 1).isEmpty(); }));
  const QVariantMap ann_seen = bcasts_of(bob, a).last().data;
  EXPECT_DOUBLE_EQ(ann_seen.value("x").toDouble(), 3.0);
  EXPECT_TRUE(ann_seen.value("sitting").toBool());
  const QVariantMap host_seen = bcasts_of(bob, 1).last().data;
  EXPECT_NEAR(host_seen.value("x").toDouble(), r->player->global_position().x, 0.01);
  EXPECT_TRUE(host_seen.contains("speed"));
  // A guest hears its own state too (and ignores it); the broadcasts come about every 0.05 s.
  EXPECT_FALSE(bcasts_of(ann, a).isEmpty());
  // Sixty frames at 0.05 s per broadcast give about 20. A broadcast on every fourth frame instead
  // of every third would give 15, which is the lower limit.
  const int before = count_after(r, 1.0, [&] { return int(bcasts_of(bob, 1).size()); });
  const int per_second = int(bcasts_of(bob, 1).size()) - before;
  EXPECT_GE(per_second, 15);
  EXPECT_LE(per_second, 24);
}

TEST_F(ReplicationTest, HostSendsMovingBodiesAndChangedLooks) {
  GameRoot* r = open_host(write_world("w.json", QVariantMap{{"blocks", QVariantList{block("floor", 0, 0, 0), body_block("crate", 0, 6)}}}));
  Peer ann;
  ASSERT_GT(greet(ann, "Ann"), 1);
  ASSERT_TRUE(frames_until([&] {
    for (const NetMsg& m : ann.of("block_state")) {
      // An empty item list gives an empty map here, so the comparison is false and the wait goes
      // on.
      if (m.data.value("items").toList().value(0).toMap().value("id") == "crate") return true;
    }
    return false;
  }));
  const QVariantMap msg = ann.of("block_state").last().data;
  // h names the host whose clock ts belongs to; here it is peer 1.
  EXPECT_EQ(msg.value("h").toInt(), 1);
  EXPECT_GT(msg.value("ts").toLongLong(), 0);
  for (const NetMsg& m : ann.of("block_state")) {
    for (const QVariant& item : m.data.value("items").toList()) EXPECT_NE(item.toMap().value("id"), "floor") << "it never moves";
  }
  const QVariantMap item = msg.value("items").toList().value(0).toMap();
  EXPECT_EQ(item.value("k").toString(), "body");

  // The index follows the order of the blocks in the world file, so place 0 is the floor and place
  // 1 the crate.
  engine::MeshNode* floor = r->net_block_index().value(0).node;
  ASSERT_TRUE(floor);
  // The property stream has to take its first pass before the colour changes. A change made
  // earlier would become part of the starting state and would not be sent.
  run_seconds(0.3);
  EXPECT_TRUE(ann.of("block_props").isEmpty()) << "nothing changed yet";
  floor->set_meta("color", "#00ff00");
  ASSERT_TRUE(frames_until([&] { return !ann.of("block_props").isEmpty(); }));
  const QVariantMap props = ann.of("block_props").last().data.value("items").toList().value(0).toMap();
  EXPECT_EQ(props.value("id").toString(), "floor");
  EXPECT_EQ(props.value("p").toMap().value("col").toString(), "#00ff00");
}

TEST_F(ReplicationTest, GuestFreezesItsBodiesAndShowsTheHostsStates) {
  GameRoot* r = open();
  Peer host;
  const int me = join_with_world(r, host, {block("floor", 0, 0, 0), body_block("crate", 0, 6)});
  ASSERT_GT(me, 1);
  engine::MeshNode* crate = r->net_block_index().value(1).node;
  ASSERT_TRUE(crate);
  engine::RigidBody* body = BlockMotion::body_of(crate);
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->is_frozen()) << "the host simulates it";
  // Half a second of frames would let a simulated crate fall well out of the tolerance.
  run_seconds(0.5);
  EXPECT_NEAR(body->global_position().y, 6.0f, 1e-4) << "so it does not fall here";

  // Bob has to be announced first, since a state for an unknown id makes no avatar, as id 8 shows
  // below.
  host.nm->send_to(me, NetProtocol::MSG_PLAYER_JOIN, {{"id", 5}, {"nickname", "Bob"}, {"x", 0.0}, {"y", 2.0}, {"z", 0.0}});
  ASSERT_TRUE(frames_until([&] { return r->find_remote_player(5) != nullptr; }));
  // All six samples hold the same pose and no velocity, so blending between two of them or
  // carrying on past the last both end at (2, 3, 0). Their timestamps run from 100000 to 100165.
  for (int i = 0; i < 6; ++i) {
    const qint64 ts = 100000 + i * 33;
    host.nm->send_to(me, NetProtocol::MSG_BLOCK_STATE,
                     {{"items", QVariantList{QVariantMap{{"id", "crate"},
                                                         {"k", "body"},
                                                         {"t", NetTransform::pack(engine::Transform3D(engine::mat3(1.0f), engine::vec3(2, 3, 0)))},
                                                         {"v", QVariantList{0, 0, 0}}}}},
                      {"ts", ts},
                      {"h", 1}},
                     true);
    host.nm->send_to(me, NetProtocol::MSG_PLAYER_STATE_BCAST, {{"id", 5}, {"x", 4.0}, {"y", 2.0}, {"z", 0.0}}, true);
    // Two states that must have no effect: the guest's own, sent back to it, and one for a player
    // nobody announced.
    host.nm->send_to(me, NetProtocol::MSG_PLAYER_STATE_BCAST, {{"id", me}, {"x", 99.0}}, true);
    host.nm->send_to(me, NetProtocol::MSG_PLAYER_STATE_BCAST, {{"id", 8}, {"x", 1.0}}, true);
    // Two frames at 60 per second take about 33 ms, the same step as the timestamps.
    zvtest::pump_frames(2);
  }
  ASSERT_TRUE(frames_until([&] { return std::abs(body->global_position().x - 2.0f) < 0.01f; }));
  EXPECT_NEAR(body->global_position().y, 3.0f, 0.01f);
  RemotePlayer* bob = r->find_remote_player(5);
  EXPECT_EQ(bob->target_position(), engine::vec3(4, 2, 0));
  ASSERT_TRUE(frames_until([&] { return std::abs(bob->position().x - 4.0f) < 0.01f; }));
  EXPECT_EQ(r->find_remote_player(8), nullptr) << "states create nobody";
  EXPECT_EQ(r->find_remote_player(me), nullptr);

  // The guest's own state goes to the host about every 0.04 s.
  ASSERT_TRUE(frames_until([&] { return !host.of("player_state").isEmpty(); }));
  // One state per 0.04 s is 25 a second. On whole frames that falls between every third frame, 20,
  // and every second, 30, which are the limits.
  const int before = count_after(r, 1.0, [&] { return int(host.of("player_state").size()); });
  const int sent = int(host.of("player_state").size()) - before;
  EXPECT_GE(sent, 20);
  EXPECT_LE(sent, 30);
  EXPECT_FALSE(host.of("player_state").last().data.contains("id"));
}

TEST_F(ReplicationTest, GuestAppliesLooksAndValuesFromTheHostOnly) {
  const QVariantList entities{QVariantMap{{"Id", "v1"}, {"Type", "Value"}, {"Value", "a"}}};
  GameRoot* r = open();
  Peer host, stranger;
  const int me = join_with_world(r, host, {block("floor", 0, 0, 0)});
  ASSERT_GT(me, 1);
  const QVariantMap world{{"blocks", QVariantList{block("floor", 0, 0, 0)}}, {"entities", entities}};
  host.nm->send_to(me, NetProtocol::MSG_WORLD_RELOAD, world);
  // The entity must be in the world before its state arrives, since a state for an unknown id
  // changes nothing.
  ASSERT_TRUE(frames_until([&] { return r->world_entities().size() == 1; }));
  zvtest::pump_frames(2);
  host.nm->send_to(me, NetProtocol::MSG_BLOCK_PROPS,
                   {{"items", QVariantList{QVariantMap{{"id", "floor"}, {"p", QVariantMap{{"col", "#ff0000"}, {"cc", false}}}}}}}, true);
  host.nm->send_to(me, NetProtocol::MSG_ENTITY_STATE, {{"items", QVariantList{QVariantMap{{"id", "v1"}, {"p", QVariantMap{{"Value", "42"}}}}}}},
                   true);
  engine::MeshNode* floor = nullptr;
  ASSERT_TRUE(frames_until([&] {
    // The node is looked up again in each round, because the reload may have put a new one in the
    // index.
    floor = r->net_block_index().value(0).node;
    return floor && floor->get_meta("color").toString() == "#ff0000";
  }));
  EXPECT_FALSE(floor->get_meta("can_collide").toBool());
  ASSERT_TRUE(frames_until([&] { return r->world_entities()[0].toMap().value("Value") == "42"; }));
}

TEST_F(ReplicationTest, ANewConnectionForgetsTheAvatarsOfTheOldOne) {
  GameRoot* r = open();
  {
    Peer old_host;
    const int me = join_with_world(r, old_host, {block("floor", 0, 0, 0)});
    ASSERT_GT(me, 1);
    old_host.nm->send_to(me, NetProtocol::MSG_PLAYER_JOIN, {{"id", 1}, {"nickname", "OldHost"}});
    old_host.nm->send_to(me, NetProtocol::MSG_PLAYER_JOIN, {{"id", 4}, {"nickname", "Cy"}});
    ASSERT_TRUE(frames_until([&] { return r->find_remote_player(4) != nullptr; }));
    old_host.nm->stop();
    // Waits until the scene itself has noticed the loss, so that the next join starts from
    // offline.
    ASSERT_TRUE(frames_until([&] { return !r->is_online; }));
  }
  EXPECT_NE(r->find_remote_player(1), nullptr) << "kept while offline";
  Peer new_host;
  const int me = join_with_world(r, new_host, {block("floor", 0, 0, 0)});
  ASSERT_GT(me, 1);
  // The new host has announced nobody yet, so an avatar found here would be left over from the old
  // connection. Ids repeat between hosts, 1 above all, and a leftover would stand for the wrong
  // player.
  EXPECT_EQ(r->find_remote_player(1), nullptr);
  EXPECT_EQ(r->find_remote_player(4), nullptr);
  new_host.nm->send_to(me, NetProtocol::MSG_PLAYER_JOIN, {{"id", 1}, {"nickname", "NewHost"}});
  ASSERT_TRUE(frames_until([&] { return r->find_remote_player(1) != nullptr; }));
  EXPECT_EQ(r->find_remote_player(1)->get_nickname(), "NewHost");
}
