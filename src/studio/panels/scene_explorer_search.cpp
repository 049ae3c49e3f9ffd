// The search filter: a row shows when its text holds the query or a row
// below it does; the World and Lighting rows show only for their children.

#include "studio/panels/scene_explorer.h"

#include <QHash>
#include <vector>

void SceneExplorer::set_search_query(const QString& q) {
  search_query = q.trimmed().toLower();
  if (search_query.isEmpty()) {
    _show_all_rows();
  } else {
    _apply_search_filter();
  }
}

namespace {

void set_hidden(QTreeWidgetItem* row, bool hidden) {
  if (row->isHidden() != hidden) row->setHidden(hidden);
}

}  // namespace

void SceneExplorer::_show_all_rows() {
  if (!_world_row) return;
  QList<QTreeWidgetItem*> stack{_world_row};
  while (!stack.isEmpty()) {
    QTreeWidgetItem* row = stack.takeLast();
    set_hidden(row, false);
    for (int i = 0; i < row->childCount(); ++i) stack << row->child(i);
  }
}

bool SceneExplorer::_filter_row(QTreeWidgetItem* top) {
  // Bottom-up without recursion: a row is decided once all its children are.
  struct Visit {
    QTreeWidgetItem* row;
    int depth;
    bool below;
  };
  std::vector<Visit> order{{top, 0, false}};
  for (size_t i = 0; i < order.size(); ++i) {
    QTreeWidgetItem* row = order[i].row;
    for (int c = 0; c < row->childCount(); ++c) order.push_back({row->child(c), order[i].depth + 1, false});
  }
  QHash<QTreeWidgetItem*, size_t> at;
  at.reserve(qsizetype(order.size()));
  for (size_t i = 0; i < order.size(); ++i) at.insert(order[i].row, i);
  scheduleDelayedItemsLayout();
  bool top_shown = false;
  for (size_t i = order.size(); i-- > 0;) {
    Visit& v = order[i];
    const QString kind = row_kind(v.row);
    const bool container = kind == QLatin1String("root") || kind == QLatin1String("lighting");
    const bool self = !container && v.row->text(0).toLower().contains(search_query);
    const bool shown = self || v.below;
    set_hidden(v.row, !shown);
    if (v.below && !v.row->isExpanded() && v.depth < MAX_UNFOLDED_DEPTH) v.row->setExpanded(true);
    if (QTreeWidgetItem* up = v.row->parent(); up && shown) {
      if (auto it = at.constFind(up); it != at.constEnd()) order[*it].below = true;
    }
    if (i == 0) top_shown = shown;
  }
  return top_shown;
}

void SceneExplorer::_apply_search_filter() {
  if (_world_row) _filter_row(_world_row);
}
