/*
 * Answers the script runtime's questions about the running world and carries its changes back.
 * Blocks are found through an index built from the world root's children, while entities and
 * scripts are searched in the lists that GameRoot holds, so both sides work on the same records. A
 * component write changes the entity record first and then passes it on to the light or the world
 * host that shows it. The index does not follow the scene by itself: it must be rebuilt after
 * blocks are built or replaced and before scripts start.
 */
#include "game/game_script_host.h"

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/standard_material.h"
#include "game/game_root.h"
#include "game/game_world_host.h"
#include "shell/net_protocol.h"
#include "shell/network_manager.h"
#include "world/block_fields.h"
#include "world/block_keys.h"
#include "world/materials.h"
#include "world/physics_mover_node.h"
#include "world/sound_node.h"
#include "world/world_builder.h"
#include "zollua/objects/component_target.h"
#include "zollua/objects/zollua_api.h"

#include <QSet>
#include <algorithm>

using engine::MeshNode;

namespace {

const QString K_ID = QStringLiteral("Id");
const QString K_TYPE = QStringLiteral("Type");
const QString K_NAME = QStringLiteral("Name");
const QString K_PARENT = QStringLiteral("ParentId");

QString first_text(std::initializer_list<QVariant> values, const QString& fallback) {
  // Empty texts are passed over, so {"", "Door"} gives "Door"; the fallback comes when nothing is
  // left.
  for (const QVariant& v : values) {
    const QString s = v.toString();
    if (!s.isEmpty()) return s;
  }
  return fallback;
}

// A type word counts only in lower case, in capitals or with just its first
// letter capital; "iNt" or "Int_Value" is no type name and gives "Bool".
QString value_type_name(const QVariant& type) {
  const std::optional<QString> word = ComponentTarget::capitalised_word(type.toString().trimmed());
  return word ? WorldHost::normalize_value_type(*word) : QStringLiteral("Bool");
}

}  // namespace

// --- the block index

void GameScriptHost::rebuild_block_index() {
  // Cleared before the world root is looked up, so a missing root leaves an empty index and not
  // stale ids.
  _blocks.clear();
  _block_order.clear();
  engine::Node3D* world = _root.world_root();
  if (!world) return;
  for (engine::Node* c : world->children()) {
    auto* b = qobject_cast<MeshNode*>(c);
    // Looks at direct children of the world root only, and skips nodes that are about to be
    // deleted or carry no id.
    if (!b || b->is_queued_for_deletion() || !BlockFields::has_id(*b)) continue;
    const QString id = BlockFields::id(*b);
    // With duplicate ids the first child wins. _block_order keeps the order of the children, which
    // the hash does not.
    if (id.isEmpty() || _blocks.contains(id)) continue;
    _blocks.insert(id, b);
    _block_order.append(id);
  }
}

// May still return a block that is queued for deletion; live_block is the lookup that rules this
// out.
MeshNode* GameScriptHost::get_block_by_id(const QString& id) const { return _blocks.value(id).data(); }

MeshNode* GameScriptHost::live_block(const QString& id) const {
  MeshNode* b = _blocks.value(id).data();
  return b && !b->is_queued_for_deletion() ? b : nullptr;
}

