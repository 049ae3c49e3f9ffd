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
#include "world/light_placement.h"

#include <algorithm>
#include <cmath>

using engine::mat3;
using engine::vec3;

using LP = LightPlacement;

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
  const QString type = LP::light_type(e);
  const bool spot = LP::is_spot(type);
  engine::Light3D* light = world_light(id);
  if (light && light->get_meta(LP::TYPE_TAG).toString() != type) {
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
    light->set_meta(LP::TYPE_TAG, type);
    _world_lights.insert(id, light);
    world->add_child(light);
  }
  LP::apply_settings(light, e);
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
  const vec3 dir = LP::facing_local_dir(facing);
  const mat3 frame = LP::orientation(dir, engine::vget_double(e, QStringLiteral("RotX"), 0.0),
                                     engine::vget_double(e, QStringLiteral("RotY"), 0.0));
  vec3 pos(0.0f);
  if (!block) {
    pos = vec3(0.0f, 3.0f, 0.0f);
  } else if (spot) {
    // Onto the surface the beam leaves from: a face's centre, or toward an
    // edge or corner for a tilted beam.
    pos = LP::face_offset_local(frame, block->get_aabb().size * 0.5f);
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
                         LP::vec_text(glm::normalize(dir)), facing)
                    .arg(engine::vget_double(e, QStringLiteral("RotX"), 0.0))
                    .arg(engine::vget_double(e, QStringLiteral("RotY"), 0.0))
                    .arg(LP::vec_text(light->global_position())));
}
