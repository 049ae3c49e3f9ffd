/*
 * Pins the meshes, collision shapes and half heights that BlockShapes gives for block type names.
 * The hand-built wedge and prism are checked triangle by triangle, the round shapes only by their
 * bounds. Other tests settle what is shared: meshes are one object per name, collision shapes are
 * copies of a template or hulls tied to a given mesh, and GapFill gets a new one each time. The
 * last test covers stored point lists, read into the same list type that the prism builder takes.
 */
#include "world/block_shapes.h"

#include "engine/core/variant_util.h"
#include "engine/geometry/primitives.h"

#include <algorithm>
#include <gtest/gtest.h>

using engine::Mesh;
using engine::MeshPtr;
using engine::Shape;
using engine::vec2;
using engine::vec3;

namespace {

// The label and index name the vertex in a failure, since the calls sit in a loop.
void expect_vec(const vec3& got, const vec3& want, const char* what, int i) {
  EXPECT_NEAR(got.x, want.x, 1e-4) << what << " " << i;
  EXPECT_NEAR(got.y, want.y, 1e-4) << what << " " << i;
  EXPECT_NEAR(got.z, want.z, 1e-4) << what << " " << i;
}

}  // namespace

// Six corners make eight triangles: two each for the bottom, the +z wall and the slope, and one
// for each side. The 24 vertices are not shared between triangles, so each face keeps its flat
// normal. The slope rises from the edge A-B at the bottom to E-F at the top.
TEST(BlockShapes, WedgeLayoutIsExact) {
  const float h = 0.5f;
  const vec3 A(-h, -h, -h), B(h, -h, -h), C(h, -h, h), D(-h, -h, h), E(-h, h, h), F(h, h, h);
  const vec3 expected[24] = {A, C, B, A, D, C, D, F, C, D, E, F, A, F, E, A, B, F, A, E, D, B, C, F};
  const float s = 0.70710678f;
  const vec3 normals[8] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 1}, {0, s, -s}, {0, s, -s}, {-1, 0, 0}, {1, 0, 0}};

  const MeshPtr m = BlockShapes::make_wedge_mesh();
  ASSERT_EQ(m->surface_count(), 1);
  const Mesh::Surface& surf = m->surface(0);
  ASSERT_EQ(surf.positions.size(), 24u);
  ASSERT_TRUE(surf.indices.empty());
  for (int i = 0; i < 24; ++i) {
    expect_vec(surf.positions[i], expected[i], "position", i);
    // One normal per triangle: vertices 12 to 17 are triangles 4 and 5, the slope.
    expect_vec(surf.normals[i], normals[i / 3], "normal", i);
    const vec3 p = surf.positions[i];
    const vec3 n = glm::abs(surf.normals[i]);
    // UVs are a flat projection along the normal's largest axis. On the slope y and z are equal,
    // and the >= gives the tie to y, hence (x, z). Adding 0.5 moves the range from -0.5..0.5 to
    // 0..1.
    vec2 uv = (n.x >= n.y && n.x >= n.z) ? vec2(p.z, p.y) : (n.y >= n.z ? vec2(p.x, p.z) : vec2(p.x, p.y));
    uv += vec2(0.5f);
    EXPECT_NEAR(surf.uvs[i].x, uv.x, 1e-5) << i;
    EXPECT_NEAR(surf.uvs[i].y, uv.y, 1e-5) << i;
  }
  // The slope maps by (x, z): F = (0.5, 0.5, 0.5) gets (1, 1), A gets (0, 0).
  EXPECT_NEAR(surf.uvs[13].x, 1.0f, 1e-5);
  EXPECT_NEAR(surf.uvs[13].y, 1.0f, 1e-5);
  EXPECT_NEAR(surf.uvs[12].x, 0.0f, 1e-5);
}

