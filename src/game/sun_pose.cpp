/*
 * Turns an hour into sun angles, a direction and a light rotation.
 */
#include "game/sun_pose.h"

#include <algorithm>
#include <cmath>

SunPose SunPose::for_hour(double hour) {
  SunPose p;
  // NaN would pass through clamp, so non-finite hours become 0.
  p.hour = std::clamp(std::isfinite(hour) ? hour : 0.0, 0.0, 24.0);
  const double pi = 3.14159265358979323846;
  p.elevation_deg = 90.0 * std::sin(pi * (p.hour - 6.0) / 12.0);
  p.azimuth_deg = -90.0 + 180.0 * p.hour / 12.0;
  const double e = p.elevation_deg * pi / 180.0;
  const double a = p.azimuth_deg * pi / 180.0;
  // Hour 6 gives both angles 0, hence (0, 0, 1).
  p.toward_sun = engine::vec3(float(std::sin(a) * std::cos(e)), float(std::sin(e)), float(std::cos(a) * std::cos(e)));
  p.rotation = engine::vec3(float(-e), float(a), 0.0f);
  return p;
}
