#pragma once

#include "editor_model/backup_world.h"
#include "editor_model/world_snapshot.h"

#include <QVariantList>
#include <QVariantMap>

class BlockStore;
class QElapsedTimer;
class EntityStore;
class ScriptStore;
class WorldChanges;

// The whole world as one snapshot ("blocks", "entities", "scripts") and back:
// the unit of undo, crash backups and world transfers. A restore keeps the
// block nodes whose id and shape did not change and never empties a world
// that has blocks.
class WorldSnapshots {
public:
  WorldSnapshots(BlockStore& blocks, EntityStore& entities, ScriptStore& scripts, WorldChanges& changes)
      : _blocks(blocks), _entities(entities), _scripts(scripts), _changes(changes) {}

  QVariantMap take();
  // The same world typed: no entry is made.
  WorldSnapshot take_typed();
  // The same world for a crash backup, its blocks as records whose entries
  // the writer makes: nothing of it is kept, and the frame pays no entries.
  BackupWorld take_for_backup();
  void restore(const QVariantMap& snapshot);
  void restore(WorldSnapshot snapshot);

private:
  QVariantMap _take(const QVariantList& blocks, const QElapsedTimer& since);
  // Refuses a world without blocks over one that has some.
  bool _may_restore(bool has_blocks) const;
  void _restore_rest(const QVariantList& entities, const QVariantList& scripts, const QElapsedTimer& since);

  BlockStore& _blocks;
  EntityStore& _entities;
  ScriptStore& _scripts;
  WorldChanges& _changes;
};
