/*
 * Builds the unit meshes and collision shapes of blocks, and reads prism points from stored
 * values. Two process-wide tables back it: create_mesh keeps one mesh per name, and
 * create_collision_shape keeps one template per ShapeKey and returns copies of it. Hand-built
 * meshes pass each triangle through emit_triangle, which settles winding, normal and texture
 * coordinates, so a triangle's corners may be listed in either order. GapFill goes round both
 * tables, since each one may have a mesh of its own.
 */
#include "world/block_shapes.h"

#include "engine/core/variant_util.h"
#include "engine/geometry/primitives.h"
#include "world/seat_block.h"
#include "world/spawn_block.h"

#include <QHash>
#include <array>
#include <memory>
#include <utility>
#include <cmath>

using engine::Mesh;
using engine::MeshPtr;
using engine::vec2;
using engine::vec3;

namespace {

struct Tri {
  vec3 a, b, c;
};

// Winds a triangle clockwise seen from outside (the renderer's front face) and
// gives the outward normal; `outward` points from inside to the triangle.
void emit_triangle(Mesh::Surface& s, vec3 a, vec3 b, vec3 c, const vec3& outward, bool flat_uv) {
  // The cross product shows which side the given order faces. If that is outward, b and c change
  // places so that the stored order's product points inward; it is taken again because the swap
  // reverses it.
  vec3 n = glm::cross(b - a, c - a);
  if (glm::dot(n, outward) > 0.0f) std::swap(b, c);
  n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  // A triangle without area has no direction to normalise. The fixed vector avoids a division by
  // zero and, after the negation below, leaves (0, -1, 0).
  n = len > 0.0f ? n / len : vec3(0, 1, 0);
  n = -n;  // the stored order points into the solid; the normal points out
  for (const vec3& p : {a, b, c}) {
    s.positions.push_back(p);
    s.normals.push_back(n);
    if (flat_uv) {
      s.uvs.push_back(vec2(0.0f));
      continue;
    }
    // Projects the point along the normal's largest axis, so unit-cube corners from -0.5 to 0.5
    // map to 0 to 1. On a tie x goes before y and y before z: the wedge's slope, with |y| equal to
    // |z|, takes its coordinates from x and z.
    const vec3 an = glm::abs(n);
    vec2 uv;
    if (an.x >= an.y && an.x >= an.z) uv = vec2(p.z, p.y);
    else if (an.y >= an.z) uv = vec2(p.x, p.z);
    else uv = vec2(p.x, p.y);
    s.uvs.push_back(uv + vec2(0.5f));
  }
}

vec3 centroid(const vec3& a, const vec3& b, const vec3& c) { return (a + b + c) / 3.0f; }

}  // namespace

MeshPtr BlockShapes::make_wedge_mesh() {
  const float h = 0.5f;
  const vec3 A(-h, -h, -h), B(h, -h, -h), C(h, -h, h), D(-h, -h, h), E(-h, h, h), F(h, h, h);
  const std::array<Tri, 8> tris = {{{A, B, C}, {A, C, D}, {D, C, F}, {D, F, E}, {A, E, F}, {A, F, B}, {A, D, E}, {B, F, C}}};
  // This point must lie strictly inside the solid. The origin would not do: the slope is the plane
  // y = z, which runs through it, so the direction from there to a slope triangle would lie in the
  // plane and could not tell outside from inside.
  const vec3 inner(0.0f, -0.25f, 0.15f);
  Mesh::Surface s;
  for (const Tri& t : tris) {
    const vec3 out = glm::normalize(centroid(t.a, t.b, t.c) - inner);
    emit_triangle(s, t.a, t.b, t.c, out, false);
  }
  return Mesh::create({std::move(s)});
}

