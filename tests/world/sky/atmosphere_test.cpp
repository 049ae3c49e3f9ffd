/*
 * Checks the sky and sun helpers in three stages: plain functions of the hour (energy, night
 * blend, sun rotation), the environment and sky material written from a blend, and the sun and
 * moon discs written from a light's pose. The blend runs from 0 for day to 1 for night and is the
 * value that ties these stages together. Blending writes into an existing material, so tests keep
 * one material pointer and read it again after each call. The shadow preference is shared static
 * state, which tests that set it put back with nullptr. Lights live in the shared test tree and
 * are released by queue_free followed by one pumped frame.
 */
#include "engine/core/variant_util.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/procedural_sky_material.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/world_environment.h"
#include "support/console_capture.h"
#include "support/test_util.h"
#include "world/atmosphere.h"
#include "world/sky_mananger.h"
#include "world/sky_shader.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// A variant that does not hold a Color gives a default-constructed one here, so a misspelt
// parameter name shows up as a wrong colour and not as an error.
Color color_param(const ShaderMaterialPtr& m, const char* name) {
  return m->get_shader_parameter(QString::fromLatin1(name)).value<Color>();
}

// An invalid QVariant converts to 0.0. An expected value of 0 therefore says less than a non-zero
// one, and tests that care about absence ask has_shader_parameter instead.
double number_param(const ShaderMaterialPtr& m, const char* name) {
  return m->get_shader_parameter(QString::fromLatin1(name)).toDouble();
}

bool flag_param(const ShaderMaterialPtr& m, const char* name) {
  return m->get_shader_parameter(QString::fromLatin1(name)).toBool();
}

vec3 vec_param(const ShaderMaterialPtr& m, const char* name) {
  return m->get_shader_parameter(QString::fromLatin1(name)).value<vec3>();
}

// Returns null when the sky's material is of another kind, which is why callers that build a new
// environment assert on the result first. The environment must already have a sky, since env->sky
// is dereferenced unchecked.
ShaderMaterialPtr sky_shader_of(const EnvironmentPtr& env) {
  return std::dynamic_pointer_cast<ShaderMaterial>(env->sky->material);
}

// The channels get a tolerance because blended colours pass through float arithmetic. Alpha is
// held to 1 whatever want.a is, so a blend that also faded alpha would fail here.
void expect_color(const Color& got, const Color& want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 1e-4) << what;
  EXPECT_NEAR(got.g, want.g, 1e-4) << what;
  EXPECT_NEAR(got.b, want.b, 1e-4) << what;
  EXPECT_FLOAT_EQ(got.a, 1.0f) << what;
}

// Only the rotation changes. The blend is not derived from the light, so the disc tests pass it
// separately and can pair an hour with a blend that the clock itself would not produce.
void turn_sun_for_hour(DirectionalLight* sun, double h) { sun->set_rotation(Atmosphere::sun_rotation_for_hour(h)); }

}  // namespace

