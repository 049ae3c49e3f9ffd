/*
 * Checks where a player enters the world: on the first SpawnBlock, otherwise on what a ray down
 * the origin meets, otherwise at a fixed fallback. Two tests call SpawnPoint directly; the scene
 * tests write a world file, open the game and compare the position at which the player entered.
 * That position is used because the player may already have fallen by the time the test looks.
 */
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "game/spawn_point.h"
#include "game_fixture.h"

using engine::vec3;

namespace {

// Ray hits carry the colliders' small margins.
void expect_near(const vec3& got, const vec3& want, const char* what, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Where the player entered the scene (it may have fallen since).
vec3 spawned_at(GameRoot* r) { return r->player ? r->player->spawn_position() : vec3(-999.0f); }

QVariantMap pad(const QString& id, double x, double y, double z, double size_y = 1.0) {
  QVariantMap b{{"Id", id}, {"Type", "SpawnBlock"}, {"X", x}, {"Y", y}, {"Z", z}, {"SizeX", 4.0}, {"SizeY", size_y}, {"SizeZ", 4.0}};
  return b;
}

}  // namespace

TEST(SpawnPoint, CenterLiftFallsBackToTheDefaultFootOffset) {
  EXPECT_DOUBLE_EQ(SpawnPoint::center_lift(0.0), 0.8);
  EXPECT_DOUBLE_EQ(SpawnPoint::center_lift(-1.0), 0.8);
  // A positive offset gains 0.05, so 1.2 becomes 1.25. Zero and negative values do not go through
  // that sum but give 0.8.
  EXPECT_DOUBLE_EQ(SpawnPoint::center_lift(1.2), 1.25);
}

TEST(SpawnPoint, NoWorldAndNoPhysicsGivesTheFallback) {
  const SpawnPoint s = SpawnPoint::choose(nullptr, nullptr, 0.8);
  expect_near(s.point, SpawnPoint::FALLBACK, "fallback");
  EXPECT_FALSE(s.pad);
}

TEST_F(GameSceneTest, FirstBuiltPadWins) {
  // The floor comes first but is no pad. P2 is higher than p1 and equally far from the origin, so
  // only the order of the records can favour p1.
  play_file(write_world("pads.json", QVariantMap{{"blocks", QVariantList{block("floor", 0, -1, 0), pad("p1", 10, 2, -5),
                                                                         pad("p2", -10, 7, 5)}}}));
  GameRoot* r = open();
  ASSERT_TRUE(r);
  const QString line = console.first(QStringLiteral("🎮 Spawning on SpawnBlock: "));
  ASSERT_FALSE(line.isEmpty());
  engine::Node* first_pad = nullptr;
  // The node is looked up by its id because the spawn message carries the node's name, which need
  // not be the record's id.
  for (engine::Node* c : r->world_root()->children()) {
    if (c->get_meta("id").toString() == QLatin1String("p1")) first_pad = c;
  }
  ASSERT_TRUE(first_pad);
  EXPECT_EQ(line, QStringLiteral("🎮 Spawning on SpawnBlock: ") + first_pad->name());
  // A pad at its own thickness: half of 0.1 above the centre, plus the lift.
  expect_near(spawned_at(r), vec3(10.0f, 2.0f + 0.1f * 0.5f * 0.1f + 0.75f, -5.0f), "pad");
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Player spawned at: (10, 2.755, -5) (center lift 0.75)")));
}

TEST_F(GameSceneTest, TallPadLiftsBySeveralThicknesses) {
  play_file(write_world("tall.json", QVariantMap{{"blocks", QVariantList{pad("p", 1, 3, 1, 3.0)}}}));
  GameRoot* r = open();
  ASSERT_TRUE(r);
  // A SizeY of 3 adds 0.15, giving 3 + 0.15 + 0.75 = 3.9. The default SizeY of 1 adds 0.005 in the
  // test above, not a third of 0.15, so the two sizes do not scale evenly.
  expect_near(spawned_at(r), vec3(1.0f, 3.0f + 0.15f + 0.75f, 1.0f), "tall pad");
}

// Without a pad the ray down the origin decides: a block there, else the safety ground.
TEST_F(GameSceneTest, WithoutPadTheSpawnLandsOnWhatIsUnderTheOrigin) {
  // The tower's centre is at 10 and its height is 4, so its top is at 12 and the player at 12.75.
  // The block at (5, 10, 5) is missed by the ray, which leaves the ground at 0 and the player at
  // 0.75.
  const struct {
    const char* name;
    QVariantList blocks;
    vec3 want;
  } cases[] = {
      {"empty", QVariantList(), vec3(0.0f, 0.75f, 0.0f)},
      {"tower", QVariantList{QVariantMap{{"Id", "t"}, {"Y", 10.0}, {"SizeY", 4.0}}}, vec3(0.0f, 12.75f, 0.0f)},
      {"off_origin", QVariantList{block("o", 5, 10, 5)}, vec3(0.0f, 0.75f, 0.0f)},
  };
  for (const auto& c : cases) {
    play_file(write_world(QString::fromLatin1(c.name) + ".json", QVariantMap{{"blocks", c.blocks}}));
    GameRoot* r = open();
    ASSERT_TRUE(r) << c.name;
    // The wider tolerance leaves room for the collider margins in a ray hit.
    expect_near(spawned_at(r), c.want, c.name, 0.01f);
    EXPECT_FALSE(console.has(QStringLiteral("Spawning on SpawnBlock"))) << c.name;
  }
}

// A respawn looks again at the world as it stands.
TEST_F(GameSceneTest, RespawnSearchesTheWorldAgain) {
  play_file(write_world("respawn.json", QVariantMap{{"blocks", QVariantList()}}));
  GameRoot* r = open();
  ASSERT_TRUE(r);
  expect_near(spawned_at(r), vec3(0.0f, 0.75f, 0.0f), "first");
  // The pad is built straight into the running world without a reload, so only a fresh search at
  // the respawn can find it. The height is 4 + 0.005 + 0.75 = 4.755.
  WorldBuilder::build_world_from_data(r->world_root(), QVariantList{pad("late", -3, 4, 2)});
  r->request_respawn();
  zvtest::pump_frames(1);
  expect_near(spawned_at(r), vec3(-3.0f, 4.0f + 0.005f + 0.75f, 2.0f), "after respawn");
}

// The spawned player sits under the scene root and sees through its own camera.
TEST_F(GameSceneTest, SpawnedPlayerShowsTheScene) {
  play_file(write_world("look.json", QVariantMap{{"blocks", QVariantList()}}));
  GameRoot* r = open();
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->player);
  EXPECT_EQ(r->player->parent_node(), r);
  engine::Camera3D* cam = r->player->camera();
  ASSERT_TRUE(cam);
  EXPECT_TRUE(cam->is_current());
  // The camera is a child of the root beside the player, not below it.
  EXPECT_EQ(cam->parent_node(), r);
}
