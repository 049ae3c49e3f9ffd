#pragma once

#include "editor_model/record_list.h"
#include "engine/math/math.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class BlockStore;
class ScriptStore;
class WorldChanges;
class WorldIds;

// The world's entities (models, folders and components) and the parent rules
// between blocks and entities: components that need a block land on one, a
// parent chain never loops, removing an entity leaves nothing pointing at it.
// Also the hierarchy queries and the turning of whole models.
class EntityStore {
public:
  EntityStore(WorldIds& ids, BlockStore& blocks, ScriptStore& scripts, WorldChanges& changes)
      : _ids(ids), _blocks(blocks), _scripts(scripts), _changes(changes) {}

  // --- records
  QList<QVariantMap>& list() { return _entities.items(); }
  int size() const { return _entities.size(); }
  QVariantMap* find(const QString& id) { return _entities.find(id); }
  bool contains(const QString& id) { return _entities.index_of(id) >= 0; }
  QVariantList copies() const { return _entities.copies(); }
  // After callers edited the live list.
  void forget_places() { _entities.forget_places(); }
  // Deep copies of the dictionaries replace every entity; no notification.
  void replace(const QVariantList& entities) { _entities.replace(entities); }
  // The document's "entities" (or "Entities"), repaired and announced; the
  // light and component nodes follow.
  void load(const QVariantMap& document);

  // --- making and editing
  // A copy of the new record, or empty when the parent rules refuse it.
  QVariantMap add(const QString& type, const QString& name, const QString& parent_id);
  bool rename(const QString& id, const QString& name);
  void remove(const QString& id);
  bool set_parent(const QString& target_id, const QString& parent_id, const QString& target_type);
  bool set_primary_part(const QString& model_id, const QString& block_id);

  // --- components that go with their block
  // Copies of the block's lights and components with fresh ids under `to`; no
  // notification.
  void copy_components(const QString& from, const QString& to);
  // Drops the lights and components attached to the block; tells which kinds went.
  struct Dropped {
    bool lights = false;
    bool components = false;
  };
  Dropped drop_components_of(const QString& block_id);

  // --- hierarchy
  QStringList member_ids(const QString& entity_id);
  QStringList direct_member_ids(const QString& entity_id);
  QString primary_part(const QString& entity_id);
  engine::vec3 pivot(const QString& entity_id);
  engine::vec3 center(const QString& entity_id);
  engine::vec3 rotation_ref(const QString& entity_id, const QMap<QString, engine::vec3>& start_rotations);
  QString root_entity_id(const QString& id);
  QString nearest_entity_id(const QString& id);
  // The parent of any id: a block's parent, else an entity's ParentId, else "".
  QString parent_of(const QString& id);
  bool is_inside(const QString& id, const QString& container_id);
  QString first_block_in(const QString& entity_id);
  void normalize_component_parents();
  engine::vec3 pivot_from_positions(const QString& entity_id, const QMap<QString, engine::vec3>& start_positions);

  // --- turning (block nodes only; records follow when the gesture ends)
  void rotate(const QString& entity_id, const engine::vec3& axis, double angle,
              const QMap<QString, engine::vec3>& start_rotations, const QMap<QString, engine::vec3>& start_positions,
              const QMap<QString, engine::vec3>& start_scales);

  // The entity's light or component node is to follow its record.
  void resync_node(const QString& id);

  // --- undo records (see RecordList); no notification
  void open_record() { _entities.open_record(); }
  std::optional<RecordList::Edit> close_record() { return _entities.close_record(); }
  void put_back(const QList<QVariantMap>& records) { _entities.put_back(records); }

private:
  WorldIds& _ids;
  BlockStore& _blocks;
  ScriptStore& _scripts;
  WorldChanges& _changes;
  RecordList _entities;
};
