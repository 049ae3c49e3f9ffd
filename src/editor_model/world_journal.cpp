/*
 * Records one undo step across the block, entity and script stores and plays it in either
 * direction. open_edit starts a record in each store and close_edit gathers the three into one
 * WorldEdit. play hands each store its part, then has the dependent nodes rebuilt and sends a
 * single notice. WorldEditIds::of works from the edit alone, without the stores: it names the ids
 * a playback adds, removes or changes, and marks a part as untold where ids are not enough.
 */
#include "editor_model/world_journal.h"

#include "editor_model/block_store.h"
#include "editor_model/entity_store.h"
#include "editor_model/script_store.h"
#include "editor_model/undo_history.h"
#include "editor_model/world_changes.h"
#include "editor_model/world_snapshots.h"
#include "engine/core/console.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

using engine::print;

// The history holds plain pointers to this journal in its steps, and they must be cleared before
// the object goes.
WorldJournal::~WorldJournal() { UndoHistory::forget(this); }

void WorldJournal::open_edit() {
  _blocks.open_record();
  _entities.open_record();
  _scripts.open_record();
}

// All three records are closed whatever was edited, so every open_edit needs exactly one
// close_edit.
WorldEdit WorldJournal::close_edit() {
  WorldEdit out;
  out.blocks = _blocks.close_record();
  out.entities = _entities.close_record();
  out.scripts = _scripts.close_record();
  return out;
}

int WorldJournal::block_count() const { return _blocks.count(); }

QVariantMap WorldJournal::snapshot() { return _snapshots.take(); }

// The stores move first, so the node rebuilds and the notice find the finished world. Backwards
// puts back the state before the edit, otherwise the state after it.
void WorldJournal::play(const WorldEdit& edit, bool backwards) {
  QElapsedTimer t;
  t.start();
  const bool blocks = !edit.blocks.empty();
  if (blocks) _blocks.play(edit.blocks, backwards);
  if (edit.entities) _entities.put_back(backwards ? edit.entities->before : edit.entities->after);
  if (edit.scripts) _scripts.put_back(backwards ? edit.scripts->before : edit.scripts->after);
  // Lights and components stand on blocks: they follow either change.
  if (edit.entities || (blocks && _entities.size() > 0)) {
    _changes._rebuild_light_nodes();
    _changes._rebuild_component_nodes();
  }
  // One notice: each would ask for its own crash backup and view refresh.
  _changes._sync_parts_to_project(blocks, edit.entities.has_value(), edit.scripts.has_value());
  print(QStringLiteral("♻️ World played %1: %2 blocks touched, %3 blocks, %4 entities, %5 scripts")
            .arg(backwards ? QStringLiteral("back") : QStringLiteral("again"))
            .arg(edit.blocks.changes.size())
            .arg(_blocks.count())
            .arg(_entities.size())
            .arg(_scripts.size()));
  print(QStringLiteral("[PERF] play_world_edit: ms=%1").arg(t.elapsed()));
}

