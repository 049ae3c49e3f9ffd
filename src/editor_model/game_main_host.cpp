// The world model as the world host of script objects and of the properties
// panel: instance queries, component lookups and updates, sounds.

#include "editor_model/game_main.h"

#include "editor_model/project_manager.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"
#include "world/component_kinds.h"
#include "world/project_sounds.h"
#include "world/sound_node.h"

using engine::MeshNode;

namespace {

const QString S_ID = QStringLiteral("Id");
const QString S_NAME = QStringLiteral("Name");
const QString S_TYPE = QStringLiteral("Type");
const QString S_PARENT = QStringLiteral("ParentId");
const QString S_VALUE = QStringLiteral("Value");
const QString S_VALUE_TYPE = QStringLiteral("ValueType");

}  // namespace

// ---------------------------------------------------------------- instances

std::optional<QVariantMap> GameMain::zollua_get_instance(const QString& id) {
  // Looks the id up as a block, then an entity, then a script. Blocks and scripts are reduced to
  // the same four keys, while an entity returns a copy of its whole record. An unknown id gives an
  // empty map inside a filled optional, so callers must test the map.
  if (MeshNode* b = get_block_by_id(id)) {
    const BlockRecord* r = block_record(b);
    // The record's own name wins, then the node's metadata, then the fixed word "Block", so a
    // block's name is never empty here.
    QString name = r->holds(BlockRecord::Name) ? r->name : QString();
    if (name.isEmpty()) name = b->get_meta(BlockKeys::NAME).toString();
    if (name.isEmpty()) name = QStringLiteral("Block");
    return QVariantMap{{S_ID, id}, {S_NAME, name}, {S_TYPE, QStringLiteral("Block")}, {S_PARENT, r->parent()}};
  }
  if (const QVariantMap* e = get_entity_by_id(id)) return engine::deep_copy(*e);
  if (const QVariantMap* s = get_script_by_id(id)) {
    const QString name = engine::vget_string(*s, S_NAME);
    return QVariantMap{{S_ID, id},
                       {S_NAME, name.isEmpty() ? QStringLiteral("Script") : name},
                       {S_TYPE, QStringLiteral("Script")},
                       {S_PARENT, engine::vget_string(*s, S_PARENT)}};
  }
  return QVariantMap();
}

// Goes one level deep and lists blocks first, then entities, then scripts. An empty id matches
// objects without a parent, so it lists the root level.
std::optional<QStringList> GameMain::zollua_get_children(const QString& id) {
  QStringList out;
  for (MeshNode* b : get_blocks()) {
    const BlockRecord* r = block_record(b);
    if (r->parent() == id) out.append(r->id);
  }
  // as_const keeps the loop from detaching the implicitly shared Qt list, which would copy it.
  for (const QVariantMap& e : std::as_const(_entities.list())) {
    if (e.value(S_PARENT).toString() == id) out.append(e.value(S_ID).toString());
  }
  for (const QVariantMap& s : std::as_const(_scripts.list())) {
    if (s.value(S_PARENT).toString() == id) out.append(s.value(S_ID).toString());
  }
  return out;
}

// ---------------------------------------------------------------- blocks

std::shared_ptr<ZolRecord> GameMain::zollua_get_block_meta(const QString& id) {
  // An id without a live record gets a fresh map record tied to no block, so the returned pointer
  // is never null.
  std::shared_ptr<ZolRecord> r = live_block_record(id);
  return r ? r : std::make_shared<ZolMapRecord>();
}

// Hands out a callback that applies the block's record and syncs blocks to the project. For an
// unknown id the optional is filled but the callback in it is empty, so test it before calling.
std::optional<WorldHost::Changed> GameMain::zollua_block_changed(const QString& id) {
  MeshNode* b = get_block_by_id(id);
  if (!b) return Changed();
  // The callback may run long after this call. A QPointer turns null when its object is destroyed,
  // so a late call then does nothing.
  QPointer<GameMain> self(this);
  QPointer<MeshNode> block(b);
  return Changed([self, block] {
    if (self && block) self->refresh_block_from_meta(block.data());
  });
}

MeshNode* GameMain::get_block_by_node(engine::Node* node) const {
  auto* b = qobject_cast<MeshNode*>(node);
  return is_alive(b) ? b : nullptr;
}

// Returns true even when the node is not a live block, so the result does not tell whether
// anything was refreshed.
bool GameMain::refresh_block_from_meta(engine::Node* node) {
  MeshNode* b = get_block_by_node(node);
  if (!b) return true;
  apply_block_record(b);
  _sync_blocks_to_project();
  return true;
}

// ---------------------------------------------------------------- components

QString GameMain::_first_of_type_under(const QString& type, const QString& parent_id) {
  // The first match in list order wins if a parent has several components of the type. Only direct
  // children count: a Light on a block inside a model is not found under the model's id.
  for (const QVariantMap& e : std::as_const(_entities.list())) {
    if (e.value(S_TYPE).toString() == type && e.value(S_PARENT).toString() == parent_id) return e.value(S_ID).toString();
  }
  return QString();
}

