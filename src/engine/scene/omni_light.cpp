/*
 * Stores a point light's range and attenuation and adds them to the render record after the base
 * class has written its part.
 */
#include "engine/scene/omni_light.h"

namespace engine {

OmniLight::OmniLight(const QString& name) : Light3D(name) {}

void OmniLight::set_range(float v) { set_param(_range, v); }
void OmniLight::set_attenuation(float v) { set_param(_attenuation, v); }

void OmniLight::write_render_record(LightRecord& r) const {
  Light3D::write_render_record(r);
  r.range = _range;
  r.attenuation = _attenuation;
}

}  // namespace engine
