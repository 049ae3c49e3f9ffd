/*
 * Reads loosely typed operand records into structs with double-precision placements. A list goes
 * element by element through the reader, which checks the shape of the record and then asks three
 * placement helpers for position, size and orientation. Each helper accepts a nested form and
 * falls back to flat fields, so partly filled records still give a placement. The transform joins
 * the three results and narrows them to the engine's own vector and matrix types only at the end.
 */
#include "world/sculpture_operand.h"

#include "engine/core/variant_util.h"

#include <cmath>

namespace {

const QString K_OP = QStringLiteral("op");
const QString K_BLOCK = QStringLiteral("block");
const QString K_POS = QStringLiteral("world_pos");
const QString K_BASIS = QStringLiteral("world_basis");
const QString K_SCALE = QStringLiteral("world_scale");

// The choice is made per axis: the nested map wins where it has the axis, then the flat field,
// then the fallback. A world_scale holding only x = 2, beside size_y = 3 and no size_z, gives (2,
// 3, 1).
glm::dvec3 axes_from(const QVariantMap& block, const QString& key, const char* const flat[3], double fallback) {
  glm::dvec3 out(fallback);
  const QVariant v = block.value(key);
  const QVariantMap m = engine::is_map(v) ? v.toMap() : QVariantMap();
  static const char* const axis[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    const QString a = QString::fromLatin1(axis[i]);
    if (m.contains(a)) out[i] = engine::to_double(m.value(a), fallback);
    else out[i] = engine::to_double(block.value(QString::fromLatin1(flat[i])), fallback);
  }
  return out;
}

// Only a value that is no map is refused, and `out` is then left untouched; a missing component
// does not make it fail.
bool vector_of(const QVariant& v, glm::dvec3& out) {
  if (!engine::is_map(v)) return false;
  const QVariantMap m = v.toMap();
  out = glm::dvec3(engine::to_double(m.value(QStringLiteral("x"))), engine::to_double(m.value(QStringLiteral("y"))),
                   engine::to_double(m.value(QStringLiteral("z"))));
  return true;
}

}  // namespace

std::optional<SculptureOperand> SculptureOperand::read(const QVariant& element) {
  if (!engine::is_map(element)) return std::nullopt;
  const QVariantMap m = element.toMap();
  const QVariant b = m.value(K_BLOCK);
  if (!engine::is_map(b) || b.toMap().isEmpty()) return std::nullopt;
  SculptureOperand op;
  // Only the exact text "subtract" cuts; a missing or different op leaves the operand uniting.
  op.subtract = m.value(K_OP).toString() == QLatin1String("subtract");
  op.block = b.toMap();
  op.type = op.block.value(QStringLiteral("type")).toString();
  op.position = position_of(op.block);
  op.size = size_of(op.block);
  op.orientation = orientation_of(op.block);
  return op;
}

std::vector<SculptureOperand> SculptureOperand::read_list(const QVariantList& ops) {
  std::vector<SculptureOperand> out;
  out.reserve(size_t(ops.size()));
  for (const QVariant& v : ops) {
    if (auto op = read(v)) out.push_back(std::move(*op));
  }
  return out;
}

glm::dvec3 SculptureOperand::position_of(const QVariantMap& block) {
  static const char* const flat[3] = {"x", "y", "z"};
  return axes_from(block, K_POS, flat, 0.0);
}

glm::dvec3 SculptureOperand::size_of(const QVariantMap& block) {
  static const char* const flat[3] = {"size_x", "size_y", "size_z"};
  return axes_from(block, K_SCALE, flat, 1.0);
}

