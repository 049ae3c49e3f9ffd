#pragma once

#include "engine/math/aabb.h"
#include "engine/math/math.h"
#include "engine/scene/mesh.h"

#include <vector>

namespace engine {

// A closed triangle solid for boolean operations. Every face carries an
// integer tag (a material index) that survives the operations, so a result
// can be drawn with each operand's own material. Works in double precision
// on a BSP tree per operand; inputs should be closed and consistently wound.
class CsgMesh {
public:
  struct Vertex {
    glm::dvec3 position;
    glm::dvec3 normal;
    glm::dvec2 uv;
  };
  struct Polygon {
    std::vector<Vertex> vertices;  // convex, counter-clockwise seen from outside
    glm::dvec3 plane_normal;
    double plane_w = 0.0;
    int tag = 0;
  };
  struct Triangle {
    vec3 a, b, c;  // clockwise seen from outside, as meshes store them
    int tag = 0;
  };

  CsgMesh() = default;
  // The triangles of every triangle surface of the mesh, moved by transform.
  // tag >= 0 tags every face so; tag < 0 tags each face with its surface index.
  static CsgMesh from_mesh(const Mesh& mesh, const Transform3D& transform = Transform3D(), int tag = 0);
  // Triangles as three consecutive corners each, clockwise seen from outside.
  static CsgMesh from_triangles(const std::vector<vec3>& corners, int tag = 0);

  CsgMesh united(const CsgMesh& other) const;
  CsgMesh subtracted(const CsgMesh& other) const;
  CsgMesh intersected(const CsgMesh& other) const;

  bool is_empty() const { return _polys.empty(); }
  const std::vector<Polygon>& polygons() const { return _polys; }
  std::vector<Triangle> triangles() const;
  std::vector<int> tags() const;
  AABB aabb() const;
  // One surface per tag (in increasing tag order) with the material of that
  // tag's index in `materials` (none when out of range); empty mesh when empty.
  MeshPtr to_mesh(const std::vector<MaterialPtr>& materials = {}) const;
  // The same surfaces without a mesh around them (safe off the main thread).
  std::vector<Mesh::Surface> to_surfaces(const std::vector<MaterialPtr>& materials = {}) const;

private:
  std::vector<Polygon> _polys;
};

}  // namespace engine
