/*
 * Turns an hour or a night blend into the look of sky, ambient light, fog and sun. The private
 * look_for mixes the day and night constants into one AtmosphereLook, which
 * apply_environment_blend writes to the environment and apply_sky_blend to the sky material, so
 * both stay in step for the same blend. The build functions create new objects, set what does not
 * depend on the blend, then run the same apply functions. The sun follows a separate path:
 * configure_sun once, then pose_sun_for_hour as the hour moves, then apply_sun_to_sky to carry the
 * light's direction into the sky shader.
 */
#include "world/atmosphere.h"

#include "engine/core/variant_util.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/procedural_sky_material.h"
#include "engine/scene/shader_material.h"
#include "world/sky_shader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using engine::Color;

namespace {

// Everything that moves between day and night, for one blend.
struct AtmosphereLook {
  Color sky_top, sky_horizon, ground_horizon, ground_bottom;
  Color cloud_top, cloud_bottom;
  Color haze_color;
  float haze_strength = 0;
  float stars_amount = 0;
  Color ambient_color;
  float ambient_energy = 0;
  Color fog_color;
};

// NaN needs its own test because std::clamp returns it unchanged, and it would then spread into
// every mixed colour. It becomes 0, full day.
double clamp01(double t) { return std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0); }

// Eased step from 0 at a to 1 at b, flat at both ends. The two must differ, since their distance
// is the divisor.
double smoothstep(double a, double b, double x) {
  const double u = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return u * u * (3.0 - 2.0 * u);
}

// Alpha is fixed at 1 rather than mixed, so the result is opaque whatever the two ends hold.
Color mix(const Color& day, const Color& night, float k) {
  return Color(day.r + (night.r - day.r) * k, day.g + (night.g - day.g) * k, day.b + (night.b - day.b) * k, 1.0f);
}

float mix(double day, double night, float k) { return float(day + (night - day) * k); }

// Expects k already clamped to 0..1: mix would run past the day and night ends outside that range.
// Both apply functions clamp before they call it.
AtmosphereLook look_for(double k) {
  using A = Atmosphere;
  const float f = float(k);
  AtmosphereLook l;
  l.sky_top = mix(A::SKY_TOP, A::SKY_TOP_NIGHT, f);
  l.sky_horizon = mix(A::SKY_HORIZON, A::SKY_HORIZON_NIGHT, f);
  l.ground_horizon = mix(A::GROUND_HORIZON, A::GROUND_HORIZON_NIGHT, f);
  l.ground_bottom = mix(A::GROUND_BOTTOM, A::GROUND_BOTTOM_NIGHT, f);
  l.cloud_top = mix(A::CLOUD_TOP_COLOR, A::CLOUD_COLOR_NIGHT, f);
  l.cloud_bottom = mix(A::CLOUD_BOTTOM_COLOR, A::CLOUD_BOTTOM_NIGHT, f);
  l.haze_color = mix(A::HAZE_COLOR, A::HAZE_COLOR_NIGHT, f);
  l.haze_strength = mix(A::HAZE_STRENGTH, A::HAZE_STRENGTH_NIGHT, f);
  // Stars only come out once the sky is well into the night.
  l.stars_amount = float(smoothstep(0.35, 0.85, k));
  l.ambient_color = mix(A::AMBIENT_COLOR, A::AMBIENT_COLOR_NIGHT, f);
  l.ambient_energy = mix(A::AMBIENT_ENERGY, A::AMBIENT_ENERGY_NIGHT, f);
  l.fog_color = mix(A::FOG_COLOR, A::FOG_COLOR_NIGHT, f);
  return l;
}

// Sine of the day's course: 0 at hour 6, 1 at 12, back to 0 at 18 and -1 at 0 and 24. Sun pose,
// energy, night test and blend all derive from it, so a change here moves them together.
double elevation_factor(double hour) { return std::sin(std::numbers::pi * (hour - 6.0) / 12.0); }

QVariant param(const Color& c) { return QVariant::fromValue(c); }

