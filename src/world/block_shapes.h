#pragma once

#include "engine/math/math.h"
#include "engine/physics/shape.h"
#include "engine/scene/mesh.h"

#include <QList>
#include <QString>
#include <QVariant>

// Unit meshes and collision shapes of the block shapes. Every block of a shape
// shares one mesh (its size is its node's scale); collision shapes are copies
// of one template per shape (per mesh for the hulls of Wedge and Sculpture)
// because block physics resizes what it gets.
class BlockShapes {
public:
  // The shared unit mesh of the shape; never change it.
  static engine::MeshPtr create_mesh(const QString& shape_name);
  // A new shape object on every call; `mesh` feeds the hull of Wedge,
  // Sculpture and GapFill, so each mesh gets a hull of its own.
  static engine::Shape create_collision_shape(const QString& shape_name, const engine::MeshPtr& mesh = nullptr);
  // Height of a new block's centre above the surface it rests on.
  static double get_half_height(const QString& shape_name);

  static engine::MeshPtr make_wedge_mesh();
  // A closed prism from exactly six points (one end triangle, then the matching
  // corners of the other end); a mesh without surfaces otherwise.
  static engine::MeshPtr make_prism_mesh(const QList<engine::vec3>& points);
  // Points from a stored value: a list of vectors, six vectors, or 18 numbers.
  static QList<engine::vec3> points_from_flat(const QVariant& value);

  static constexpr float COLLISION_MARGIN = 0.002f;
};

