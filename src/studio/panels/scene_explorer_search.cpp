// The search filter: a row shows when its text holds the query or a row
// below it does; the World and Lighting rows show only for their children.

#include "studio/panels/scene_explorer.h"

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

bool SceneExplorer::_filter_row(QTreeWidgetItem* row) {
  bool below = false;
  for (int i = 0; i < row->childCount(); ++i) below = _filter_row(row->child(i)) || below;
  const QString kind = row_kind(row);
  const bool container = kind == QLatin1String("root") || kind == QLatin1String("lighting");
  const bool self = !container && row->text(0).toLower().contains(search_query);
  set_hidden(row, !(self || below));
  if (below && !row->isExpanded()) row->setExpanded(true);
  return self || below;
}

void SceneExplorer::_apply_search_filter() {
  if (_world_row) _filter_row(_world_row);
}