// Writes the fixed parameters along with the blended ones, so a fresh material needs no other
// setup for its look. The sun and moon parameters are left to apply_sun_to_sky.
void set_shader_look(engine::ShaderMaterial& m, const AtmosphereLook& l) {
  using A = Atmosphere;
  m.set_shader_parameter(QStringLiteral("sky_top"), param(l.sky_top));
  m.set_shader_parameter(QStringLiteral("sky_horizon"), param(l.sky_horizon));
  m.set_shader_parameter(QStringLiteral("ground_horizon"), param(l.ground_horizon));
  m.set_shader_parameter(QStringLiteral("ground_bottom"), param(l.ground_bottom));
  m.set_shader_parameter(QStringLiteral("sky_curve"), A::SKY_CURVE);
  m.set_shader_parameter(QStringLiteral("ground_curve"), A::GROUND_CURVE);
  m.set_shader_parameter(QStringLiteral("clouds_on"), A::CLOUD_ENABLED && !A::DEBUG_DISABLE_CLOUDS);
  m.set_shader_parameter(QStringLiteral("cloud_amount"), A::CLOUD_AMOUNT);
  m.set_shader_parameter(QStringLiteral("cloud_top"), param(l.cloud_top));
  m.set_shader_parameter(QStringLiteral("cloud_bottom"), param(l.cloud_bottom));
  m.set_shader_parameter(QStringLiteral("cloud_drift"), A::CLOUD_DRIFT);
  m.set_shader_parameter(QStringLiteral("haze_on"), A::HAZE_ENABLED && !A::DEBUG_DISABLE_HAZE);
  m.set_shader_parameter(QStringLiteral("haze_color"), param(l.haze_color));
  m.set_shader_parameter(QStringLiteral("haze_strength"), double(l.haze_strength));
  m.set_shader_parameter(QStringLiteral("haze_height"), A::HAZE_HEIGHT);
  m.set_shader_parameter(QStringLiteral("stars_on"), A::STARS_ENABLED);
  m.set_shader_parameter(QStringLiteral("stars_amount"), double(l.stars_amount));
}

void set_procedural_look(engine::ProceduralSkyMaterial& m, const AtmosphereLook& l) {
  using A = Atmosphere;
  m.set_sky_top_color(l.sky_top);
  m.set_sky_horizon_color(l.sky_horizon);
  m.set_ground_horizon_color(l.ground_horizon);
  m.set_ground_bottom_color(l.ground_bottom);
  m.set_sky_curve(float(A::SKY_CURVE));
  m.set_ground_curve(float(A::GROUND_CURVE));
  m.set_sun_angle_max(float(A::PROCEDURAL_SUN_ANGLE_MAX));
  m.set_sun_curve(float(A::PROCEDURAL_SUN_CURVE));
}

}  // namespace

engine::EnvironmentPtr Atmosphere::build_environment(bool night) { return build_environment_blend(night ? 1.0 : 0.0); }

engine::EnvironmentPtr Atmosphere::build_environment_blend(double t) {
  auto env = engine::Environment::create();
  env->background_mode = engine::Environment::Background::Sky;
  env->sky = build_sky_blend(t);
  env->fog_enabled = !DEBUG_DISABLE_FOG;
  env->fog_mode = engine::Environment::FogMode::Exponential;
  env->fog_depth_begin = float(FOG_BEGIN);
  env->fog_depth_end = float(FOG_END);
  // Keeps fog off the sky itself, should fog be turned on.
  env->fog_sky_affect = 0.0f;
  env->tonemap_mode = engine::Environment::ToneMapper::Aces;
  env->tonemap_exposure = float(TONEMAP_EXPOSURE);
  env->tonemap_white = float(TONEMAP_WHITE);
  env->glow_enabled = GLOW_ENABLED;
  // Blends the sky a second time, after build_sky_blend. As the blend is the same, the radiance
  // note already matches and the revision is not raised again.
  apply_environment_blend(env, t);
  return env;
}

// Works on the environment in place and passes the clamped blend on to its sky, so ambient light
// and sky show the same moment.
void Atmosphere::apply_environment_blend(const engine::EnvironmentPtr& env, double t) {
  if (!env) return;
  const double k = clamp01(t);
  const AtmosphereLook l = look_for(k);
  env->ambient_source = engine::Environment::AmbientSource::Color;
  env->ambient_light_color = l.ambient_color;
  env->ambient_light_energy = l.ambient_energy;
  env->ambient_sky_contribution = float(AMBIENT_SKY_CONTRIBUTION);
  env->fog_light_color = l.fog_color;
  env->fog_density = float(FOG_DENSITY * 1.4);
  apply_sky_blend(env->sky, k);
}

