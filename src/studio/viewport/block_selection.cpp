/*
 * Shows the selection as an extra mesh node among the blocks, replaced at each select_block call.
 * Until init has given it a world node, selecting does nothing.
 */
#include "studio/viewport/block_selection.h"

#include "engine/core/console.h"
#include "engine/scene/standard_material.h"
#include "studio/viewport/block_lookup.h"

namespace {
const engine::Color MARK_COLOR(1.0f, 0.8f, 0.0f, 1.0f);
}

void BlockSelection::init(engine::Node* world) {
  world_instance = world;
  engine::print(QStringLiteral("--- BlockSelection initialized ---"));
}

QList<engine::MeshNode*> BlockSelection::marks() const {
  QList<engine::MeshNode*> out;
  for (const auto& m : _marks) {
    // queue_free leaves a node alive for a while, so marks on their way out are filtered here
    // along with those already gone.
    if (m && !m->is_queued_for_deletion()) out.append(m);
  }
  return out;
}

void BlockSelection::select_block(const QString& block_id) {
  if (!world_instance) return;
  for (const auto& m : _marks) {
    if (m) m->queue_free();
  }
  _marks.clear();
  // An empty id is how a selection is cleared: the old marks are gone by now and no new one is
  // made.
  if (block_id.isEmpty()) return;
  for (engine::Node* child : world_instance->children()) {
    auto* block = qobject_cast<engine::MeshNode*>(child);
    if (!block || block->is_queued_for_deletion() || block_lookup::block_id(block) != block_id) continue;
    auto* mark = new engine::MeshNode(QStringLiteral("BlockSelectionMark"));
    // Meshes are immutable and shared: the mark's copy is the same surfaces.
    mark->set_mesh(block->mesh());
    auto material = engine::StandardMaterial::create();
    material->set_albedo_color(MARK_COLOR);
    mark->set_material_override(material);
    // Neither the block's turn nor its size: the shape at unit size.
    mark->set_position(block->position() + engine::vec3(0.0f, LIFT, 0.0f));
    world_instance->add_child(mark);
    _marks.append(mark);
    // Stops at the first match, so a duplicate id gives one mark, and the child list just added to
    // is not walked further.
    return;
  }
}
