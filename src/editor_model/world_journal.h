#pragma once

#include "editor_model/undo_journal.h"

class BlockStore;
class EntityStore;
class ScriptStore;
class WorldChanges;
class WorldSnapshots;

// The world model's undo journal over its three stores. A playback hands
// the project document and the light and component nodes only what changed.
class WorldJournal final : public UndoJournal {
public:
  WorldJournal(BlockStore& blocks, EntityStore& entities, ScriptStore& scripts, WorldSnapshots& snapshots,
               WorldChanges& changes)
      : _blocks(blocks), _entities(entities), _scripts(scripts), _snapshots(snapshots), _changes(changes) {}
  // The undo history keeps no step of a journal that is gone.
  ~WorldJournal();

  void open_edit() override;
  WorldEdit close_edit() override;
  void play(const WorldEdit& edit, bool backwards) override;
  int block_count() const override;
  QVariantMap snapshot() override;

private:
  BlockStore& _blocks;
  EntityStore& _entities;
  ScriptStore& _scripts;
  WorldSnapshots& _snapshots;
  WorldChanges& _changes;
};
