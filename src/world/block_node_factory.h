#pragma once

#include "engine/math/math.h"
#include "world/block_record.h"

#include <QString>

namespace engine {
class MeshNode;
class Node3D;
}  // namespace engine
class BlockLookCache;
class BlockMetaTables;

// Block nodes from their records and records from their nodes, for both
// faces. A block node is a mesh node of the shape's unit mesh scaled by the
// block's size, with the record's fields as metadata and its collision on the
// block layer: a game block is a solid mesh node holding it, a Studio block
// has a static body "BlockBody".
class BlockNodeFactory {
public:
  BlockNodeFactory() = delete;

  enum class Face {
    // Every block stays clickable: its body keeps the block layer whatever
    // can_collide says. The store sets the node's id and name itself.
    Studio,
    // Sizes are at least 0.001, flat pads keep their thickness, small blocks
    // stop being drawn early, the body follows can_collide and the node
    // carries every field (id only when not empty) and runtime_physics. The
    // extra keys do not reach the game.
    Game,
  };

  // A new block node named `node_name`, not yet in the tree. A game block
  // shares its metadata but for id, name and operations with the blocks that
  // `tables` gave the same fields (without tables, with none).
  static engine::MeshNode* create(const BlockRecord& r, Face face, BlockLookCache& looks, const QString& node_name,
                                  BlockMetaTables* tables = nullptr);
  // The Studio's apply step: pushes a set or changed record onto its block's
  // node (prism, material, metadata, surfaces, the negated look, the spawn
  // icon, scale, unit collision shapes, rotation, position).
  static void apply(engine::MeshNode* node, const BlockRecord& r, BlockLookCache& looks);

  // The Studio's record of a block: the store's record, the node's transform
  // and the physics flags scripts and tools set on the node (the sculpting
  // fields come from the node only when the record lacks them).
  static BlockRecord record_of(const engine::Node3D& node, const BlockRecord& stored);
  // The game's: everything from the node, its colour from the material it is
  // drawn with (a negated operand and baked bricks report their metadata).
  static BlockRecord record_of(const engine::MeshNode& node);

  // The shape's collision (a solid mesh node's own, else a static body); on
  // the block layer, or on none when the block does not collide.
  static void add_collider(engine::MeshNode* block, const QString& shape_name, bool collides);
  // The game's material from a colour text and a transparency, for the node's
  // current size, shared with every block of that look (the game replaces a
  // block's material rather than change it); sets the metadata `color` (the
  // text as given) and `transparency`.
  static void apply_game_material(engine::MeshNode* block, const QString& color, double transparency,
                                  const QString& material, BlockLookCache& looks);
  // Distance beyond which a block of this size is not drawn; 0 for no limit.
  static float visibility_range_for(const engine::vec3& size);
};
