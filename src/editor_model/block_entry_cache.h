#pragma once

#include "engine/math/math.h"
#include "world/block_record.h"

#include <QVariant>
#include <QVariantMap>
#include <array>
#include <unordered_map>

namespace engine {
class Node3D;
}  // namespace engine

// The project document's form of each block (or a snapshot's, its numbers
// uncleaned), kept from one hand-over to the next: handing over the whole
// world after a change to a few blocks shares the unchanged blocks' entries
// instead of writing 10,000 new ones. An entry is reused only while
// everything it was made from (the stored record, the node's pose and the
// flags the node overrides) is exactly as it was.
class BlockEntryCache {
public:
  enum class Form { Document, Snapshot };
  explicit BlockEntryCache(Form form = Form::Document) : _form(form) {}

  // The cleaned document entry of the block.
  QVariantMap entry(const engine::Node3D& node, const BlockRecord& stored);
  // Whether `entry` is the very entry last made for the node, and the node
  // and its record are still as they were then: restoring it changes nothing.
  bool holds(const engine::Node3D& node, const QVariantMap& entry, const BlockRecord& stored);
  void forget(const engine::Node3D* node) { _made.erase(node); }
  void clear() { _made.clear(); }
  int size() const { return int(_made.size()); }

private:
  struct Made {
    BlockRecord stored;
    engine::vec3 position, scale, rotation;
    std::array<QVariant, 5> flags;
    quint32 meta_revision = 0;
    QVariantMap entry;
  };
  static std::array<QVariant, 5> flags_of(const engine::Node3D& node);
  static bool still_fits(Made& made, const engine::Node3D& node, const BlockRecord& stored);

  Form _form;
  // Node-based: growing the table moves no entry.
  std::unordered_map<const engine::Node3D*, Made> _made;
};
