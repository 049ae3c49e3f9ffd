/*
 * Stores the cone settings of a spot light and copies them into its render record; setters go
 * through the base class's set_param.
 */
#include "engine/scene/spot_light.h"

namespace engine {

SpotLight::SpotLight(const QString& name) : Light3D(name) {}

void SpotLight::set_range(float v) { set_param(_range, v); }
void SpotLight::set_attenuation(float v) { set_param(_attenuation, v); }
void SpotLight::set_spot_angle(float v) { set_param(_angle, v); }
void SpotLight::set_spot_angle_attenuation(float v) { set_param(_angle_attenuation, v); }

void SpotLight::write_render_record(LightRecord& r) const {
  // The base part goes first, so it cannot overwrite the spot values set below.
  Light3D::write_render_record(r);
  r.range = _range;
  r.attenuation = _attenuation;
  r.spot_angle = _angle;
  r.spot_angle_attenuation = _angle_attenuation;
}

}  // namespace engine
