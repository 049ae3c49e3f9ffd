#pragma once

#include "engine/math/math.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// One element of a sculpture's operand list, read the same way by both faces:
// the operand block's record with its world placement. A point q of the unit
// shape lands at position + orientation * (size * q), as the block node itself.
struct SculptureOperand {
  bool subtract = false;
  QVariantMap block;
  QString type;
  glm::dvec3 position{0.0};
  glm::dvec3 size{1.0};
  // Columns are the operand's x, y and z axes (orthonormal when stored so).
  glm::dmat3 orientation{1.0};

  // Null for an element that is no dictionary or whose `block` is empty.
  static std::optional<SculptureOperand> read(const QVariant& element);
  // Every usable element of a list, in order.
  static std::vector<SculptureOperand> read_list(const QVariantList& ops);

  // The placement rules on one operand block.
  static glm::dvec3 position_of(const QVariantMap& block);
  static glm::dvec3 size_of(const QVariantMap& block);
  static glm::dmat3 orientation_of(const QVariantMap& block);

  engine::Transform3D transform() const;

  QString material_name() const;
  QString color_text() const;
  double transparency() const;

  // Nine numbers, the three axes in turn.
  static QVariantList basis_to_list(const glm::dmat3& b);
  static QVariantMap vector_to_map(const glm::dvec3& v);
  static glm::dmat3 rotation_yxz(const glm::dvec3& euler);
  // Gram-Schmidt over x, y and z in that order.
  static glm::dmat3 orthonormalized(const glm::dmat3& b);
};
