#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/environment.h"
#include "engine/scene/material.h"
#include "engine/scene/sky.h"

#include <functional>

namespace engine {
class DirectionalLight;
class Node3D;
}  // namespace engine

// How the sky and the light of a world look, from full day (night blend 0)
// to full night (1): the environment with its sky, the sun light, and the
// functions of the hour the hosts base the sun's brightness and the blend on.
// Keeps no state; every build returns new objects owned by the caller.
// Colours are display (sRGB) values.
class Atmosphere {
public:
  static constexpr engine::Color SKY_TOP{0.2f, 0.55f, 0.92f};
  static constexpr engine::Color SKY_HORIZON{0.62f, 0.84f, 0.98f};
  static constexpr engine::Color GROUND_HORIZON{0.5f, 0.76f, 0.94f};
  // Equal to SKY_TOP: the sky is mirror-symmetric about the horizon.
  static constexpr engine::Color GROUND_BOTTOM{0.2f, 0.55f, 0.92f};
  static constexpr double SKY_CURVE = 0.15;
  static constexpr double GROUND_CURVE = 0.15;
  static constexpr bool HAZE_ENABLED = true;
  static constexpr engine::Color HAZE_COLOR{0.6f, 0.78f, 0.93f};
  static constexpr double HAZE_STRENGTH = 0.22;
  static constexpr double HAZE_HEIGHT = 9.0;  // degrees of elevation, half the band
  static constexpr bool CLOUD_ENABLED = true;
  static constexpr double CLOUD_AMOUNT = 0.3;
  static constexpr engine::Color CLOUD_TOP_COLOR{1.0f, 0.99f, 0.97f};
  static constexpr engine::Color CLOUD_BOTTOM_COLOR{0.76f, 0.81f, 0.9f};
  static constexpr engine::Color CLOUD_COLOR_NIGHT{0.22f, 0.26f, 0.38f};
  static constexpr double CLOUD_DRIFT = 0.0;  // the clouds stand still
  static constexpr bool STARS_ENABLED = true;
  static constexpr engine::Color SUN_COLOR{1.0f, 0.96f, 0.88f};
  static constexpr double SUN_ENERGY_DAY = 1.45;
  static constexpr double SUN_ENERGY_NIGHT = 0.05;
  static constexpr engine::Color AMBIENT_COLOR{0.66f, 0.72f, 0.84f};
  static constexpr double AMBIENT_ENERGY = 0.5;
  static constexpr double SHADOW_OPACITY = 0.55;
  static constexpr engine::Color FOG_COLOR{0.72f, 0.88f, 0.99f};
  static constexpr double FOG_DENSITY = 0.0;
  static constexpr double FOG_BEGIN = 22.0;
  static constexpr double FOG_END = 130.0;
  static constexpr double TONEMAP_EXPOSURE = 1.0;
  static constexpr double TONEMAP_WHITE = 1.0;
  static constexpr bool GLOW_ENABLED = false;
  static constexpr bool DEBUG_DISABLE_FOG = true;
  static constexpr bool DEBUG_DISABLE_HAZE = false;
  static constexpr bool DEBUG_DISABLE_CLOUDS = false;

  // Night ends of the blend table (the day ends are the constants above).
  static constexpr engine::Color SKY_TOP_NIGHT{0.05f, 0.07f, 0.16f};
  static constexpr engine::Color SKY_HORIZON_NIGHT{0.16f, 0.2f, 0.34f};
  static constexpr engine::Color GROUND_HORIZON_NIGHT{0.12f, 0.15f, 0.26f};
  static constexpr engine::Color GROUND_BOTTOM_NIGHT{0.06f, 0.08f, 0.15f};
  static constexpr engine::Color CLOUD_BOTTOM_NIGHT{0.72f * 0.22f, 0.72f * 0.26f, 0.72f * 0.38f};
  static constexpr engine::Color HAZE_COLOR_NIGHT{0.1f, 0.13f, 0.22f};
  static constexpr double HAZE_STRENGTH_NIGHT = 0.55 * HAZE_STRENGTH;
  static constexpr engine::Color AMBIENT_COLOR_NIGHT{0.22f, 0.28f, 0.42f};
  static constexpr double AMBIENT_ENERGY_NIGHT = 0.18;
  static constexpr engine::Color FOG_COLOR_NIGHT{0.16f, 0.2f, 0.34f};

