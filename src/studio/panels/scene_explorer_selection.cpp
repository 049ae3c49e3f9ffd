// Selection: what a click emits, the calls through which the rest of the
// Studio selects rows without a signal, and the queries of the selection.

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "studio/panels/scene_explorer.h"
#include "studio/panels/scene_explorer_rows.h"

#include <QItemSelection>
#include <QItemSelectionModel>

using engine::print;

using explorer_rows::K_BLOCK;
using explorer_rows::K_ENTITY;
using explorer_rows::K_SCRIPT;
using explorer_rows::walk_rows;

namespace {

// The lighting row is matched by its kind alone; unlike blocks, entities and scripts it needs no
// id before _emit_single reports it.
const QString K_LIGHTING = QStringLiteral("lighting");


}  // namespace

// --- remembered rows

bool SceneExplorer::_in_tree(const QTreeWidgetItem* row) const {
  // Climbs to the topmost ancestor and compares it with the world row, so a row that was taken
  // out, or that hangs under another top-level row, is refused. The world row itself counts as
  // inside. Null is answered with false, which lets callers pass a lookup result on unchecked.
  if (!row || !_world_row) return false;
  while (row->parent()) row = row->parent();
  return row == _world_row;
}

// A persistent index follows its row while neighbours come and go and turns invalid once the row
// is removed, where a kept pointer would dangle. _alive is the way back to the row.
QPersistentModelIndex SceneExplorer::_ref(QTreeWidgetItem* row) const {
  return row ? QPersistentModelIndex(indexFromItem(row)) : QPersistentModelIndex();
}

// Null when the remembered row is gone or no longer stands under the world row.
QTreeWidgetItem* SceneExplorer::_alive(const QPersistentModelIndex& ref) const {
  if (!ref.isValid()) return nullptr;
  QTreeWidgetItem* row = itemFromIndex(ref);
  return _in_tree(row) ? row : nullptr;
}

// The current item is the tree's cursor and need not be selected, which is why _on_item_selected
// tests isSelected() as well.
QTreeWidgetItem* SceneExplorer::current_row() const {
  QTreeWidgetItem* row = currentItem();
  return _in_tree(row) ? row : nullptr;
}

// Blocks keep their bare id while entities and scripts get a prefix, so a block "7" and an entity
// "7" stay distinct in one list. Rows without an id and rows of other kinds give an empty string.
QString SceneExplorer::explorer_id_of(const QTreeWidgetItem* row) {
  const QString kind = row_kind(row);
  const QString id = row_id(row);
  if (id.isEmpty()) return {};
  if (kind == K_BLOCK) return id;
  if (kind == K_ENTITY) return explorer_id::ENTITY_PREFIX + id;
  if (kind == K_SCRIPT) return explorer_id::SCRIPT_PREFIX + id;
  return {};
}

// _rows gives the quick answer but yields one row per id, so its hit counts only if kind and place
// in the tree match as well. Otherwise the whole tree is searched.
QTreeWidgetItem* SceneExplorer::_first_row_of(const QString& id, const QString& kind) const {
  if (id.isEmpty()) return nullptr;
  QTreeWidgetItem* row = _rows.value(id);
  if (row && row_kind(row) == kind && _in_tree(row)) return row;
  // One id shared by objects of two kinds: the first row in row order.
  QTreeWidgetItem* found = nullptr;
  // The walk goes on after a hit; the !found test keeps later rows from replacing the first.
  walk_rows(_world_row, [&](QTreeWidgetItem* r) {
    if (!found && row_kind(r) == kind && row_id(r) == id) found = r;
  });
  return found;
}

// --- queries

QList<QTreeWidgetItem*> SceneExplorer::selected_rows() const {
  // The rows come in the order of the walk, not in the order they were clicked.
  QList<QTreeWidgetItem*> out;
  // Saves the walk over a large world when nothing is selected.
  if (selectionModel() && !selectionModel()->hasSelection()) return out;
  walk_rows(_world_row, [&](QTreeWidgetItem* row) {
    if (row->isSelected()) out << row;
  });
  return out;
}

// Scripts and the lighting row are left out, so a selection of scripts alone gives an empty list
// and _emit_multi stays silent.
QStringList SceneExplorer::get_raw_selected_ids() const {
  QStringList ids;
  for (QTreeWidgetItem* row : selected_rows()) {
    const QString kind = row_kind(row);
    if ((kind == K_BLOCK || kind == K_ENTITY) && !row_id(row).isEmpty()) ids << explorer_id_of(row);
  }
  return ids;
}

