// Moving bodies: which blocks stand for a mover, who hears its collisions,
// where its samples lie, and the "Touched" event.

#include "game/mover_descriptors.h"
#include "scripts_fixture.h"
#include "world/click_dispatcher.h"

#include <algorithm>

namespace {
constexpr float HALF_PI = 1.5707963f;

// Keys in more replace the defaults, because QVariantMap::insert overwrites an existing key, while
// a new key such as Enabled is simply added. Speed and Force stay 0 unless a caller gives them.
QVariantMap mover(const QString& id, const QString& parent, const QVariantMap& more = {}) {
  QVariantMap e{{"Id", id}, {"Type", "PhysicsMove"}, {"ParentId", parent}, {"Speed", 0}, {"Force", 0}};
  for (auto it = more.constBegin(); it != more.constEnd(); ++it) e.insert(it.key(), it.value());
  return e;
}
}  // namespace

TEST_F(ScriptSceneTest, MoverSamplesRunAlongTheLongAxisEndToEnd) {
  QVariantMap turned = brick("turned", {0, 1, 20}, {1, 1, 10});
  // The angle is in radians. A quarter turn carries the local end (0, 0, -5) to (-5, 0, 0), so the
  // first sample is expected at x = -5 and the last at x = 5.
  turned.insert("rot_y", HALF_PI);
  GameRoot* r = play({brick("ten", {0, 1, 0}, {1, 1, 10}), brick("forty", {10, 1, 0}, {1, 1, 40}),
                      brick("small", {20, 1, 0}, {0.5f, 0.5f, 0.5f}), brick("wide", {30, 1, 0}, {10, 1, 2}), turned,
                      brick("whole", {40, 1, 0}, {1, 1, 24})});
  ASSERT_TRUE(r);
  // The expected counts fit steps of 0.8 along the long side: 10 / 0.8 = 12.5 goes up to 13, 24 /
  // 0.8 is 30, but 40 / 0.8 = 50 is held to 33. The block of 0.5 gets one sample at its centre
  // instead of two ends.
  struct Case {
    const char* block;
    int count;
    engine::vec3 first, last;
  } cases[] = {
      {"ten", 13, {0, 1, -5}, {0, 1, 5}},
      {"forty", 33, {10, 1, -20}, {10, 1, 20}},
      {"small", 1, {20, 1, 0}, {20, 1, 0}},
      {"wide", 13, {25, 1, 0}, {35, 1, 0}},   // longer along X in world size
      {"turned", 13, {-5, 1, 20}, {5, 1, 20}},  // its own Z, turned onto world X
      {"whole", 30, {40, 1, -12}, {40, 1, 12}},  // exactly 30 steps long
  };
  for (const Case& c : cases) {
    const QList<engine::vec3> s = MoverDescriptors::samples(*block_node(r, c.block));
    // A wrong count has to end the test here, since first() and last() must not be called on an
    // empty list.
    ASSERT_EQ(s.size(), c.count) << c.block;
    EXPECT_LT(glm::length(s.first() - c.first), 1e-4f) << c.block << " first (" << s.first().x << ", " << s.first().z << ")";
    EXPECT_LT(glm::length(s.last() - c.last), 1e-4f) << c.block << " last (" << s.last().x << ", " << s.last().z << ")";
  }
}

