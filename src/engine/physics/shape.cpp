/*
 * Describes a collision shape by a type, a few sizes and, for hulls and triangle meshes, a shared
 * block of vertices, and builds Bullet shapes from it on demand. The factories check or reduce
 * their input and return a None shape when nothing usable is left; they set a hull or mesh type
 * only together with its block, which later code relies on. Scale is applied when the Bullet shape
 * is built, by rules that differ per type. A triangle mesh's Bullet shape borrows a cached BVH
 * from the block, so bullet_keepalive() must be held for as long as that shape lives.
 */
#include "engine/physics/shape.h"

#include "engine/core/console.h"
#include "engine/physics/bullet_util.h"
#include "engine/scene/mesh.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <map>

namespace engine {

using bullet::to_bt;

// Shared vertex data; the triangle BVH is built once per margin on first use.
struct Shape::MeshData {
  std::vector<vec3> points;
  std::vector<uint32_t> indices;
  // Copies in Bullet's own number types. `array` keeps raw pointers into both vectors, so they
  // must not change once it exists.
  std::vector<btScalar> bt_vertices;
  std::vector<int> bt_indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::map<float, std::unique_ptr<btBvhTriangleMeshShape>> bvh;

  // The margin belongs to the BVH shape, which is shared, so each distinct margin gets its own
  // instead of altering one in use. All of them read the same vertex array.
  btBvhTriangleMeshShape* bvh_for(float margin) {
    auto it = bvh.find(margin);
    if (it != bvh.end()) return it->second.get();
    if (!array) {
      bt_vertices.reserve(points.size() * 3);
      for (const vec3& p : points) {
        bt_vertices.push_back(p.x);
        bt_vertices.push_back(p.y);
        bt_vertices.push_back(p.z);
      }
      bt_indices.assign(indices.begin(), indices.end());
      // Counts triangles, not indices (36 indices make 12), and takes strides in bytes.
      array = std::make_unique<btTriangleIndexVertexArray>(int(bt_indices.size() / 3), bt_indices.data(),
                                                           int(3 * sizeof(int)), int(points.size()),
                                                           bt_vertices.data(), int(3 * sizeof(btScalar)));
    }
    // The two flags ask for quantized boxes and for the tree to be built immediately.
    auto shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true, true);
    shape->setMargin(margin);
    // Taken before the move empties `shape`; the map stays the owner.
    auto* raw = shape.get();
    bvh.emplace(margin, std::move(shape));
    return raw;
  }
};

namespace {
// Magnitude with a lower bound: a mirrored scale of -2 counts as 2 and a zero scale as 0.0001, so
// no axis collapses.
float positive(float v, float floor = 1e-4f) { return std::max(std::abs(v), floor); }
}  // namespace

Shape Shape::box(const vec3& size) {
  Shape s;
  s._type = Type::Box;
  // The factories go through the setters, so negative sizes are made positive here too.
  s.set_size(size);
  return s;
}

Shape Shape::sphere(float radius) {
  Shape s;
  s._type = Type::Sphere;
  s.set_radius(radius);
  return s;
}

Shape Shape::cylinder(float radius, float height) {
  Shape s;
  s._type = Type::Cylinder;
  s.set_radius(radius);
  s.set_height(height);
  return s;
}

Shape Shape::capsule(float radius, float height) {
  Shape s;
  s._type = Type::Capsule;
  s.set_radius(radius);
  s.set_height(height);
  return s;
}

Shape Shape::convex_hull(const std::vector<vec3>& points) {
  Shape s;
  if (points.empty()) return s;
  s._type = Type::ConvexHull;
  s._mesh = std::make_shared<MeshData>();
  // Only the outer points: contact tests walk every point of a hull.
  static_assert(sizeof(vec3) == 3 * sizeof(float));
  btConvexHullComputer hull;
  // Reads the points in place, one vec3 apart; the two zeros ask for no shrinking.
  hull.compute(&points[0].x, int(sizeof(vec3)), int(points.size()), 0, 0);
  if (hull.vertices.size() > 0) {
    s._mesh->points.reserve(size_t(hull.vertices.size()));
    for (int i = 0; i < hull.vertices.size(); ++i) s._mesh->points.push_back(bullet::from_bt(hull.vertices[i]));
  } else {
    // When no hull comes out, the input points are kept, so a hull shape does not end up empty.
    s._mesh->points = points;
  }
  return s;
}

Shape Shape::triangle_mesh(const std::vector<vec3>& vertices, const std::vector<uint32_t>& indices) {
  Shape s;
  if (indices.size() % 3 != 0) {
    print_warning(QStringLiteral("⚠️ Physics: triangle mesh indices are not triples (%1)").arg(indices.size()));
    return s;
  }
  // Checked up front because Bullet later follows the indices into the vertex array without
  // checking them.
  for (uint32_t i : indices) {
    if (i >= vertices.size()) {
      print_warning(QStringLiteral("⚠️ Physics: triangle mesh index %1 is outside %2 vertices").arg(i).arg(vertices.size()));
      return s;
    }
  }
  // No triangles at all gives None without a warning.
  if (indices.empty()) return s;
  s._type = Type::TriangleMesh;
  s._mesh = std::make_shared<MeshData>();
  s._mesh->points = vertices;
  s._mesh->indices = indices;
  return s;
}

Shape Shape::convex_hull(const Mesh& mesh) {
  std::vector<vec3> points;
  for (const Mesh::Surface& s : mesh.surfaces()) {
    if (s.primitive == Mesh::Primitive::Triangles) points.insert(points.end(), s.positions.begin(), s.positions.end());
  }
  return convex_hull(points);
}

