// The replicated streams without a network: packing, the host's block and
// property streams with their change rules, the guest's jitter buffer and the
// entity properties.

#include "engine/core/variant_util.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/mesh_node.h"
#include "game/block_props_stream.h"
#include "game/block_state_stream.h"
#include "game/block_targets.h"
#include "game/entity_state.h"
#include "game/net_transform.h"
#include "game/player_state.h"
#include "support/test_util.h"
#include "world/block_physics.h"
#include "world/world_builder.h"

#include <gtest/gtest.h>

using engine::MeshNode;
using engine::Transform3D;
using engine::vec3;

namespace {

// Drives the replication code without a network or a real clock: step, receive and apply take the
// time in milliseconds as an argument, so tests can hit gaps, windows and delays exactly. On the
// host side, step compares the indexed blocks with what it saw before, takes its first pass as the
// starting state and then returns what to send. On the guest side, receive stores timed samples
// and apply moves the nodes by them. The fixture's index serves both: the host streams walk it,
// and lookup searches it for the guest. Plain tests cover packing, player records, poses and
// entities without a scene.
class StreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = new engine::Node3D(QStringLiteral("World"));
    engine::PhysicsWorld::attach(world);
    zvtest::tree().root()->add_child(world);
  }
  void TearDown() override {
    // The free is only queued, so a frame is run to carry it out before the next test builds its
    // own world.
    world->queue_free();
    zvtest::pump_frames(1);
  }
  // Builds a block and adds it to the index, so the order of calls is the order in which the
  // streams see the blocks. The extra values go in last and replace the defaults: {"Type",
  // "Sculpture"} takes the place of Cube.
  MeshNode* block(const QString& id, const vec3& pos, bool anchored = true, const QVariantMap& extra = {}) {
    QVariantMap r{{"Id", id}, {"Type", "Cube"}, {"X", pos.x}, {"Y", pos.y}, {"Z", pos.z}, {"Anchored", anchored}};
    for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
    MeshNode* b = WorldBuilder::build_block(world, r);
    index.append(BlockIndexEntry{id, b});
    return b;
  }
  static QStringList ids(const QVariantList& items) {
    QStringList out;
    for (const QVariant& v : items) out << engine::vget_string(v.toMap(), "id");
    return out;
  }
  // Moves the node itself by dx along x. It suits blocks without a body; tests with a body move
  // the body.
  static void nudge(MeshNode* b, float dx = 0.5f) { b->set_position(b->position() + vec3(dx, 0, 0)); }
  // Null for an id that is not in the index. The guest code takes that as a block it does not
  // have.
  MeshNode* lookup(const QString& id) const {
    for (const BlockIndexEntry& e : index) {
      if (e.id == id) return e.node;
    }
    return nullptr;
  }

  engine::Node3D* world = nullptr;
  BlockIndexList index;
};

Transform3D at(float x, float y = 0, float z = 0) { return Transform3D(engine::mat3(1.0f), vec3(x, y, z)); }

// Builds a message as a guest receives it, with a single item. ts is in the host's milliseconds
// and h names the host, so a different h stands for a different clock.
QVariantMap block_state(const QString& id, const Transform3D& t, qint64 ts, int host = 1, const vec3& v = vec3(0.0f),
                        const QString& kind = "block") {
  return {{"items", QVariantList{QVariantMap{{"id", id}, {"k", kind}, {"t", NetTransform::pack(t)}, {"v", NetTransform::pack_vec(v)}}}},
          {"ts", ts},
          {"h", host}};
}

}  // namespace