// Pins the three curves at matching hours before and after noon, plus both ends of the day. Night
// is half-open: 6 is already day while 18 is already night, although both have the same energy and
// blend.
TEST(Atmosphere, FunctionsOfTheHour) {
  struct Row {
    double hour, energy, blend;
    bool night;
  };
  // With s = sin(pi * (hour - 6) / 12), the energies fit 0.05 + 1.4 * max(0, s) and the blends fit
  // (0.2 - s) / 0.38 clamped to 0..1. At 6.5, s is 0.1305, giving 0.2327 and 0.1828. At 6, s is 0,
  // so the energy sits on its floor while the blend is 0.2 / 0.38 = 0.5263. Hours 0 and 24 must
  // agree so that midnight has no jump.
  const Row rows[] = {
      {0, 0.05, 1, true},           {24, 0.05, 1, true},         {5, 0.05, 1, true},
      {5.5, 0.05, 0.8698, true},    {6, 0.05, 0.5263, false},    {6.5, 0.2327, 0.1828, false},
      {7, 0.4123, 0, false},        {12, 1.45, 0, false},        {17.5, 0.2327, 0.1828, false},
      {18, 0.05, 0.5263, false},    {18.5, 0.05, 0.8698, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hour);
    EXPECT_NEAR(Atmosphere::sun_energy_for_hour(r.hour), r.energy, 1e-4);
    EXPECT_NEAR(Atmosphere::night_blend(r.hour), r.blend, 1e-4);
    EXPECT_EQ(Atmosphere::is_night(r.hour), r.night);
  }
  // The blend's crossings of the disc thresholds, from the other side.
  EXPECT_LT(Atmosphere::night_blend(5.40), 1.0);
  // The sun disc disappears once the blend reaches 0.9, so this pair places its morning appearance
  // between 5.45 (about 0.904) and 5.47 (about 0.890).
  EXPECT_GT(Atmosphere::night_blend(5.45), 0.9);
  EXPECT_LT(Atmosphere::night_blend(5.47), 0.9);
  // The moon disc needs a blend above 0.35, so it fades out of the morning sky between 6.25 (about
  // 0.354) and 6.27 (about 0.341).
  EXPECT_GT(Atmosphere::night_blend(6.25), 0.35);
  EXPECT_LT(Atmosphere::night_blend(6.27), 0.35);
}

// Night is compared with literal numbers and day mostly with the Atmosphere constants, so changing
// a night constant fails here while a changed day colour passes as long as the builder uses it.
TEST(Atmosphere, NightAndDayEnvironments) {
  const EnvironmentPtr night = Atmosphere::build_environment(true);
  const ShaderMaterialPtr nm = sky_shader_of(night);
  ASSERT_TRUE(nm);
  expect_color(color_param(nm, "sky_top"), Color(0.05f, 0.07f, 0.16f), "night sky_top");
  expect_color(color_param(nm, "ground_bottom"), Color(0.06f, 0.08f, 0.15f), "night ground_bottom");
  expect_color(color_param(nm, "cloud_bottom"), Color(0.1584f, 0.1872f, 0.2736f), "night cloud_bottom");
  EXPECT_NEAR(number_param(nm, "haze_strength"), 0.121, 1e-6);
  EXPECT_DOUBLE_EQ(number_param(nm, "stars_amount"), 1.0);
  EXPECT_NEAR(night->ambient_light_energy, 0.18, 1e-6);
  expect_color(night->ambient_light_color, Color(0.22f, 0.28f, 0.42f), "night ambient");
  expect_color(night->fog_light_color, Color(0.16f, 0.2f, 0.34f), "night fog");

  // The argument defaults to day, the end of the blend where stars_amount is 0.
  const EnvironmentPtr day = Atmosphere::build_environment();
  const ShaderMaterialPtr dm = sky_shader_of(day);
  ASSERT_TRUE(dm);
  expect_color(color_param(dm, "sky_top"), Atmosphere::SKY_TOP, "day sky_top");
  expect_color(color_param(dm, "sky_horizon"), Atmosphere::SKY_HORIZON, "day sky_horizon");
  expect_color(color_param(dm, "ground_horizon"), Atmosphere::GROUND_HORIZON, "day ground_horizon");
  expect_color(color_param(dm, "cloud_top"), Atmosphere::CLOUD_TOP_COLOR, "day cloud_top");
  expect_color(color_param(dm, "haze_color"), Atmosphere::HAZE_COLOR, "day haze");
  EXPECT_DOUBLE_EQ(number_param(dm, "stars_amount"), 0.0);
  EXPECT_NEAR(day->ambient_light_energy, 0.5, 1e-6);
  expect_color(day->ambient_light_color, Atmosphere::AMBIENT_COLOR, "day ambient");

  // What every environment is made of.
  for (const EnvironmentPtr& env : {day, night}) {
    // These settings must not depend on the blend, hence one loop over both ends. Fog is off, yet
    // its mode, range and density are still pinned, so a host that switches fog on starts from
    // known values.
    EXPECT_EQ(env->background_mode, Environment::Background::Sky);
    EXPECT_FALSE(env->fog_enabled);
    EXPECT_EQ(env->fog_mode, Environment::FogMode::Exponential);
    EXPECT_FLOAT_EQ(env->fog_depth_begin, 22.0f);
    EXPECT_FLOAT_EQ(env->fog_depth_end, 130.0f);
    EXPECT_FLOAT_EQ(env->fog_sky_affect, 0.0f);
    EXPECT_FLOAT_EQ(env->fog_density, 0.0f);
    EXPECT_EQ(env->tonemap_mode, Environment::ToneMapper::Aces);
    EXPECT_FLOAT_EQ(env->tonemap_exposure, 1.0f);
    EXPECT_FLOAT_EQ(env->tonemap_white, 1.0f);
    EXPECT_FALSE(env->glow_enabled);
    EXPECT_EQ(env->ambient_source, Environment::AmbientSource::Color);
    EXPECT_EQ(env->sky->process_mode, Sky::ProcessMode::HighQuality);
    EXPECT_EQ(env->sky->radiance_size, 128);
    const ShaderMaterialPtr m = sky_shader_of(env);
    EXPECT_DOUBLE_EQ(number_param(m, "sky_curve"), 0.15);
    EXPECT_DOUBLE_EQ(number_param(m, "ground_curve"), 0.15);
    EXPECT_DOUBLE_EQ(number_param(m, "cloud_amount"), 0.3);
    // Zero drift and a fixed cloud_amount mean that two builds with the same blend start with the
    // same clouds.
    EXPECT_DOUBLE_EQ(number_param(m, "cloud_drift"), 0.0);
    EXPECT_DOUBLE_EQ(number_param(m, "haze_height"), 9.0);
    EXPECT_TRUE(flag_param(m, "clouds_on"));
    EXPECT_TRUE(flag_param(m, "haze_on"));
    EXPECT_TRUE(flag_param(m, "stars_on"));
    // The discs are the sun's business, and the moon stays full.
    EXPECT_FALSE(m->has_shader_parameter(QStringLiteral("sun_on")));
    // Presence is tested rather than value, because a flag read through toBool gives false both
    // when it is unset and when it is set to false. sun_on first appears when apply_sun_to_sky
    // runs.
    EXPECT_FALSE(m->has_shader_parameter(QStringLiteral("moon_phase")));
  }
  // Each build owns its sky and its material.
  EXPECT_NE(day->sky, night->sky);
  // Blending writes parameters in place, so a material shared between two environments would make
  // one world's nightfall darken the other.
  EXPECT_NE(dm, nm);
}

