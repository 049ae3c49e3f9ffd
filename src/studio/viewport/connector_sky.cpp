// The hub's sun and sky: the hour of day, the sun placed for it, the
// environment kept in step with day and night, and the project's sky colours.

#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/math/color.h"
#include "engine/scene/environment.h"
#include "engine/scene/procedural_sky_material.h"
#include "engine/scene/shader_material.h"
#include "studio/viewport/connector.h"
#include "world/atmosphere.h"
#include "world/sky_shader.h"

#include <algorithm>
#include <cmath>

using engine::print;

namespace {

// These names are the keys of the project's sky map; _lay_sky_colors reads them and
// collect_sky_data writes all but K_GROUND, which is accepted on input only.
const QString K_TOP = QStringLiteral("top_color");
const QString K_HORIZON = QStringLiteral("horizon_color");
const QString K_GROUND_BOTTOM = QStringLiteral("ground_bottom_color");
const QString K_GROUND = QStringLiteral("ground_color");
const QString K_GROUND_HORIZON = QStringLiteral("ground_horizon_color");

// Holds the hour within 0..24: 30 becomes 24 and -2 becomes 0. It does not wrap round, so 24 stays
// 24. The NaN test has to come first, because std::clamp would let NaN through.
double clamp_hour(double hour, double current) {
  // No number gives no hour: the sun stays where it is.
  if (std::isnan(hour)) return current;
  return std::clamp(hour, 0.0, 24.0);
}

QString text_of(const QVariantMap& sky, const QString& key) { return sky.value(key).toString(); }

QVariant color_param(const QString& text) {
  return QVariant::fromValue(engine::Color::from_hex_or(text, engine::Color(0.0f, 0.0f, 0.0f)));
}

}  // namespace

// The cast gives null when the node found is of another type, so callers have a single pointer to
// test.
engine::WorldEnvironment* Connector::_find_environment() const {
  return qobject_cast<engine::WorldEnvironment*>(find_child(QString::fromLatin1(ENVIRONMENT_NODE), true));
}

// Compares text, not colours, so the same colour spelled differently counts as a custom sky. Only
// the top and the horizon decide; changed ground colours alone still leave the sky a default one.
bool Connector::_is_default_sky(const QVariantMap& sky) {
  return text_of(sky, K_TOP) == QLatin1String(DEFAULT_SKY_TOP) &&
         text_of(sky, K_HORIZON) == QLatin1String(DEFAULT_SKY_HORIZON);
}

// An empty map stands for no project sky, whether the manager, its data or a sky entry of the
// right type is absent.
QVariantMap Connector::_project_sky() const {
  if (!project_manager || project_manager->current_project_data.isEmpty()) return {};
  const QVariant sky = project_manager->current_project_data.value(QStringLiteral("sky"));
  if (sky.typeId() != QMetaType::QVariantMap) return {};
  return sky.toMap();
}

// Sets only the parameters the map has something for; the rest keep what the material already
// holds. The shader test is what makes the static_cast below valid.
void Connector::_lay_sky_colors(const engine::MaterialPtr& material, const QVariantMap& sky) {
  if (!SkyShader::is_sky_shader(material.get())) return;
  auto* shader = static_cast<engine::ShaderMaterial*>(material.get());
  if (sky.contains(K_TOP)) shader->set_shader_parameter(QStringLiteral("sky_top"), color_param(text_of(sky, K_TOP)));
  if (sky.contains(K_HORIZON)) {
    shader->set_shader_parameter(QStringLiteral("sky_horizon"), color_param(text_of(sky, K_HORIZON)));
  }
  // ground_bottom_color wins over ground_color. With a top colour present, the ground text only
  // decides whether the lower sky is set at all: top #102030 with ground #405060 gives a
  // ground_bottom of #102030.
  const QString ground = sky.contains(K_GROUND_BOTTOM) ? text_of(sky, K_GROUND_BOTTOM) : text_of(sky, K_GROUND);
  if (!ground.isEmpty()) {
    // The lower sky mirrors the upper one: it takes the top colour.
    const QString lower = sky.contains(K_TOP) ? text_of(sky, K_TOP) : ground;
    shader->set_shader_parameter(QStringLiteral("ground_bottom"), color_param(lower));
  }
  if (sky.contains(K_GROUND_HORIZON)) {
    shader->set_shader_parameter(QStringLiteral("ground_horizon"), color_param(text_of(sky, K_GROUND_HORIZON)));
  } else if (sky.contains(K_HORIZON)) {
    // Without a ground horizon of its own, the lower half takes the upper horizon colour, so both
    // halves meet in the same colour.
    shader->set_shader_parameter(QStringLiteral("ground_horizon"), color_param(text_of(sky, K_HORIZON)));
  }
}