TEST(BlockShapes, PrismIsClosedAndWoundForTheRenderer) {
  // The first three points are one end and the last three the other, in matching order. Two end
  // triangles and three sides of two triangles each make the 24 vertices.
  const QList<vec3> pts = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 3}, {2, 0, 3}, {0, 1, 3}};
  const MeshPtr m = BlockShapes::make_prism_mesh(pts);
  ASSERT_EQ(m->surface_count(), 1);
  const Mesh::Surface& s = m->surface(0);
  ASSERT_EQ(s.positions.size(), 24u);
  vec3 centre(0.0f);
  // The mean of the corners lies inside a convex body, so the direction from it to a triangle's
  // middle tells which way is out.
  for (const vec3& p : pts) centre += p;
  centre /= 6.0f;
  for (int t = 0; t < 8; ++t) {
    const vec3 a = s.positions[t * 3], b = s.positions[t * 3 + 1], c = s.positions[t * 3 + 2];
    const vec3 out = (a + b + c) / 3.0f - centre;
    // The winding and the stored normal are tested apart, because with clockwise faces the cross
    // product points inwards while the normal has to point outwards.
    EXPECT_LT(glm::dot(glm::cross(b - a, c - a), out), 0.0f) << t;  // clockwise seen from outside
    EXPECT_GT(glm::dot(s.normals[t * 3], out), 0.0f) << t;
    EXPECT_NEAR(glm::length(s.normals[t * 3]), 1.0f, 1e-5);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.uvs[t * 3 + k], vec2(0.0f));
  }
  // Five or seven points give a mesh without surfaces, not null, so callers can still ask for its
  // surface count.
  EXPECT_EQ(BlockShapes::make_prism_mesh(pts.mid(0, 5))->surface_count(), 0);
  EXPECT_EQ(BlockShapes::make_prism_mesh(pts + QList<vec3>{vec3(1)})->surface_count(), 0);
}

TEST(BlockShapes, MeshesAreSharedExceptGapFill) {
  // Compares the pointers, so equal geometry in two separate objects would not be enough.
  EXPECT_EQ(BlockShapes::create_mesh("Wedge"), BlockShapes::create_mesh("Wedge"));
  EXPECT_EQ(BlockShapes::create_mesh("Torus"), BlockShapes::create_mesh("Torus"));
  const MeshPtr g1 = BlockShapes::create_mesh("GapFill");
  const MeshPtr g2 = BlockShapes::create_mesh("GapFill");
  EXPECT_NE(g1, g2);
  for (const MeshPtr& g : {g1, g2}) EXPECT_EQ(g->aabb().size, vec3(1.0f));
  // Unknown names are unit boxes.
  EXPECT_EQ(BlockShapes::create_mesh("Block")->aabb().size, vec3(1.0f));
  // Sizes of the round shapes.
  EXPECT_NEAR(BlockShapes::create_mesh("Capsule")->aabb().size.y, 0.5f, 1e-4);
  EXPECT_NEAR(BlockShapes::create_mesh("Capsule")->aabb().size.x, 0.5f, 1e-4);
  // A width of 1.1 and a height of 0.2 mean a ring 0.2 thick that is slightly wider than the unit
  // box.
  EXPECT_NEAR(BlockShapes::create_mesh("Torus")->aabb().size.x, 1.1f, 1e-3);
  EXPECT_NEAR(BlockShapes::create_mesh("Torus")->aabb().size.y, 0.2f, 1e-3);
  EXPECT_NEAR(BlockShapes::create_mesh("Sphere")->aabb().size.y, 1.0f, 1e-4);
  EXPECT_NEAR(BlockShapes::create_mesh("Cylinder")->aabb().size.x, 1.0f, 1e-3);
}

TEST(BlockShapes, CollisionShapesAreCopiesOfOneTemplate) {
  Shape a = BlockShapes::create_collision_shape("Cube");
  // Resizing one copy must not reach the template: the next Cube still has size 1.
  a.set_size(vec3(3, 4, 5));
  const Shape b = BlockShapes::create_collision_shape("Cube");
  EXPECT_EQ(b.type(), Shape::Type::Box);
  EXPECT_EQ(b.size(), vec3(1.0f));
  EXPECT_FLOAT_EQ(b.margin(), 0.002f);

  // The collision type does not always follow the look: a Capsule collides as a unit box, and
  // unknown names do as well. The Torus needs a triangle mesh, since a convex hull would close its
  // hole.
  struct Case {
    const char* name;
    Shape::Type type;
  } cases[] = {{"Sphere", Shape::Type::Sphere},       {"Cylinder", Shape::Type::Cylinder},
               {"Wedge", Shape::Type::ConvexHull},    {"Capsule", Shape::Type::Box},
               {"Torus", Shape::Type::TriangleMesh},  {"SpawnBlock", Shape::Type::Box},
               {"SeatBlock", Shape::Type::Box},       {"Whatever", Shape::Type::Box}};
  for (const Case& c : cases) {
    const Shape s = BlockShapes::create_collision_shape(c.name);
    EXPECT_EQ(s.type(), c.type) << c.name;
    EXPECT_FLOAT_EQ(s.margin(), 0.002f) << c.name;
  }
  EXPECT_FLOAT_EQ(BlockShapes::create_collision_shape("Sphere").radius(), 0.5f);
  EXPECT_FLOAT_EQ(BlockShapes::create_collision_shape("Cylinder").height(), 1.0f);
  EXPECT_EQ(BlockShapes::create_collision_shape("Capsule").size(), vec3(1.0f));
  EXPECT_EQ(BlockShapes::create_collision_shape("Wedge").points().size() >= 6, true);
}