// Covers the values between the two ends, then uses the same environment for repeated blends. Each
// call must depend on its own blend alone and not on what the previous call left behind.
TEST(Atmosphere, BlendsBetweenDayAndNight) {
  // Stars follow a smooth step, everything else a straight line.
  const EnvironmentPtr dusk = Atmosphere::build_environment_blend(0.5263);
  const ShaderMaterialPtr m = sky_shader_of(dusk);
  // The stars ramp from blend 0.35 to 0.85. Here t = (0.5263 - 0.35) / 0.5 = 0.3526, and t * t *
  // (3 - 2 * t) is about 0.285, where a straight ramp would give 0.353.
  EXPECT_NEAR(number_param(m, "stars_amount"), 0.285, 0.001);
  const float k = 0.5263f;
  expect_color(color_param(m, "sky_top"), Atmosphere::SKY_TOP.lerp(Atmosphere::SKY_TOP_NIGHT, k), "dusk sky_top");
  // 0.5 - 0.32 * 0.5263 is about 0.3316, a straight line between the day and night energies.
  EXPECT_NEAR(dusk->ambient_light_energy, 0.5 + (0.18 - 0.5) * k, 1e-5);
  // The ramp's start, middle and end, then one blend outside it on each side. The middle gives 0.5
  // for a straight ramp as well, so it is the dusk value above that tells the two shapes apart.
  const struct {
    double k, stars;
  } stars[] = {{0.35, 0.0}, {0.6, 0.5}, {0.85, 1.0}, {0.2, 0.0}, {0.95, 1.0}};
  for (const auto& s : stars) {
    Atmosphere::apply_environment_blend(dusk, s.k);
    EXPECT_NEAR(number_param(m, "stars_amount"), s.stars, 1e-6) << s.k;
  }

  // Out-of-range blends are clamped.
  Atmosphere::apply_environment_blend(dusk, 1.7);
  expect_color(color_param(m, "sky_top"), Atmosphere::SKY_TOP_NIGHT, "1.7");
  EXPECT_NEAR(dusk->ambient_light_energy, 0.18, 1e-6);
  expect_color(dusk->fog_light_color, Atmosphere::FOG_COLOR_NIGHT, "1.7 fog");
  EXPECT_DOUBLE_EQ(number_param(m, "stars_amount"), 1.0);
  Atmosphere::apply_environment_blend(dusk, -0.3);
  expect_color(color_param(m, "sky_top"), Atmosphere::SKY_TOP, "-0.3");
  expect_color(dusk->ambient_light_color, Atmosphere::AMBIENT_COLOR, "-0.3 ambient");
  EXPECT_NEAR(dusk->ambient_light_energy, 0.5, 1e-6);
  EXPECT_DOUBLE_EQ(number_param(m, "stars_amount"), 0.0);

  // The ambient light is put back on its fixed colour, the fog stays thin.
  dusk->ambient_source = Environment::AmbientSource::Sky;
  // Both fields are moved off their expected values first; otherwise the checks below would pass
  // even if the call left them alone.
  dusk->fog_density = 0.3f;
  Atmosphere::apply_environment_blend(dusk, 0.0);
  EXPECT_EQ(dusk->ambient_source, Environment::AmbientSource::Color);
  EXPECT_FLOAT_EQ(dusk->fog_density, 0.0f);

  // A project's sky colour is replaced by the blended default.
  m->set_shader_parameter(QStringLiteral("sky_top"), QVariant::fromValue(Color(1, 0, 0)));
  Atmosphere::apply_environment_blend(dusk, 0.0);
  expect_color(color_param(m, "sky_top"), Atmosphere::SKY_TOP, "project colour");

  // Re-blending one world's sky leaves another's alone.
  const EnvironmentPtr other = Atmosphere::build_environment();
  Atmosphere::apply_environment_blend(dusk, 1.0);
  expect_color(color_param(sky_shader_of(other), "sky_top"), Atmosphere::SKY_TOP, "other world");

  // Nothing given, nothing done.
  Atmosphere::apply_environment_blend(nullptr, 0.5);
  Atmosphere::apply_sky_blend(nullptr, 0.5);
  // This environment comes straight from create() and not from build_environment. The ambient part
  // must still be applied when there is no prepared sky shader to write to.
  auto bare = Environment::create();
  Atmosphere::apply_environment_blend(bare, 1.0);
  EXPECT_NEAR(bare->ambient_light_energy, 0.18, 1e-6);
}

