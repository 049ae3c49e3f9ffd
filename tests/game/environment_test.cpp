/*
 * Opens the real game scene and checks what the hour of day does to the sun, the sky environment
 * and the day cycle, plus the ground that lies under an empty world. Hours reach the scene in
 * three ways: set directly, advanced by pumped frames, or read from the lighting record of a world
 * file. Tests that need a world write it and name it in the session before open(), because the
 * scene takes its inputs when it is created. Results are read back from the live nodes, mainly as
 * the direction towards the sun.
 */
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body.h"
#include "engine/scene/world_environment.h"
#include "engine/scene/mesh_node.h"
#include "game_fixture.h"
#include "shell/settings.h"
#include "world/atmosphere.h"
#include "world/day_cycle.h"

using engine::vec3;

namespace {
// A directional light shines along its own -Z, so the third basis column, +Z, points back to the
// sun. Normalizing keeps a scaled transform from skewing the angles.
vec3 toward_sun(const engine::DirectionalLight* sun) { return glm::normalize(sun->global_transform().basis[2]); }
}  // namespace

// Sun direction, energy, shadows and the night blend for an hour, as the scene shows them.
TEST_F(GameSceneTest, SunFollowsTheHour) {
  GameRoot* r = open();
  ASSERT_TRUE(r);
  engine::DirectionalLight* sun = r->sun();
  ASSERT_TRUE(sun);
  // Taken once, before the loop, so that each hour can be checked against the same object: a
  // change of hour must alter this environment and not swap in another.
  const engine::EnvironmentPtr env = r->environment_node()->environment();
  ASSERT_TRUE(env && env->sky);
  // The energies fit 0.05 + 1.4 · E/90° with E floored at 0: at 15 h, E = 63.64° gives 0.05 + 1.4
  // · 0.707 = 1.04. Out-of-range hours are clamped, not wrapped: 30 counts as 24 and -3 as 0, both
  // with the sun straight down, whereas wrapping 30 to 6 would put it on the horizon. Shadows are
  // still on at the horizon (6 and 18 h) and off below it (5.5 h).
  const struct {
    double hour;
    vec3 toward;
    double energy;
    bool shadow;
    double blend;
  } cases[] = {
      {8.0, {0.354f, 0.707f, 0.612f}, 0.75, true, 0.0},      {6.0, {0.0f, 0.0f, 1.0f}, 0.05, true, 0.526},
      {12.0, {0.0f, 1.0f, 0.0f}, 1.45, true, 0.0},           {15.0, {0.3143f, 0.8961f, -0.3143f}, 1.04, true, 0.0},           {18.0, {0.0f, 0.0f, -1.0f}, 0.05, true, 0.526},
      {30.0, {0.0f, -1.0f, 0.0f}, 0.05, false, 1.0},         {-3.0, {0.0f, -1.0f, 0.0f}, 0.05, false, 1.0},
      {5.5, {-0.1278f, -0.2036f, 0.9707f}, 0.05, false, 0.87}, {6.5, {0.1278f, 0.2036f, 0.9707f}, 0.2327, true, 0.18},
  };
  for (const auto& c : cases) {
    r->set_time_of_day(c.hour);
    const vec3 got = toward_sun(sun);
    EXPECT_NEAR(got.x, c.toward.x, 2e-3) << c.hour;
    EXPECT_NEAR(got.y, c.toward.y, 2e-3) << c.hour;
    EXPECT_NEAR(got.z, c.toward.z, 2e-3) << c.hour;
    EXPECT_NEAR(sun->energy(), c.energy, 1e-3) << c.hour;
    EXPECT_EQ(sun->shadow_enabled(), c.shadow) << c.hour;
    // Blended in place, to what a fresh environment of that blend shows.
    EXPECT_EQ(r->environment_node()->environment(), env) << c.hour;
    // The blends in the table are rounded, which is why the ambient values below get a tolerance
    // of 2e-3.
    const engine::EnvironmentPtr want = Atmosphere::build_environment_blend(c.blend);
    EXPECT_NEAR(env->ambient_light_energy, want->ambient_light_energy, 2e-3) << c.hour;
    EXPECT_NEAR(env->ambient_light_color.r, want->ambient_light_color.r, 2e-3) << c.hour;
  }
}

