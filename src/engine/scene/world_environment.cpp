/*
 * Registers an environment with the scene found on entering the tree, keyed by this node's
 * address, and forwards later changes while registered.
 */
#include "engine/scene/world_environment.h"

#include "engine/scene/render_scene.h"

namespace engine {

WorldEnvironment::WorldEnvironment(const QString& name) : Node(name) {}

WorldEnvironment::~WorldEnvironment() {
  if (_scene) _scene->remove_environment(this);
}

void WorldEnvironment::set_environment(const EnvironmentPtr& env) {
  _env = env;
  if (_scene) _scene->set_environment(this, env);
}

void WorldEnvironment::enter_tree() {
  _scene = RenderScene::of(this);
  // Registers even when no environment is set yet; set_environment() can supply it later.
  if (_scene) _scene->add_environment(this, _env);
}

void WorldEnvironment::exit_tree() {
  if (_scene) _scene->remove_environment(this);
  _scene = nullptr;
}

}  // namespace engine
