#pragma once

#include <QString>

namespace engine {
class MeshNode;
class Node;
}  // namespace engine

// Blocks as the viewport sees them: mesh nodes that carry the metadata `id`.
namespace block_lookup {

// How far up the tree a collider's block is looked for.
inline constexpr int BLOCK_SEARCH_LEVELS = 20;
inline constexpr int ID_SEARCH_LEVELS = 6;

// The node itself as a block, or null.
engine::MeshNode* as_block(engine::Node* node);
// The nearest block among the node and its ancestors, at most `levels` nodes
// looked at (levels < 0: no limit). Nodes queued for freeing are passed over.
engine::MeshNode* block_in_chain(engine::Node* node, int levels);
QString block_id(const engine::MeshNode* block);
bool is_locked(const engine::MeshNode* block);

}  // namespace block_lookup
