#include "editor_model/world_snapshots.h"

#include "editor_model/block_store.h"
#include "editor_model/entity_store.h"
#include "editor_model/script_store.h"
#include "editor_model/world_changes.h"
#include "engine/core/console.h"
#include "engine/core/variant_util.h"

#include <QElapsedTimer>

using engine::print;

namespace {

const QString K_BLOCKS = QStringLiteral("blocks");
const QString K_ENTITIES = QStringLiteral("entities");
const QString K_SCRIPTS = QStringLiteral("scripts");

QVariantList list_or_empty(const QVariantMap& m, const QString& key) {
  auto it = m.constFind(key);
  return (it != m.constEnd() && engine::is_list(*it)) ? it->toList() : QVariantList();
}

}  // namespace

QVariantMap WorldSnapshots::take() {
  QElapsedTimer t;
  t.start();
  return _take(_blocks.entries(), t);
}

BackupWorld WorldSnapshots::take_for_backup() {
  BackupWorld w;
  w.records = _blocks.records();
  w.entities = _entities.copies();
  w.scripts = _scripts.copies();
  return w;
}

QVariantMap WorldSnapshots::_take(const QVariantList& b, const QElapsedTimer& t) {
  QVariantMap snap;
  snap.insert(K_BLOCKS, b);
  snap.insert(K_ENTITIES, _entities.copies());
  snap.insert(K_SCRIPTS, _scripts.copies());
  print(QStringLiteral("[PERF] get_world_snapshot: blocks=%1 entities=%2 scripts=%3 ms=%4")
            .arg(b.size())
            .arg(_entities.size())
            .arg(_scripts.size())
            .arg(t.elapsed()));
  return snap;
}

void WorldSnapshots::restore(const QVariantMap& snapshot) {
  if (snapshot.isEmpty()) return;
  QElapsedTimer t;
  t.start();
  const QVariantList new_blocks = list_or_empty(snapshot, K_BLOCKS);
  const QVariantList new_entities = list_or_empty(snapshot, K_ENTITIES);
  const QVariantList new_scripts = list_or_empty(snapshot, K_SCRIPTS);
  if (new_blocks.isEmpty() && _blocks.count() > 0) {
    print(QStringLiteral("🛑 UNDO BLOCKED: snapshot contains 0 blocks, but the scene has %1. The world was NOT touched "
                         "to avoid destroying it. The history step was probably captured incorrectly.")
              .arg(_blocks.count()));
    return;
  }
  _blocks.reconcile(new_blocks);
  _entities.replace(new_entities);
  _scripts.load(new_scripts);
  _changes._rebuild_light_nodes();
  _changes._rebuild_component_nodes();
  _changes._sync_blocks_to_project();
  _changes._sync_entities_to_project();
  _changes._sync_scripts_to_project();
  print(QStringLiteral("♻️ World restored: %1 blocks, %2 entities, %3 scripts")
            .arg(_blocks.count())
            .arg(_entities.size())
            .arg(_scripts.size()));
  print(QStringLiteral("[PERF] restore_world_snapshot: ms=%1").arg(t.elapsed()));
}