MeshPtr BlockShapes::make_prism_mesh(const QList<vec3>& p) {
  if (p.size() != 6) return Mesh::empty();
  vec3 centre(0.0f);
  for (const vec3& v : p) centre += v;
  centre /= 6.0f;
  const vec3 &b0 = p[0], &b1 = p[1], &b2 = p[2], &t0 = p[3], &t1 = p[4], &t2 = p[5];
  const std::array<Tri, 8> tris = {
      {{b0, b1, b2}, {t0, t1, t2}, {b0, b1, t1}, {b0, t1, t0}, {b1, b2, t2}, {b1, t2, t1}, {b2, b0, t0}, {b2, t0, t2}}};
  Mesh::Surface s;
  for (const Tri& t : tris) {
    vec3 out = centroid(t.a, t.b, t.c) - centre;
    // Six equal points put every centroid on the centre, and normalising that zero vector would
    // give NaN.
    out = glm::length(out) < 0.000001f ? vec3(0, 1, 0) : glm::normalize(out);
    emit_triangle(s, t.a, t.b, t.c, out, true);
  }
  return Mesh::create({std::move(s)});
}

QList<vec3> BlockShapes::points_from_flat(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  // A typed list is returned whatever its length; make_prism_mesh is what insists on six points.
  if (value.canConvert<QList<vec3>>() && value.metaType() == QMetaType::fromType<QList<vec3>>())
    return value.value<QList<vec3>>();
  if (!engine::is_list(value)) return {};
  const QVariantList l = value.toList();
  if (l.size() == 6 && l[0].metaType() == QMetaType::fromType<vec3>()) {
    QList<vec3> out;
    for (const QVariant& v : l) out.append(engine::variant_to_vec3(v));
    return out;
  }
  if (l.size() != 18) return {};
  QList<vec3> out;
  for (int i = 0; i < 18; i += 3)
    out.append(vec3(float(engine::to_double(l[i])), float(engine::to_double(l[i + 1])), float(engine::to_double(l[i + 2]))));
  return out;
}

double BlockShapes::get_half_height(const QString& shape_name) {
  if (shape_name == QLatin1String("SpawnBlock")) return SpawnBlock::THICKNESS * 0.5;
  if (shape_name == QLatin1String("SeatBlock")) return SeatBlock::SEAT_THICKNESS * 0.5;
  return 0.5;
}

