// The hub's commands on single blocks: the properties panel's setter,
// removing, duplicating and renaming. The world model does the work; the hub
// keeps the explorer and the selection in step.

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"
#include "world/materials.h"

using engine::print;

namespace {

const QString ENTITY_PREFIX = QStringLiteral("E:");

double coordinate(const BlockRecord& r, const QString& axis) {
  if (axis == QLatin1String("x")) return r.x;
  if (axis == QLatin1String("y")) return r.y;
  return r.z;
}

}  // namespace

void Connector::update_block_property(const QString& prop, const QVariant& value) {
  if (!game_main) return;
  QList<engine::MeshNode*> changed;
  if (multi_selected_ids.size() > 1) {
    // A model row or a stale id among the entries: the panel shows a mixed
    // selection, and a half-applied change would be worse than none.
    for (const QString& id : multi_selected_ids) {
      if (id.isEmpty() || id.startsWith(ENTITY_PREFIX) || game_main->_is_entity_id(id)) return;
      engine::MeshNode* block = game_main->get_block_by_id(id);
      if (!block || block->is_queued_for_deletion()) return;
      changed.append(block);
    }
    const bool axis = prop == QLatin1String("x") || prop == QLatin1String("y") || prop == QLatin1String("z");
    if (axis) {
      engine::MeshNode* primary = get_selected_block();
      const BlockRecord* pr = primary ? game_main->block_record(primary) : nullptr;
      const double offset = engine::to_double(value, 0.0) - (pr ? coordinate(*pr, prop) : 0.0);
      for (engine::MeshNode* block : changed) {
        const double own = coordinate(*game_main->block_record(block), prop);
        game_main->update_block_property(block, prop, own + offset);
      }
    } else {
      for (engine::MeshNode* block : changed) game_main->update_block_property(block, prop, value);
    }
  } else {
    engine::MeshNode* primary = get_selected_block();
    if (!primary) return;
    game_main->update_block_property(primary, prop, value);
    changed.append(primary);
  }
  if (!prop.startsWith(QLatin1String("size_"))) return;
  for (engine::MeshNode* block : changed) {
    engine::MaterialPtr material = block->surface_override_material(0);
    if (!material) material = block->active_material(0);
    if (material) Materials::refresh_uv_scale(material, block->scale());
  }
}

void Connector::remove_block(const QString& id) {
  if (!game_main) return;
  engine::MeshNode* block = game_main->get_block_by_id(id);
  if (!block) return;
  if (id == selected_id) clear_selection();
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
