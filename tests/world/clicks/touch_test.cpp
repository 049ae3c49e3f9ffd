/*
 * Checks which blocks a player or a vehicle touches from frame to frame and, separately, a grid
 * that finds nearby spheres. The dispatcher tests feed in positions and a clock of their own, one
 * frame at a time, and read the signals from a recorder. What a frame reports depends on the
 * frames before it, since a pair stays touched until it separates and repeats are held back by
 * time. The grid test compares random queries with a plain search through all entries.
 */
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "engine/physics/physics_world.h"
#include "support/test_util.h"
#include "world/click_detector_node.h"
#include "world/click_dispatcher.h"
#include "world/touch_grid.h"
#include "world/world_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using engine::MeshNode;
using engine::vec3;

namespace {

// Every emission of the dispatcher's three signals, as their texts.
struct Events {
  // The lambdas keep a pointer to this recorder. Its QObject member makes it impossible to copy,
  // so the pointer cannot be left behind in an original.
  explicit Events(ClickDispatcher* d) {
    QObject::connect(d, &ClickDispatcher::touched, &context, [this](const QString& id) { touched.append(id); });
    QObject::connect(d, &ClickDispatcher::player_touched, &context,
                     [this](const QString& id, const QString& who) { by.append({id, who}); });
    QObject::connect(d, &ClickDispatcher::body_touched, &context,
                     [this](const QString& id, const QString& mover) { bodies.append({id, mover}); });
  }
  QObject context;  // ends the connections with the recorder
  QStringList touched;
  QList<QStringList> by;
  QList<QStringList> bodies;
};

// Holds a world and a dispatcher whose clock reads a member, so time moves only when a test moves
// it.
class TouchTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = new engine::Node3D(QStringLiteral("World"));
    engine::PhysicsWorld::attach(world);
    zvtest::tree().root()->add_child(world);
    dispatcher = new ClickDispatcher();
    world->add_child(dispatcher);
    dispatcher->clock = [this] { return now; };
  }
  void TearDown() override {
    world->queue_free();
    zvtest::pump_frames(1);
  }
  // Adds the block to the fixture's map and hands the whole map over again, so blocks made earlier
  // stay known unless the test cleared the map. Angles are in radians.
  MeshNode* block(const QString& id, const vec3& pos, const vec3& size = vec3(1.0f), const vec3& rot = vec3(0.0f)) {
    MeshNode* b = WorldBuilder::build_block(world, {{"Id", id},        {"Type", "Cube"},  {"X", pos.x},
                                                    {"Y", pos.y},      {"Z", pos.z},      {"SizeX", size.x},
                                                    {"SizeY", size.y}, {"SizeZ", size.z}, {"RotX", rot.x},
                                                    {"RotY", rot.y},   {"RotZ", rot.z}});
    blocks.insert(id, QVariantMap{{"node", QVariant::fromValue<QObject*>(b)}});
    dispatcher->set_block_nodes(blocks);
    return b;
  }
  static QVariantMap player(const vec3& pos, const QString& who = QStringLiteral("client")) {
    return {{"pos", QVariant::fromValue(pos)}, {"who", who}};
  }
  // The ids to skip travel as the keys of a map, each with the value true.
  static QVariantMap mover(const QString& id, const QList<vec3>& samples, const QStringList& skip = {}) {
    QVariantList s;
    for (const vec3& p : samples) s.append(QVariant::fromValue(p));
    QVariantMap k;
    for (const QString& b : skip) k.insert(b, true);
    return {{"id", id}, {"samples", s}, {"skip", k}};
  }
  // One frame at the given clock time.
  void frame(qint64 at, const QVariantList& players, const QVariantList& movers = {}) {
    // The time is set first, because the dispatcher reads the clock during the update.
    now = at;
    dispatcher->update_touches_all(players, movers);
  }

  engine::Node3D* world = nullptr;
  ClickDispatcher* dispatcher = nullptr;
  QVariantMap blocks;
  qint64 now = 0;
};

}  // namespace

