#pragma once

#include "editor_model/block_edit.h"
#include "editor_model/record_list.h"

#include <QStringList>
#include <QVariantMap>
#include <optional>

// What one undo step changed in the world: the blocks it touched, and the
// entity and script lists when it changed them.
struct WorldEdit {
  BlockEdit blocks;
  std::optional<RecordList::Edit> entities;
  std::optional<RecordList::Edit> scripts;
};

// The ids one playback of a WorldEdit brings in, takes away and rewrites.
// `parts` has a bit for each store it moves (1 blocks, 2 entities, 4
// scripts); `untold` the parts whose ids it could not name (a reorder, a
// record without an id): a listener re-reads all of those.
struct WorldEditIds {
  enum Part : quint8 { Blocks = 1, Entities = 2, Scripts = 4 };
  QStringList added;
  QStringList removed;
  QStringList changed;
  // Bits of BlockRecord::Field that differ on the changed blocks.
  quint32 fields = 0;
  quint8 parts = 0;
  quint8 untold = 0;

  static WorldEditIds of(const WorldEdit& edit, bool backwards);
};

// A world that notes what changes between the open and the close of an undo
// step, and plays such an edit back (backwards) or again.
class UndoJournal {
public:
  virtual void open_edit() = 0;
  virtual WorldEdit close_edit() = 0;
  virtual void play(const WorldEdit& edit, bool backwards) = 0;
  virtual int block_count() const = 0;
  // The whole world as a snapshot (the form of snapshot steps).
  virtual QVariantMap snapshot() = 0;

protected:
  ~UndoJournal() = default;
};