void Atmosphere::apply_sky_blend(const engine::SkyPtr& sky, double t) {
  if (!sky || !sky->material) return;
  const double k = clamp01(t);
  const AtmosphereLook l = look_for(k);
  engine::Material* m = sky->material.get();
  // The material's type is settled before each cast, as the casts themselves check nothing. A
  // material of another type returns early, so its radiance revision stays as it is too.
  if (SkyShader::is_sky_shader(m)) {
    set_shader_look(*static_cast<engine::ShaderMaterial*>(m), l);
  } else if (m->kind() == engine::Material::Kind::ProceduralSky) {
    set_procedural_look(*static_cast<engine::ProceduralSkyMaterial*>(m), l);
  } else {
    return;
  }
  // The day cycle re-blends up to 20 times a second; the maps made from the
  // sky follow only moves that show.
  if (sky->radiance_note < 0.0 || std::abs(k - sky->radiance_note) >= RADIANCE_BLEND_STEP - 1e-9) {
    sky->radiance_note = k;
    ++sky->radiance_revision;
  }
}

engine::SkyPtr Atmosphere::build_sky(bool night) { return build_sky_blend(night ? 1.0 : 0.0); }

engine::SkyPtr Atmosphere::build_sky_blend(double k) {
  k = clamp01(k);
  // Settled at compile time from the header's switches. With clouds and haze both enabled there
  // and neither debug switch set, it is false and the sky shader is used.
  constexpr bool procedural = (!CLOUD_ENABLED && !HAZE_ENABLED) || (DEBUG_DISABLE_CLOUDS && DEBUG_DISABLE_HAZE);
  engine::SkyPtr sky;
  if (procedural) {
    // Without clouds and haze the platform's gradient sky does, set for day or night.
    sky = engine::Sky::create(engine::ProceduralSkyMaterial::create());
    // The gradient sky snaps to one end instead of blending: 0.5 still gives day, anything above
    // it night.
    apply_sky_blend(sky, k > 0.5 ? 1.0 : 0.0);
  } else {
    sky = engine::Sky::create(SkyShader::create_material());
    apply_sky_blend(sky, k);
  }
  sky->process_mode = engine::Sky::ProcessMode::HighQuality;
  sky->radiance_size = RADIANCE_SIZE;
  return sky;
}

// Calling an empty std::function would throw, so the test comes first and shadows count as on.
bool Atmosphere::shadows_on() { return _shadows_preference ? _shadows_preference() : true; }

// Stores the function rather than its answer. It is asked again at each shadows_on call, so
// configure_sun and pose_sun_for_hour pick up a changed preference the next time they run.
void Atmosphere::set_shadows_preference(std::function<bool()> preference) {
  _shadows_preference = std::move(preference);
}

// Run this before pose_sun_for_hour: it sets full day energy and turns shadows on by preference
// alone, so running it later undoes the hour's energy and shadow cut-off until the next pose.
void Atmosphere::configure_sun(engine::DirectionalLight* sun) {
  if (!sun) return;
  sun->set_color(SUN_COLOR);
  sun->set_energy(float(SUN_ENERGY_DAY));
  sun->set_indirect_energy(float(SUN_INDIRECT_ENERGY));
  sun->set_shadow_enabled(shadows_on());
  sun->set_shadow_opacity(float(SHADOW_OPACITY));
  sun->set_shadow_bias(float(SHADOW_BIAS));
  sun->set_shadow_normal_bias(float(SHADOW_NORMAL_BIAS));
  sun->set_shadow_blur(float(SHADOW_BLUR));
  sun->set_shadow_mode(engine::DirectionalLight::ShadowMode::ParallelSplits4);
  sun->set_shadow_max_distance(float(SHADOW_MAX_DISTANCE));
}

