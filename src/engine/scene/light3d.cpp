#include "engine/scene/light3d.h"

#include "engine/scene/render_scene.h"

namespace engine {

Light3D::Light3D(const QString& name) : Node3D(name) {}

Light3D::~Light3D() {
  if (_scene) _scene->remove_light(this);
}

vec3 Light3D::direction() const {
  const vec3 z = global_transform().basis[2];
  const float len = glm::length(z);
  return len > 1e-9f ? -z / len : vec3(0, 0, -1);
}

void Light3D::enter_tree() {
  Node3D::enter_tree();
  _scene = RenderScene::of(this);
  if (_scene) _scene->add_light(this);
}

void Light3D::exit_tree() {
  if (_scene) _scene->remove_light(this);
  _scene = nullptr;
  Node3D::exit_tree();
}

}  // namespace engine