TEST(NetTransform, TwelveRealsRoundTripAndShortListsReadAsIdentity) {
  // A turn about three axes together with a scale makes the nine basis numbers differ from their
  // transpose, so swapped rows and columns would show.
  Transform3D t(engine::basis_from_euler_yxz(vec3(0.1f, 0.7f, -0.3f)) * 2.0f, vec3(1, -2, 3));
  const QVariantList packed = NetTransform::pack(t);
  ASSERT_EQ(packed.size(), 12);
  EXPECT_FLOAT_EQ(packed[0].toFloat(), t.basis[0][0]);
  // The basis comes first, three numbers per basis[i]: place 5 is 1 * 3 + 2, so basis[1][2]. The
  // origin fills places 9 to 11.
  EXPECT_FLOAT_EQ(packed[5].toFloat(), t.basis[1][2]);
  EXPECT_EQ(packed.mid(9), (QVariantList{1.0, -2.0, 3.0}));
  EXPECT_TRUE(NetTransform::unpack(packed).is_equal_approx(t));
  // Whatever follows the twelfth number is ignored, even a text. A text among the first twelve
  // spoils the whole list, as the table below shows.
  QVariantList longer = packed;
  longer << 99.0 << "x";
  EXPECT_TRUE(NetTransform::unpack(longer).is_equal_approx(t));

  const struct {
    const char* name;
    QVariant value;
  } bad[] = {{"eleven", packed.mid(0, 11)}, {"not a list", QString("1,2,3")}, {"a text inside", [&] {
                QVariantList l = packed;
                l[4] = "up";
                return QVariant(l);
              }()}};
  // A bad list is not read in part: the result is exactly the identity, not a mix of good numbers
  // and defaults.
  for (const auto& c : bad) EXPECT_TRUE(NetTransform::unpack(c.value) == Transform3D()) << c.name;
  EXPECT_EQ(NetTransform::unpack_vec(QVariantList{1, 2, 3, 4}), vec3(1, 2, 3));
  // Vectors follow the same rule: extra numbers are dropped, while a short list or another type
  // gives zero.
  EXPECT_EQ(NetTransform::unpack_vec(QVariantList{1, 2}), vec3(0.0f));
  EXPECT_EQ(NetTransform::unpack_vec(QVariantMap{{"x", 1}}), vec3(0.0f));
}

TEST(PlayerStateRecord, MissingKeysTakeTheirDefaults) {
  const PlayerState s = PlayerState::from_map({{"x", 2.5}, {"seat", "s1"}});
  EXPECT_EQ(s.id, -1);
  EXPECT_EQ(s.position(), vec3(2.5f, 0, 0));
  EXPECT_TRUE(s.on_ground);
  EXPECT_FALSE(s.sitting);
  // -1 stands for a speed that was not sent, which keeps it apart from a real speed of 0.
  EXPECT_EQ(s.speed, -1.0);
  EXPECT_EQ(s.seat_offset(), vec3(0.0f));
  // With false the id is left out, the form in which a guest sends its own state.
  const QVariantMap back = s.to_map(false);
  EXPECT_FALSE(back.contains("id"));
  EXPECT_EQ(back.value("seat").toString(), "s1");
  // Once the defaults are filled in, another trip through the map changes nothing.
  EXPECT_EQ(PlayerState::from_map(s.to_map(true)).to_map(true), s.to_map(true));
}

TEST_F(StreamTest, FirstPassPrimesThenOnlyWhatMovesIsSent) {
  MeshNode* still = block("still", vec3(0, 1, 0));
  MeshNode* moving = block("moving", vec3(3, 1, 0));
  BlockStateStream s;
  // The first pass only records where the blocks are. Without it, each block would count as moved
  // at the start.
  EXPECT_TRUE(s.step(index, 1000).isEmpty());
  EXPECT_TRUE(s.step(index, 1033).isEmpty());
  nudge(moving);
  // step gives a list of messages, each a list of items. One block moved, so there is one message
  // with one item, at x 3 + 0.5 = 3.5.
  const QList<QVariantList> sent = s.step(index, 1066);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(ids(sent[0]), QStringList{"moving"});
  const QVariantMap item = sent[0][0].toMap();
  EXPECT_EQ(item.value("k").toString(), "block");
  EXPECT_EQ(NetTransform::unpack(item.value("t")).origin, vec3(3.5f, 1, 0));
  EXPECT_EQ(NetTransform::unpack_vec(item.value("v")), vec3(0.0f));
  // A block without a body is never re-sent once it stands still.
  for (qint64 t = 1100; t < 4000; t += 33) EXPECT_TRUE(s.step(index, t).isEmpty()) << t;
  (void)still;
}

