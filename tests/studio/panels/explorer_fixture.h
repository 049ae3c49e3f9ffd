/*
 * Test data for SceneExplorer and readers for the rows it builds. A test fills an ExplorerWorld
 * through block(), entity() and script(), where a parent id nests one entry under another, and
 * show_in() hands all three lists to the explorer in one synchronous update. outline() then turns
 * the resulting rows into one string to compare, and row_named() fetches a single row to fold,
 * select or inspect.
 */
#pragma once

#include "engine/scene/mesh_node.h"
#include "studio/panels/scene_explorer.h"
#include "world/block_keys.h"

#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

// A small world for the explorer: block nodes with their four metadata keys,
// entity and script records, and the tree written out as indented text.
struct ExplorerWorld {
  // Owns the nodes, while the block list only points at them: resetting an entry here turns its
  // QPointer null, which is how a test frees a block under the explorer.
  std::vector<std::unique_ptr<engine::MeshNode>> nodes;
  QVariantList entities;
  QVariantList scripts;
  SceneExplorer::BlockList blocks;

  engine::MeshNode* block(const QString& id, const QString& name, const QString& parent = {},
                          const QString& shape = QStringLiteral("Cube")) {
    auto node = std::make_unique<engine::MeshNode>();
    node->set_meta(BlockKeys::ID, id);
    // An empty name or shape leaves its key out altogether, whereas the parent id is written even
    // when empty.
    if (!name.isEmpty()) node->set_meta(BlockKeys::NAME, name);
    if (!shape.isEmpty()) node->set_meta(BlockKeys::TYPE, shape);
    node->set_meta(BlockKeys::PARENT_ID, parent);
    blocks << QPointer<engine::MeshNode>(node.get());
    nodes.push_back(std::move(node));
    return nodes.back().get();
  }
  void entity(const QString& id, const QString& type, const QString& name, const QString& parent = {}) {
    QVariantMap e{{QStringLiteral("Id"), id}, {QStringLiteral("ParentId"), parent}};
    if (!type.isEmpty()) e.insert(QStringLiteral("Type"), type);
    if (!name.isEmpty()) e.insert(QStringLiteral("Name"), name);
    entities << e;
  }
  void script(const QString& id, const QString& name, const QString& parent = {}) {
    QVariantMap s{{QStringLiteral("Id"), id}, {QStringLiteral("ParentId"), parent}};
    if (!name.isEmpty()) s.insert(QStringLiteral("Name"), name);
    scripts << s;
  }
  void show_in(SceneExplorer& x) const { x.update_all(entities, scripts, blocks); }
};

// One line per row, two spaces per level; "visible" leaves out hidden rows
// (and what they hold).
inline void outline_rows(const QTreeWidgetItem* row, int depth, bool visible, QStringList& out) {
  // Returning here skips the children too, so a visible row under a hidden one is not listed.
  if (visible && row->isHidden()) return;
  out << QString(depth * 2, QLatin1Char(' ')) + row->text(0);
  for (int i = 0; i < row->childCount(); ++i) outline_rows(row->child(i), depth + 1, visible, out);
}

// Rows are joined with a bar, so a world without entries reads "World|  Lighting"; without a World
// row the result is empty.
inline QString outline(const SceneExplorer& x, bool visible = false) {
  QStringList out;
  if (x.world_row()) outline_rows(x.world_row(), 0, visible, out);
  return out.join(QLatin1Char('|'));
}

// Searches depth first and returns the first match below the row, never the row itself. A null row
// gives null, so calls can be nested.
inline QTreeWidgetItem* row_named(const QTreeWidgetItem* row, const QString& text) {
  for (int i = 0; row && i < row->childCount(); ++i) {
    QTreeWidgetItem* c = row->child(i);
    if (c->text(0) == text) return c;
    if (QTreeWidgetItem* hit = row_named(c, text)) return hit;
  }
  return nullptr;
}
