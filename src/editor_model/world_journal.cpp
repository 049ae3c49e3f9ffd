#include "editor_model/world_journal.h"

#include "editor_model/block_store.h"
#include "editor_model/entity_store.h"
#include "editor_model/script_store.h"
#include "editor_model/undo_history.h"
#include "editor_model/world_changes.h"
#include "editor_model/world_snapshots.h"
#include "engine/core/console.h"

#include <QElapsedTimer>

using engine::print;

WorldJournal::~WorldJournal() { UndoHistory::forget(this); }

void WorldJournal::open_edit() {
  _blocks.open_record();
  _entities.open_record();
  _scripts.open_record();
}

WorldEdit WorldJournal::close_edit() {
  WorldEdit out;
  out.blocks = _blocks.close_record();
  out.entities = _entities.close_record();
  out.scripts = _scripts.close_record();
  return out;
}

int WorldJournal::block_count() const { return _blocks.count(); }

QVariantMap WorldJournal::snapshot() { return _snapshots.take(); }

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
  if (blocks) _changes._sync_blocks_to_project();
  if (edit.entities) _changes._sync_entities_to_project();
  if (edit.scripts) _changes._sync_scripts_to_project();
  print(QStringLiteral("♻️ World played %1: %2 blocks touched, %3 blocks, %4 entities, %5 scripts")
            .arg(backwards ? QStringLiteral("back") : QStringLiteral("again"))
            .arg(edit.blocks.changes.size())
            .arg(_blocks.count())
            .arg(_entities.size())
            .arg(_scripts.size()));
  print(QStringLiteral("[PERF] play_world_edit: ms=%1").arg(t.elapsed()));
}
