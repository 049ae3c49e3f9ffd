#pragma once

#include <QString>
#include <QTreeWidgetItem>
#include <vector>

// What the explorer's own files share about its rows.
namespace explorer_rows {

inline const QString K_BLOCK = QStringLiteral("block");
inline const QString K_ENTITY = QStringLiteral("entity");
inline const QString K_SCRIPT = QStringLiteral("script");

// How many rows stand above this one.
inline int depth_of(const QTreeWidgetItem* row) {
  int depth = 0;
  for (const QTreeWidgetItem* up = row->parent(); up; up = up->parent()) ++depth;
  return depth;
}

// Pre-order walk below (and including) a row.
template <class F> void walk_rows(QTreeWidgetItem* top, F&& visit) {
  if (!top) return;
  std::vector<QTreeWidgetItem*> stack{top};
  while (!stack.empty()) {
    QTreeWidgetItem* row = stack.back();
    stack.pop_back();
    visit(row);
    for (int i = row->childCount() - 1; i >= 0; --i) stack.push_back(row->child(i));
  }
}

}  // namespace explorer_rows