// Collects the ids of the blocks at any depth below an id, breadth first. With block "a" under
// model "m" and block "b" under "a", the queue grows from m to a to b and the result is [a, b].
// The starting id is not added unless a parent cycle leads back to it.
QStringList GameScriptHost::get_entity_member_ids(const QString& id) const {
  if (id.isEmpty()) return {};
  // Parent id → child ids, once per call, so a large model is walked in one pass.
  QHash<QString, QStringList> entities_below;
  for (const QVariant& v : _root._world_entities) {
    const QVariantMap e = v.toMap();
    const QString eid = e.value(K_ID).toString();
    if (!eid.isEmpty()) entities_below[e.value(K_PARENT).toString()].append(eid);
  }
  QHash<QString, QStringList> blocks_below;
  for (const QString& b : _block_order) {
    if (MeshNode* node = _blocks.value(b)) blocks_below[BlockFields::parent_id(*node)].append(b);
  }
  QStringList out;
  QSet<QString> expanded;
  QSet<QString> found;
  QStringList queue{id};
  // Each id is expanded once, so a parent cycle ends the walk.
  for (int i = 0; i < queue.size(); ++i) {
    const QString current = queue[i];
    if (expanded.contains(current)) continue;
    expanded.insert(current);
    // Entities are walked through but not reported: a nested model contributes its blocks, not its
    // own id.
    queue.append(entities_below.value(current));
    for (const QString& b : blocks_below.value(current)) {
      if (!found.contains(b)) {
        found.insert(b);
        out.append(b);
      }
      // Blocks are queued as well, because a block can be the parent of further blocks.
      queue.append(b);
    }
  }
  return out;
}

// --- the instance tree

std::optional<QVariantMap> GameScriptHost::zollua_get_instance(const QString& id) {
  // The id is tried as a block, then as an entity, then as a script, and the first match is
  // returned. Blocks and scripts are reduced to four keys, while an entity comes back with its
  // whole record.
  if (MeshNode* b = live_block(id)) {
    const QVariantMap rec = WorldBuilder::block_to_data(b);
    return QVariantMap{{K_ID, id},
                       {K_NAME, first_text({rec.value(K_NAME), rec.value(QStringLiteral("name")), b->get_meta(BlockKeys::NAME)},
                                           QStringLiteral("Block"))},
                       {K_TYPE, QStringLiteral("Block")},
                       {K_PARENT, first_text({rec.value(K_PARENT), rec.value(QStringLiteral("parent_id")), b->get_meta(BlockKeys::PARENT_ID)},
                                             QString())}};
  }
  const QVariantMap entity = get_entity(id);
  if (!entity.isEmpty()) return entity;
  for (const QVariant& v : _root._world_scripts) {
    const QVariantMap s = v.toMap();
    if (s.value(K_ID).toString() != id) continue;
    return QVariantMap{{K_ID, id},
                       {K_NAME, engine::vget_string(s, K_NAME, QStringLiteral("Script"))},
                       {K_TYPE, QStringLiteral("Script")},
                       {K_PARENT, engine::vget_string(s, K_PARENT)}};
  }
  // An unknown id gives an empty map inside the optional, not nullopt, so callers have to test the
  // map for emptiness.
  return QVariantMap();
}

// Lists direct children only, blocks first, then entities, then scripts. An empty id matches the
// entities and scripts that have no ParentId.
std::optional<QStringList> GameScriptHost::zollua_get_children(const QString& id) {
  QStringList out;
  for (const QString& b : _block_order) {
    MeshNode* node = live_block(b);
    if (node && BlockFields::parent_id(*node) == id) out.append(b);
  }
  for (const QVariantList* list : {&_root._world_entities, &_root._world_scripts}) {
    for (const QVariant& v : *list) {
      const QVariantMap m = v.toMap();
      if (m.value(K_PARENT).toString() == id) out.append(m.value(K_ID).toString());
    }
  }
  return out;
}

// --- blocks

engine::Node* GameScriptHost::zollua_get_block_node(const QString& id) { return live_block(id); }

std::shared_ptr<ZolRecord> GameScriptHost::zollua_get_block_meta(const QString& id) {
  MeshNode* b = live_block(id);
  // The map is built from the block at the time of the call; a missing block gives an empty
  // record, not a null pointer.
  return ZolMapRecord::of(std::make_shared<QVariantMap>(b ? WorldBuilder::block_to_data(b) : QVariantMap()));
}

std::optional<WorldHost::Changed> GameScriptHost::zollua_block_changed(const QString& id) {
  MeshNode* b = live_block(id);
  // A missing block gives an optional that holds an empty callback, which is not the same as
  // nullopt.
  if (!b) return Changed();
  // The callback may run after the block is gone. The QPointer is null by then, and
  // record_block_look returns at once.
  QPointer<MeshNode> node = b;
  return Changed([node] { record_block_look(node); });
}

