// The world's Light entities as omni and spot lights: under their block at
// its centre (a spot on the face it shines from), else at (0, 3, 0) in the
// world; rebuilt with every world and kept in step with script changes.

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/omni_light.h"
#include "engine/scene/spot_light.h"
#include "game/game_root.h"
#include "game/game_script_host.h"
#include "zollua/objects/zollua_api.h"

#include <algorithm>
#include <cmath>

using engine::mat3;
using engine::vec3;

namespace {

const QString LIGHT_TYPE_META = QStringLiteral("light_type");
constexpr float ATTENUATION = 0.5f;

vec3 facing_direction(const QString& facing) {
  if (facing == QLatin1String("Bottom")) return vec3(0, -1, 0);
  if (facing == QLatin1String("Front")) return vec3(0, 0, -1);
  if (facing == QLatin1String("Back")) return vec3(0, 0, 1);
  if (facing == QLatin1String("Left")) return vec3(-1, 0, 0);
  if (facing == QLatin1String("Right")) return vec3(1, 0, 0);
  return vec3(0, 1, 0);
}

// A frame whose -Z points along dir, turned about its own X by rot_x and
// then about its own Y by rot_y (degrees).
mat3 light_frame(const vec3& dir, double rot_x, double rot_y) {
  const vec3 z = -dir;
  const vec3 up = std::abs(glm::dot(dir, vec3(0, 1, 0))) > 0.99f ? vec3(0, 0, -1) : vec3(0, 1, 0);
  const vec3 x = glm::normalize(glm::cross(up, z));
  const vec3 y = glm::cross(z, x);
  mat3 frame(x, y, z);
  frame = frame * glm::mat3_cast(glm::angleAxis(float(glm::radians(rot_x)), vec3(1, 0, 0)));
  frame = frame * glm::mat3_cast(glm::angleAxis(float(glm::radians(rot_y)), vec3(0, 1, 0)));
  return frame;
}

QString vec_text(const vec3& v) { return QStringLiteral("(%1, %2, %3)").arg(v.x).arg(v.y).arg(v.z); }

}  // namespace

engine::Light3D* GameRoot::world_light(const QString& entity_id) const {
  engine::Light3D* l = _world_lights.value(entity_id).data();
  return l && !l->is_queued_for_deletion() ? l : nullptr;
}

void GameRoot::_build_light_set() {
  _script_host->rebuild_block_index();
  for (const QPointer<engine::Light3D>& l : std::as_const(_world_lights)) {
    if (!l || l->is_queued_for_deletion()) continue;
    l->set_name(l->name() + QStringLiteral("_old"));
    l->queue_free();
  }
  _world_lights.clear();
  for (const QVariant& v : std::as_const(_world_entities)) {
    const QVariantMap e = v.toMap();
    if (engine::vget_string(e, QStringLiteral("Type")) == QLatin1String("Light")) sync_light(e);
  }
}

void GameRoot::sync_light(const QVariantMap& e) {
  const QString id = engine::vget_string(e, QStringLiteral("Id"));
  const QString type = engine::vget_string(e, QStringLiteral("LightType"), QStringLiteral("Point"));
  const bool spot = type == QLatin1String("Spot");
  engine::Light3D* light = world_light(id);
  if (light && light->get_meta(LIGHT_TYPE_META).toString() != type) {
    light->set_name(light->name() + QStringLiteral("_old"));
    light->queue_free();
    _world_lights.remove(id);
    light = nullptr;
  }
  engine::Node3D* world = world_root();
  if (!light) {
    if (!world) return;
    const QString name = QStringLiteral("Light_") + id;
    light = spot ? static_cast<engine::Light3D*>(new engine::SpotLight(name)) : new engine::OmniLight(name);
    light->set_meta(LIGHT_TYPE_META, type);
    light->set_shadow_enabled(false);
    _world_lights.insert(id, light);
    world->add_child(light);
  }

  light->set_color(ZolLuaAPI::parse_color(engine::vget_string(e, QStringLiteral("Color"), QStringLiteral("#FFFFFF"))));
  light->set_energy(float(engine::vget_double(e, QStringLiteral("Brightness"), 2.0)));
  light->set_specular(0.0f);
  const float range = float(engine::vget_double(e, QStringLiteral("Range"), 10.0));
  if (auto* s = qobject_cast<engine::SpotLight*>(light)) {
    s->set_range(range);
    s->set_attenuation(ATTENUATION);
    // The record holds the full opening; the node takes the half-angle.
    s->set_spot_angle(float(std::clamp(engine::vget_double(e, QStringLiteral("Angle"), 89.0), 1.0, 89.0) / 2.0));
  } else if (auto* o = qobject_cast<engine::OmniLight*>(light)) {
    o->set_range(range);
    o->set_attenuation(ATTENUATION);
  }
  // A light shows no bulb.
  for (engine::Node* c : light->children()) {
    if (qobject_cast<engine::MeshNode*>(c) || c->name() == QLatin1String("Bulb") || c->name() == QLatin1String("LightBulb")) {
      c->queue_free();
    }
  }

  const QString pid = engine::vget_string(e, QStringLiteral("ParentId"));
  engine::MeshNode* block = _script_host->get_block_by_id(pid);
  engine::Node* holder = block ? static_cast<engine::Node*>(block) : world;
  if (holder && light->parent_node() != holder) {
    if (light->parent_node()) light->parent_node()->remove_child(light);
    holder->add_child(light);
  }
  const QString facing = engine::vget_string(e, QStringLiteral("Facing"), QStringLiteral("Top"));
  const vec3 dir = facing_direction(facing);
  const double rot_x = std::clamp(engine::vget_double(e, QStringLiteral("RotX"), 0.0), -90.0, 90.0);
  const double rot_y = engine::vget_double(e, QStringLiteral("RotY"), 0.0);
  const mat3 frame = light_frame(dir, rot_x, rot_y);
  vec3 pos(0.0f);
  if (!block) {
    pos = vec3(0.0f, 3.0f, 0.0f);
  } else if (spot) {
    // Onto the surface the beam leaves from: a face's centre, or toward an
    // edge or corner for a tilted beam.
    const vec3 beam = -frame[2];
    const vec3 half = block->get_aabb().size * 0.5f;
    for (int i = 0; i < 3; ++i) {
      if (std::abs(beam[i]) > 0.0001f) pos[i] = beam[i] > 0.0f ? half[i] : -half[i];
    }
  }
  if (block) {
    // In the block's axes, but without its scale, so the cone keeps its shape.
    const engine::Transform3D b = block->global_transform();
    mat3 axes = b.basis;
    for (int i = 0; i < 3; ++i) {
      const float len = glm::length(axes[i]);
      if (len > 0.000001f) axes[i] /= len;
    }
    light->set_global_transform(engine::Transform3D(axes * frame, b.xform(pos)));
  } else {
    light->set_transform(engine::Transform3D());
    light->set_global_transform(engine::Transform3D(frame, pos));
  }
  engine::print(QStringLiteral("[LIGHT:game] %1 %2: color=%3 dir=%4 facing=%5 rot=(%6, %7) pos=%8")
                    .arg(type, id, engine::vget_string(e, QStringLiteral("Color"), QStringLiteral("#FFFFFF")),
                         vec_text(glm::normalize(dir)), facing)
                    .arg(engine::vget_double(e, QStringLiteral("RotX"), 0.0))
                    .arg(engine::vget_double(e, QStringLiteral("RotY"), 0.0))
                    .arg(vec_text(light->global_position())));
}