TEST_F(GameSceneTest, DayCycleRunsOnlyWhenTheSettingSaysSo) {
  GameRoot* r = open();
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->day_cycle());
  EXPECT_TRUE(r->day_cycle()->paused());
  // 600 frames are 10 s, which would move a running clock on by one hour, so an unchanged 8.0
  // proves the pause.
  zvtest::pump_frames(600);
  EXPECT_DOUBLE_EQ(r->day_cycle()->hour(), 8.0);

  // Running, the world's hour goes on from its own time: an hour every 10 s of a 240 s day.
  Settings::set_day_cycle(true);
  play_file(write_world("dusk.json", QVariantMap{{"blocks", QVariantList()}, {"lighting", QVariantMap{{"time", 15}}}}));
  r = open();
  // Reset before the assertion, so that a failed open cannot leave the setting on for later tests.
  // The scene already open keeps running, as the hour below shows.
  Settings::set_day_cycle(false);
  ASSERT_TRUE(r);
  EXPECT_TRUE(console.has(QStringLiteral("🌅 [Game] DayCycle ready: paused=false, length=240s")));
  zvtest::pump_frames(600);
  // 15 h plus 10 s at 10 s an hour gives 16. The margin of 0.02 h is 0.2 s, or 12 frames, enough
  // for the extra frame that open() runs.
  EXPECT_NEAR(r->day_cycle()->hour(), 16.0, 0.02);
  // The sun follows the running hour: its height is sin E, with E = 90° · sin(π (h − 6) / 12).
  const double h = r->day_cycle()->hour();
  EXPECT_NEAR(toward_sun(r->sun()).y, std::sin(engine::PI / 2.0 * std::sin(engine::PI * (h - 6.0) / 12.0)), 0.01);
}

// A world's own hour: time 15 poses the sun; an empty or odd record keeps 8 o'clock.
TEST_F(GameSceneTest, WorldLightingSetsTheHourOnlyWithATime) {
  const struct {
    const char* name;
    QVariant lighting;
    // Degrees above the horizon. 45 is the height at 8 o'clock, so in this table it also marks the
    // records that are ignored.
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
    // Hour 15 gives 90° · sin(135°) = 63.64°. Hour 99 is held at 24, where the sine is -1 and the
    // sun stands at -90°.
    const double e = glm::degrees(std::asin(double(toward_sun(r->sun()).y)));
    EXPECT_NEAR(e, c.elevation, 0.05) << c.name;
    // An ignored record is not kept either: world_lighting() is empty even for the map whose time
    // is a word.
    EXPECT_EQ(r->world_lighting().isEmpty(), c.elevation == 45.0) << c.name;
  }
  // The line comes from the last case and shows the clamped hour, 24, not the 99 in the file.
  EXPECT_TRUE(console.has(QStringLiteral("🌗 World lighting applied: 24h")));
}

TEST_F(GameSceneTest, WithoutSunTheHourChangesNothing) {
  GameRoot* r = open();
  ASSERT_TRUE(r);
  // Deleting the light leaves the scene without a sun, and both ways of setting the hour must cope
  // with that.
  delete r->sun();
  engine::WorldEnvironment* env = r->environment_node();
  ASSERT_TRUE(env);
  const auto before = env->environment();
  // Copied out as a number because blending works in place: the pointer comparison alone would
  // still pass if the shared environment had been altered.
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
  // Nothing is drawn but the player's avatar.
  ASSERT_TRUE(r->player);
  int avatar_meshes = 0;
  for (engine::Node* n : r->player->find_children(QStringLiteral("*"), true)) avatar_meshes += qobject_cast<engine::MeshNode*>(n) ? 1 : 0;
  // Guards the next check, which would also hold as 0 == 0 if the avatar had no meshes. With no
  // blocks in the world, any surplus mesh would have to come from something like the ground.
  EXPECT_GT(avatar_meshes, 0);
  EXPECT_EQ(r->render_scene()->mesh_count(), avatar_meshes);
  engine::PhysicsWorld* physics = engine::PhysicsWorld::find(r);
  ASSERT_TRUE(physics);
  // The middle, a spot near a corner and one off to the side: the ground has to reach at least 199
  // units from the origin along x and z.
  for (const vec3 at : {vec3(0.0f), vec3(199.0f, 0.0f, -199.0f), vec3(-150.0f, 0.0f, 120.0f)}) {
    engine::RayQuery q;
    q.from = at + vec3(0.0f, 50.0f, 0.0f);
    q.to = at - vec3(0.0f, 50.0f, 0.0f);
    // Bit 1 is the layer the ground was found on above, so the ray tests the same layer.
    q.collision_mask = 1;
    const auto hit = physics->intersect_ray(q);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->position.y, 0.0f, 1e-3);
  }
}