  // The sun light as configure_sun sets it.
  static constexpr double SUN_INDIRECT_ENERGY = 1.0;
  static constexpr double SHADOW_BIAS = 0.1;
  static constexpr double SHADOW_NORMAL_BIAS = 0.05;
  static constexpr double SHADOW_BLUR = 0.6;
  static constexpr double SHADOW_MAX_DISTANCE = 90.0;

  static constexpr int RADIANCE_SIZE = 128;
  // The sky's light for surfaces is made again once the blend has moved this far.
  static constexpr double RADIANCE_BLEND_STEP = 0.01;
  // Share of the ambient light that comes from the sky's light per direction.
  static constexpr double AMBIENT_SKY_CONTRIBUTION = 0.5;
  static constexpr double PROCEDURAL_SUN_ANGLE_MAX = 20.0;  // degrees
  static constexpr double PROCEDURAL_SUN_CURVE = 0.08;

  // Night blends t and k below are clamped to 0..1 where they are applied.

  // The day (or night) environment.
  static engine::EnvironmentPtr build_environment(bool night = false);
  // Background drawn by the sky, fog kept off, ACES tone mapping, no glow,
  // then the blend applied.
  static engine::EnvironmentPtr build_environment_blend(double t);
  // Re-blends an environment in place: ambient light from a fixed colour,
  // ambient and fog colours, fog density, and its sky. Null: nothing.
  static void apply_environment_blend(const engine::EnvironmentPtr& env, double t);
  // Sets the sky shader's parameters (or a procedural sky's colours) for the
  // blend; other materials are left alone. Colours a project laid over the
  // sky are replaced by the blended defaults. The sky's radiance is asked for
  // again when the blend has moved by RADIANCE_BLEND_STEP since. Null: nothing.
  static void apply_sky_blend(const engine::SkyPtr& sky, double t);
  // A new sky with a material of its own, radiance in high quality at 128.
  static engine::SkyPtr build_sky(bool night);
  static engine::SkyPtr build_sky_blend(double k);

  // The user's shadows preference, as handed in by the program (on until then).
  static bool shadows_on();
  static void set_shadows_preference(std::function<bool()> preference);

  // Colour, energy, shadows of the sun light; does not turn it.
  static void configure_sun(engine::DirectionalLight* sun);
  // The light's +z axis in world space, normalized: from the world towards
  // the sun (it shines along -z). Straight up without a light.
  static engine::vec3 sun_direction_of(const engine::Node3D* sun);
  // Points the sky shader's sun and moon at the light; nothing unless the
  // material is the sky shader and a sun is given.
  static void apply_sun_to_sky(const engine::MaterialPtr& sky_material, const engine::DirectionalLight* sun,
                               double night_t);

  // The hosts' pose of the sun for an hour (clamped to 0..24): Euler angles
  // in radians about x, y and z, (-E, A, 0) with elevation E = e * 90 degrees
  // and azimuth A = -90 + hour / 12 * 180 degrees.
  static engine::vec3 sun_rotation_for_hour(double hour);
  // Below this elevation of the sun (degrees) it casts no shadow.
  static constexpr double SUN_SHADOW_MIN_ELEVATION = -8.0;
  // Turns the light for the hour (clamped to 0..24, NaN taken as 0), sets its
  // energy, and its shadows on while the preference allows them and the sun
  // stands above SUN_SHADOW_MIN_ELEVATION. Null: nothing.
  static void pose_sun_for_hour(engine::DirectionalLight* sun, double hour);

  // Functions of the hour (0..24), from e = sin(pi * (hour - 6) / 12).
  static double sun_energy_for_hour(double hour);
  static bool is_night(double hour);
  // 0 while e >= 0.2, 1 while e <= -0.18, linear between.
  static double night_blend(double hour);

private:
  static inline std::function<bool()> _shadows_preference;
};
