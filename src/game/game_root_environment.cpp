// What surrounds the world: the environment, the sun and its pose from the
// hour of day, the world's own time of day and the invisible safety ground.

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/world_environment.h"
#include "game/game_root.h"
#include "game/sun_pose.h"
#include "shell/settings.h"

#include <algorithm>
#include <cmath>

namespace {

double sun_energy_for_hour(double hour) {
  const double s = std::sin(3.14159265358979323846 * (hour - 6.0) / 12.0);
  return 0.05 + 1.40 * std::clamp(s, 0.0, 1.0);
}

engine::EnvironmentPtr day_environment() {
  auto env = engine::Environment::create();
  env->background_mode = engine::Environment::Background::Color;
  env->background_color = engine::Color(0.55f, 0.72f, 0.92f);
  env->ambient_source = engine::Environment::AmbientSource::Color;
  env->ambient_light_color = engine::Color(0.8f, 0.85f, 1.0f);
  env->ambient_light_energy = 0.35f;
  return env;
}

}  // namespace

void GameRoot::_build_environment() {
  engine::WorldEnvironment* env = environment_node();
  if (!env) {
    env = new engine::WorldEnvironment(QString::fromLatin1(ENVIRONMENT_NODE));
    add_child(env);
  }
  env->set_environment(day_environment());
  if (engine::DirectionalLight* s = sun()) {
    s->set_energy(1.45f);
    s->set_shadow_max_distance(90.0f);
  }
  set_time_of_day(8.0);
  _make_safety_ground();
}

void GameRoot::_make_safety_ground() {
  if (find_child(QString::fromLatin1(SAFETY_GROUND_NODE), false)) return;
  auto* ground = new engine::StaticBody(QString::fromLatin1(SAFETY_GROUND_NODE));
  ground->set_collision_layer(SAFETY_GROUND_LAYER);
  ground->set_collision_mask(SAFETY_GROUND_LAYER);
  ground->set_position(engine::vec3(0.0f, -SAFETY_GROUND_HEIGHT * 0.5f, 0.0f));
  ground->add_child(new engine::CollisionShape(
      engine::Shape::box(engine::vec3(SAFETY_GROUND_WIDTH, SAFETY_GROUND_HEIGHT, SAFETY_GROUND_WIDTH))));
  add_child(ground);
}

void GameRoot::set_time_of_day(double hour) {
  engine::DirectionalLight* s = sun();
  if (!s) return;
  const SunPose pose = SunPose::for_hour(hour);
  s->set_rotation(pose.rotation);
  s->set_energy(float(sun_energy_for_hour(pose.hour)));
  s->set_shadow_enabled(pose.casts_shadow(Settings::get_shadows()));
}

void GameRoot::apply_world_lighting(const QVariant& lighting) {
  if (!engine::is_map(lighting)) return;
  const QVariantMap record = lighting.toMap();
  bool numeric = false;
  const double time = engine::to_double(record.value(QStringLiteral("time")), 0.0, &numeric);
  if (!numeric) return;
  _world_lighting = engine::deep_copy(record);
  const double h = std::clamp(time, 0.0, 24.0);
  set_time_of_day(h);
  engine::print(QStringLiteral("🌗 World lighting applied: %1h").arg(h));
}
