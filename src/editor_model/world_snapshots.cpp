/*
 * Copies the three stores into one value and writes such a value back. The take methods differ
 * only in the form they give: a map, typed records or a backup. Both restore overloads ask
 * _may_restore before they touch a store, reconcile the blocks, and then share _restore_rest for
 * the other stores, the node rebuilds and the notices.
 */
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

// A missing key and a value that is not a list both count as an empty list.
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

WorldSnapshot WorldSnapshots::take_typed() { return {_blocks.records(), _entities.copies(), _scripts.copies()}; }

BackupWorld WorldSnapshots::take_for_backup() {
  WorldSnapshot s = take_typed();
  BackupWorld w;
  // The snapshot is local, so its lists are moved on instead of copied again.
  w.records = std::move(s.blocks);
  w.entities = std::move(s.entities);
  w.scripts = std::move(s.scripts);
  return w;
}

// The timer is started by the caller, so the printed time includes making the block entries.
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

// No blocks over 12 is refused, while none over none and 5 over 12 both pass.
bool WorldSnapshots::_may_restore(bool has_blocks) const {
  if (has_blocks || _blocks.count() == 0) return true;
  print(QStringLiteral("🛑 UNDO BLOCKED: snapshot contains 0 blocks, but the scene has %1. The world was NOT touched "
                       "to avoid destroying it. The history step was probably captured incorrectly.")
            .arg(_blocks.count()));
  return false;
}

void WorldSnapshots::restore(const QVariantMap& snapshot) {
  // An empty map is also what undo() and redo() give when there is no step, so the world is left
  // alone.
  if (snapshot.isEmpty()) return;
  QElapsedTimer t;
  t.start();
  const QVariantList new_blocks = list_or_empty(snapshot, K_BLOCKS);
  if (!_may_restore(!new_blocks.isEmpty())) return;
  _blocks.reconcile(new_blocks);
  _restore_rest(list_or_empty(snapshot, K_ENTITIES), list_or_empty(snapshot, K_SCRIPTS), t);
}

void WorldSnapshots::restore(WorldSnapshot snapshot) {
  QElapsedTimer t;
  t.start();
  if (!_may_restore(!snapshot.blocks.empty())) return;
  // Only the blocks are moved out; the entity and script lists are still needed below.
  _blocks.reconcile(std::move(snapshot.blocks));
  _restore_rest(snapshot.entities, snapshot.scripts, t);
}

// Both stores are filled before the nodes are rebuilt from them, and the project is told last,
// once the world is complete.
void WorldSnapshots::_restore_rest(const QVariantList& entities, const QVariantList& scripts, const QElapsedTimer& t) {
  _entities.replace(entities);
  _scripts.load(scripts);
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