TEST_F(StreamTest, WeldedBlocksTravelAsOneBodyUnderTheFirstId) {
  MeshNode* a = block("a", vec3(0, 5, 0));
  MeshNode* b = block("b", vec3(1, 5, 0));
  MeshNode* c = block("c", vec3(2, 5, 0));
  engine::RigidBody* body = BlockPhysics::weld_blocks({a, b, c});
  ASSERT_TRUE(body);
  // The frozen body stays where the test puts it, so the transform set below is the single change
  // between the two steps.
  body->set_freeze_mode(engine::RigidBody::FreezeMode::Kinematic);
  body->set_freeze_enabled(true);
  BlockStateStream s;
  s.step(index, 1000);
  body->set_global_transform(at(0, 7, 0));
  body->set_linear_velocity(vec3(0, -1, 0));
  // Three blocks moved with their body, yet one item goes out, with the body's transform and
  // velocity. Three items would make the guest set the same body three times.
  const QList<QVariantList> sent = s.step(index, 1033);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(ids(sent[0]), QStringList{"a"});
  EXPECT_EQ(sent[0][0].toMap().value("k").toString(), "body");
  EXPECT_EQ(NetTransform::unpack_vec(sent[0][0].toMap().value("v")), vec3(0, -1, 0));
}

TEST_F(StreamTest, ASettlingBodyIsResentAtGapsUntilItsWindowCloses) {
  MeshNode* b = block("falling", vec3(0, 5, 0), false);
  engine::RigidBody* body = BlockMotion::body_of(b);
  ASSERT_TRUE(body);
  body->set_freeze_enabled(true);
  BlockStateStream s;
  s.step(index, 1000);
  body->set_global_transform(at(0, 4, 0));
  // The move to y 4 is seen at 1033. The resend window and the first gap are both counted from
  // that time.
  ASSERT_EQ(s.step(index, 1033).size(), 1);  // the last change, at 1033
  QList<qint64> resent;
  for (qint64 t = 1066; t <= 4000; t += 33) {
    if (!s.step(index, t).isEmpty()) resent << t;
  }
  ASSERT_FALSE(resent.isEmpty());
  // Starting from the change itself makes the first resend keep the minimum gap too. Steps come
  // every 33 ms, so a gap can be longer than RESEND_GAP_MS but not shorter.
  qint64 prev = 1033;
  for (qint64 t : resent) {
    EXPECT_GE(t - prev, BlockStateStream::RESEND_GAP_MS) << t;
    EXPECT_LE(t - 1033, BlockStateStream::SETTLE_MS) << t;
    prev = t;
  }
  EXPECT_GE(resent.size(), 5);
  // The last resend has to fall in the final 300 ms of the window. A stream that stopped after a
  // few early repeats would fail here.
  EXPECT_GT(resent.last(), 1033 + BlockStateStream::SETTLE_MS - 300);
}

TEST_F(StreamTest, ManyMovingBlocksGoInMessagesOfAHundredInIndexOrder) {
  // The numbers are padded to three digits, b000 to b149, so an id tells its place in the index.
  for (int i = 0; i < 150; ++i) block(QString("b%1").arg(i, 3, 10, QChar('0')), vec3(float(i), 1, 0));
  BlockStateStream s;
  s.step(index, 1000);
  // The second pass shows that the split does not depend on the pass: 150 moved blocks again give
  // 100 and 50, in the same order.
  for (int pass = 0; pass < 2; ++pass) {
    for (const BlockIndexEntry& e : index) nudge(e.node);
    const QList<QVariantList> sent = s.step(index, 1033 + pass * 33);
    ASSERT_EQ(sent.size(), 2) << pass;
    ASSERT_EQ(sent[0].size(), 100);
    ASSERT_EQ(sent[1].size(), 50);
    EXPECT_EQ(ids(sent[0]).first(), "b000");
    EXPECT_EQ(ids(sent[0]).last(), "b099");
    EXPECT_EQ(ids(sent[1]).first(), "b100");
    EXPECT_EQ(ids(sent[1]).last(), "b149");
  }
}