engine::vec3 Atmosphere::sun_direction_of(const engine::Node3D* sun) {
  if (!sun) return engine::vec3(0.0f, 1.0f, 0.0f);
  // Column 2 of the basis is the z axis and carries the node's scale, hence the division by its
  // length. A collapsed axis falls back to straight up instead of dividing by zero.
  const engine::vec3 z = sun->global_transform().basis[2];
  const float len = glm::length(z);
  return len > 1e-12f ? z / len : engine::vec3(0.0f, 1.0f, 0.0f);
}

void Atmosphere::apply_sun_to_sky(const engine::MaterialPtr& sky_material, const engine::DirectionalLight* sun,
                                  double night_t) {
  if (!sun || !SkyShader::is_sky_shader(sky_material.get())) return;
  auto* m = static_cast<engine::ShaderMaterial*>(sky_material.get());
  const engine::vec3 dir = sun_direction_of(sun);
  const engine::vec3 moon = -dir;
  m->set_shader_parameter(QStringLiteral("sun_dir"), QVariant::fromValue(dir));
  m->set_shader_parameter(QStringLiteral("sun_color"), param(sun->color()));
  // The sun stays on until about 1.1 degrees below the horizon (sin = -0.02), so its disc does not
  // vanish while still setting. The moon stands exactly opposite and comes on above the horizon,
  // so the two can overlap briefly: just after 18 the blend is about 0.53, inside both limits.
  m->set_shader_parameter(QStringLiteral("sun_on"), dir.y > -0.02f && night_t < 0.9);
  m->set_shader_parameter(QStringLiteral("moon_dir"), QVariant::fromValue(moon));
  m->set_shader_parameter(QStringLiteral("moon_on"), moon.y > 0.0f && night_t > 0.35);
}

// Hour 9 gives a factor of 0.707, so an elevation of 63.6 degrees and an azimuth of -90 + 135 =
// 45. The elevation is negated because a positive turn about x would tip the light's +z axis
// downwards.
engine::vec3 Atmosphere::sun_rotation_for_hour(double hour) {
  const double h = std::isnan(hour) ? 0.0 : std::clamp(hour, 0.0, 24.0);
  const double elevation = elevation_factor(h) * 90.0;
  const double azimuth = -90.0 + h / 12.0 * 180.0;
  return engine::vec3(float(-elevation * std::numbers::pi / 180.0), float(azimuth * std::numbers::pi / 180.0), 0.0f);
}

void Atmosphere::pose_sun_for_hour(engine::DirectionalLight* sun, double hour) {
  if (!sun) return;
  // Cleaned here as well as in sun_rotation_for_hour, because sun_energy_for_hour does not clamp
  // the hour and lets NaN through.
  const double h = std::isnan(hour) ? 0.0 : std::clamp(hour, 0.0, 24.0);
  const engine::vec3 rotation = sun_rotation_for_hour(h);
  sun->set_rotation(rotation);
  sun->set_energy(float(sun_energy_for_hour(h)));
  // The pitch is minus the elevation.
  const double elevation_deg = -double(rotation.x) * 180.0 / std::numbers::pi;
  // With the limit at -8 degrees, shadows last until about 20 minutes past 18.
  sun->set_shadow_enabled(shadows_on() && elevation_deg > SUN_SHADOW_MIN_ELEVATION);
}

// Follows the sine by day and rests at SUN_ENERGY_NIGHT while the sun is down. Hour 12 gives 1.45,
// hour 9 gives 0.05 + 0.707 * 1.4 = 1.04.
double Atmosphere::sun_energy_for_hour(double hour) {
  return SUN_ENERGY_NIGHT + std::clamp(elevation_factor(hour), 0.0, 1.0) * (SUN_ENERGY_DAY - SUN_ENERGY_NIGHT);
}

// Hour 6 itself counts as day, since its factor is exactly 0.
bool Atmosphere::is_night(double hour) { return elevation_factor(hour) < 0.0; }

// In the evening the blend leaves 0 at about 17:14 and reaches 1 at about 18:41. At 18 it is 0.2 /
// 0.38 = 0.53, so is_night turns true when the look is already half way to night.
double Atmosphere::night_blend(double hour) {
  return std::clamp((elevation_factor(hour) - 0.2) / (-0.18 - 0.2), 0.0, 1.0);
}
