// Property edits of the selection, as the properties panel writes them.

#include "studio/viewport/connector.h"

#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "world/block_record.h"
#include "world/materials.h"

namespace {

const QString ENTITY_PREFIX = QStringLiteral("E:");

double coordinate(const BlockRecord& r, int axis) { return axis == 0 ? r.x : axis == 1 ? r.y : r.z; }

}  // namespace

void Connector::update_block_property(const QString& key, const QVariant& value) {
  if (!game_main) return;
  QList<engine::MeshNode*> targets;
  const int axis = key == QLatin1String("x") ? 0 : key == QLatin1String("y") ? 1 : key == QLatin1String("z") ? 2 : -1;
  if (selection_state().ids.size() > 1) {
    // A model row or a stale id among the entries: the panel shows a mixed
    // selection, and a half-applied change would be worse than none.
    for (const QString& id : selection_state().ids) {
      if (id.isEmpty() || id.startsWith(ENTITY_PREFIX) || game_main->_is_entity_id(id)) return;
      engine::MeshNode* block = game_main->get_block_by_id(id);
      if (!block || block->is_queued_for_deletion()) return;
      targets.append(block);
    }
    if (axis >= 0) {
      // A typed coordinate moves the whole group by one offset, keeping the
      // blocks' arrangement: the primary block lands on the typed value.
      engine::MeshNode* primary = get_selected_block();
      const BlockRecord* pr = primary ? game_main->block_record(primary) : nullptr;
      const double offset = engine::to_double(value, 0.0) - (pr ? coordinate(*pr, axis) : 0.0);
      for (engine::MeshNode* block : targets) {
        game_main->update_block_property(block, key, coordinate(*game_main->block_record(block), axis) + offset);
      }
    } else {
      for (engine::MeshNode* block : targets) game_main->update_block_property(block, key, value);
    }
  } else {
    engine::MeshNode* primary = get_selected_block();
    if (!primary) return;
    game_main->update_block_property(primary, key, value);
    targets.append(primary);
  }
  if (key.startsWith(QLatin1String("size_"))) {
    for (engine::MeshNode* block : targets) {
      engine::MaterialPtr material = block->surface_override_material(0);
      if (!material) material = block->active_material(0);
      if (material) Materials::refresh_uv_scale(material, block->scale());
    }
  }
  refresh_tool_handles();
}
