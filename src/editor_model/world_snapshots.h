#pragma once

#include <QVariantMap>

class BlockStore;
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
  void restore(const QVariantMap& snapshot);

private:
  BlockStore& _blocks;
  EntityStore& _entities;
  ScriptStore& _scripts;
  WorldChanges& _changes;
};
