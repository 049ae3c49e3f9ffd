/*
 * Builds a clamped range of the stored blocks through WorldBuilder, emptying the records it has
 * used.
 */
#include "world/world_blocks.h"

#include "world/world_builder.h"

#include <algorithm>
#include <span>

QList<engine::MeshNode*> WorldBlocks::build(engine::Node* parent, qsizetype from, qsizetype count) {
  from = std::clamp<qsizetype>(from, 0, size());
  count = std::clamp<qsizetype>(count, 0, size() - from);
  if (_typed) return WorldBuilder::build_world(parent, std::span<WorldFile::Block>(_records).subspan(size_t(from), size_t(count)));
  if (from == 0 && count == _entries.size()) return WorldBuilder::build_world_from_data(parent, std::move(_entries));
  QVariantList slice = _entries.mid(from, count);
  // Slots are emptied, not removed: the list keeps no second hold on the records, and later ranges
  // keep their indices.
  for (qsizetype i = from; i < from + count; ++i) _entries[i] = QVariant();
  return WorldBuilder::build_world_from_data(parent, std::move(slice));
}