QString GameMain::get_light_entity_for_parent(const QString& p) { return _first_of_type_under(QStringLiteral("Light"), p); }
QString GameMain::get_sound_entity_for_parent(const QString& p) { return _first_of_type_under(QStringLiteral("Sound"), p); }
QString GameMain::get_text_entity_for_parent(const QString& p) { return _first_of_type_under(QStringLiteral("TextLabel"), p); }
QString GameMain::get_click_entity_for_parent(const QString& p) {
  return _first_of_type_under(QStringLiteral("ClickDetector"), p);
}
QString GameMain::get_physicsmove_entity_for_parent(const QString& p) {
  return _first_of_type_under(QStringLiteral("PhysicsMove"), p);
}
QString GameMain::get_weld_entity_for_parent(const QString& p) { return _first_of_type_under(QStringLiteral("Weld"), p); }
QString GameMain::get_value_entity_for_parent(const QString& p) { return _first_of_type_under(QStringLiteral("Value"), p); }

// Common path for component edits: change the record, bring its node in line, then sync to the
// project. The type must match the record, so passing a Sound's id to update_light_property
// returns false and changes nothing.
bool GameMain::_update_component(const QString& type, const QString& id, const QString& key, const QVariant& value) {
  QVariantMap* e = get_entity_by_id(id);
  if (!e || e->value(S_TYPE).toString() != type) return false;
  // Value and ValueType are kept in agreement: a new type converts the value already stored, and a
  // new value is converted to the current type. A record with no ValueType is treated as Bool.
  if (type == QLatin1String("Value") && key == S_VALUE_TYPE) {
    const QString vt = _normalize_value_type(value);
    e->insert(S_VALUE_TYPE, vt);
    e->insert(S_VALUE, _coerce_value(e->value(S_VALUE), vt));
  } else if (type == QLatin1String("Value") && key == S_VALUE) {
    e->insert(S_VALUE, _coerce_value(value, _normalize_value_type(e->value(S_VALUE_TYPE, QStringLiteral("Bool")))));
  } else {
    e->insert(key, value);
  }
  // Must follow the insert, since the node is synced from the record itself.
  _nodes.sync_entity_node(*e);
  _sync_entities_to_project();
  return true;
}

// Takes the type from the record, so the caller need not know it; a type component_kinds cannot
// find is refused. Unlike set_component_field, it does not check the key against the kind's
// fields.
bool GameMain::update_component_property(const QString& id, const QString& key, const QVariant& value) {
  const QVariantMap* e = get_entity_by_id(id);
  if (!e) return false;
  const QString type = e->value(S_TYPE).toString();
  return component_kinds::find(type) && _update_component(type, id, key, value);
}

bool GameMain::update_light_property(const QString& id, const QString& key, const QVariant& value) {
  return _update_component(QStringLiteral("Light"), id, key, value);
}
bool GameMain::update_sound_property(const QString& id, const QString& key, const QVariant& value) {
  return _update_component(QStringLiteral("Sound"), id, key, value);
}
bool GameMain::update_text_property(const QString& id, const QString& key, const QVariant& value) {
  return _update_component(QStringLiteral("TextLabel"), id, key, value);
}
bool GameMain::update_click_property(const QString& id, const QString& key, const QVariant& value) {
  return _update_component(QStringLiteral("ClickDetector"), id, key, value);
}
bool GameMain::update_decal_property(const QString& id, const QString& key, const QVariant& value) {
  return _update_component(QStringLiteral("Decal"), id, key, value);
}
bool GameMain::update_physicsmove_property(const QString& id, const QString& key, const QVariant& value) {
  return _update_component(QStringLiteral("PhysicsMove"), id, key, value);
}
bool GameMain::update_weld_property(const QString& id, const QString& key, const QVariant& value) {
  return _update_component(QStringLiteral("Weld"), id, key, value);
}
bool GameMain::update_value_property(const QString& id, const QString& key, const QVariant& value) {
  return _update_component(QStringLiteral("Value"), id, key, value);
}

// An invalid QVariant means an unknown id, an entity that is not a Light, or a Light without this
// key; the caller cannot tell which.
QVariant GameMain::get_light_property(const QString& id, const QString& key) {
  const QVariantMap* e = get_entity_by_id(id);
  if (!e || e->value(S_TYPE).toString() != QLatin1String("Light")) return QVariant();
  return engine::deep_copy(e->value(key));
}

// ---------------------------------------------------------------- sounds

bool GameMain::sound_play(const QString& id) {
  // Sounds act on the node, not the record, so false means that no sound node exists for this id.
  SoundNode* n = _nodes.sound_node(id);
  if (!n) return false;
  n->play_once();
  return true;
}

bool GameMain::sound_preview(const QString& id) {
  SoundNode* n = _nodes.sound_node(id);
  if (!n) return false;
  n->preview();
  return true;
}

bool GameMain::sound_stop(const QString& id) {
  SoundNode* n = _nodes.sound_node(id);
  if (!n) return false;
  n->stop();
  return true;
}

// False covers both a silent sound and an id with no sound node.
bool GameMain::sound_is_playing(const QString& id) {
  SoundNode* n = _nodes.sound_node(id);
  return n && n->is_playing();
}

// The project path is empty when there is no project manager, and it is passed on as it is.
QString GameMain::import_sound_file(const QString& source_path) {
  return ProjectSounds::import_sound(source_path, get_project_path());
}
