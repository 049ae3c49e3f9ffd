#pragma once

#include "editor_model/undo_journal.h"
#include "world/block_record.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

// What one edit changed, as the edits door announces it: the ids it added,
// removed or changed, and which block fields of the changed ids it wrote
// (Name and ParentId also for a model or script renamed or moved).
// `parts` says which stores moved; for the parts in `untold` the edit could
// not name its ids, and a listener re-reads every record of them.
// The ids and parts are those an undo playback names (WorldEditIds); the
// door adds what it knows of the edit.
struct EditChange : WorldEditIds {
  QString label;

  // --- where the change came from
  // A co-editing partner's change, applied here: shown, never sent back out.
  bool from_partner = false;

  bool has_field(BlockRecord::Field f) const { return fields & (1u << f); }
  void add_field(BlockRecord::Field f) { fields |= 1u << f; }
  bool touches(Part p) const { return parts & p; }
  // Whether a listener of the part must re-read all of it.
  bool all_of(Part p) const { return untold & p; }
  bool empty() const { return parts == 0; }
  // Folds a later change of the same step into this one; an id added and
  // then removed within the step is neither.
  void merge(const EditChange& later);
};

Q_DECLARE_METATYPE(EditChange)