// Copies the look from the block's material into its metadata, where the colour and transparency
// are kept as block data. Without a StandardMaterial override on surface 0 the metadata stays as
// it was.
void GameScriptHost::record_block_look(MeshNode* block) {
  if (!block) return;
  auto m = std::dynamic_pointer_cast<engine::StandardMaterial>(block->surface_override_material(0));
  if (!m) return;
  const engine::Color albedo = m->albedo_color();
  // Baked bricks carry a white albedo; their tint is the block's colour.
  const std::optional<engine::Color> baked =
      engine::Color::from_hex(m->get_meta(QString::fromLatin1(Materials::BAKED_TINT_META)).toString());
  const engine::Color colour = baked.value_or(albedo);
  block->set_meta(BlockKeys::COLOR, ZolLuaAPI::color_to_text(colour));
  // Transparency is the complement of alpha, so an alpha of 0.25 is stored as 0.75. It comes from
  // the albedo even when the colour comes from a baked tint, and the clamp keeps an alpha above 1
  // from giving a negative value.
  block->set_meta(BlockKeys::TRANSPARENCY, std::clamp(1.0 - double(albedo.a), 0.0, 1.0));
}

// Gives a script the object it hangs under: nothing for an empty id, a plain instance when no
// block has the id, and otherwise a block target with its component providers.
ZolValue GameScriptHost::parent_target(const QString& parent_id) {
  if (parent_id.isEmpty()) return {};
  MeshNode* b = get_block_by_id(parent_id);
  if (!b) return ZolLuaAPI::create_instance_for_host(this, parent_id);
  BlockComponentProviders p;
  // Asked when a script reads the field, so later components are found.
  p.light = [this, parent_id] { return ZolLuaAPI::create_light_target(this, get_light_entity_for_parent(parent_id)); };
  p.sound = [this, parent_id] { return ZolLuaAPI::create_sound_target(this, get_sound_entity_for_parent(parent_id)); };
  p.text = [this, parent_id] { return ZolLuaAPI::create_text_target(this, get_text_entity_for_parent(parent_id)); };
  p.click = [this, parent_id] { return ZolLuaAPI::create_click_target(this, get_click_entity_for_parent(parent_id)); };
  p.physicsmove = [this, parent_id] {
    return ZolLuaAPI::create_physicsmove_target(this, get_physicsmove_entity_for_parent(parent_id));
  };
  p.weld = [this, parent_id] { return ZolLuaAPI::create_weld_target(this, get_weld_entity_for_parent(parent_id)); };
  p.value = [this, parent_id] { return ZolLuaAPI::create_value_target(this, get_value_entity_for_parent(parent_id)); };
  // Its looks are recorded on the block as through any other path, so the
  // host's streams send them on.
  ZolValue target = ZolLuaAPI::create_block_target(b, std::make_shared<QVariantMap>(WorldBuilder::block_to_data(b)),
                                                   [node = QPointer<MeshNode>(b)] { record_block_look(node); }, std::move(p));
  // Binds the finished target to this host under the parent's id, as the block target itself is
  // created without either.
  ZolLuaAPI::bind_hierarchy(target, this, parent_id);
  return target;
}

// --- entities

QVariantMap* GameScriptHost::find_entity(const QString& id, const QString& type) {
  // The reference is not const on purpose: the result points into the stored record, so a caller's
  // insert changes the world's entity itself. It must not be kept across a change to the entity
  // list.
  for (QVariant& v : _root._world_entities) {
    if (!engine::is_map(v)) continue;
    // Relies on the is_map test above, since the cast reads the variant's storage directly as a
    // QVariantMap.
    auto* e = reinterpret_cast<QVariantMap*>(v.data());
    if (e->value(K_ID).toString() != id) continue;
    // The first entity with the id decides.
    return e->value(K_TYPE).toString() == type ? e : nullptr;
  }
  return nullptr;
}