TEST_F(StreamTest, ABlockIsFollowedThroughItsBodyComingAndGoing) {
  MeshNode* b = block("crate", vec3(0, 5, 0));
  BlockStateStream s;
  s.step(index, 1000);
  // The stream has recorded the block as standing alone; now it gets a body of its own.
  BlockPhysics::set_anchored(b, false);
  engine::RigidBody* body = BlockMotion::body_of(b);
  ASSERT_TRUE(body);
  body->set_freeze_enabled(true);
  body->set_global_transform(at(0, 7, 0));
  // The entry must change over to the body and still report the move in the same step. Taking a
  // new starting state here would lose the move from 5 to 7.
  QList<QVariantList> sent = s.step(index, 1033);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0][0].toMap().value("k").toString(), "body");
  EXPECT_EQ(NetTransform::unpack(sent[0][0].toMap().value("t")).origin, vec3(0, 7, 0));
  // Anchored again where the body stood: the block itself moved.
  BlockPhysics::set_anchored(b, true);
  ASSERT_FALSE(BlockMotion::body_of(b));
  sent = s.step(index, 1066);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0][0].toMap().value("k").toString(), "block");
  EXPECT_EQ(NetTransform::unpack(sent[0][0].toMap().value("t")).origin, vec3(0, 7, 0));
}

TEST_F(StreamTest, AnotherNodeAtAPlaceOfTheIndexIsNewToBothStreams) {
  block("a", vec3(0, 1, 0));
  block("b", vec3(2, 1, 0));
  BlockStateStream states;
  BlockPropsStream props;
  states.step(index, 1000);
  props.step(index, 1000);
  index[0].node->queue_free();
  // The new block stands exactly where the old one did, so a comparison of transforms alone would
  // find no change. It is built without the fixture's block(), which would append it to the index
  // instead of replacing place 0.
  MeshNode* c = WorldBuilder::build_block(world, {{"Id", "c"}, {"Type", "Cube"}, {"X", 0}, {"Y", 1}, {"Z", 0}, {"Anchored", true}});
  index[0] = BlockIndexEntry{"c", c};
  const QList<QVariantList> sent = states.step(index, 1033);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(ids(sent[0]), QStringList{"c"});
  // The property stream sends it as well, though the new block has had no change of its own since
  // it was built.
  EXPECT_EQ(ids(props.step(index, 1033)), QStringList{"c"});
  EXPECT_TRUE(states.step(index, 1066).isEmpty());
}

TEST_F(StreamTest, AMetadataWriteThatLeavesThePropertiesAsTheyWereSendsNothing) {
  MeshNode* a = block("a", vec3(0, 1, 0), true, {{"Color", "#112233"}});
  BlockPropsStream s;
  s.step(index, 1000);
  // Name is not one of the sent properties, and the colour is written with the value it already
  // has. Neither write may cause a message.
  a->set_meta("Name", "Renamed");
  a->set_meta("color", a->get_meta("color"));
  EXPECT_TRUE(s.step(index, 1120).isEmpty());
  // A real change long after still goes out, and is repeated in its window.
  BlockPropsStream::apply(a, {{"mat", "Wood"}});
  EXPECT_EQ(ids(s.step(index, 9000)), QStringList{"a"});
  EXPECT_EQ(ids(s.step(index, 9120)), QStringList{"a"});
}

TEST(BlockTargetsPose, BlendExtrapolateAndCut) {
  BlockTargets::Target t;
  // Each sample holds the transform, the local arrival time and the host time. Both pairs are 33
  // ms apart, so the flag of pose_at picks the time base without changing the result.
  t.hist = {{at(0), 5000, 1000}, {at(1), 5033, 1033}};
  t.t = at(1);
  t.v = vec3(2, 0, 0);
  const struct {
    double render;
    float x;
  } cases[] = {
      {900.0, 0.0f},      // before the first sample
      {1016.5, 0.5f},     // halfway
      {1033.0, 1.0f},     // at the newest
      {1100.0, 1.134f},   // 67 ms late along the velocity
      {1200.0, 1.24f},    // 167 ms late, cut to 0.12 s
  };
  // The middle case is (1016.5 - 1000) / 33 = 0.5. Past the newest sample the pose follows the
  // velocity: 1 + 2 * 0.067 = 1.134, and with the limit 1 + 2 * 0.12 = 1.24.
  for (const auto& c : cases) {
    EXPECT_NEAR(BlockTargets::pose_at(t, c.render, true).origin.x, c.x, 1e-4) << c.render;
  }
  // Local arrival times as the base.
  EXPECT_NEAR(BlockTargets::pose_at(t, 5016.5, false).origin.x, 0.5f, 1e-4);
  // A slow target is not carried on.
  t.v = vec3(0.005f, 0, 0);
  // Carried on for 67 ms, even 0.005 per second would add 0.0003, far more than the tolerance
  // allows.
  EXPECT_NEAR(BlockTargets::pose_at(t, 1100.0, true).origin.x, 1.0f, 1e-6);
  // One sample: as it came.
  t.hist = {{at(4), 5000, 1000}};
  t.t = at(4);
  // With a single sample there is nothing to blend, and the pose stays exact although the render
  // time is a second later.
  EXPECT_EQ(BlockTargets::pose_at(t, 2000.0, true).origin.x, 4.0f);
}