namespace {

const QString S_ID = QStringLiteral("Id");

// Above this many rewritten blocks every field counts as written: comparing
// them all would cost more than the listeners save.
constexpr size_t FIELD_DIFF_LIMIT = 2000;

// Sets bit f when field f differs: differences in fields 0 and 3 give 1 | 8 = 9.
quint32 fields_between(const BlockRecord& a, const BlockRecord& b) {
  quint32 out = 0;
  for (int f = 0; f < BlockRecord::FieldCount; ++f) {
    const QString& key = BlockRecord::record_key(BlockRecord::Field(f));
    if (a.value(key) != b.value(key)) out |= 1u << f;
  }
  return out;
}

void block_ids(const BlockEdit& edit, bool backwards, WorldEditIds& out) {
  if (edit.empty()) return;
  out.parts |= WorldEditIds::Blocks;
  QSet<quint64> named;
  const bool diff_fields = edit.changes.size() <= FIELD_DIFF_LIMIT;
  for (const BlockEdit::Change& c : edit.changes) {
    // The sides are swapped by direction, so the rest reads as a forward step. A block with only
    // an after state is added when played again and removed when played backwards.
    const std::optional<BlockRecord>& from = backwards ? c.after : c.before;
    const std::optional<BlockRecord>& to = backwards ? c.before : c.after;
    named.insert(c.key);
    // No state on either side means the block is absent before and after the playback, so there is
    // nothing to tell.
    if (!from && !to) continue;
    if ((from && from->id.isEmpty()) || (to && to->id.isEmpty())) {
      out.untold |= WorldEditIds::Blocks;
      continue;
    }
    if (!from) {
      out.added << to->id;
    } else if (!to) {
      out.removed << from->id;
    } else if (from->id != to->id) {
      // Same block key but another id: listeners know blocks by id, so this counts as one removal
      // and one addition.
      out.removed << from->id;
      out.added << to->id;
    } else {
      out.changed << to->id;
      // Past the limit the low FieldCount bits are all set without comparing. With 5 fields, ~0u
      // >> 27 gives 31, which is five set bits.
      out.fields |= diff_fields ? fields_between(*from, *to) : ~0u >> (32 - BlockRecord::FieldCount);
    }
  }
  // A block that only moved in the list has no state to name it by.
  for (const BlockEdit::Place& p : edit.places) {
    if (!named.contains(p.key)) out.untold |= WorldEditIds::Blocks;
  }
}

// The ids of two record lists. Ids missing, doubled or in another order
// leave the part untold: the listener's order would not follow.
void record_ids(const QList<QVariantMap>& from, const QList<QVariantMap>& to, WorldEditIds::Part part,
                WorldEditIds& out) {
  // Set before the early returns, so a part whose ids stay untold still counts as moved.
  out.parts |= part;
  // Points at the records in from, which stays unchanged for the whole call.
  QHash<QString, const QVariantMap*> old;
  old.reserve(from.size());
  for (const QVariantMap& r : from) {
    const QString id = r.value(S_ID).toString();
    if (id.isEmpty() || old.contains(id)) {
      out.untold |= part;
      return;
    }
    old.insert(id, &r);
  }
  QSet<QString> seen;
  seen.reserve(to.size());
  // Collected here and added to out only at the end, so an early return leaves no half-told list
  // behind.
  QStringList added, changed, kept;
  for (const QVariantMap& r : to) {
    const QString id = r.value(S_ID).toString();
    if (id.isEmpty() || seen.contains(id)) {
      out.untold |= part;
      return;
    }
    seen.insert(id);
    const QVariantMap* was = old.value(id);
    if (!was) {
      added << id;
      continue;
    }
    kept << id;
    if (*was != r) changed << id;
  }
  QStringList removed;
  // kept lists the shared ids in the order of to, and this walk checks that from has them in the
  // same order. From A B C to A C D, kept is A C, B is removed and the order holds. From A B C to
  // C A, the first shared id A meets C, and the part becomes untold. Ids are unique on both sides,
  // so k stays within kept.
  qsizetype k = 0;
  for (const QVariantMap& r : from) {
    const QString id = r.value(S_ID).toString();
    if (!seen.contains(id)) {
      removed << id;
    } else if (kept[k++] != id) {
      out.untold |= part;
      return;
    }
  }
  out.added << added;
  out.removed << removed;
  out.changed << changed;
}

}  // namespace

// A list the edit did not change leaves its bit in parts clear, and an empty edit gives parts 0.
WorldEditIds WorldEditIds::of(const WorldEdit& edit, bool backwards) {
  WorldEditIds out;
  block_ids(edit.blocks, backwards, out);
  if (edit.entities) {
    const RecordList::Edit& e = *edit.entities;
    record_ids(backwards ? e.after : e.before, backwards ? e.before : e.after, Entities, out);
  }
  if (edit.scripts) {
    const RecordList::Edit& e = *edit.scripts;
    record_ids(backwards ? e.after : e.before, backwards ? e.before : e.after, Scripts, out);
  }
  return out;
}