TEST(BlockShapes, SculptureAndGapFillHulls) {
  const MeshPtr small = BlockShapes::make_prism_mesh({{0, 0, 0}, {0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}, {0.2f, 0, 0.2f}, {0, 0.2f, 0.2f}});
  const MeshPtr big = engine::Primitives::box(vec3(4.0f));
  // Each mesh its own hull, whichever came first; the same mesh again gives an equal copy.
  for (const char* name : {"Sculpture", "Wedge"}) {
    // If hulls were remembered by name alone, the second call would return the small hull with its
    // top at 0.2. The box of edge 4 has to reach 2.
    const Shape first = BlockShapes::create_collision_shape(name, small);
    EXPECT_EQ(first.type(), Shape::Type::ConvexHull) << name;
    const Shape later = BlockShapes::create_collision_shape(name, big);
    EXPECT_NE(later, first) << name;
    EXPECT_EQ(BlockShapes::create_collision_shape(name, small), first) << name;
    float top = 0.0f;
    for (const vec3& p : later.points()) top = std::max(top, p.y);
    EXPECT_NEAR(top, 2.0f, 0.01f) << name;
  }
  // Gap fills are never cached.
  const Shape g1 = BlockShapes::create_collision_shape("GapFill", small);
  const Shape g2 = BlockShapes::create_collision_shape("GapFill", big);
  EXPECT_EQ(g1.type(), Shape::Type::ConvexHull);
  EXPECT_NE(g1, g2);
  // Without a mesh there is nothing to build a hull from, and the box is used.
  EXPECT_EQ(BlockShapes::create_collision_shape("GapFill").type(), Shape::Type::Box);
}

// These heights are not measured from the mesh: the Torus reports 0.5 although its mesh is only
// 0.2 high.
TEST(BlockShapes, HalfHeights) {
  EXPECT_DOUBLE_EQ(BlockShapes::get_half_height("SpawnBlock"), 0.05);
  EXPECT_DOUBLE_EQ(BlockShapes::get_half_height("SeatBlock"), 0.06);
  EXPECT_DOUBLE_EQ(BlockShapes::get_half_height("Torus"), 0.5);
  EXPECT_DOUBLE_EQ(BlockShapes::get_half_height("Cube"), 0.5);
}

// Three stored forms are read: a flat list of numbers, a list of vectors and an already packed
// point list. Flat numbers are taken in threes, so the second point comes from entries 3 to 5.
TEST(BlockShapes, PointsFromStoredValues) {
  QVariantList eighteen;
  for (int i = 0; i < 18; ++i) eighteen << double(i);
  const QList<vec3> six = BlockShapes::points_from_flat(eighteen);
  ASSERT_EQ(six.size(), 6);
  EXPECT_EQ(six[1], vec3(3, 4, 5));
  EXPECT_EQ(six[5], vec3(15, 16, 17));

  // One number short or one too many rejects the whole list; no partial list of points is
  // returned.
  QVariantList seventeen = eighteen.mid(0, 17), nineteen = eighteen + QVariantList{1.0};
  EXPECT_TRUE(BlockShapes::points_from_flat(seventeen).isEmpty());
  EXPECT_TRUE(BlockShapes::points_from_flat(nineteen).isEmpty());
  EXPECT_TRUE(BlockShapes::points_from_flat(QVariant()).isEmpty());
  EXPECT_TRUE(BlockShapes::points_from_flat(QString("1,2,3")).isEmpty());

  QVariantList vectors;
  for (int i = 0; i < 6; ++i) vectors << QVariant::fromValue(vec3(float(i), 0, 1));
  const QList<vec3> got = BlockShapes::points_from_flat(vectors);
  ASSERT_EQ(got.size(), 6);
  EXPECT_EQ(got[4], vec3(4, 0, 1));

  const QList<vec3> packed = {vec3(1), vec3(2), vec3(3)};
  // A packed list comes back as it is, even with three points, so the count of six is not enforced
  // for this form.
  EXPECT_EQ(BlockShapes::points_from_flat(QVariant::fromValue(packed)), packed);
}
