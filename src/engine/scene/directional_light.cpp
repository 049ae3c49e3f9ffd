/*
 * Holds a sun's shadow settings and, when its record is written, adds the cascade count (1, 2 or
 * 4) and shadow distance to what Light3D filled in.
 */
#include "engine/scene/directional_light.h"

namespace engine {

DirectionalLight::DirectionalLight(const QString& name) : Light3D(name) {}

void DirectionalLight::set_shadow_mode(ShadowMode v) { set_param(_mode, v); }
void DirectionalLight::set_shadow_max_distance(float v) { set_param(_max_distance, v); }

void DirectionalLight::write_render_record(LightRecord& r) const {
  Light3D::write_render_record(r);
  r.shadow_splits = split_count();
  r.shadow_max_distance = _max_distance;
}

}  // namespace engine
