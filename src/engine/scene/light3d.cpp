/*
 * Keeps a light registered with its RenderScene while it is in the tree and copies its state into
 * a render record. A setter that really changes a value ends in render_changed, which only marks
 * the slot dirty; the values travel later, when write_render_record is called.
 */
#include "engine/scene/light3d.h"

#include "engine/scene/render_scene.h"

namespace engine {

Light3D::Light3D(const QString& name) : Node3D(name) {}

Light3D::~Light3D() { _unregister(); }

void Light3D::set_color(const Color& v) { set_param(_color, v); }
void Light3D::set_energy(float v) { set_param(_energy, v); }
void Light3D::set_indirect_energy(float v) { set_param(_indirect, v); }
void Light3D::set_specular(float v) { set_param(_specular, v); }
void Light3D::set_shadow_enabled(bool v) { set_param(_shadow, v); }
void Light3D::set_shadow_opacity(float v) { set_param(_shadow_opacity, v); }
void Light3D::set_shadow_bias(float v) { set_param(_shadow_bias, v); }
void Light3D::set_shadow_normal_bias(float v) { set_param(_shadow_normal_bias, v); }
void Light3D::set_shadow_blur(float v) { set_param(_shadow_blur, v); }

vec3 Light3D::direction() const {
  // The axis carries the node's scale, so (0, 0, 2) is divided by 2 and gives (0, 0, -1). An axis
  // scaled to nearly nothing falls back to that same direction instead of dividing by zero.
  const vec3 z = global_transform().basis[2];
  const float len = glm::length(z);
  return len > 1e-9f ? -z / len : vec3(0, 0, -1);
}

void Light3D::write_render_record(LightRecord& r) const {
  switch (light_type()) {
    case Type::Directional: r.kind = LightRecord::Kind::Directional; break;
    case Type::Omni: r.kind = LightRecord::Kind::Omni; break;
    case Type::Spot: r.kind = LightRecord::Kind::Spot; break;
  }
  r.visible = is_visible_in_tree();
  r.position = global_transform().origin;
  r.direction = direction();
  r.color = _color;
  r.energy = _energy;
  r.indirect_energy = _indirect;
  r.specular = _specular;
  r.shadow = _shadow;
  r.shadow_opacity = _shadow_opacity;
  r.shadow_bias = _shadow_bias;
  r.shadow_normal_bias = _shadow_normal_bias;
  r.shadow_blur = _shadow_blur;
}

void Light3D::render_changed() {
  if (_scene && _slot >= 0) _scene->mark_light_dirty(_slot);
}

void Light3D::enter_tree() {
  Node3D::enter_tree();
  // Gives back any earlier slot first, so one light never holds two.
  _unregister();
  _scene = RenderScene::of(this);
  if (_scene) _slot = _scene->add_light(this);
}

void Light3D::exit_tree() {
  _unregister();
  Node3D::exit_tree();
}

void Light3D::_unregister() {
  // The QPointer is null once the scene is destroyed, and the reset below makes a repeated call do
  // nothing.
  if (_scene && _slot >= 0) _scene->remove_light(_slot);
  _scene = nullptr;
  _slot = -1;
}

}  // namespace engine
