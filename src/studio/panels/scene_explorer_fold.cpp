// Fold state across rebuilds, and bringing one object's row into view.

#include "engine/core/console.h"
#include "studio/panels/scene_explorer.h"

using engine::print;

void SceneExplorer::_collect_fold_state() {
  // A row without children says nothing: a model that loses its last child
  // and gains one later is folded again if it was folded before.
  for (auto it = _rows.constBegin(); it != _rows.constEnd(); ++it) {
    QTreeWidgetItem* row = it.value();
    if (row->childCount() == 0) continue;
    if (row->isExpanded()) {
      _collapsed_persist.remove(it.key());
    } else {
      _collapsed_persist.insert(it.key());
    }
  }
}

void SceneExplorer::_apply_fold_state(const QSet<QString>& folded) {
  // New rows start folded: unfold World and every row with children whose id
  // is not in the set (a row without children shows no fold either way).
  if (_world_row) _world_row->setExpanded(true);
  for (auto it = _rows.constBegin(); it != _rows.constEnd(); ++it) {
    QTreeWidgetItem* row = it.value();
    if (row->childCount() > 0) row->setExpanded(!folded.contains(it.key()));
  }
}

namespace {

QTreeWidgetItem* find_row(QTreeWidgetItem* row, const QString& id) {
  if (!row) return nullptr;
  if (SceneExplorer::row_id(row) == id) return row;
  for (int i = 0; i < row->childCount(); ++i) {
    if (QTreeWidgetItem* hit = find_row(row->child(i), id)) return hit;
  }
  return nullptr;
}

}  // namespace

bool SceneExplorer::focus_object(const QString& focus_id, bool need_scroll, bool expand_parents) {
  QTreeWidgetItem* row = focus_id.isEmpty() ? nullptr : find_row(_world_row, focus_id);
  if (!row) {
    print(QStringLiteral("🎯 focus_object: '%1' NOT FOUND in the tree").arg(focus_id));
    return false;
  }
  QuietSelection quiet(this);
  print(QStringLiteral("🎯 focus_object: '%1' found, scroll=%2")
            .arg(focus_id, need_scroll ? QStringLiteral("true") : QStringLiteral("false")));
  if (expand_parents) {
    for (QTreeWidgetItem* up = row->parent(); up && up != _world_row; up = up->parent()) {
      if (up->isExpanded()) continue;
      up->setExpanded(true);
      _collapsed_persist.remove(row_id(up));
    }
  }
  clearSelection();
  row->setSelected(true);
  setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
  const QString kind = row_kind(row);
  selected_id = kind == QLatin1String("block") ? focus_id : QString();
  _selected_entity_id = kind == QLatin1String("entity") ? focus_id : QString();
  selected_script_id = kind == QLatin1String("script") ? focus_id : QString();
  if (need_scroll) {
    // Scrolling to a row under a folded one would unfold it: the folded
    // ancestor nearest the top is what can be shown.
    QTreeWidgetItem* target = row;
    for (QTreeWidgetItem* up = row->parent(); up; up = up->parent()) {
      if (!up->isExpanded()) target = up;
    }
    scrollToItem(target);
  }
  return true;
}