void Connector::set_time_of_day(double hour) {
  time_of_day = clamp_hour(hour, time_of_day);
  _apply_time_of_day_to_sun();
  // The project receives the clamped hour, not the argument, so it agrees with the sun just
  // placed.
  if (project_manager) project_manager->update_lighting({{QStringLiteral("time"), time_of_day}});
  print(QStringLiteral("🌗 Time of day: %1h").arg(time_of_day));
}

// Moves the sun just as set_time_of_day does, but neither writes the hour to the project nor
// prints it. The edits door is still told, since that happens in the shared step below.
void Connector::apply_time_silent(double hour) {
  time_of_day = clamp_hour(hour, time_of_day);
  _apply_time_of_day_to_sun();
}

void Connector::_apply_time_of_day_to_sun() {
  engine::DirectionalLight* light = sun();
  if (light) {
    // The sun is posed before the environment is refreshed, because the refresh passes this light
    // on to the sky material.
    Atmosphere::pose_sun_for_hour(light, time_of_day);
    _refresh_environment();
  } else {
    print(QStringLiteral("_apply_time_of_day_to_sun: Sun node not found — lighting is not configured"));
  }
  // Co-editing sends the hour and the sky when told.
  edits().tell_sky();
}

void Connector::_refresh_environment() {
  engine::WorldEnvironment* node = _find_environment();
  if (!node) return;
  const double night = Atmosphere::night_blend(time_of_day);
  engine::DirectionalLight* light = sun();
  // Looks the environment up anew on each call, so the same lambda serves the old environment and,
  // after the swap, the new one.
  const auto aim = [&] {
    const engine::EnvironmentPtr& env = node->environment();
    if (light && env && env->sky) Atmosphere::apply_sun_to_sky(env->sky->material, light, night);
  };
  // Aiming before the early return lets the sky follow the sun even on steps too small for a
  // rebuild.
  aim();
  // Small moves keep the environment, with whatever sky colours lie on it.
  if (node->environment() && std::abs(_env_night_t - night) < ENV_REBUILD_STEP) return;
  // The blend is remembered only on a rebuild, so the next comparison is with the last environment
  // built here, and a run of small steps still adds up to a rebuild.
  _env_night_t = night;
  engine::EnvironmentPtr env = Atmosphere::build_environment_blend(night);
  // A project's own sky outlasts the rebuild: its colours go back over the
  // blended sky.
  const QVariantMap sky = _project_sky();
  if (!sky.isEmpty() && !_is_default_sky(sky) && env->sky) _lay_sky_colors(env->sky->material, sky);
  node->set_environment(env);
  // The new environment's sky has not been given the sun yet.
  aim();
}

void Connector::_apply_sky(const QVariantMap& sky) {
  engine::WorldEnvironment* node = _find_environment();
  if (!node) return;
  // Picks the full day or full night environment for the current hour, not a blend of the two.
  engine::EnvironmentPtr env = Atmosphere::build_environment(Atmosphere::is_night(time_of_day));
  if (_is_default_sky(sky)) {
    node->set_environment(env);
    edits().tell_sky();
    print(QStringLiteral("Sky: default from project -> atmosphere (clouds)"));
    return;
  }
  if (env->sky) _lay_sky_colors(env->sky->material, sky);
  node->set_environment(env);
  edits().tell_sky();
  print(QStringLiteral("Sky applied from project data"));
}

// Gives colours only for a procedural sky; a missing environment or another kind of material gives
// an empty map. The kind is tested first because the static_cast relies on it. The keys are ones
// _lay_sky_colors reads.
QVariantMap Connector::collect_sky_data() const {
  engine::WorldEnvironment* node = _find_environment();
  if (!node || !node->environment() || !node->environment()->sky) return {};
  const engine::MaterialPtr& material = node->environment()->sky->material;
  if (!material || material->kind() != engine::Material::Kind::ProceduralSky) return {};
  const auto* procedural = static_cast<const engine::ProceduralSkyMaterial*>(material.get());
  return {{K_TOP, procedural->sky_top_color().to_hex()},
          {K_HORIZON, procedural->sky_horizon_color().to_hex()},
          {K_GROUND_BOTTOM, procedural->ground_bottom_color().to_hex()},
          {K_GROUND_HORIZON, procedural->ground_horizon_color().to_hex()}};
}