namespace {

QHash<QString, MeshPtr>& mesh_cache() {
  static QHash<QString, MeshPtr> c;
  return c;
}

// Wedge and Sculpture hulls follow the mesh they are made from, so their
// templates are kept per mesh (by its never-reused id); other shapes ignore the
// mesh and key 0. An entry goes once its mesh is gone.
struct ShapeKey {
  QString name;
  quint64 mesh_id = 0;
  bool operator==(const ShapeKey& o) const { return mesh_id == o.mesh_id && name == o.name; }
};
size_t qHash(const ShapeKey& k, size_t seed = 0) { return qHashMulti(seed, k.name, k.mesh_id); }

struct ShapeTemplate {
  engine::Shape shape;
  std::weak_ptr<const Mesh> mesh;  // empty for key 0
};

QHash<ShapeKey, ShapeTemplate>& shape_cache() {
  static QHash<ShapeKey, ShapeTemplate> c;
  return c;
}

bool hull_follows_mesh(const QString& name) {
  return name == QLatin1String("Wedge") || name == QLatin1String("Sculpture");
}

void drop_dead_templates() {
  auto& cache = shape_cache();
  for (auto it = cache.begin(); it != cache.end();) {
    // Entries under key 0 hold an empty weak pointer, which also reports expired, so the id test
    // is what keeps them.
    if (it.key().mesh_id != 0 && it->mesh.expired()) it = cache.erase(it);
    else ++it;
  }
}

engine::Shape unit_box() { return engine::Shape::box(vec3(1.0f)); }

engine::Shape hull_of(const MeshPtr& mesh) {
  if (!mesh) return unit_box();
  const std::vector<vec3> pts = mesh->triangle_soup();
  engine::Shape s = engine::Shape::convex_hull(pts);
  return s.is_valid() ? s : unit_box();
}

engine::Shape torus_shape() {
  // A triangle mesh keeps the hole open, which a convex hull would close. It takes the same two
  // sizes as the visible torus but a coarser division, 24 and 12 against 64 and 32.
  const Mesh::Surface s = engine::Primitives::torus_surface(0.35f, 0.55f, 24, 12);
  std::vector<uint32_t> idx;
  if (s.indices.empty()) {
    idx.resize(s.positions.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint32_t(i);
  } else {
    idx.assign(s.indices.begin(), s.indices.end());
  }
  engine::Shape t = engine::Shape::triangle_mesh(s.positions, idx);
  return t.is_valid() ? t : unit_box();
}

engine::Shape make_shape(const QString& name, const MeshPtr& mesh) {
  if (name == QLatin1String("Sphere")) return engine::Shape::sphere(0.5f);
  if (name == QLatin1String("Cylinder")) return engine::Shape::cylinder(0.5f, 1.0f);
  if (name == QLatin1String("Wedge")) return hull_of(mesh ? mesh : BlockShapes::make_wedge_mesh());
  if (name == QLatin1String("Torus")) return torus_shape();
  if (name == QLatin1String("Sculpture") || name == QLatin1String("GapFill")) return mesh ? hull_of(mesh) : unit_box();
  return unit_box();
}

}  // namespace

MeshPtr BlockShapes::create_mesh(const QString& name) {
  if (name == QLatin1String("GapFill")) return engine::Primitives::box(vec3(1.0f));
  auto& cache = mesh_cache();
  auto it = cache.constFind(name);
  if (it != cache.constEnd()) return *it;
  MeshPtr m;
  if (name == QLatin1String("Sphere")) m = engine::Primitives::sphere(0.5f, 1.0f);
  else if (name == QLatin1String("Cylinder")) m = engine::Primitives::cylinder(0.5f, 0.5f, 1.0f);
  else if (name == QLatin1String("Wedge")) m = make_wedge_mesh();
  else if (name == QLatin1String("Capsule")) m = engine::Primitives::capsule(0.25f, 0.5f);
  else if (name == QLatin1String("Torus")) m = engine::Primitives::torus(0.35f, 0.55f, 64, 32);
  else if (name == QLatin1String("Cube")) m = engine::Primitives::box(vec3(1.0f));
  // Every other name is a unit box; they share the cube's mesh so they batch together.
  else m = create_mesh(QStringLiteral("Cube"));
  // For a name without a shape of its own, the recursive call has already stored the cube, so this
  // adds a second key to the same mesh.
  cache.insert(name, m);
  return m;
}

engine::Shape BlockShapes::create_collision_shape(const QString& name, const MeshPtr& mesh) {
  // hull_follows_mesh does not list GapFill, so in the table it would land on key 0 and every gap
  // would share the first one's hull.
  if (name == QLatin1String("GapFill")) {
    engine::Shape s = make_shape(name, mesh);
    s.set_margin(COLLISION_MARGIN);
    return s;
  }
  const bool per_mesh = mesh && hull_follows_mesh(name);
  const ShapeKey key{name, per_mesh ? mesh->id() : 0};
  auto& cache = shape_cache();
  auto it = cache.constFind(key);
  if (it == cache.constEnd()) {
    // Swept only when a new mesh is about to add a template, so lookups that hit pay nothing for
    // it.
    if (per_mesh) drop_dead_templates();
    engine::Shape s = make_shape(name, mesh);
    s.set_margin(COLLISION_MARGIN);
    it = cache.insert(key, {s, per_mesh ? std::weak_ptr<const Mesh>(mesh) : std::weak_ptr<const Mesh>()});
  }
  // A copy: block physics resizes the shapes it gets.
  return it->shape;
}
