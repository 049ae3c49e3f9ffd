// Fold state across rebuilds, and bringing one object's row into view.

#include "engine/core/console.h"
#include "studio/panels/scene_explorer.h"
#include "studio/panels/scene_explorer_rows.h"

#include <utility>
#include <vector>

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
  // is not in the set (a row without children shows no fold either way), down
  // to the deepest level the view can lay out. One layout afterwards instead
  // of one per unfolded row.
  if (!_world_row) return;
  scheduleDelayedItemsLayout();
  _world_row->setExpanded(true);
  std::vector<std::pair<QTreeWidgetItem*, int>> stack{{_world_row, 0}};
  while (!stack.empty()) {
    const auto [row, depth] = stack.back();
    stack.pop_back();
    for (int i = 0; i < row->childCount(); ++i) {
      QTreeWidgetItem* child = row->child(i);
      if (child->childCount() == 0) continue;
      const bool open = depth + 1 < MAX_UNFOLDED_DEPTH && !folded.contains(row_id(child));
      child->setExpanded(open);
      if (open) stack.emplace_back(child, depth + 1);
    }
  }
}

using explorer_rows::depth_of;

namespace {

// Depth first from the row, without recursion.
QTreeWidgetItem* find_row(QTreeWidgetItem* from, const QString& id) {
  std::vector<QTreeWidgetItem*> stack;
  if (from) stack.push_back(from);
  while (!stack.empty()) {
    QTreeWidgetItem* row = stack.back();
    stack.pop_back();
    if (SceneExplorer::row_id(row) == id) return row;
    for (int i = row->childCount() - 1; i >= 0; --i) stack.push_back(row->child(i));
  }
  return nullptr;
}

}  // namespace

bool SceneExplorer::focus_object(const QString& focus_id, bool need_scroll, bool expand_parents) {
  // The index of rows by id first: a walk of a large tree only when it misses.
  QTreeWidgetItem* row = focus_id.isEmpty() ? nullptr : _rows.value(focus_id);
  if (row && !_world_row) row = nullptr;
  if (!row && !focus_id.isEmpty()) row = find_row(_world_row, focus_id);
  if (!row) {
    print(QStringLiteral("🎯 focus_object: '%1' NOT FOUND in the tree").arg(focus_id));
    return false;
  }
  QuietSelection quiet(this);
  print(QStringLiteral("🎯 focus_object: '%1' found, scroll=%2")
            .arg(focus_id, need_scroll ? QStringLiteral("true") : QStringLiteral("false")));
  if (expand_parents) {
    // Ancestors deeper than the view can lay out unfolded stay folded.
    int depth = depth_of(row);
    for (QTreeWidgetItem* up = row->parent(); up && up != _world_row; up = up->parent()) {
      --depth;
      if (up->isExpanded() || depth >= MAX_UNFOLDED_DEPTH) continue;
      up->setExpanded(true);
      _collapsed_persist.remove(row_id(up));
    }
  }
  clearSelection();
  row->setSelected(true);
  {
    // Qt's own scrolling to a new current row unfolds every ancestor, however
    // deep: the scrolling below knows which ones may be unfolded.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
  }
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
