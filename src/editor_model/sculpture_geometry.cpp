/*
 * Turns block nodes into operand maps and keeps those maps right when the sculpture's pivot moves
 * or turns. An operand holds an op name and a block snapshot, whose world position and basis are
 * what rebase_ops() recomputes. The pivot itself lives in the record's extra map, written by
 * set_origin() and read back by origin_of() and origin_basis_of(). apply_mesh() puts a finished
 * mesh on a node and brings its collision into line.
 */
#include "editor_model/sculpture_geometry.h"

#include "engine/core/variant_util.h"
#include "engine/physics/static_body.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"
#include "world/block_node_factory.h"
#include "world/block_record.h"
#include "world/block_shapes.h"
#include "world/sculpture_operand.h"
#include "world/sculpture_runtime.h"

namespace {

const QString K_POS = QStringLiteral("world_pos");
const QString K_BASIS = QStringLiteral("world_basis");
const QString K_SCALE = QStringLiteral("world_scale");
const QString K_BLOCK = QStringLiteral("block");
// Index 0, 1 and 2 are x, y and z, matching the component index of the glm vector.
const char* const ORIGIN_KEYS[3] = {"sculpt_origin_x", "sculpt_origin_y", "sculpt_origin_z"};
const QString K_ORIGIN_BASIS = QStringLiteral("sculpt_origin_basis");

glm::dvec3 euler_of(const glm::dmat3& b) { return glm::dvec3(engine::euler_yxz_from_basis(engine::mat3(b))); }

}  // namespace

QVariantMap SculptureGeometry::snapshot_block(const engine::MeshNode& node, const BlockRecord& stored) {
  QVariantMap out = engine::deep_copy(BlockNodeFactory::record_of(node, stored).to_metadata());
  const engine::Transform3D g = node.global_transform();
  out.insert(K_POS, SculptureOperand::vector_to_map(glm::dvec3(g.origin)));
  // Orthonormalizing strips the scale from the basis, so the scale is stored under its own key
  // below.
  out.insert(K_BASIS, SculptureOperand::basis_to_list(SculptureOperand::orthonormalized(glm::dmat3(g.basis))));
  out.insert(K_SCALE, SculptureOperand::vector_to_map(glm::dvec3(node.scale())));
  return out;
}

QVariantMap SculptureGeometry::operand_from_snapshot(const QVariantMap& snapshot, const QString& op) {
  return {{QStringLiteral("op"), op}, {K_BLOCK, engine::deep_copy(snapshot)}};
}

QVariantList SculptureGeometry::rebase_ops(const QVariantList& ops, const glm::dvec3& from, const glm::dvec3& to,
                                           const glm::dmat3& from_basis, const glm::dmat3& to_basis) {
  // The turn that carries the old pivot basis onto the new one; from_basis must be invertible.
  // Equal bases give the identity, so the operands only shift.
  const glm::dmat3 d = to_basis * glm::inverse(from_basis);
  QVariantList out;
  out.reserve(ops.size());
  for (const QVariant& v : ops) {
    if (!engine::is_map(v)) continue;
    QVariantMap element = engine::deep_copy(v.toMap());
    QVariantMap b = element.value(K_BLOCK).toMap();
    // An element without a block has nothing to move and is kept as it is, so the other operands
    // keep their order around it.
    if (b.isEmpty()) {
      out.append(element);
      continue;
    }
    const glm::dvec3 p = SculptureOperand::position_of(b);
    // The offset from the old pivot is turned, then added to the new one. With from (0,0,0), to
    // (5,0,0) and no turn, p (1,2,3) becomes (6,2,3). With both pivots at (2,0,0) and a quarter
    // turn about Y, p (3,0,0) becomes (2,0,-1).
    const glm::dvec3 moved = to + d * (p - from);
    // Orthonormalized again so that rounding does not build up over repeated rebases.
    const glm::dmat3 turned = SculptureOperand::orthonormalized(d * SculptureOperand::orientation_of(b));
    const glm::dvec3 e = euler_of(turned);
    b.insert(K_POS, SculptureOperand::vector_to_map(moved));
    b.insert(K_BASIS, SculptureOperand::basis_to_list(turned));
    // The snapshot holds its placement twice, as world keys and as plain record fields; both must
    // change together or they would disagree.
    b.insert(QStringLiteral("x"), moved.x);
    b.insert(QStringLiteral("y"), moved.y);
    b.insert(QStringLiteral("z"), moved.z);
    b.insert(QStringLiteral("rot_x"), e.x);
    b.insert(QStringLiteral("rot_y"), e.y);
    b.insert(QStringLiteral("rot_z"), e.z);
    element.insert(K_BLOCK, b);
    out.append(element);
  }
  return out;
}

