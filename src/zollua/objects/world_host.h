#pragma once

#include "engine/math/math.h"
#include "zollua/objects/zol_anchor.h"
#include "zollua/objects/zol_record.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace engine {
class Node;
}
class WorldPlayer;

// The world that script objects act on: the game scene during play, the
// Studio's world model during a test run. Every operation is optional; the
// defaults here mean "not offered" and the script objects then fall back to
// their own defaults without an error. Ids are texts; "" is the top level.
//
// Every operation is keyed by id, so a host can answer each from an index
// instead of scanning its lists.
class WorldHost : public ZolAnchor {
public:
  using Changed = std::function<void()>;

  // --- instance tree
  // {"Id", "Name", "Type", "ParentId"} (an entity may give its whole record);
  // an empty record for an unknown id. nullopt: not offered.
  virtual std::optional<QVariantMap> zollua_get_instance(const QString& id) { return std::nullopt; }
  // Child ids: blocks whose parent is the id, then entities, then scripts.
  virtual std::optional<QStringList> zollua_get_children(const QString& id) { return std::nullopt; }

  // --- blocks
  virtual engine::Node* zollua_get_block_node(const QString& id) { return nullptr; }
  // The record the host keeps for the block (writes then land in the host at
  // once; it stays valid while the object holds it) or a fresh copy. Null:
  // not offered, the object works on an empty one.
  virtual std::shared_ptr<ZolRecord> zollua_get_block_meta(const QString& id) { return nullptr; }
  // The callback a block object calls after each change it makes; an empty
  // function means none. nullopt: not offered.
  virtual std::optional<Changed> zollua_block_changed(const QString& id) { return std::nullopt; }
  // Re-applies the block's record to its node. False: not offered.
  virtual bool refresh_block_from_meta(engine::Node* node) { return false; }

  // --- component entities
  // A copy of the entity record; empty for an unknown id or when not offered.
  virtual QVariantMap get_entity(const QString& id) { return {}; }
  // Store an already converted value under key; true when an entity of that
  // kind has the id and was updated.
  virtual bool update_light_property(const QString& id, const QString& key, const QVariant& value) { return false; }
  virtual bool update_sound_property(const QString& id, const QString& key, const QVariant& value) { return false; }
  virtual bool update_text_property(const QString& id, const QString& key, const QVariant& value) { return false; }
  virtual bool update_click_property(const QString& id, const QString& key, const QVariant& value) { return false; }
  virtual bool update_physicsmove_property(const QString& id, const QString& key, const QVariant& value) {
    return false;
  }
  virtual bool update_weld_property(const QString& id, const QString& key, const QVariant& value) { return false; }
  virtual bool update_value_property(const QString& id, const QString& key, const QVariant& value) { return false; }
  virtual bool sound_play(const QString& id) { return false; }
  virtual bool sound_stop(const QString& id) { return false; }
  virtual bool sound_is_playing(const QString& id) { return false; }
  virtual double get_physicsmove_velocity(const QString& id) { return 0.0; }
  virtual engine::vec3 get_physicsmove_forward(const QString& id) { return engine::vec3(0, 0, -1); }
  virtual engine::vec3 get_physicsmove_right(const QString& id) { return engine::vec3(1, 0, 0); }

  // The first entity of that kind whose parent is the block; "" for none.
  virtual QString get_light_entity_for_parent(const QString& block_id) { return {}; }
  virtual QString get_sound_entity_for_parent(const QString& block_id) { return {}; }
  virtual QString get_text_entity_for_parent(const QString& block_id) { return {}; }
  virtual QString get_click_entity_for_parent(const QString& block_id) { return {}; }
  virtual QString get_physicsmove_entity_for_parent(const QString& block_id) { return {}; }
  virtual QString get_weld_entity_for_parent(const QString& block_id) { return {}; }
  virtual QString get_value_entity_for_parent(const QString& block_id) { return {}; }

  // --- the local player, read at every use; null when none.
  virtual WorldPlayer* player() { return nullptr; }

  // The normalisation both hosts apply in update_value_property: "ValueType"
  // to "Int", "String" or "Bool"; a value to the given type.
  static QString normalize_value_type(const QVariant& type);
  static QVariant convert_value(const QVariant& value, const QString& type);
};
