#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <memory>
#include <vector>

class btCollisionShape;

namespace engine {

class Mesh;

// A collision shape as a value: copies are independent (changing one never
// changes another), so a shape handed out from a cache is always a fresh copy.
// Vertex data of hulls and triangle meshes is immutable and shared between
// copies. Sizes are full extents; the owning body's scale and the shape node's
// scale multiply them per axis when the body is built.
class Shape {
public:
  enum class Type { None, Box, Sphere, Cylinder, Capsule, ConvexHull, TriangleMesh };
  static constexpr float DEFAULT_MARGIN = 0.002f;

  Shape() = default;

  static Shape box(const vec3& size);
  static Shape sphere(float radius);
  static Shape cylinder(float radius, float height);
  // height is the whole length, caps included (at least 2 × radius).
  static Shape capsule(float radius, float height);
  // None when there are no points. Keeps only the points on the hull.
  static Shape convex_hull(const std::vector<vec3>& points);
  // Triangles as index triples into vertices; None (with a console line) when
  // the indices are not triples or point outside the vertices, or no triangle is left.
  static Shape triangle_mesh(const std::vector<vec3>& vertices, const std::vector<uint32_t>& indices);
  // The same from the positions (hull) or triangles (mesh) of every triangle surface.
  static Shape convex_hull(const Mesh& mesh);
  static Shape triangle_mesh(const Mesh& mesh);

  Type type() const { return _type; }
  bool is_valid() const { return _type != Type::None; }
  bool is_convex() const { return _type != Type::None && _type != Type::TriangleMesh; }

  // Box size (full extents).
  vec3 size() const { return _size; }
  void set_size(const vec3& size);
  // Sphere, cylinder and capsule.
  float radius() const { return _radius; }
  void set_radius(float r);
  // Cylinder and capsule (capsule: caps included).
  float height() const { return _height; }
  void set_height(float h);

  float margin() const { return _margin; }
  void set_margin(float m);

  // Hull points or mesh vertices, and mesh indices.
  const std::vector<vec3>& points() const;
  const std::vector<uint32_t>& indices() const;

  bool operator==(const Shape& o) const;
  bool operator!=(const Shape& o) const { return !(*this == o); }

  // A new Bullet shape for this shape scaled per axis (physics internals).
  // Boxes, hulls and meshes scale exactly; spheres, cylinders and capsules keep
  // a round cross-section of the largest scale across it. Null for None.
  btCollisionShape* create_bullet_shape(const vec3& scale) const;
  // What a Bullet shape made here borrows and must outlive it.
  std::shared_ptr<const void> bullet_keepalive() const;

private:
  struct MeshData;
  Type _type = Type::None;
  vec3 _size{1.0f};
  float _radius = 0.5f;
  float _height = 1.0f;
  float _margin = DEFAULT_MARGIN;
  std::shared_ptr<MeshData> _mesh;
};

}  // namespace engine