TEST_F(StreamTest, GuestClockFollowsTheFastestDeliveryAndRestartsForANewHost) {
  block("a", vec3(0, 1, 0));
  BlockTargets g;
  auto find = [this](const QString& id) { return lookup(id); };
  // The clock offset is arrival time minus host time: 6000 - 1000 = 5000. The next message gives
  // 6020 - 1033 = 4987, and the smaller value wins because it had the shorter delay.
  g.receive(block_state("a", at(0), 1000), 6000, find);
  EXPECT_TRUE(g.clock_ready());
  EXPECT_DOUBLE_EQ(g.clock_offset(), 5000.0);
  g.receive(block_state("a", at(0), 1033), 6020, find);  // faster: taken at once
  EXPECT_DOUBLE_EQ(g.clock_offset(), 4987.0);
  // 6100 - 1066 = 5034 lies above the current offset, so the offset rises by just 0.05. One late
  // message thus hardly moves the render time, while a lasting drift is still followed.
  g.receive(block_state("a", at(0), 1066), 6100, find);  // slower: creeps
  EXPECT_DOUBLE_EQ(g.clock_offset(), 4987.05);
  // 6100 - 200 = 5900 is far above the old offset and would take very long to creep to, so a new h
  // replaces it at once.
  g.receive(block_state("a", at(0), 200, 7), 6100, find);  // another host: set outright
  EXPECT_DOUBLE_EQ(g.clock_offset(), 5900.0);
  EXPECT_EQ(g.targets().value("a").hist.size(), 4);
  // Ten more samples, with host times 300 to 309, overfill the history. The oldest go first, and
  // 302 is left at the front. Each gives the same offset of 5900, so the clock stays put.
  for (int i = 0; i < 10; ++i) g.receive(block_state("a", at(float(i)), 300 + i, 7), 6200 + i, find);
  EXPECT_EQ(g.targets().value("a").hist.size(), BlockTargets::MAX_SAMPLES);
  EXPECT_EQ(g.targets().value("a").hist.first().ht, 302);
  g.receive(block_state("nobody", at(0), 400, 7), 6300, find);
  EXPECT_FALSE(g.targets().contains("nobody"));
  // Without an item list the message is dropped before it reaches the clock; its ts of 1 would
  // otherwise have shifted the offset.
  g.receive({{"items", "no"}, {"ts", 1}}, 6400, find);
  EXPECT_DOUBLE_EQ(g.clock_offset(), 5900.0);
}

TEST_F(StreamTest, GuestMovesFrozenBodiesAndSettlesThemWhenNewsStops) {
  MeshNode* b = block("box", vec3(0, 5, 0), false);
  MeshNode* plain = block("plain", vec3(9, 1, 0));
  engine::RigidBody* body = BlockMotion::body_of(b);
  ASSERT_TRUE(body);
  ASSERT_FALSE(body->is_frozen());
  BlockTargets g;
  auto find = [this](const QString& id) { return lookup(id); };
  g.receive(block_state("box", at(0, 5), 1000, 1, vec3(2, 0, 0), "body"), 10000, find);
  g.receive(block_state("box", at(1, 5), 1033, 1, vec3(2, 0, 0), "body"), 10033, find);
  // The plain block has a single sample, so it goes straight to y 2, while the box is blended
  // between its two.
  g.receive(block_state("plain", at(9, 2), 1033), 10033, find);
  // Host render time 10137 - 9000 - 120 = 1017: about halfway.
  g.apply(10137, find);
  // The body was free before, so the guest froze it itself. As a kinematic body it can be placed
  // by hand without the simulation working against it.
  EXPECT_TRUE(body->is_frozen());
  EXPECT_EQ(body->freeze_mode(), engine::RigidBody::FreezeMode::Kinematic);
  EXPECT_NEAR(body->global_position().x, 0.5f, 0.02f);
  EXPECT_EQ(body->linear_velocity(), vec3(2, 0, 0));
  EXPECT_NEAR(plain->global_position().y, 2.0f, 1e-5);
  // One millisecond past the limit since the last arrival, the target is dropped. The body ends on
  // its newest sample, x 1, not on a point carried on by the velocity, and its velocity is
  // cleared.
  g.apply(10033 + BlockTargets::STALE_MS + 1, find);
  EXPECT_TRUE(g.empty());
  EXPECT_EQ(body->global_position(), vec3(1, 5, 0));
  EXPECT_EQ(body->linear_velocity(), vec3(0.0f));
  // A block that is gone finishes its target.
  g.receive(block_state("plain", at(0), 2000), 20000, find);
  plain->queue_free();
  g.apply(20001, find);
  EXPECT_TRUE(g.empty());
}

