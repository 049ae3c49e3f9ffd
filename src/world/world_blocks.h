#pragma once

#include "world/world_file.h"

#include <QList>
#include <QVariantList>
#include <vector>

namespace engine {
class Node;
class MeshNode;
}  // namespace engine

// The blocks a loader hands to the builder: typed records read from a world
// file, or block dictionaries (the Studio's hand-over, a host's snapshot).
class WorldBlocks {
public:
  WorldBlocks() = default;
  WorldBlocks(QVariantList entries) : _entries(std::move(entries)) {}
  WorldBlocks(std::vector<WorldFile::Block> records) : _records(std::move(records)), _typed(true) {}

  qsizetype size() const { return _typed ? qsizetype(_records.size()) : _entries.size(); }
  bool isEmpty() const { return size() == 0; }

  // The blocks [from, from + count) built under `parent`, in order; each
  // record goes once its block stands.
  QList<engine::MeshNode*> build(engine::Node* parent, qsizetype from, qsizetype count);
  QList<engine::MeshNode*> build_all(engine::Node* parent) { return build(parent, 0, size()); }

private:
  QVariantList _entries;
  std::vector<WorldFile::Block> _records;
  bool _typed = false;
};