Shape Shape::triangle_mesh(const Mesh& mesh) {
  std::vector<vec3> vertices;
  std::vector<uint32_t> indices;
  for (const Mesh::Surface& s : mesh.surfaces()) {
    if (s.primitive != Mesh::Primitive::Triangles) continue;
    // Indices count from the start of their own surface, so they are shifted by the vertices
    // already gathered: after a surface of 24, index 0 becomes 24.
    const auto base = uint32_t(vertices.size());
    vertices.insert(vertices.end(), s.positions.begin(), s.positions.end());
    // Leftover elements that make no whole triangle are dropped (8 become 6), so the triple check
    // in the other overload passes.
    const int n = s.element_count() - s.element_count() % 3;
    for (int i = 0; i < n; ++i) indices.push_back(base + s.index(i));
  }
  return triangle_mesh(vertices, indices);
}

void Shape::set_size(const vec3& size) { _size = glm::abs(size); }
void Shape::set_radius(float r) { _radius = std::abs(r); }
void Shape::set_height(float h) { _height = std::abs(h); }
// Unlike the sizes, a negative margin becomes zero, not its magnitude.
void Shape::set_margin(float m) { _margin = std::max(0.0f, m); }

const std::vector<vec3>& Shape::points() const {
  // An empty list that outlives the call, so that shapes without vertex data can return a
  // reference too.
  static const std::vector<vec3> none;
  return _mesh ? _mesh->points : none;
}

const std::vector<uint32_t>& Shape::indices() const {
  static const std::vector<uint32_t> none;
  return _mesh ? _mesh->indices : none;
}

// Compares only what the type uses: two spheres with different leftover box sizes are equal.
bool Shape::operator==(const Shape& o) const {
  if (_type != o._type || _margin != o._margin) return false;
  switch (_type) {
    case Type::None: return true;
    case Type::Box: return _size == o._size;
    case Type::Sphere: return _radius == o._radius;
    case Type::Cylinder:
    case Type::Capsule: return _radius == o._radius && _height == o._height;
    // Copies share a block, so the pointer test usually spares the point comparison. That
    // comparison depends on order: the same points listed differently are unequal.
    case Type::ConvexHull: return _mesh == o._mesh || _mesh->points == o._mesh->points;
    case Type::TriangleMesh:
      return _mesh == o._mesh || (_mesh->points == o._mesh->points && _mesh->indices == o._mesh->indices);
  }
  return false;
}

// Null for shapes without vertex data.
std::shared_ptr<const void> Shape::bullet_keepalive() const { return _mesh; }

btCollisionShape* Shape::create_bullet_shape(const vec3& scale) const {
  const vec3 s(positive(scale.x), positive(scale.y), positive(scale.z));
  // A round section cannot follow two different scales, so cylinders and capsules take the larger
  // of x and z.
  const float across = std::max(s.x, s.z);
  btCollisionShape* shape = nullptr;
  switch (_type) {
    case Type::None: return nullptr;
    case Type::Box: {
      // Bullet takes half extents. A box 0.004 thick at scale 1 has a half of 0.002 there, which
      // caps its margin at 0.001.
      const vec3 half = glm::max(_size * s * 0.5f, vec3(1e-4f));
      // Bullet keeps a box's margin inside its extents; a thin box must still have room for it.
      const float m = std::min(_margin, std::min(half.x, std::min(half.y, half.z)) * 0.5f);
      auto* box = new btBoxShape(to_bt(half));
      box->setMargin(m);
      shape = box;
      break;
    }
    case Type::Sphere: {
      const float r = std::max(_radius, 1e-4f);
      if (std::abs(s.x - s.y) < 1e-5f && std::abs(s.x - s.z) < 1e-5f) {
        // No margin is set, because Bullet treats a sphere's radius as its margin; the same goes
        // for the capsule.
        shape = new btSphereShape(r * s.x);
      } else {
        // An ellipsoid: one scaled sphere.
        const btVector3 centre(0, 0, 0);
        const btScalar radius = r;
        auto* multi = new btMultiSphereShape(&centre, &radius, 1);
        multi->setLocalScaling(to_bt(s));
        shape = multi;
      }
      break;
    }
    case Type::Cylinder: {
      // Radius 0.5 and height 2 at scale (1, 3, 2) give a radius of 1 and a half height of 3.
      const float r = std::max(_radius * across, 1e-4f);
      const float h = std::max(_height * s.y * 0.5f, 1e-4f);
      auto* cyl = new btCylinderShape(btVector3(r, h, r));
      cyl->setMargin(std::min(_margin, std::min(r, h) * 0.5f));
      shape = cyl;
      break;
    }
    case Type::Capsule: {
      const float r = std::max(_radius * across, 1e-4f);
      // Bullet wants the distance between the cap centres, so the total is kept at two radii or
      // more. Radius 0.5 and height 2 at scale (2, 1, 1) give radius 1 and distance 0: a ball.
      const float total = std::max(_height * s.y, 2.0f * r);
      shape = new btCapsuleShape(r, total - 2.0f * r);
      break;
    }
    case Type::ConvexHull: {
      auto* hull = new btConvexHullShape();
      // `false` puts off the bounds update, which then runs once after the loop instead of once
      // per point.
      for (const vec3& p : _mesh->points) hull->addPoint(to_bt(p), false);
      hull->recalcLocalAabb();
      hull->setLocalScaling(to_bt(s));
      hull->setMargin(_margin);
      shape = hull;
      break;
    }
    case Type::TriangleMesh: {
      // A thin wrapper holding only the scale, so bodies of different scales share one BVH.
      // Deleting the wrapper leaves the BVH in place.
      shape = new btScaledBvhTriangleMeshShape(_mesh->bvh_for(_margin), to_bt(s));
      break;
    }
  }
  return shape;
}

}  // namespace engine