// The same blend reaches a sky by two routes: setters on the procedural material and named
// parameters on the sky shader. Anything else must be left as it was.
TEST(Atmosphere, SkyBlendByMaterialKind) {
  auto proc = ProceduralSkyMaterial::create();
  auto sky = Sky::create(proc);
  Atmosphere::apply_sky_blend(sky, 1.0);
  expect_color(proc->sky_top_color(), Atmosphere::SKY_TOP_NIGHT, "top");
  expect_color(proc->sky_horizon_color(), Atmosphere::SKY_HORIZON_NIGHT, "horizon");
  expect_color(proc->ground_horizon_color(), Atmosphere::GROUND_HORIZON_NIGHT, "ground horizon");
  expect_color(proc->ground_bottom_color(), Atmosphere::GROUND_BOTTOM_NIGHT, "ground bottom");
  EXPECT_FLOAT_EQ(proc->sky_curve(), 0.15f);
  EXPECT_FLOAT_EQ(proc->ground_curve(), 0.15f);
  // The sun's size and falloff are written together with the gradient, so blending a procedural
  // sky replaces a host's own values for these too.
  EXPECT_FLOAT_EQ(proc->sun_angle_max(), 20.0f);
  EXPECT_FLOAT_EQ(proc->sun_curve(), 0.08f);

  // Some other shader, and a surface material: untouched.
  auto foreign = ShaderMaterial::create(QStringLiteral("vec3 sky(vec3 d) { return vec3(1.0); }"));
  // An unchanged revision is stricter than comparing values, as it also rules out a write that
  // stores the same value again.
  const quint64 foreign_rev = foreign->revision();
  Atmosphere::apply_sky_blend(Sky::create(foreign), 0.5);
  EXPECT_EQ(foreign->revision(), foreign_rev);
  EXPECT_TRUE(foreign->shader_parameters().isEmpty());
  auto surface = StandardMaterial::create();
  const quint64 surface_rev = surface->revision();
  Atmosphere::apply_sky_blend(Sky::create(surface), 0.5);
  EXPECT_EQ(surface->revision(), surface_rev);

  // The sky shader is recognised by its code, whoever made the material.
  auto copy = ShaderMaterial::create(QString(SkyShader::code().toUtf8()));
  Atmosphere::apply_sky_blend(Sky::create(copy), 1.0);
  EXPECT_DOUBLE_EQ(copy->get_shader_parameter(QStringLiteral("stars_amount")).toDouble(), 1.0);
}

