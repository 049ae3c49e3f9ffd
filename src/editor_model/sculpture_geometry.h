#pragma once

#include "engine/scene/mesh.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <glm/glm.hpp>

namespace engine {
class MeshNode;
}  // namespace engine
struct BlockRecord;

// The Studio's sculpture helpers that need no model: operand snapshots, the
// rebase that keeps operands glued to a moved or turned sculpture, and the
// node's baked look.
class SculptureGeometry {
public:
  SculptureGeometry() = delete;

  // The block's record with its world position, orthonormal world basis and scale.
  static QVariantMap snapshot_block(const engine::MeshNode& node, const BlockRecord& stored);
  static QVariantMap operand_from_snapshot(const QVariantMap& snapshot, const QString& op);
  // Every operand moved and turned with the pivot from (from, from_basis) to
  // (to, to_basis); elements that are no dictionary are dropped.
  static QVariantList rebase_ops(const QVariantList& ops, const glm::dvec3& from, const glm::dvec3& to,
                                 const glm::dmat3& from_basis, const glm::dmat3& to_basis);
  // A copy shifted by -pivot with its surface materials; null for null.
  static engine::MeshPtr mesh_to_local(const engine::MeshPtr& mesh, const glm::dvec3& pivot);
  // The node shows the mesh (a unit box for none), with its own materials
  // when per_surface, and collides with it.
  static void apply_mesh(engine::MeshNode* node, const engine::MeshPtr& mesh, bool per_surface);
  // The mean of the operands' world positions.
  static glm::dvec3 center(const QVariantList& ops);

  // The record's sculpt origin: true when all three axes are there.
  static bool origin_of(const BlockRecord& r, glm::dvec3& origin);
  // The stored origin basis when it is nine numbers.
  static bool origin_basis_of(const BlockRecord& r, glm::dmat3& basis);
  static void set_origin(BlockRecord& r, const glm::dvec3& origin, const glm::dmat3& basis);
};
