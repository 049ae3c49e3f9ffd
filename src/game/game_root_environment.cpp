// What surrounds the world: the environment, the sun and its pose from the
// hour of day, the day cycle, the world's own time of day and the invisible
// safety ground.

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/world_environment.h"
#include "game/game_root.h"
#include "shell/settings.h"
#include "world/atmosphere.h"
#include "world/day_cycle.h"

#include <algorithm>
#include <cmath>

DayCycle* GameRoot::day_cycle() const { return qobject_cast<DayCycle*>(find_child(QString::fromLatin1(DAY_CYCLE_NODE), false)); }

void GameRoot::_build_environment() {
  engine::WorldEnvironment* env = environment_node();
  if (!env) {
    env = new engine::WorldEnvironment(QString::fromLatin1(ENVIRONMENT_NODE));
    add_child(env);
  }
  env->set_environment(Atmosphere::build_environment());
  Atmosphere::configure_sun(sun());
  _ensure_day_cycle();
  _make_safety_ground();
}

void GameRoot::_ensure_day_cycle() {
  if (day_cycle()) return;
  auto* cycle = new DayCycle(Settings::get_day_cycle_length(), !Settings::get_day_cycle(), QString::fromLatin1(DAY_CYCLE_NODE));
  add_child(cycle);
  // Poses the sun for the cycle's start hour at once.
  cycle->setup(this);
  engine::print(QStringLiteral("🌅 [Game] DayCycle ready: paused=%1, length=%2s")
                    .arg(cycle->paused() ? QStringLiteral("true") : QStringLiteral("false"))
                    .arg(cycle->day_length));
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

// Without a sun the hour changes neither the light nor the sky.
void GameRoot::set_time_of_day(double hour) {
  engine::DirectionalLight* s = sun();
  if (!s) return;
  const double h = std::isnan(hour) ? 0.0 : std::clamp(hour, 0.0, 24.0);
  Atmosphere::pose_sun_for_hour(s, h);
  engine::WorldEnvironment* env_node = environment_node();
  if (!env_node) return;
  const double t = Atmosphere::night_blend(h);
  if (!env_node->environment()) env_node->set_environment(Atmosphere::build_environment_blend(t));
  else Atmosphere::apply_environment_blend(env_node->environment(), t);
  const engine::EnvironmentPtr& env = env_node->environment();
  if (env && env->sky) Atmosphere::apply_sun_to_sky(env->sky->material, s, t);
}

void GameRoot::apply_world_lighting(const QVariant& lighting) {
  if (!engine::is_map(lighting)) return;
  const QVariantMap record = lighting.toMap();
  bool numeric = false;
  const double time = engine::to_double(record.value(QStringLiteral("time")), 0.0, &numeric);
  if (!numeric) return;
  _world_lighting = engine::deep_copy(record);
  const double h = std::clamp(time, 0.0, 24.0);
  // The cycle poses the sun at once and, while it runs, goes on from there.
  if (DayCycle* cycle = day_cycle()) cycle->set_hour(h);
  else set_time_of_day(h);
  engine::print(QStringLiteral("🌗 World lighting applied: %1h").arg(h));
}