// Goes by the cursor row, not by the remembered id. A hit also refreshes selected_script_id,
// although the method is const; a miss returns an empty string and leaves the remembered id alone.
QString SceneExplorer::get_selected_script_id() const {
  QTreeWidgetItem* row = current_row();
  if (row_kind(row) != K_SCRIPT || row_id(row).isEmpty()) return {};
  selected_script_id = row_id(row);
  return selected_script_id;
}

// Each target carries kind and plain id, without the prefix of explorer_id_of, and scripts are
// included. A selected parent and its selected child are both listed.
QList<DeleteTarget> SceneExplorer::selected_delete_targets() const {
  QList<DeleteTarget> out;
  for (QTreeWidgetItem* row : selected_rows()) {
    const QString kind = row_kind(row);
    const QString id = row_id(row);
    if (id.isEmpty()) continue;
    if (kind == K_BLOCK || kind == K_ENTITY || kind == K_SCRIPT) out << DeleteTarget{kind, id};
  }
  return out;
}

// --- changing the selection

void SceneExplorer::_clear_at_frame_end(bool SceneExplorer::*flag) {
  // The flag comes as a pointer to member, so one helper can serve different bool fields. Without
  // a scene tree no deferred call would ever reset it, so it is cleared at once.
  engine::SceneTree* tree = engine::SceneTree::instance();
  if (!tree) {
    this->*flag = false;
    return;
  }
  tree->call_deferred([this, flag] { this->*flag = false; }, this);
}