QVariantMap GameScriptHost::get_entity(const QString& id) {
  for (const QVariant& v : _root._world_entities) {
    const QVariantMap e = v.toMap();
    // A deep copy, unlike find_entity's pointer: changes to it do not reach the world.
    if (e.value(K_ID).toString() == id) return engine::deep_copy(QVariant(e)).toMap();
  }
  return {};
}

// The first entity of the type under the parent wins, so a block with two lights is represented by
// the earlier one. No match gives an empty id.
QString GameScriptHost::entity_for_parent(const QString& type, const QString& parent_id) const {
  for (const QVariant& v : _root._world_entities) {
    const QVariantMap e = v.toMap();
    if (e.value(K_TYPE).toString() == type && e.value(K_PARENT).toString() == parent_id) return e.value(K_ID).toString();
  }
  return {};
}

// These lookups differ only in the type word, which must match the record's Type exactly, as in
// "TextLabel" for text and "ClickDetector" for clicks.
QString GameScriptHost::get_light_entity_for_parent(const QString& b) { return entity_for_parent(QStringLiteral("Light"), b); }
QString GameScriptHost::get_sound_entity_for_parent(const QString& b) { return entity_for_parent(QStringLiteral("Sound"), b); }
QString GameScriptHost::get_text_entity_for_parent(const QString& b) { return entity_for_parent(QStringLiteral("TextLabel"), b); }
QString GameScriptHost::get_click_entity_for_parent(const QString& b) {
  return entity_for_parent(QStringLiteral("ClickDetector"), b);
}
QString GameScriptHost::get_physicsmove_entity_for_parent(const QString& b) {
  return entity_for_parent(QStringLiteral("PhysicsMove"), b);
}
QString GameScriptHost::get_weld_entity_for_parent(const QString& b) { return entity_for_parent(QStringLiteral("Weld"), b); }
QString GameScriptHost::get_value_entity_for_parent(const QString& b) { return entity_for_parent(QStringLiteral("Value"), b); }

// Writes one field and then shows the change. False means that the first entity with this id is
// absent or of another type, and then nothing is written.
bool GameScriptHost::update_component(const QString& type, const QString& id, const QString& key, const QVariant& value) {
  QVariantMap* e = find_entity(id, type);
  if (!e) return false;
  e->insert(key, value);
  // A copy is passed on, so the sync does not depend on the pointer into the list.
  const QVariantMap record = *e;
  if (type == QLatin1String("Light")) {
    // Lights are shown by the root itself, the other components by the world host. Without a world
    // host the record is still changed and the call succeeds.
    _root.sync_light(record);
  } else if (GameWorldHost* h = GameWorldHost::of(&_root)) {
    h->sync_entity(record);
  }
  return true;
}

bool GameScriptHost::update_light_property(const QString& id, const QString& k, const QVariant& v) {
  return update_component(QStringLiteral("Light"), id, k, v);
}
bool GameScriptHost::update_sound_property(const QString& id, const QString& k, const QVariant& v) {
  return update_component(QStringLiteral("Sound"), id, k, v);
}
bool GameScriptHost::update_text_property(const QString& id, const QString& k, const QVariant& v) {
  return update_component(QStringLiteral("TextLabel"), id, k, v);
}
bool GameScriptHost::update_click_property(const QString& id, const QString& k, const QVariant& v) {
  return update_component(QStringLiteral("ClickDetector"), id, k, v);
}
bool GameScriptHost::update_physicsmove_property(const QString& id, const QString& k, const QVariant& v) {
  return update_component(QStringLiteral("PhysicsMove"), id, k, v);
}
bool GameScriptHost::update_weld_property(const QString& id, const QString& k, const QVariant& v) {
  return update_component(QStringLiteral("Weld"), id, k, v);
}

