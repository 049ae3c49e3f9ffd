#pragma once

#include "engine/math/aabb.h"
#include "engine/math/math.h"
#include "engine/scene/material.h"

#include <QString>
#include <memory>
#include <vector>

namespace engine {

// Immutable geometry shared by every node that shows it: one or more surfaces,
// each with its arrays and a material. Triangles are wound clockwise seen from
// their front side (the renderer culls counter-clockwise ones as back faces).
class Mesh {
public:
  enum class Primitive { Triangles, Lines };

  struct Surface {
    Primitive primitive = Primitive::Triangles;
    std::vector<vec3> positions;
    std::vector<vec3> normals;   // empty or one per position
    std::vector<vec2> uvs;       // empty or one per position
    std::vector<vec4> colors;    // empty or one per position (RGBA, 0..1)
    std::vector<quint32> indices;  // empty: positions are taken in order
    MaterialPtr material;
    AABB aabb;  // filled by Mesh::create

    int vertex_count() const { return int(positions.size()); }
    // Number of indices drawn (or positions when not indexed).
    int element_count() const { return indices.empty() ? int(positions.size()) : int(indices.size()); }
    quint32 index(int i) const { return indices.empty() ? quint32(i) : indices[size_t(i)]; }
  };

  // Checks the arrays (matching lengths, indices in range, whole primitives);
  // a bad surface is dropped with one console line.
  static std::shared_ptr<const Mesh> create(std::vector<Surface> surfaces);
  // A mesh without surfaces.
  static std::shared_ptr<const Mesh> empty();

  int surface_count() const { return int(_surfaces.size()); }
  const Surface& surface(int i) const { return _surfaces[size_t(i)]; }
  const std::vector<Surface>& surfaces() const { return _surfaces; }
  MaterialPtr surface_material(int i) const;
  const AABB& aabb() const { return _aabb; }
  // Unique in the process, never reused (renderers key GPU buffers by it).
  quint64 id() const { return _id; }

  // Every triangle as three consecutive corners, over all triangle surfaces.
  std::vector<vec3> triangle_soup() const;
  // A copy whose positions are moved by offset.
  std::shared_ptr<const Mesh> translated(const vec3& offset) const;
  // A copy with other surface materials (missing entries keep theirs).
  std::shared_ptr<const Mesh> with_materials(const std::vector<MaterialPtr>& materials) const;

  // Our own binary format; standard materials (and their textures) travel along.
  bool save(const QString& path) const;
  // Null and one console line for a missing or malformed file.
  static std::shared_ptr<const Mesh> load(const QString& path);
  QByteArray to_bytes() const;
  static std::shared_ptr<const Mesh> from_bytes(const QByteArray& bytes, QString* error = nullptr);

  explicit Mesh(std::vector<Surface> surfaces);  // use create()

private:
  std::vector<Surface> _surfaces;
  AABB _aabb;
  quint64 _id;
};

using MeshPtr = std::shared_ptr<const Mesh>;

}  // namespace engine