TEST_F(TouchTest, PlayerReachGrowsWithTheBlockAndFollowsItsTurn) {
  struct Case {
    const char* what;
    vec3 size;
    vec3 rot;
    vec3 player;
    bool inside;
  };
  // Cases just inside and just outside bracket each limit. Sideways it is 1.2 for a block 1 wide
  // and 8.85 for one 10 wide, so it grows by 0.85 for each unit of width: 1.2 + 9 * 0.85 = 8.85.
  // Up and down it is 2.3, which is the 1.4 named in the cases plus 0.9 from the player's position
  // to the head or feet sample.
  const Case cases[] = {
      {"unit block, side sample within 0.85", vec3(1), vec3(0), vec3(1.19f, 0, 0), true},
      {"unit block, just out of reach", vec3(1), vec3(0), vec3(1.21f, 0, 0), false},
      {"unit block from -x", vec3(1), vec3(0), vec3(-1.19f, 0, 0), true},
      {"unit block from +z", vec3(1), vec3(0), vec3(0, 0, 1.19f), true},
      {"unit block from -z, out of reach", vec3(1), vec3(0), vec3(0, 0, -1.21f), false},
      {"unit block from -z", vec3(1), vec3(0), vec3(0, 0, -1.19f), true},
      {"below: the head sample reaches 0.5 + 0.9 up", vec3(1), vec3(0), vec3(0, -2.29f, 0), true},
      {"scaled 10 x 1 x 10 reaches 8.85", vec3(10, 1, 10), vec3(0), vec3(8.84f, 0, 0), true},
      {"scaled 10 x 1 x 10, beyond 8.85", vec3(10, 1, 10), vec3(0), vec3(8.86f, 0, 0), false},
      {"above: the feet sample reaches 0.5 + 0.9 down", vec3(1), vec3(0), vec3(0, 2.29f, 0), true},
      {"above, out of reach", vec3(1), vec3(0), vec3(0, 2.31f, 0), false},
      {"long block turned a quarter about y reaches along z", vec3(6, 1, 1), vec3(0, float(M_PI / 2), 0),
       vec3(0, 0, 3.6f), true},
      {"long block turned: no longer along x", vec3(6, 1, 1), vec3(0, float(M_PI / 2), 0), vec3(3.6f, 0, 0), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new id, a new player name and a time ten seconds later keep the touch state of one case
    // out of the next. Clearing the map takes the old block out of the test, though its node stays
    // in the world.
    const QString id = QString::number(++n);
    blocks.clear();
    block(id, vec3(0), c.size, c.rot);
    Events ev(dispatcher);
    frame(n * 10000, {player(c.player, QStringLiteral("p") + id)});
    EXPECT_EQ(ev.touched.size(), c.inside ? 1 : 0) << c.what;
  }
}

TEST_F(TouchTest, StayingRepeatsEveryHalfSecondAndReentryTouchesAgain) {
  block("b", vec3(0));
  Events ev(dispatcher);
  const QStringList& touched = ev.touched;
  const QList<QStringList>& by = ev.by;
  // Entering is reported once as touched. The player signal comes at 0, 500 and 1000, each time
  // for the name and then for "any", which makes 3 * 2 = 6.
  for (qint64 t = 0; t <= 1200; t += 100) frame(t, {player(vec3(0))});
  EXPECT_EQ(touched.count(), 1);
  ASSERT_EQ(by.count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(by[i][0], "b");
    EXPECT_EQ(by[i][1], i % 2 == 0 ? "client" : "any");
  }
  frame(1300, {player(vec3(5, 0, 0))});
  // Only 400 ms after the last repeat, yet it reports at once: leaving ended the pair's state, so
  // the half-second wait does not carry over.
  frame(1400, {player(vec3(0))});
  EXPECT_EQ(touched.count(), 2);
  EXPECT_EQ(by.count(), 8);
  // An empty name is the local player.
  frame(1500, {player(vec3(0), QString())});
  // Taken as another player, the unnamed one would have added two entries. As the same one it is
  // still inside the wait that began at 1400.
  EXPECT_EQ(by.count(), 8);
}

TEST_F(TouchTest, PairKeysKeepNamesAndIdsApart) {
  // The key begins with the length of the name. Without it both pairs would read "a123" and share
  // one state.
  EXPECT_EQ(ClickDispatcher::pair_key("a1", "23"), "2:a123");
  EXPECT_EQ(ClickDispatcher::pair_key("a12", "3"), "3:a123");
  block("23", vec3(0));
  block("3", vec3(20, 0, 0));
  Events ev(dispatcher);
  const QStringList& touched = ev.touched;
  frame(0, {player(vec3(0), "a1"), player(vec3(20, 0, 0), "a12")});
  ASSERT_EQ(touched.count(), 2);
  // a1 walks off "23" while a12 stays on "3": a12's state must not end with a1's.
  frame(100, {player(vec3(50, 0, 0), "a1"), player(vec3(20, 0, 0), "a12")});
  frame(200, {player(vec3(0), "a1"), player(vec3(20, 0, 0), "a12")});
  // Two touches from the first frame and one from a1 coming back; a12 never left, so it adds none.
  ASSERT_EQ(touched.count(), 3);
  EXPECT_EQ(touched.last(), "23");
}

TEST_F(TouchTest, VehiclesReArmAfterTwoSecondsAndSkipTheirOwnBlocks) {
  block("station", vec3(0));
  block("own", vec3(30, 0, 0));
  Events ev(dispatcher);
  const QList<QStringList>& spy = ev.bodies;
  // The first sample is over the station. The second lies in the vehicle's own block, which would
  // be reported too if it were not in the skip list.
  const QVariantMap on = mover("train", {vec3(0, 2.5f, 0), vec3(30, 0, 0)}, {"own"});
  const QVariantMap off = mover("train", {vec3(60, 0, 0)}, {"own"});
  frame(0, {}, {on});
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0], "station");
  EXPECT_EQ(spy[0][1], "train");
  frame(100, {}, {on});  // staying
  frame(500, {}, {off});
  frame(1500, {}, {on});  // back within 2 s of the last one
  EXPECT_EQ(spy.count(), 1);
  frame(1600, {}, {off});
  // The wait runs from the last report, at 0, so 2100 is late enough. Had the silent return at
  // 1500 restarted it, only 600 ms would have passed and the count would stay at 1.
  frame(2100, {}, {on});
  EXPECT_EQ(spy.count(), 2);
  // Entries without an id or samples are passed over.
  frame(9000, {}, {mover("", {vec3(0)}), mover("x", {}), QVariant(5)});
  // By 9000 the two-second wait is long over and a sample at the origin lies in the station, so it
  // is the passing over that keeps the count at 2.
  EXPECT_EQ(spy.count(), 2);
}

