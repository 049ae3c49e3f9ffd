#pragma once

// Where the sun stands at an hour of the day: it rises on the +Z side at 6,
// stands overhead at 12 and sets on the -Z side at 18.

#include "engine/math/math.h"

struct SunPose {
  // Below this elevation (degrees) the sun casts no shadow.
  static constexpr double SHADOW_MIN_ELEVATION = -8.0;

  double hour = 0.0;            // clamped to 0..24
  double elevation_deg = 0.0;   // 90 · sin(π (h − 6) / 12)
  double azimuth_deg = 0.0;     // −90 + 180 · h / 12
  engine::vec3 toward_sun{0.0f, 1.0f, 0.0f};
  // The light's rotation (radians, Y·X·Z order): pitch −E, then yaw A.
  engine::vec3 rotation{0.0f};

  static SunPose for_hour(double hour);
  bool casts_shadow(bool shadow_setting) const { return shadow_setting && elevation_deg > SHADOW_MIN_ELEVATION; }
};
