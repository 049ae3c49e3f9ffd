// The hub's commands on single blocks: removing, duplicating and renaming. The world model does the work; the hub
// keeps the explorer and the selection in step.

#include "engine/core/console.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"

using engine::print;

void Connector::remove_block(const QString& id) {
  if (!game_main) return;
  engine::MeshNode* block = game_main->get_block_by_id(id);
  if (!block) return;
  if (id == edits().selection().primary) clear_selection();
  game_main->remove_block(block);
  _update_explorer();
  print(QStringLiteral("🗑️ Block removed: ") + id);
}

engine::MeshNode* Connector::duplicate_block(const QString& id, bool at_original, const engine::vec3& offset,
                                             bool select_new, bool refresh_explorer) {
  if (!game_main) return nullptr;
  engine::MeshNode* block = game_main->get_block_by_id(id);
  if (!block) return nullptr;
  engine::MeshNode* copy = game_main->duplicate_block(block, at_original, offset);
  if (!copy) return nullptr;
  // Several duplicates in one frame (the curve maker's rings) share one rebuild.
  if (refresh_explorer) _queue_explorer_update();
  if (select_new) select_block(block_lookup::block_id(copy), false);
  print(QStringLiteral("🧬 Block duplicated"));
  return copy;
}

void Connector::rename_block(const QString& id, const QString& new_name) {
  if (!game_main) return;
  engine::MeshNode* block = game_main->get_block_by_id(id);
  if (!block) return;
  game_main->rename_block(block, new_name);
  _update_explorer();
  print(QStringLiteral("✏️ Block renamed: ") + new_name);
}
