/*
 * Copying turns block records into metadata maps, and pasting builds new blocks from those maps
 * inside one bulk sync. The stored maps stay unchanged by a paste, so the same copy can be pasted
 * many times. The paste offset is the state both share: a copy resets it and each paste that had
 * records raises it.
 */
#include "studio/edit/block_clipboard.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"

#include <limits>

using engine::print;

namespace {

const QString K_ID = QStringLiteral("id");
const QString K_X = QStringLiteral("x");
const QString K_Y = QStringLiteral("y");
const QString K_Z = QStringLiteral("z");
const QString K_SIZE_Y = QStringLiteral("size_y");
const QString K_PARENT = QStringLiteral("parent_id");

double read(const QVariantMap& r, const QString& key, double fallback) { return engine::to_double(r.value(key), fallback); }

}  // namespace

void BlockClipboard::copy(const GameMain& model, const QStringList& ids) {
  records.clear();
  for (const QString& id : ids) {
    engine::MeshNode* block = model.get_block_by_id(id);
    const BlockRecord* r = block ? model.block_record(block) : nullptr;
    if (r) records.append(r->to_metadata());
  }
  paste_offset = 1;
  print(QStringLiteral("📋 Copied blocks: %1").arg(records.size()));
}

engine::vec3 BlockClipboard::target_offset(const QList<QVariantMap>& records, const engine::vec3& target) {
  if (records.isEmpty()) return engine::vec3(0.0f);
  double sum_x = 0.0, sum_z = 0.0;
  double bottom = std::numeric_limits<double>::infinity();
  for (const QVariantMap& r : records) {
    sum_x += read(r, K_X, 0.0);
    sum_z += read(r, K_Z, 0.0);
    // The position is the block's centre, so half the height is taken off to find its bottom; a
    // missing height counts as 1.
    bottom = std::min(bottom, read(r, K_Y, 0.0) - read(r, K_SIZE_Y, 1.0) / 2.0);
  }
  const double n = double(records.size());
  // Blocks at x 0 and 4 with their lowest bottom at 0, pasted at x 10 and y 5, all move by 8 in x
  // and 5 in y.
  return engine::vec3(float(double(target.x) - sum_x / n), float(double(target.y) - bottom),
                      float(double(target.z) - sum_z / n));
}

QStringList BlockClipboard::paste(GameMain& model, const std::optional<engine::vec3>& target) {
  if (records.isEmpty()) {
    print(QStringLiteral("📋 Clipboard has no block params"));
    return {};
  }
  const engine::vec3 offset = target ? target_offset(records, *target) : engine::vec3(0.0f);
  QStringList made;
  model.begin_bulk_sync();
  for (const QVariantMap& source : records) {
    // Edits go to a copy, because the next paste starts from the original position again.
    QVariantMap r = source;
    if (target) {
      r.insert(K_X, read(r, K_X, 0.0) + double(offset.x));
      r.insert(K_Y, read(r, K_Y, 0.0) + double(offset.y));
      r.insert(K_Z, read(r, K_Z, 0.0) + double(offset.z));
    } else {
      r.insert(K_X, read(r, K_X, 0.0) + paste_offset);
      r.insert(K_Z, read(r, K_Z, 0.0) + paste_offset);
    }
    r.remove(K_ID);
    // A copy joins the model of its original while that model lives; one
    // whose parent is gone goes to the top level instead of pointing at nothing.
    const QString parent = r.value(K_PARENT).toString();
    if (!parent.isEmpty() && !model._is_entity_id(parent) && !model.get_block_by_id(parent)) {
      r.insert(K_PARENT, QString());
    }
    if (engine::MeshNode* block = model.add_block_from_metadata(r)) {
      made << block->get_meta(BlockKeys::ID).toString();
    }
  }
  model.end_bulk_sync();
  // A block copied at x 3 lands at 4 on the first paste and at 5 on the second; a paste with a
  // target raises the offset too.
  ++paste_offset;
  print(QStringLiteral("📋 Pasted blocks: %1").arg(made.size()));
  return made;
}