TEST_F(TouchTest, OnlyBlocksWithAnEntryAreTested) {
  // A detector's block without an entry in the block-node map is not tested,
  // nor is an entry whose node is no mesh node.
  auto* d = new ClickDetectorNode();
  world->add_child(d);
  dispatcher->register_detector("ghost", d);
  blocks.insert("plain", QVariantMap{{"node", QVariant::fromValue<QObject*>(d)}});
  dispatcher->set_block_nodes(blocks);
  Events ev(dispatcher);
  const QStringList& spy = ev.touched;
  frame(0, {player(vec3(0))}, {mover("m", {vec3(0)})});
  EXPECT_EQ(spy.count(), 0);
  // Registered ids come first, then the rest of the map.
  block("late", vec3(0));
  // A QVariantMap is sorted by key, so "early" would come before "late" by the map alone.
  // Registration is what puts "late" first.
  dispatcher->register_detector("late", d);
  block("early", vec3(0));
  frame(100, {player(vec3(0))});
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy[0], "late");
  EXPECT_EQ(spy[1], "early");
}

TEST_F(TouchTest, TheOlderEntryTestsTheLocalPlayer) {
  MeshNode* b = block("b", vec3(0));
  Events ev(dispatcher);
  const QList<QStringList>& spy = ev.by;
  // This call takes a bare position and the block map itself, with no player name, and still
  // reports under "client" and then "any".
  dispatcher->update_touches(vec3(0), QVariantMap{{"b", QVariantMap{{"node", QVariant::fromValue<QObject*>(b)}}}});
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy[0][1], "client");
}