TEST_F(StreamTest, FreezingAndUnfreezingTouchEachBodyOnce) {
  MeshNode* a = block("a", vec3(0, 5, 0));
  MeshNode* b = block("b", vec3(1, 5, 0));
  block("c", vec3(4, 5, 0), false);
  // The blocks a and b lead to one shared body, while c, at place 2 of the index, has its own.
  engine::RigidBody* weld = BlockPhysics::weld_blocks({a, b});
  GuestBodies::freeze(index);
  EXPECT_TRUE(weld->is_frozen());
  EXPECT_TRUE(BlockMotion::body_of(index[2].node)->is_frozen());
  GuestBodies::unfreeze(index);
  // Both kinds of body must be released again, or blocks would hang in the air once this side
  // simulates them itself.
  EXPECT_FALSE(weld->is_frozen());
  EXPECT_FALSE(BlockMotion::body_of(index[2].node)->is_frozen());
}

TEST_F(StreamTest, PropertiesPrimeThenChangesAreSentThroughTheirResendWindow) {
  MeshNode* a = block("a", vec3(0, 1, 0), true, {{"Color", "#112233"}, {"Transparency", 0.25}});
  block("b", vec3(2, 1, 0));
  BlockPropsStream s;
  EXPECT_TRUE(s.step(index, 1000).isEmpty());
  EXPECT_TRUE(s.step(index, 1120).isEmpty());
  BlockPropsStream::apply(a, {{"col", "#ff0000"}});
  QVariantList items = s.step(index, 1240);
  // One changed property sends the whole set for the block: transparency, collision and material
  // come along, so a message can be applied without the earlier ones.
  ASSERT_EQ(ids(items), QStringList{"a"});
  const QVariantMap p = items[0].toMap().value("p").toMap();
  EXPECT_EQ(p.value("col").toString().toUpper(), "#FF0000");
  EXPECT_DOUBLE_EQ(p.value("tr").toDouble(), 0.25);
  EXPECT_TRUE(p.value("cc").toBool());
  EXPECT_EQ(p.value("mat").toString(), "Plastic");
  // Repeated while a lost message could still matter, then no more.
  EXPECT_EQ(ids(s.step(index, 1240 + 700)), QStringList{"a"});
  // The window includes its last millisecond; the step 120 ms later is silent again.
  EXPECT_EQ(ids(s.step(index, 1240 + BlockPropsStream::RESEND_MS)), QStringList{"a"});
  EXPECT_TRUE(s.step(index, 1240 + BlockPropsStream::RESEND_MS + 120).isEmpty());
}

TEST_F(StreamTest, ArrivingPropertiesKeepAbsentValuesAndSculpturesKeepTheirMaterial) {
  MeshNode* a = block("a", vec3(0, 1, 0), true, {{"Color", "#112233"}, {"Material", "Wood"}});
  // A transparency of 3.0 is cut to 1.0. Colour and material are absent, so they keep their values
  // instead of falling back to defaults.
  BlockPropsStream::apply(a, {{"tr", 3.0}, {"cc", false}});
  EXPECT_DOUBLE_EQ(a->get_meta("transparency").toDouble(), 1.0);
  EXPECT_FALSE(a->get_meta("can_collide").toBool());
  EXPECT_EQ(a->get_meta("color").toString().toUpper(), "#112233");
  EXPECT_EQ(a->get_meta("material").toString(), "Wood");
  // The flag has to reach the physics as well as the metadata, or players would still bump into
  // the block.
  EXPECT_FALSE(BlockPhysics::is_collidable(a));

  MeshNode* s = block("s", vec3(3, 1, 0), true, {{"Type", "Sculpture"}});
  const engine::MaterialPtr before = s->active_material(0);
  BlockPropsStream::apply(s, {{"col", "#00ff00"}});
  EXPECT_EQ(s->get_meta("color").toString(), "#00ff00");
  // The same material object is still in place: on a sculpture, a new colour is recorded in the
  // metadata without replacing the material.
  EXPECT_EQ(s->active_material(0), before);
  BlockPropsStream::apply(a, {{"col", "#00ff00"}});
  EXPECT_NE(a->active_material(0), before);
}