// Splits the light's setup from its pose: configure_sun sets colour, energy and shadows, while the
// rotation belongs to the caller. The light sits under a parent so that local and world directions
// can differ.
TEST(Atmosphere, SunLight) {
  auto* parent = new Node3D();
  zvtest::tree().root()->add_child(parent);
  auto* sun = new DirectionalLight(QStringLiteral("Sun"));
  parent->add_child(sun);
  sun->set_rotation(vec3(0.3f, 0.2f, 0.1f));
  // An uneven rotation is set before this snapshot, so a configure_sun that reset the pose would
  // be noticed.
  const Transform3D before = sun->transform();

  // The preference is a callback that is asked when the light is configured. Changing it does not
  // reach a light that is already set up, hence the second configure_sun call further down.
  Atmosphere::set_shadows_preference([] { return true; });
  Atmosphere::configure_sun(sun);
  expect_color(sun->color(), Color(1.0f, 0.96f, 0.88f), "sun colour");
  EXPECT_FLOAT_EQ(sun->energy(), 1.45f);
  EXPECT_FLOAT_EQ(sun->indirect_energy(), 1.0f);
  EXPECT_TRUE(sun->shadow_enabled());
  EXPECT_FLOAT_EQ(sun->shadow_opacity(), 0.55f);
  EXPECT_FLOAT_EQ(sun->shadow_bias(), 0.1f);
  EXPECT_FLOAT_EQ(sun->shadow_normal_bias(), 0.05f);
  EXPECT_FLOAT_EQ(sun->shadow_blur(), 0.6f);
  EXPECT_EQ(sun->shadow_mode(), DirectionalLight::ShadowMode::ParallelSplits4);
  EXPECT_FLOAT_EQ(sun->shadow_max_distance(), 90.0f);
  // The host turns the light, not this.
  EXPECT_EQ(sun->transform().basis, before.basis);

  Atmosphere::set_shadows_preference([] { return false; });
  EXPECT_FALSE(Atmosphere::shadows_on());
  Atmosphere::configure_sun(sun);
  EXPECT_FALSE(sun->shadow_enabled());
  // A null callback stands for no preference, and shadows are then on. It also keeps the false
  // answer from leaking into later tests.
  Atmosphere::set_shadows_preference(nullptr);
  EXPECT_TRUE(Atmosphere::shadows_on());

  // The direction towards the sun is the light's +z in world space, opposite its light.
  parent->set_rotation(vec3(0.0f, 1.0f, 0.0f));
  // The parent's turn about y has to be part of the result. Using only the light's local rotation
  // would miss it and no longer point exactly opposite to the light's world direction.
  const vec3 to_sun = Atmosphere::sun_direction_of(sun);
  EXPECT_NEAR(glm::length(to_sun), 1.0f, 1e-5f);
  const vec3 shines = sun->direction();
  EXPECT_NEAR(glm::dot(to_sun, shines), -1.0f, 1e-5f);
  turn_sun_for_hour(sun, 12.0);
  parent->set_rotation(vec3(0.0f));
  EXPECT_NEAR(Atmosphere::sun_direction_of(sun).y, 1.0f, 1e-5f);
  // A null light is accepted and ignored; the call only has to return.
  Atmosphere::configure_sun(nullptr);
  parent->queue_free();
  zvtest::pump_frames(1);
}

