#pragma once

#include "world/block_record.h"

#include <QString>
#include <cstdint>

// The names a block node is known by: the metadata both faces' block nodes
// carry (the record's fields among them, in the lower-case spelling of
// BlockRecord's key table), the body every block has and its collision layer.
namespace BlockKeys {

inline const QString& ID = BlockRecord::metadata_key(BlockRecord::Id);
inline const QString& NAME = BlockRecord::metadata_key(BlockRecord::Name);
inline const QString& TYPE = BlockRecord::metadata_key(BlockRecord::Type);
inline const QString& MATERIAL = BlockRecord::metadata_key(BlockRecord::Material);
inline const QString& COLOR = BlockRecord::metadata_key(BlockRecord::Color);
inline const QString& TRANSPARENCY = BlockRecord::metadata_key(BlockRecord::Transparency);
inline const QString& PARENT_ID = BlockRecord::metadata_key(BlockRecord::ParentId);
inline const QString& ANCHORED = BlockRecord::metadata_key(BlockRecord::Anchored);
inline const QString& CAN_COLLIDE = BlockRecord::metadata_key(BlockRecord::CanCollide);
inline const QString& LOCKED = BlockRecord::metadata_key(BlockRecord::Locked);
inline const QString& SCULPT_NEGATE = BlockRecord::metadata_key(BlockRecord::SculptNegate);
inline const QString& SCULPT_ROLE = BlockRecord::metadata_key(BlockRecord::SculptRole);
inline const QString& SCULPTURE_OPS = BlockRecord::metadata_key(BlockRecord::SculptureOps);
inline const QString& SCULPTURE_USE_SINGLE_COLOR = BlockRecord::metadata_key(BlockRecord::SculptureUseSingleColor);

// Marks a block built for the game: scripts' changes of anchoring and
// collision reach its physics.
inline const QString RUNTIME_PHYSICS = QStringLiteral("runtime_physics");
// Set by the sculpture bake when the baked mesh carries its operands' materials.
inline const QString SCULPTURE_MESH_HAS_MATERIALS = QStringLiteral("_sculpture_mesh_has_materials");
// On a static block body whose block does not collide.
inline const QString PHYSICS_DISABLED = QStringLiteral("physics_disabled");
// A gap fill's prism corners, an extra field of its record.
inline const QString GAP_POINTS = QStringLiteral("gap_points");

// The static body of every block, and the spawn pad's icon quad.
inline const QString BODY_NAME = QStringLiteral("BlockBody");
inline const QString DECAL_NAME = QStringLiteral("Decal");

// The collision layer and mask of block bodies.
constexpr uint32_t BLOCK_LAYER = 1;

}  // namespace BlockKeys