// Tries a list of nine numbers, then a map of three axis vectors, then the rot_ angles. A list of
// the wrong length or with one non-number falls through to the angles instead of being partly
// used. Stored axes are returned as they are, without being normalized here.
glm::dmat3 SculptureOperand::orientation_of(const QVariantMap& block) {
  const QVariant basis = block.value(K_BASIS);
  if (engine::is_list(basis)) {
    const QVariantList l = basis.toList();
    bool all_numbers = l.size() == 9;
    for (int i = 0; all_numbers && i < 9; ++i) all_numbers = engine::is_number(l[i]);
    if (all_numbers) {
      glm::dmat3 m;
      // Three numbers per column: index 5 is c = 1, r = 2, the z component of the operand's y
      // axis.
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m[c][r] = l[c * 3 + r].toDouble();
      return m;
    }
  } else if (engine::is_map(basis)) {
    const QVariantMap axes = basis.toMap();
    glm::dvec3 x, y, z;
    if (vector_of(axes.value(QStringLiteral("x")), x) && vector_of(axes.value(QStringLiteral("y")), y) &&
        vector_of(axes.value(QStringLiteral("z")), z))
      return glm::dmat3(x, y, z);
  }
  // The angles are radians, as they go straight into std::cos and std::sin.
  return rotation_yxz(glm::dvec3(engine::to_double(block.value(QStringLiteral("rot_x"))),
                                 engine::to_double(block.value(QStringLiteral("rot_y"))),
                                 engine::to_double(block.value(QStringLiteral("rot_z")))));
}

engine::Transform3D SculptureOperand::transform() const {
  glm::dmat3 b = orientation;
  // Scaling the columns applies size along the operand's own axes, before the rotation. After a
  // quarter turn about y the x column is (0, 0, -1), so a size.x of 2 makes it (0, 0, -2).
  for (int i = 0; i < 3; ++i) b[i] *= size[i];
  return engine::Transform3D(engine::mat3(b), engine::vec3(position));
}

QString SculptureOperand::material_name() const {
  const QString m = block.value(QStringLiteral("material")).toString();
  return m.isEmpty() ? QStringLiteral("Plastic") : m;
}

QString SculptureOperand::color_text() const {
  const QString c = block.value(QStringLiteral("color")).toString();
  return c.isEmpty() ? QStringLiteral("#FFFFFF") : c;
}

double SculptureOperand::transparency() const {
  return engine::to_double(block.value(QStringLiteral("transparency")), 0.0);
}

// Writes column by column, the order orientation_of reads, so a basis survives the round trip.
QVariantList SculptureOperand::basis_to_list(const glm::dmat3& b) {
  QVariantList out;
  out.reserve(9);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out << b[c][r];
  return out;
}

QVariantMap SculptureOperand::vector_to_map(const glm::dvec3& v) {
  return {{QStringLiteral("x"), v.x}, {QStringLiteral("y"), v.y}, {QStringLiteral("z"), v.z}};
}

// Acting on a point, the z turn comes first, then x, then y. The glm constructors take columns, so
// each matrix below reads transposed from its usual written form.
glm::dmat3 SculptureOperand::rotation_yxz(const glm::dvec3& e) {
  const double cx = std::cos(e.x), sx = std::sin(e.x);
  const double cy = std::cos(e.y), sy = std::sin(e.y);
  const double cz = std::cos(e.z), sz = std::sin(e.z);
  // Columns; Ry * Rx * Rz.
  const glm::dmat3 rx(1, 0, 0, 0, cx, sx, 0, -sx, cx);
  const glm::dmat3 ry(cy, 0, -sy, 0, 1, 0, sy, 0, cy);
  const glm::dmat3 rz(cz, sz, 0, -sz, cz, 0, 0, 0, 1);
  return ry * rx * rz;
}

// x keeps its direction, y loses its part along x, and z loses its parts along both. For x = (2,
// 0, 0) and y = (1, 1, 0), x becomes (1, 0, 0) and y becomes (0, 1, 0). An axis of almost no
// length takes its fallback instead of being divided by zero.
glm::dmat3 SculptureOperand::orthonormalized(const glm::dmat3& b) {
  glm::dvec3 x = b[0], y = b[1], z = b[2];
  auto norm = [](const glm::dvec3& v, const glm::dvec3& fallback) {
    const double l = glm::length(v);
    return l > 1e-12 ? v / l : fallback;
  };
  x = norm(x, glm::dvec3(1, 0, 0));
  y = norm(y - x * glm::dot(x, y), glm::dvec3(0, 1, 0));
  z = norm(z - x * glm::dot(x, z) - y * glm::dot(y, z), glm::cross(x, y));
  return glm::dmat3(x, y, z);
}