// Reads the pose back through sun_direction_of, so the rotation and the direction helper are
// checked as a pair against plain world axes.
TEST(Atmosphere, SunPoseForTheHour) {
  auto* sun = new DirectionalLight(QStringLiteral("Sun"));
  zvtest::tree().root()->add_child(sun);
  struct Row {
    double hour;
    vec3 to_sun;
  } const rows[] = {
      {6.0, vec3(0, 0, 1)},   // rises on +z
      {12.0, vec3(0, 1, 0)},  // straight above at noon
      {18.0, vec3(0, 0, -1)}, // sets on -z
      {0.0, vec3(0, -1, 0)},  // straight below at midnight
      {9.0, vec3(0.7071f * 0.4440f, 0.8960f, 0.7071f * 0.4440f)},
      {30.0, vec3(0, -1, 0)}, // clamped to 24
  };
  // The 9.0 row is the one off the main axes: equal x and z put the sun midway between +z and +x,
  // and y = 0.896 is a height of about 64 degrees. At 30.0, wrapping would give 6 and a sunrise on
  // +z, so straight below proves the clamp.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hour);
    turn_sun_for_hour(sun, r.hour);
    const vec3 d = Atmosphere::sun_direction_of(sun);
    EXPECT_NEAR(d.x, r.to_sun.x, 2e-3f);
    EXPECT_NEAR(d.y, r.to_sun.y, 2e-3f);
    EXPECT_NEAR(d.z, r.to_sun.z, 2e-3f);
  }
  sun->queue_free();
  zvtest::pump_frames(1);
}

// Each disc depends on two things, the blend and the height of its body. The moon is placed
// opposite the sun, so a single light drives both.
TEST(Atmosphere, SunAndMoonOnTheSky) {
  auto* sun = new DirectionalLight(QStringLiteral("Sun"));
  zvtest::tree().root()->add_child(sun);
  const EnvironmentPtr env = Atmosphere::build_environment();
  const ShaderMaterialPtr m = sky_shader_of(env);

  // Noon: the sun is up, straight above; the moon below the ground.
  turn_sun_for_hour(sun, 12.0);
  // An unusual colour shows that sun_color is taken from the light itself and not from a constant.
  sun->set_color(Color(1.0f, 0.5f, 0.25f));
  Atmosphere::apply_sun_to_sky(m, sun, 0.0);
  EXPECT_TRUE(flag_param(m, "sun_on"));
  EXPECT_FALSE(flag_param(m, "moon_on"));
  EXPECT_NEAR(vec_param(m, "sun_dir").y, 1.0f, 1e-4f);
  EXPECT_NEAR(vec_param(m, "moon_dir").y, -1.0f, 1e-4f);
  expect_color(color_param(m, "sun_color"), Color(1.0f, 0.5f, 0.25f), "sun colour");

  // Both tests are strict.
  struct Case {
    double hour, blend;
    bool sun_on, moon_on;
  };
  // The first two noon rows straddle 0.9 and the next two midnight rows straddle 0.35. The last
  // two keep the sun below the ground, so it stays hidden even at blend 0, where the blend alone
  // would allow it.
  const Case cases[] = {
      {12.0, 0.9, false, false},   // a blend of exactly 0.9 hides the sun
      {12.0, 0.8999, true, false},
      {0.0, 0.35, false, false},   // exactly 0.35 keeps the moon hidden
      {0.0, 0.3501, false, true},
      {0.0, 0.0, false, false},    // the sun is below the ground whatever the blend
      {0.0, 1.0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hour << "h blend " << c.blend);
    turn_sun_for_hour(sun, c.hour);
    Atmosphere::apply_sun_to_sky(m, sun, c.blend);
    EXPECT_EQ(flag_param(m, "sun_on"), c.sun_on);
    EXPECT_EQ(flag_param(m, "moon_on"), c.moon_on);
  }
  // Just below the horizon the sun disc still shows (it sinks with the sky).
  sun->look_at(sun->global_position() + vec3(0.0f, 0.01f, -1.0f));
  Atmosphere::apply_sun_to_sky(m, sun, 0.5);
  EXPECT_TRUE(flag_param(m, "sun_on"));
  EXPECT_TRUE(flag_param(m, "moon_on"));

  // The procedural material, or no sun: nothing changes.
  auto proc = ProceduralSkyMaterial::create();
  const quint64 proc_rev = proc->revision();
  Atmosphere::apply_sun_to_sky(proc, sun, 0.0);
  EXPECT_EQ(proc->revision(), proc_rev);
  // The whole map is compared, so with no sun neither the flags nor the directions and colour from
  // the previous call may be altered.
  const QVariantMap params = m->shader_parameters();
  Atmosphere::apply_sun_to_sky(m, nullptr, 1.0);
  EXPECT_EQ(m->shader_parameters(), params);
  Atmosphere::apply_sun_to_sky(nullptr, sun, 1.0);
  sun->queue_free();
  zvtest::pump_frames(1);
}