// Keeps Value in step with ValueType, whichever of the two is written, and touches the record
// alone, with no node to sync.
bool GameScriptHost::update_value_property(const QString& id, const QString& key, const QVariant& value) {
  QVariantMap* e = find_entity(id, QStringLiteral("Value"));
  if (!e) return false;
  const QString value_key = QStringLiteral("Value");
  const QString type_key = QStringLiteral("ValueType");
  if (key == type_key) {
    const QString type = value_type_name(value);
    // The type word is stored in its normalised form, and the Value already held is then converted
    // to it.
    e->insert(type_key, type);
    // A Value without one gets the type's default.
    e->insert(value_key, convert_value(e->value(value_key), type));
  } else if (key == value_key) {
    // The new value is converted to the type on record, or to Bool when the record has none.
    e->insert(value_key, convert_value(value, value_type_name(e->value(type_key, QStringLiteral("Bool")))));
  } else {
    e->insert(key, value);
  }
  return true;
}

// --- sounds

bool GameScriptHost::play_sound_locally(const QString& id, const QString& action) {
  GameWorldHost* h = GameWorldHost::of(&_root);
  SoundNode* s = h ? h->sound_node(id) : nullptr;
  if (!s || s->is_queued_for_deletion()) return false;
  // "stop" is the one special action; any other text plays the sound.
  if (action == QLatin1String("stop")) s->stop();
  else s->play_once();
  return true;
}

// Offline, or online without a peer, the sound is played here. Otherwise the host plays and
// broadcasts it, while a guest does nothing and reports success.
bool GameScriptHost::route_sound(const QString& id, const QString& action) {
  NetworkManager* t = _root._services.transport;
  if (_root.is_online && t && t->peer()) {
    // A guest runs a copy of every script the host runs: the host's copy
    // plays the sound and its broadcast reaches every guest once.
    if (!t->is_host()) return true;
    const bool played = play_sound_locally(id, action);
    // Sent even when the host could not play the sound itself; the result tells of the host's own
    // playback only.
    t->broadcast(NetProtocol::MSG_SOUND, {{QStringLiteral("id"), id}, {QStringLiteral("action"), action}});
    return played;
  }
  return play_sound_locally(id, action);
}

bool GameScriptHost::sound_play(const QString& id) { return route_sound(id, QStringLiteral("play")); }
bool GameScriptHost::sound_stop(const QString& id) { return route_sound(id, QStringLiteral("stop")); }

bool GameScriptHost::sound_is_playing(const QString& id) {
  GameWorldHost* h = GameWorldHost::of(&_root);
  SoundNode* s = h ? h->sound_node(id) : nullptr;
  // Reports this machine's own sound node, so a guest is told what it is playing locally.
  return s && !s->is_queued_for_deletion() && s->is_playing();
}

// --- movers and the player

double GameScriptHost::get_physicsmove_velocity(const QString& id) {
  GameWorldHost* h = GameWorldHost::of(&_root);
  PhysicsMoveNode* m = h ? h->mover_node(id) : nullptr;
  // No world host or no such mover reads as standing still.
  return m ? m->current_speed() : 0.0;
}

engine::vec3 GameScriptHost::get_physicsmove_forward(const QString& id) {
  GameWorldHost* h = GameWorldHost::of(&_root);
  PhysicsMoveNode* m = h ? h->mover_node(id) : nullptr;
  // Without a mover the direction is -Z, which pairs with the +X fallback of
  // get_physicsmove_right.
  return m ? m->get_forward_direction() : engine::vec3(0, 0, -1);
}

engine::vec3 GameScriptHost::get_physicsmove_right(const QString& id) {
  GameWorldHost* h = GameWorldHost::of(&_root);
  PhysicsMoveNode* m = h ? h->mover_node(id) : nullptr;
  return m ? m->get_right_direction() : engine::vec3(1, 0, 0);
}

// Can be null, for instance between a respawn request and the deferred spawn that follows it.
WorldPlayer* GameScriptHost::player() { return _root.player.data(); }
