/*
 * Climbs from a node, itself included, to the nearest tagged mesh; an ancestor 20 steps up is not
 * reached.
 */
#include "studio/edit/command_views.h"

#include "engine/scene/mesh_node.h"

engine::MeshNode* CommandRoot::_find_block_in_parent_chain(engine::Node* node) {
  constexpr int LEVELS = 20;
  for (int i = 0; node && i < LEVELS; ++i, node = node->parent_node()) {
    auto* mesh = qobject_cast<engine::MeshNode*>(node);
    if (mesh && mesh->has_meta(QStringLiteral("id"))) return mesh;
  }
  return nullptr;
}
