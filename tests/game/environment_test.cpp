#include "engine/physics/physics_world.h"
#include "engine/physics/static_body.h"
#include "engine/scene/world_environment.h"
#include "game/sun_pose.h"
#include "game_fixture.h"
#include "shell/settings.h"

using engine::vec3;

namespace {
vec3 toward_sun(const engine::DirectionalLight* sun) { return glm::normalize(sun->global_transform().basis[2]); }
}  // namespace

// Sun direction, energy and shadows for an hour, as the scene's sun shows them.
TEST_F(GameSceneTest, SunFollowsTheHour) {
  GameRoot* r = open();
  ASSERT_TRUE(r);
  engine::DirectionalLight* sun = r->sun();
  ASSERT_TRUE(sun);
  const struct {
    double hour;
    vec3 toward;
    double energy;
    bool shadow;
  } cases[] = {
      {8.0, {0.354f, 0.707f, 0.612f}, 0.75, true},  {6.0, {0.0f, 0.0f, 1.0f}, 0.05, true},
      {12.0, {0.0f, 1.0f, 0.0f}, 1.45, true},       {18.0, {0.0f, 0.0f, -1.0f}, 0.05, true},
      {30.0, {0.0f, -1.0f, 0.0f}, 0.05, false},     {-3.0, {0.0f, -1.0f, 0.0f}, 0.05, false},
      {5.5, {-0.1278f, -0.2036f, 0.9707f}, 0.05, false}, {6.5, {0.1278f, 0.2036f, 0.9707f}, 0.2327, true},
  };
  for (const auto& c : cases) {
    r->set_time_of_day(c.hour);
    const vec3 got = toward_sun(sun);
    EXPECT_NEAR(got.x, c.toward.x, 2e-3) << c.hour;
    EXPECT_NEAR(got.y, c.toward.y, 2e-3) << c.hour;
    EXPECT_NEAR(got.z, c.toward.z, 2e-3) << c.hour;
    EXPECT_NEAR(sun->energy(), c.energy, 1e-3) << c.hour;
    EXPECT_EQ(sun->shadow_enabled(), c.shadow) << c.hour;
  }
}

TEST(SunPose, ElevationAndAzimuth) {
  const SunPose p = SunPose::for_hour(15.0);
  EXPECT_NEAR(p.elevation_deg, 63.64, 0.01);
  EXPECT_NEAR(p.azimuth_deg, 135.0, 1e-9);
  EXPECT_DOUBLE_EQ(SunPose::for_hour(30.0).hour, 24.0);
  EXPECT_DOUBLE_EQ(SunPose::for_hour(-3.0).hour, 0.0);
  EXPECT_FALSE(SunPose::for_hour(8.0).casts_shadow(false));
}

// A world's own hour: time 15 poses the sun; an empty or odd record keeps 8 o'clock.
TEST_F(GameSceneTest, WorldLightingSetsTheHourOnlyWithATime) {
  const struct {
    const char* name;
    QVariant lighting;
    double elevation;
  } cases[] = {
      {"noon_ish", QVariantMap{{"time", 15}}, 63.64},
      {"empty", QVariantMap(), 45.0},
      {"not_a_record", QVariantList{15}, 45.0},
      {"no_number", QVariantMap{{"time", "late"}}, 45.0},
      {"too_late", QVariantMap{{"time", 99}}, -90.0},
  };
  for (const auto& c : cases) {
    play_file(write_world(QString::fromLatin1(c.name) + ".json", QVariantMap{{"blocks", QVariantList()}, {"lighting", c.lighting}}));
    GameRoot* r = open();
    ASSERT_TRUE(r) << c.name;
    const double e = glm::degrees(std::asin(double(toward_sun(r->sun()).y)));
    EXPECT_NEAR(e, c.elevation, 0.05) << c.name;
    EXPECT_EQ(r->world_lighting().isEmpty(), c.elevation == 45.0) << c.name;
  }
  EXPECT_TRUE(console.has(QStringLiteral("🌗 World lighting applied: 24h")));
}

TEST_F(GameSceneTest, WithoutSunTheHourChangesNothing) {
  GameRoot* r = open();
  ASSERT_TRUE(r);
  delete r->sun();
  engine::WorldEnvironment* env = r->environment_node();
  ASSERT_TRUE(env);
  const auto before = env->environment();
  const float ambient = before->ambient_light_energy;
  r->set_time_of_day(0.0);
  r->apply_world_lighting(QVariantMap{{"time", 22}});
  EXPECT_EQ(env->environment(), before);
  EXPECT_FLOAT_EQ(env->environment()->ambient_light_energy, ambient);
}

// The safety ground is invisible, on the world layer, with its top face at height 0.
TEST_F(GameSceneTest, SafetyGroundCatchesRaysAtHeightZero) {
  play_file(write_world("void.json", QVariantMap{{"blocks", QVariantList()}}));
  GameRoot* r = open();
  ASSERT_TRUE(r);
  auto* ground = qobject_cast<engine::StaticBody*>(r->find_child(QString::fromLatin1(GameRoot::SAFETY_GROUND_NODE), false));
  ASSERT_TRUE(ground);
  EXPECT_EQ(ground->collision_layer(), 1u);
  EXPECT_EQ(r->render_scene()->mesh_count(), 0);
  engine::PhysicsWorld* physics = engine::PhysicsWorld::find(r);
  ASSERT_TRUE(physics);
  for (const vec3 at : {vec3(0.0f), vec3(199.0f, 0.0f, -199.0f), vec3(-150.0f, 0.0f, 120.0f)}) {
    engine::RayQuery q;
    q.from = at + vec3(0.0f, 50.0f, 0.0f);
    q.to = at - vec3(0.0f, 50.0f, 0.0f);
    q.collision_mask = 1;
    const auto hit = physics->intersect_ray(q);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->position.y, 0.0f, 1e-3);
  }
}
