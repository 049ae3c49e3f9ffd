#pragma once

#include "editor_model/block_edit.h"
#include "editor_model/record_list.h"

#include <QVariantMap>
#include <optional>

// What one undo step changed in the world: the blocks it touched, and the
// entity and script lists when it changed them.
struct WorldEdit {
  BlockEdit blocks;
  std::optional<RecordList::Edit> entities;
  std::optional<RecordList::Edit> scripts;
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
