#pragma once

#include "engine/scene/mesh_node.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVector>

// The explorer's inputs read once per rebuild into typed entries, with the
// children of every parent id found without scanning the lists again. A
// chunked rebuild keeps its own index, so lists stored while it runs do not
// move under it.
struct ExplorerEntity {
  QString id;
  QString parent_id;
  QString type;  // "Model" when missing
  QString name;  // the type when missing
};

struct ExplorerScript {
  QString id;
  QString parent_id;
  QString name;  // "Script" when missing
};

struct ExplorerBlock {
  QPointer<engine::MeshNode> node;
  QString id;
  QString name;  // "Block" when missing
  QString type;  // shape name, "Cube" when missing
  QString parent_id;
};

struct ExplorerIndex {
  QVector<ExplorerEntity> entities;
  QVector<ExplorerScript> scripts;
  QVector<ExplorerBlock> blocks;
  // Parent id to positions in the lists above, each in input order.
  QHash<QString, QVector<int>> _by_parent_blocks;
  QHash<QString, QVector<int>> _by_parent_scripts;
  QHash<QString, QVector<int>> _by_parent_entities;
  // Block and entity ids (script ids are not objects a parent may name).
  QSet<QString> _all_object_ids;
  qsizetype _read = 0;  // inputs read so far, over the three lists in turn
  bool _whole = false;

  // Entries that are not records and freed nodes are left out.
  static ExplorerIndex build(const QVariantList& entities, const QVariantList& scripts,
                             const QList<QPointer<engine::MeshNode>>& blocks);
  // Reads the next `budget` inputs (entities, then scripts, then blocks), so
  // that a large world can be read over several frames; true once all are read.
  bool read_some(const QVariantList& entities, const QVariantList& scripts,
                 const QList<QPointer<engine::MeshNode>>& blocks, qsizetype budget);

  // Reads the lists again where they may differ from the ones read before:
  // every entity and script, and the blocks that are new or whose id is
  // named; every other block keeps its entry. The lists read before must
  // have been read whole.
  void reread(const QVariantList& entities, const QVariantList& scripts,
              const QList<QPointer<engine::MeshNode>>& blocks, const QSet<QString>& named);
  bool read_whole() const { return _whole; }

  const QVector<int>& child_blocks(const QString& parent) const { return _find(_by_parent_blocks, parent); }
  const QVector<int>& child_scripts(const QString& parent) const { return _find(_by_parent_scripts, parent); }
  const QVector<int>& child_entities(const QString& parent) const { return _find(_by_parent_entities, parent); }

  // An entity that is not at top level and whose parent names no block or entity.
  bool is_orphan(const ExplorerEntity& e) const {
    return e.parent_id.isEmpty() || !_all_object_ids.contains(e.parent_id);
  }

private:
  void _read_entity(const QVariant& v);
  void _read_script(const QVariant& v);
  void _read_block(const QPointer<engine::MeshNode>& node);
  static const QVector<int>& _find(const QHash<QString, QVector<int>>& map, const QString& key);
};

// The nine entity types that are parts of a block or model rather than groups.
bool is_component_type(const QString& type);
