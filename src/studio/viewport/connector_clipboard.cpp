// The hub's block clipboard: copies of block records, pasted as new blocks
// with fresh ids, either beside the originals or as a group over a point.

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"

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

void Connector::copy_blocks_params(const QStringList& ids) {
  if (!game_main) return;
  block_clipboard.clear();
  for (const QString& id : ids) {
    engine::MeshNode* block = game_main->get_block_by_id(id);
    const BlockRecord* r = block ? game_main->block_record(block) : nullptr;
    if (r) block_clipboard.append(r->to_metadata());
  }
  _paste_offset = 1;
  print(QStringLiteral("📋 Copied blocks: %1").arg(block_clipboard.size()));
}

void Connector::copy_block_params(const QString& id) { copy_blocks_params({id}); }

void Connector::cut_blocks(const QStringList& ids) {
  copy_blocks_params(ids);
  for (const QString& id : ids) remove_block(id);
}

void Connector::cut_block(const QString& id) { cut_blocks({id}); }

engine::vec3 Connector::_paste_target_offset(const QList<QVariantMap>& records, const engine::vec3& target) {
  if (records.isEmpty()) return engine::vec3(0.0f);
  double sum_x = 0.0, sum_z = 0.0;
  double bottom = std::numeric_limits<double>::infinity();
  for (const QVariantMap& r : records) {
    sum_x += read(r, K_X, 0.0);
    sum_z += read(r, K_Z, 0.0);
    bottom = std::min(bottom, read(r, K_Y, 0.0) - read(r, K_SIZE_Y, 1.0) / 2.0);
  }
  const double n = double(records.size());
  return engine::vec3(float(double(target.x) - sum_x / n), float(double(target.y) - bottom),
                      float(double(target.z) - sum_z / n));
}

engine::MeshNode* Connector::paste_block_from_clipboard(const std::optional<engine::vec3>& target) {
  if (!game_main || block_clipboard.isEmpty()) {
    print(QStringLiteral("📋 Clipboard has no block params"));
    return nullptr;
  }
  const engine::vec3 offset = target ? _paste_target_offset(block_clipboard, *target) : engine::vec3(0.0f);
  QStringList made;
  engine::MeshNode* first = nullptr;
  game_main->begin_bulk_sync();
  for (const QVariantMap& source : block_clipboard) {
    QVariantMap r = source;
    if (target) {
      r.insert(K_X, read(r, K_X, 0.0) + double(offset.x));
      r.insert(K_Y, read(r, K_Y, 0.0) + double(offset.y));
      r.insert(K_Z, read(r, K_Z, 0.0) + double(offset.z));
    } else {
      r.insert(K_X, read(r, K_X, 0.0) + _paste_offset);
      r.insert(K_Z, read(r, K_Z, 0.0) + _paste_offset);
    }
    r.remove(K_ID);
    // A copy joins the model of its original while that model lives; one
    // whose parent is gone goes to the top level instead of pointing at nothing.
    const QString parent = r.value(K_PARENT).toString();
    if (!parent.isEmpty() && !game_main->_is_entity_id(parent) && !game_main->get_block_by_id(parent)) {
      r.insert(K_PARENT, QString());
    }
    if (engine::MeshNode* block = game_main->add_block_from_metadata(r)) {
      if (!first) first = block;
      made << block_lookup::block_id(block);
    }
  }
  game_main->end_bulk_sync();
  ++_paste_offset;
  _update_explorer();
  if (!made.isEmpty()) {
    set_multi_selection(made);
    refresh_tool_handles();
  }
  print(QStringLiteral("📋 Pasted blocks: %1").arg(made.size()));
  return first;
}
