// Property edits of the selection, as the properties panel writes them.

#include "studio/viewport/connector.h"

#include "engine/scene/mesh_node.h"
#include "world/block_record.h"

void Connector::update_block_property(const QString& key, const QVariant& value) {
  if (!game_main) return;
  engine::MeshNode* primary = get_selected_block();
  QList<engine::MeshNode*> targets = _block_nodes(multi_selected_ids);
  if (targets.size() < 2) {
    targets.clear();
    if (primary) targets.append(primary);
  }
  if (targets.isEmpty()) return;
  if (!primary) primary = targets.first();

  const int axis = key == QLatin1String("x") ? 0 : key == QLatin1String("y") ? 1 : key == QLatin1String("z") ? 2 : -1;
  if (axis < 0 || targets.size() == 1) {
    for (engine::MeshNode* block : targets) game_main->update_block_property(block, key, value);
  } else {
    // A typed coordinate moves the whole group by one offset, keeping the
    // blocks' arrangement: the primary block lands on the typed value.
    const double offset = value.toDouble() - double(primary->position()[axis]);
    for (engine::MeshNode* block : targets)
      game_main->update_block_property(block, key, double(block->position()[axis]) + offset);
  }
  refresh_tool_handles();
}