// Unlike build_environment, this node makes a sky with a procedural material, and puts the
// environment and the light below itself as nodes of their own.
TEST(SkyMananger, BuildsGradientSkyAndTiltedSun) {
  zvtest::ConsoleCapture console;
  // The preference has to be in place before the node is built, because the light takes its shadow
  // setting then. It is cleared right after the node enters the tree, and the light must still
  // have shadows off later.
  Atmosphere::set_shadows_preference([] { return false; });
  auto* sm = new SkyMananger();
  zvtest::tree().root()->add_child(sm);
  Atmosphere::set_shadows_preference(nullptr);

  auto* env_node = sm->find_child_of_type<WorldEnvironment>();
  ASSERT_TRUE(env_node);
  const EnvironmentPtr env = env_node->environment();
  ASSERT_TRUE(env && env->sky);
  EXPECT_EQ(env->background_mode, Environment::Background::Sky);
  auto proc = std::dynamic_pointer_cast<ProceduralSkyMaterial>(env->sky->material);
  ASSERT_TRUE(proc);
  // Both horizon colours are the same, so sky and ground meet without a visible line.
  expect_color(proc->sky_top_color(), Color(0.3f, 0.6f, 0.95f), "top");
  expect_color(proc->sky_horizon_color(), Color(0.65f, 0.9f, 0.95f), "horizon");
  expect_color(proc->ground_bottom_color(), Color(0.85f, 0.95f, 0.98f), "ground bottom");
  expect_color(proc->ground_horizon_color(), Color(0.65f, 0.9f, 0.95f), "ground horizon");
  EXPECT_FLOAT_EQ(proc->sky_curve(), 0.5f);
  EXPECT_FLOAT_EQ(proc->ground_curve(), 0.5f);
  EXPECT_FALSE(env->fog_enabled);
  // Density and range are filled in although fog is off; they are kept ready and have no effect
  // until it is enabled.
  EXPECT_FLOAT_EQ(env->fog_density, 0.008f);
  EXPECT_FLOAT_EQ(env->fog_depth_begin, 25.0f);
  EXPECT_FLOAT_EQ(env->fog_depth_end, 80.0f);
  expect_color(env->fog_light_color, Color(0.8f, 0.9f, 0.95f), "fog");

  auto* sun = sm->find_child_of_type<DirectionalLight>();
  ASSERT_TRUE(sun);
  EXPECT_FALSE(sun->shadow_enabled());
  // Tilted: shining down, but not straight down.
  EXPECT_LT(sun->direction().y, -0.3f);
  EXPECT_GT(sun->direction().y, -0.99f);
  EXPECT_EQ(console.count(QStringLiteral("--- PERFECT GRADIENT (no errors) ---")), 1);
  sm->queue_free();
  zvtest::pump_frames(1);
}