TEST(EntityStateItems, LightsAndValuesWithTheirDefaults) {
  const QVariantList entities{
      QVariantMap{{"Id", "l1"}, {"Type", "Light"}},
      QVariantMap{{"Id", "f"}, {"Type", "Folder"}},
      QVariantMap{{"Id", "v1"}, {"Type", "Value"}, {"Value", 5}},
      QVariantMap{{"Id", "v2"}, {"Type", "Value"}, {"Value", 2.5}},
      QVariantMap{{"Id", "v3"}, {"Type", "Value"}},
  };
  const QVariantList items = EntityState::items_of(entities);
  // The folder has no replicated properties and is left out, so five entities give four items,
  // with the light first and the values after it in their order.
  ASSERT_EQ(items.size(), 4);
  const QVariantMap light = items[0].toMap().value("p").toMap();
  EXPECT_EQ(light.value("LightType").toString(), "Point");
  EXPECT_EQ(light.value("Color").toString(), "#FFFFFF");
  EXPECT_DOUBLE_EQ(light.value("Brightness").toDouble(), 2.0);
  EXPECT_DOUBLE_EQ(light.value("Range").toDouble(), 10.0);
  EXPECT_DOUBLE_EQ(light.value("Angle").toDouble(), 89.0);
  EXPECT_EQ(light.value("Facing").toString(), "Top");
  const char* texts[] = {"5", "2.5", ""};
  // Numbers and a missing value all travel as text, so the type is checked too. The items start at
  // i + 1 because the light takes place 0.
  for (int i = 0; i < 3; ++i) {
    const QVariant v = items[i + 1].toMap().value("p").toMap().value("Value");
    EXPECT_EQ(v.typeId(), QMetaType::QString) << i;
    EXPECT_EQ(v.toString(), texts[i]) << i;
  }

  QVariantList guest = entities;
  // apply changes the given list in place and returns the places that changed. These are places in
  // the entity list, folder included, so v1 is 2. The unknown id and the p that is not a map are
  // skipped without stopping the rest.
  const QList<int> changed = EntityState::apply(
      guest, {{"items", QVariantList{QVariantMap{{"id", "v1"}, {"p", QVariantMap{{"Value", "7"}}}},
                                     QVariantMap{{"id", "zz"}, {"p", QVariantMap{{"Value", "1"}}}},
                                     QVariantMap{{"id", "l1"}, {"p", "bad"}}}}});
  EXPECT_EQ(changed, QList<int>{2});
  EXPECT_EQ(guest[2].toMap().value("Value").toString(), "7");
  EXPECT_EQ(guest[2].toMap().value("Type").toString(), "Value");
  // The bad item must leave the light exactly as it was, with no defaults written into it.
  EXPECT_EQ(guest[0], entities[0]);
  // The same state again, as the host repeats it, changes nothing; a new colour does.
  const QVariantMap light_again{{"items", QVariantList{items[0]}}};
  // The guest's light has no Color or Range of its own, while the item spells out #FFFFFF and 10.
  // A missing key must compare as its default, or each repeat by the host would count as a change.
  EXPECT_TRUE(EntityState::apply(guest, light_again).isEmpty()) << "the defaults it stands for";
  EXPECT_TRUE(EntityState::apply(guest, light_again).isEmpty());
  // The maps are copies, so the changed p has to be put back into the item before it is sent.
  QVariantMap recoloured = items[0].toMap();
  QVariantMap p = recoloured.value("p").toMap();
  p.insert("Color", "#00FF00");
  recoloured.insert("p", p);
  EXPECT_EQ(EntityState::apply(guest, {{"items", QVariantList{recoloured}}}), QList<int>{0});
}