TEST_F(ScriptSceneTest, MoverDescriptorsFindTheNearestScriptedContainer) {
  QVariantMap sd = brick("sd", {0, 1, -4}, engine::vec3(1.0f), "train");
  sd.insert("name", "StationDetector_Front");
  QVariantMap rear = brick("rear", {0, 1, 4}, engine::vec3(1.0f), "train");
  rear.insert("name", "RearStationDetector");
  // This is the only script under lonely, so with it disabled pm4 has nobody to tell, although a
  // script record does name its parent.
  QVariantMap idle = script("idle", "", "lonely");
  idle.insert("Enabled", false);
  // Each mover stands for one case: pm1 is on a block whose model holds the script, pm2 on a cart
  // whose folder holds it, pm3 is disabled, pm5 has no parent, and pm6 is in a scripted folder
  // without a block.
  GameRoot* r = play({brick("car", {0, 1, 0}, {2, 2, 6}, "train"), brick("roof", {0, 3, 0}, engine::vec3(1.0f), "car"), sd, rear,
                      brick("small", {10, 1, 0}, engine::vec3(1.0f), "cart"), brick("big", {12, 1, 0}, {2, 2, 2}, "cart"),
                      brick("lonely", {20, 1, 0})},
                     {script("drive", "", "train"), script("depot_s", "", "depot"), script("empty_s", "", "emptyF"), idle},
                     {entity("train", "Model"), entity("depot", "Folder"), entity("cart", "Model", "depot"), entity("emptyF", "Folder"),
                      mover("pm1", "car"), mover("pm2", "cart"), mover("pm3", "car", {{"Enabled", false}}), mover("pm4", "lonely"),
                      mover("pm5", ""), mover("pm6", "emptyF")});
  ASSERT_TRUE(r);
  GameWorldHost* h = GameWorldHost::of(r);
  zvtest::pump_frames(2);
  ASSERT_TRUE(h->movers_built());
  const std::vector<MoverDescriptor>& d = h->mover_descriptors();
  ASSERT_EQ(d.size(), 2u) << "disabled, unscripted, parentless and blockless movers get none";
  EXPECT_EQ(d[0].id, "pm1");
  EXPECT_EQ(d[0].recipients, QStringList{"train"});
  QStringList nodes;
  for (const auto& n : d[0].nodes) nodes << n->get_meta("id").toString();
  EXPECT_EQ(nodes, QStringList({"sd", "rear", "car"})) << "the station detectors, then the body";
  // The skip set reaches below the direct children: roof hangs from car, not from train, and the
  // mover's own id is in it too.
  for (const char* id : {"train", "car", "roof", "sd", "pm1"}) EXPECT_TRUE(d[0].skip.contains(id)) << id;
  EXPECT_FALSE(d[0].skip.contains("lonely"));

  EXPECT_EQ(d[1].id, "pm2");
  EXPECT_EQ(d[1].recipients, QStringList{"depot"}) << "one level up from the cart";
  ASSERT_EQ(d[1].nodes.size(), 1);
  // Big has a volume of 8 against 1 for small and comes second in the records, so size and not
  // record order picks it.
  EXPECT_EQ(d[1].nodes[0]->get_meta("id").toString(), "big") << "the largest block stands for the body";
}

TEST_F(ScriptSceneTest, AMoversBodyTellsItsScriptWhatItRanIntoOncePerTwoSeconds) {
  // A station the car passes through without being pushed away.
  QVariantMap station = brick("station", {0, 1, 2}, engine::vec3(1.0f));
  station.insert("can_collide", false);
  GameRoot* r = play({brick("car", {0, 1, 0}, {2, 2, 6}, "train"), brick("seat", {0, 2.5f, 0}, engine::vec3(1.0f), "train"), station},
                     {script("drive", "function Touched(b) output.print('hit ' .. b.Name) end", "train")},
                     {entity("train", "Model"), mover("pm", "car"), entity("td", "TouchDetector", "station")});
  ASSERT_TRUE(r);
  qint64 now = 1000;
  // The lambda reads now by reference, so adding to now moves the dispatcher's time. While now
  // stands still, further frames of contact fall within the same instant.
  GameWorldHost::of(r)->dispatcher()->clock = [&now] { return now; };
  ASSERT_TRUE(zvtest::pump_until([&] { return console.has("[ZolLua] hit station"); }, 30));
  zvtest::pump_frames(3);
  EXPECT_EQ(console.lines.count("[ZolLua] hit station"), 1);
  EXPECT_FALSE(console.has("[ZolLua] hit seat")) << "never the mover's own blocks";
  EXPECT_FALSE(console.has("[ZolLua] hit car"));

  engine::MeshNode* station_node = block_node(r, "station");
  // The clock moves on while the station is far away, so the dispatcher sees no contact at the new
  // time until the station is back.
  auto leave_and_return = [&](qint64 later) {
    station_node->set_global_position({50, 1, 50});
    zvtest::pump_frames(2);
    now += later;
    station_node->set_global_position({0, 1, 2});
    zvtest::pump_frames(3);
  };
  leave_and_return(1000);
  EXPECT_EQ(console.lines.count("[ZolLua] hit station"), 1) << "the same pair within 2 s";
  // The clock now reads 3600, which is 2600 ms after the reported hit at 1000 but only 1600 ms
  // after the silent contact at 2000. A second line therefore shows that a silent contact does not
  // restart the two seconds.
  leave_and_return(1600);
  EXPECT_EQ(console.lines.count("[ZolLua] hit station"), 2);
}

TEST_F(ScriptSceneTest, AWorldWithoutScriptsBuildsNoMovers) {
  GameRoot* r = play({brick("car", {0, 1, 0}, {2, 2, 6}), brick("station", {0, 1, 2})}, {},
                     {mover("pm", "car"), entity("td", "TouchDetector", "station")});
  ASSERT_TRUE(r);
  zvtest::pump_frames(3);
  // The mover and the TouchDetector are both present, so the empty script list alone keeps the
  // movers from being built.
  EXPECT_FALSE(GameWorldHost::of(r)->movers_built());
  EXPECT_TRUE(GameWorldHost::of(r)->mover_descriptors().empty());
}
