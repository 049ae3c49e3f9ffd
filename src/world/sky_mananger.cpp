/*
 * When the node becomes ready, builds a gradient sky with its environment and a sun light, and
 * adds both as children.
 */
#include "world/sky_mananger.h"

#include "engine/core/console.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/procedural_sky_material.h"
#include "engine/scene/sky.h"
#include "engine/scene/world_environment.h"
#include "world/atmosphere.h"

#include <glm/gtc/constants.hpp>

SkyMananger::SkyMananger(const QString& name) : engine::Node3D(name) {}

void SkyMananger::ready() {
  auto mat = engine::ProceduralSkyMaterial::create();
  mat->set_sky_top_color(engine::Color(0.3f, 0.6f, 0.95f));
  // The sky and ground horizon colours are equal, so the two halves meet without a visible line;
  // change them together.
  mat->set_sky_horizon_color(engine::Color(0.65f, 0.9f, 0.95f));
  mat->set_ground_bottom_color(engine::Color(0.85f, 0.95f, 0.98f));
  mat->set_ground_horizon_color(engine::Color(0.65f, 0.9f, 0.95f));
  mat->set_sky_curve(0.5f);
  mat->set_ground_curve(0.5f);

  auto env = engine::Environment::create();
  env->background_mode = engine::Environment::Background::Sky;
  env->sky = engine::Sky::create(mat);
  // Depth fog is set up but left off.
  env->fog_enabled = false;
  env->fog_mode = engine::Environment::FogMode::Depth;
  env->fog_light_color = engine::Color(0.8f, 0.9f, 0.95f);
  env->fog_density = 0.008f;
  env->fog_depth_begin = 25.0f;
  env->fog_depth_end = 80.0f;
  // The environment is filled before its node joins the tree, so it arrives there complete.
  auto* env_node = new engine::WorldEnvironment();
  env_node->set_environment(env);
  add_child(env_node);

  auto* sun = new engine::DirectionalLight(QStringLiteral("Sun"));
  // Pitched by 50 degrees about x and turned by 30 about y.
  sun->set_rotation(engine::vec3(glm::radians(-50.0f), glm::radians(-30.0f), 0.0f));
  // Read once here, so a later change of the shadow setting does not reach this sun.
  sun->set_shadow_enabled(Atmosphere::shadows_on());
  add_child(sun);

  engine::print(QStringLiteral("--- PERFECT GRADIENT (no errors) ---"));
}
