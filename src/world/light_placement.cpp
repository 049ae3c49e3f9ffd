/*
 * Turns a Light entity's record into placement values and light settings, using static functions
 * that keep no state. A facing word becomes a unit direction in record_facing, orientation builds
 * the turned frame around it, and face_offset_local reads the beam back out of such a frame to
 * place a spot on its block. apply_settings stands apart from this chain and writes straight to
 * the light it is given.
 */
#include "world/light_placement.h"

#include "engine/core/variant_util.h"
#include "engine/scene/omni_light.h"
#include "engine/scene/spot_light.h"
#include "engine/math/color_text.h"

#include <algorithm>
#include <cmath>

using engine::mat3;
using engine::vec3;

QString LightPlacement::light_type(const QVariantMap& record) {
  return engine::vget_string(record, QStringLiteral("LightType"), QStringLiteral("Point"));
}

vec3 LightPlacement::facing_local_dir(const QString& facing) {
  if (facing == QLatin1String("Bottom")) return vec3(0, -1, 0);
  if (facing == QLatin1String("Front")) return vec3(0, 0, -1);
  if (facing == QLatin1String("Back")) return vec3(0, 0, 1);
  if (facing == QLatin1String("Left")) return vec3(-1, 0, 0);
  if (facing == QLatin1String("Right")) return vec3(1, 0, 0);
  return vec3(0, 1, 0);
}

vec3 LightPlacement::record_facing(const QVariantMap& record) {
  return facing_local_dir(engine::vget_string(record, QStringLiteral("Facing"), QStringLiteral("Top")));
}

mat3 LightPlacement::basis_from_dir(const vec3& d) {
  const vec3 z = -d;
  // The cross product with up shrinks to nothing as d nears vertical, and normalize would then
  // divide by zero, so within about 8 degrees of vertical -Z takes the place of up. Expects d of
  // unit length.
  const vec3 up = std::abs(glm::dot(d, vec3(0, 1, 0))) > 0.99f ? vec3(0, 0, -1) : vec3(0, 1, 0);
  const vec3 x = glm::normalize(glm::cross(up, z));
  const vec3 y = glm::cross(z, x);
  return engine::basis_from_axes(x, y, z);
}

mat3 LightPlacement::orientation(const vec3& dir, double rot_x, double rot_y) {
  // Non-finite values are replaced before the clamp because NaN passes through std::clamp
  // unchanged; an infinite tilt therefore gives 0, not 90.
  const double tilt = std::clamp(std::isfinite(rot_x) ? rot_x : 0.0, -90.0, 90.0);
  const double turn = std::isfinite(rot_y) ? rot_y : 0.0;
  const mat3 rx = mat3(glm::rotate(glm::mat4(1.0f), float(glm::radians(tilt)), vec3(1, 0, 0)));
  const mat3 ry = mat3(glm::rotate(glm::mat4(1.0f), float(glm::radians(turn)), vec3(0, 1, 0)));
  return basis_from_dir(glm::normalize(dir)) * rx * ry;
}

vec3 LightPlacement::face_offset_local(const mat3& orientation, const vec3& half) {
  const vec3 beam = orientation * vec3(0, 0, -1);
  vec3 out(0.0f);
  for (int i = 0; i < 3; ++i) {
    // A tilted beam gets the whole half extent on each axis it touches: half (2, 1, 3) with beam
    // (0, 0.7, -0.7) gives (0, 1, -3), a point on an edge.
    if (std::abs(beam[i]) > 0.0001f) out[i] = beam[i] > 0.0f ? half[i] : -half[i];
  }
  return out;
}

float LightPlacement::cone_half_angle(double angle) {
  const double a = std::isfinite(angle) ? angle : DEFAULT_ANGLE;
  // 200 is held to 89 and gives 44.5; 0 gives 0.5.
  return float(std::clamp(a, 1.0, 89.0) / 2.0);
}

void LightPlacement::apply_settings(engine::Light3D* light, const QVariantMap& record) {
  if (!light) return;
  light->set_color(engine::ColorText::parse(engine::vget_string(record, QStringLiteral("Color"), QStringLiteral("#FFFFFF"))));
  light->set_energy(float(engine::vget_double(record, QStringLiteral("Brightness"), DEFAULT_BRIGHTNESS)));
  light->set_specular(0.0f);
  light->set_shadow_enabled(false);
  const float range = float(engine::vget_double(record, QStringLiteral("Range"), DEFAULT_RANGE));
  if (auto* spot = qobject_cast<engine::SpotLight*>(light)) {
    spot->set_range(range);
    spot->set_attenuation(ATTENUATION);
    spot->set_spot_angle(cone_half_angle(engine::vget_double(record, QStringLiteral("Angle"), DEFAULT_ANGLE)));
  } else if (auto* omni = qobject_cast<engine::OmniLight*>(light)) {
    omni->set_range(range);
    omni->set_attenuation(ATTENUATION);
  }
}

QString LightPlacement::vec_text(const vec3& v) {
  return QStringLiteral("(%1, %2, %3)").arg(double(v.x), 0, 'g', 4).arg(double(v.y), 0, 'g', 4).arg(double(v.z), 0, 'g', 4);
}