TEST_F(TouchTest, BlocksAreTestedWhereTheyAreNow) {
  // Moved by itself, moved with its model, grown past a grid cell, deleted:
  // each is tested at its place of this frame, not where it was first seen.
  MeshNode* a = block("a", vec3(0));
  auto* model = new engine::Node3D(QStringLiteral("Model"));
  world->add_child(model);
  MeshNode* m = WorldBuilder::build_block(model, {{"Id", "m"}, {"Type", "Cube"}, {"X", 200.0}, {"Y", 0.0}, {"Z", 0.0}});
  blocks.insert("m", QVariantMap{{"node", QVariant::fromValue<QObject*>(m)}});
  dispatcher->set_block_nodes(blocks);
  Events ev(dispatcher);
  frame(0, {player(vec3(0))});
  ASSERT_EQ(ev.touched, QStringList({"a"}));
  a->set_position(vec3(50, 0, 0));
  // The player has not moved, but the block has. This frame ends the touch, so that the next one
  // counts as a new entry.
  frame(100, {player(vec3(0))});
  frame(200, {player(vec3(50, 0, 0))});
  EXPECT_EQ(ev.touched, QStringList({"a", "a"}));  // left at 0, touched again at 50
  model->set_position(vec3(-190, 0, 30));          // m is now at (10, 0, 30)
  // A name not used before makes this a first touch, whatever state the earlier players are in.
  frame(300, {player(vec3(10, 0, 30), "p2")});
  EXPECT_EQ(ev.touched.last(), "m");
  // Grown to 40 wide: its faces are 20 from its centre, beyond one cell.
  a->set_scale(vec3(40, 1, 1));
  // The block's centre is at 50 and its face at 70, so the player stands half a unit outside the
  // face but more than 20 from the centre.
  frame(400, {player(vec3(70.5f, 0, 0), "p3")});
  EXPECT_EQ(ev.touched.last(), "a");
  const int before = int(ev.touched.size());
  // The node goes while its entry is still in the block map. In the next frame p4 stands where it
  // was and must get nothing, so p5 on "m" accounts for the single new touch.
  delete a;
  frame(500, {player(vec3(70.5f, 0, 0), "p4"), player(vec3(10, 0, 30), "p5")});
  EXPECT_EQ(ev.touched.size(), before + 1);
  EXPECT_EQ(ev.touched.last(), "m");
}

TEST(TouchGridTest, QueriesReturnEveryNearbyEntryOnceInOrder) {
  // Against the brute-force answer over moves, removals, large and far
  // entries: a query may return more, never less.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-60.0f, 60.0f), reach(0.1f, 6.0f), big(8.5f, 40.0f);
  TouchGrid grid;
  std::vector<glm::vec4> spheres(400);
  std::vector<bool> placed(spheres.size(), false);
  // Places an entry or moves one already placed, and records the same sphere for the comparison.
  // Every 37th is large and every 101st lies far out; entry 0 is both, and the far sphere wins
  // because it is written last.
  auto put = [&](size_t i) {
    const bool large = i % 37 == 0;
    spheres[i] = glm::vec4(pos(rng), pos(rng) * 0.2f, pos(rng), large ? big(rng) : reach(rng));
    if (i % 101 == 0) spheres[i] = glm::vec4(1e9f, 0, 0, 1.0f);  // far out
    grid.place(int(i), spheres[i]);
    placed[i] = true;
  };
  for (size_t i = 0; i < spheres.size(); ++i) put(i);
  for (int round = 0; round < 30; ++round) {
    for (int k = 0; k < 20; ++k) {
      const size_t i = size_t(rng() % spheres.size());
      // About one pick in four removes. The entry may already be gone, so removing twice has to be
      // harmless.
      if (rng() % 4 == 0) {
        grid.remove(int(i));
        placed[i] = false;
      } else {
        put(i);
      }
    }
    for (int q = 0; q < 20; ++q) {
      const glm::vec3 c(pos(rng), pos(rng) * 0.2f, pos(rng));
      // Four of the twenty queries use the wide radius, the others a small one.
      const float r = q % 5 == 0 ? 30.0f : 0.9f;
      std::vector<int> got;
      grid.query(c, r, got);
      ASSERT_TRUE(std::is_sorted(got.begin(), got.end()));
      // In a sorted list equal entries are neighbours, so this proves there are no duplicates. The
      // order also matters to the binary search below.
      ASSERT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end());
      for (size_t i = 0; i < spheres.size(); ++i) {
        // Two spheres meet when their centres are no further apart than the sum of their radii.
        const bool near = glm::distance(c, glm::vec3(spheres[i])) <= r + spheres[i].w;
        const bool found = std::binary_search(got.begin(), got.end(), int(i));
        // The two checks differ on purpose: a placed entry that is not near may be returned or
        // not, but a removed one must never appear.
        if (placed[i] && near) ASSERT_TRUE(found) << "entry " << i << " round " << round;
        if (!placed[i]) ASSERT_FALSE(found) << "removed entry " << i;
      }
    }
  }
  // Nothing placed, or a query at no finite place: nothing found.
  std::vector<int> got;
  TouchGrid().query(glm::vec3(0), 5.0f, got);
  grid.clear();
  grid.query(glm::vec3(NAN, 0, 0), 1.0f, got);
  EXPECT_TRUE(got.empty());
}