engine::MeshPtr SculptureGeometry::mesh_to_local(const engine::MeshPtr& mesh, const glm::dvec3& pivot) {
  if (!mesh) return nullptr;
  // Only shifts, without turning: with pivot (5,0,0), a vertex at (6,2,3) lands at (1,2,3).
  return mesh->translated(-engine::vec3(pivot));
}

void SculptureGeometry::apply_mesh(engine::MeshNode* node, const engine::MeshPtr& mesh, bool per_surface) {
  if (!node) return;
  node->set_mesh(mesh ? mesh : BlockShapes::create_mesh(QStringLiteral("Cube")));
  node->set_meta(BlockKeys::SCULPTURE_MESH_HAS_MATERIALS, per_surface);
  if (per_surface) {
    // Overrides hide a mesh's own materials, so they are cleared on each surface. This comes after
    // set_mesh() so that the count is that of the new mesh.
    for (int i = 0; i < node->surface_count(); ++i) node->set_surface_override_material(i, nullptr);
  }
  if (mesh) {
    SculptureRuntime::refresh_collision(node);
    return;
  }
  // Without a mesh the node shows the cube, so its direct StaticBody children get a box of size 1
  // to match.
  for (engine::Node* c : node->children()) {
    if (auto* body = qobject_cast<engine::StaticBody*>(c)) body->set_own_shape(engine::Shape::box(engine::vec3(1.0f)));
  }
}

glm::dvec3 SculptureGeometry::center(const QVariantList& ops) {
  glm::dvec3 sum(0.0);
  int n = 0;
  for (const QVariant& v : ops) {
    const QVariant pos = v.toMap().value(K_BLOCK).toMap().value(K_POS);
    // Operands without a stored position are left out of the count as well as the sum: (0,0,0),
    // (4,2,0) and one without a position give (2,1,0).
    if (!engine::is_map(pos)) continue;
    const QVariantMap m = pos.toMap();
    sum += glm::dvec3(engine::to_double(m.value(QStringLiteral("x"))), engine::to_double(m.value(QStringLiteral("y"))),
                      engine::to_double(m.value(QStringLiteral("z"))));
    ++n;
  }
  // With nothing counted the sum is still zero, and the division is skipped.
  return n ? sum / double(n) : sum;
}

bool SculptureGeometry::origin_of(const BlockRecord& r, glm::dvec3& origin) {
  for (int i = 0; i < 3; ++i) {
    const QString k = QString::fromLatin1(ORIGIN_KEYS[i]);
    if (!r.extra.contains(k)) return false;
    // Axes are written as they are found, so after a false result origin may be partly filled and
    // must not be used.
    origin[i] = engine::to_double(r.extra.value(k));
  }
  return true;
}

bool SculptureGeometry::origin_basis_of(const BlockRecord& r, glm::dmat3& basis) {
  const QVariant v = r.extra.value(K_ORIGIN_BASIS);
  if (!engine::is_list(v)) return false;
  const QVariantList l = v.toList();
  if (l.size() != 9) return false;
  // All nine entries are checked before the first write, so a false result leaves basis untouched.
  for (const QVariant& n : l) {
    if (!engine::is_number(n)) return false;
  }
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) basis[c][row] = l[c * 3 + row].toDouble();
  return true;
}

void SculptureGeometry::set_origin(BlockRecord& r, const glm::dvec3& origin, const glm::dmat3& basis) {
  for (int i = 0; i < 3; ++i) r.extra.insert(QString::fromLatin1(ORIGIN_KEYS[i]), origin[i]);
  r.extra.insert(K_ORIGIN_BASIS, SculptureOperand::basis_to_list(basis));
}