void SceneExplorer::_select_only(const QList<QTreeWidgetItem*>& rows) {
  // One selection change for the lot, each run of neighbouring rows one
  // range, so that selecting a whole large world is not one change per row.
  QHash<QTreeWidgetItem*, QSet<QTreeWidgetItem*>> by_parent;
  // Rows without a parent have no child list to scan for runs; each becomes a range of its own
  // below.
  QList<QTreeWidgetItem*> tops;
  for (QTreeWidgetItem* row : rows) {
    if (!row) continue;
    if (QTreeWidgetItem* p = row->parent()) by_parent[p].insert(row);
    else tops << row;
  }
  QItemSelection sel;
  for (auto it = by_parent.constBegin(); it != by_parent.constEnd(); ++it) {
    QTreeWidgetItem* parent = it.key();
    int start = -1;
    // The loop goes one step past the last child so that a run reaching the end is closed too.
    // With five children and 1, 2 and 4 wanted, i = 3 closes the range 1 to 2 and i = 5 closes 4
    // to 4.
    for (int i = 0; i <= parent->childCount(); ++i) {
      const bool in = i < parent->childCount() && it.value().contains(parent->child(i));
      if (in && start < 0) start = i;
      if (!in && start >= 0) {
        const QModelIndex first = indexFromItem(parent->child(start));
        sel.select(first, first.siblingAtRow(i - 1));
        start = -1;
      }
    }
  }
  for (QTreeWidgetItem* row : std::as_const(tops)) {
    const QModelIndex ix = indexFromItem(row);
    sel.select(ix, ix);
  }
  if (!selectionModel()) return;
  // An empty list, or one holding only null rows, clears the selection but leaves the cursor where
  // it is.
  if (sel.isEmpty()) selectionModel()->clearSelection();
  else selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Null only clears the selection. Otherwise the row is selected first and the cursor follows.
void SceneExplorer::_select_alone(QTreeWidgetItem* row) {
  _select_only({row});
  if (!row) return;
  // Moving the cursor must neither scroll nor unfold.
  const bool scroll = hasAutoScroll();
  setAutoScroll(false);
  // NoUpdate moves the cursor without touching the selection just made; current_row then reports
  // this row.
  selectionModel()->setCurrentIndex(indexFromItem(row), QItemSelectionModel::NoUpdate);
  setAutoScroll(scroll);
}

// The id is remembered before its row is looked up, so a block without a row is still the selected
// one while the tree shows no selection. During an update the call is dropped whole, the id
// included.
void SceneExplorer::select_block(const QString& block_id) {
  if (_updating) return;
  QuietSelection quiet(this);
  _skip_single_emit = true;
  _suppress_item_selected_signals = true;
  selected_id = block_id;
  _selected_entity_id.clear();
  selected_script_id.clear();
  QTreeWidgetItem* row = _first_row_of(block_id, K_BLOCK);
  if (row) _select_alone(row);
  else _select_only({});
  _skip_single_emit = false;
}

// Takes the plain entity id, without the prefix that select_ids expects.
void SceneExplorer::select_entity(const QString& entity_id) {
  if (_updating) return;
  QuietSelection quiet(this);
  _skip_single_emit = true;
  _suppress_item_selected_signals = true;
  _selected_entity_id = entity_id;
  selected_id.clear();
  selected_script_id.clear();
  QTreeWidgetItem* row = _first_row_of(entity_id, K_ENTITY);
  if (row) _select_alone(row);
  else _select_only({});
  _skip_single_emit = false;
}

// Takes ids in the spelling of explorer_id_of. Scripts and ids without a row are skipped, and the
// rest become one selection change.
void SceneExplorer::select_ids(const QStringList& ids) {
  if (_updating) return;
  QuietSelection quiet(this);
  _suppress_item_selected_signals = true;
  _multi_selecting = true;
  QList<QTreeWidgetItem*> rows;
  rows.reserve(ids.size());
  for (const QString& id : ids) {
    if (explorer_id::is_script(id)) continue;
    QTreeWidgetItem* row = explorer_id::is_entity(id) ? _first_row_of(explorer_id::plain(id), K_ENTITY)
                                                      : _first_row_of(id, K_BLOCK);
    if (row) rows << row;
  }
  _select_only(rows);
  if (!ids.isEmpty()) {
    const QString& first = ids.first();
    selected_id = explorer_id::is_entity(first) ? QString() : first;
    _selected_entity_id = explorer_id::is_entity(first) ? explorer_id::plain(first) : QString();
    selected_script_id.clear();
  }
  // The flag outlives this call: until the deferred reset runs, _emit_single and _on_item_selected
  // return early.
  _clear_at_frame_end(&SceneExplorer::_multi_selecting);
}

void SceneExplorer::deselect_all() {
  QuietSelection quiet(this);
  _select_only({});
}

// --- what leaves the explorer

void SceneExplorer::_remember_row(QTreeWidgetItem* row) {
  // At most one of the three remembered ids is filled; a lighting row empties them all.
  const QString kind = row_kind(row);
  const QString id = row_id(row);
  selected_id = kind == K_BLOCK ? id : QString();
  _selected_entity_id = kind == K_ENTITY ? id : QString();
  selected_script_id = kind == K_SCRIPT ? id : QString();
}

// The ids are remembered before the signal goes out, so a slot that reads them finds the new row.
void SceneExplorer::_emit_single(QTreeWidgetItem* row) {
  if (_multi_selecting || !row) return;
  _remember_row(row);
  // Up only while the signals below are emitted: a directly connected slot can tell that the
  // selection began here, a queued one finds the flag down again.
  _came_from_explorer_click = true;
  const QString kind = row_kind(row);
  const QString id = row_id(row);
  if (kind == K_BLOCK && !id.isEmpty()) {
    print(QStringLiteral("📦 Explorer -> block_selected: ") + id);
    Q_EMIT block_selected(id);
  } else if (kind == K_SCRIPT && !id.isEmpty()) {
    Q_EMIT script_selected(id);
  } else if (kind == K_ENTITY && !id.isEmpty()) {
    print(QStringLiteral("🧩 Explorer -> entity_selected: ") + id);
    Q_EMIT entity_selected(id);
  } else if (kind == K_LIGHTING) {
    print(QStringLiteral("💡 Explorer -> lighting selected"));
    Q_EMIT lighting_selected();
  }
  _came_from_explorer_click = false;
}

void SceneExplorer::_emit_multi() {
  const QStringList ids = get_raw_selected_ids();
  if (ids.isEmpty()) return;
  print(QStringLiteral("🎯 Explorer -> multi: [%1]").arg(ids.join(QStringLiteral(", "))));
  Q_EMIT multi_objects_selected(ids);
}

void SceneExplorer::_on_item_selected() {
  // The explorer's own changes (rebuilds, focusing, programmatic selection).
  if (_quiet > 0) return;
  if (_updating) {
    print(QStringLiteral("⚠️ _on_item_selected skipped (_updating stuck?)"));
    return;
  }
  if (_suppress_item_selected_signals || _skip_single_emit || _multi_selecting) return;
  // Only a row the control selected; rows it deselected say nothing.
  QTreeWidgetItem* row = current_row();
  if (!row || !row->isSelected()) return;
  _emit_single(row);
}
