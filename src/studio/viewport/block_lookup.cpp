/*
 * Recognises blocks by their id metadata, climbs from a node to the nearest one, and reads a
 * block's id and lock with null allowed.
 */
#include "studio/viewport/block_lookup.h"

#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"

namespace block_lookup {

engine::MeshNode* as_block(engine::Node* node) {
  auto* mesh = qobject_cast<engine::MeshNode*>(node);
  if (!mesh || mesh->is_queued_for_deletion() || !mesh->has_meta(BlockKeys::ID)) return nullptr;
  return mesh;
}

engine::MeshNode* block_in_chain(engine::Node* node, int levels) {
  // The start node counts as the first level: a block two parents up is found with levels 3 but
  // not with 2, and 0 finds nothing.
  for (int i = 0; node && (levels < 0 || i < levels); ++i, node = node->parent_node()) {
    if (engine::MeshNode* block = as_block(node)) return block;
  }
  return nullptr;
}

QString block_id(const engine::MeshNode* block) {
  return block ? block->get_meta(BlockKeys::ID).toString() : QString();
}

bool is_locked(const engine::MeshNode* block) {
  return block && engine::to_bool(block->get_meta(BlockKeys::LOCKED), false);
}

}  // namespace block_lookup
