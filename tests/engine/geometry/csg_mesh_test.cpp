#include "engine/geometry/csg_mesh.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/standard_material.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Volume of a closed solid whose triangles run clockwise seen from outside.
double volume(const CsgMesh& m) {
  double v = 0.0;
  for (const auto& t : m.triangles()) v -= glm::dot(glm::dvec3(t.a), glm::cross(glm::dvec3(t.b), glm::dvec3(t.c)));
  return v / 6.0;
}

double tag_area(const CsgMesh& m, int tag) {
  double a = 0.0;
  for (const auto& t : m.triangles()) {
    if (t.tag == tag) a += 0.5 * glm::length(glm::cross(glm::dvec3(t.b - t.a), glm::dvec3(t.c - t.a)));
  }
  return a;
}

CsgMesh cube(const vec3& at, int tag, const vec3& size = vec3(1), const vec3& euler = vec3(0)) {
  return CsgMesh::from_mesh(*Primitives::box(), Transform3D(basis_scaled(basis_from_euler_yxz(euler), size), at), tag);
}

}  // namespace

TEST(CsgMesh, VolumesOfTheBooleans) {
  const CsgMesh a = cube(vec3(0), 0);
  const CsgMesh b = cube(vec3(0.5f, 0, 0), 1);
  struct Case {
    const char* name;
    CsgMesh result;
    double volume;
  };
  const Case cases[] = {
      {"one cube", a, 1.0},
      {"union", a.united(b), 1.5},
      {"subtract", a.subtracted(b), 0.5},
      {"subtract other way", b.subtracted(a), 0.5},
      {"intersect", a.intersected(b), 0.5},
      {"disjoint union", a.united(cube(vec3(3, 0, 0), 1)), 2.0},
      {"disjoint subtract", a.subtracted(cube(vec3(3, 0, 0), 1)), 1.0},
      {"disjoint intersect", a.intersected(cube(vec3(3, 0, 0), 1)), 0.0},
      {"touching faces union", a.united(cube(vec3(1, 0, 0), 1)), 2.0},
      {"hole through", a.subtracted(cube(vec3(0), 1, vec3(0.5f, 2, 0.5f))), 0.75},
      {"swallowed", a.subtracted(cube(vec3(0), 1, vec3(2))), 0.0},
      {"turned cutter", a.subtracted(cube(vec3(0.5f, 0.5f, 0), 1, vec3(1), vec3(0, 0, PI / 4))),
       1.0 - 0.25 * 1.0 /* wedge-shaped bite */},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(volume(c.result), c.volume, 1e-4);
  }
}

TEST(CsgMesh, CurvedOperandsAndChains) {
  const CsgMesh ball = CsgMesh::from_mesh(*Primitives::sphere(0.5f, 1.0f, 32, 16), Transform3D(), 1);
  const double vb = volume(ball);
  EXPECT_NEAR(vb, 4.0 / 3.0 * PI * 0.125, 0.02);
  const CsgMesh box = cube(vec3(0), 0, vec3(2));
  // A ball carved out of the middle of a big box, then filled again.
  const CsgMesh hollow = box.subtracted(ball);
  EXPECT_NEAR(volume(hollow), 8.0 - vb, 1e-3);
  EXPECT_NEAR(volume(hollow.united(ball)), 8.0, 1e-3);
  // Half the ball sticking out of a face.
  const CsgMesh half = cube(vec3(0, -0.5f, 0), 0).united(ball);
  EXPECT_NEAR(volume(half), 1.0 + vb / 2.0, 2e-3);
  const CsgMesh torus = CsgMesh::from_mesh(*Primitives::torus(0.35f, 0.55f, 24, 12), Transform3D(), 2);
  const double vt = volume(torus);
  EXPECT_NEAR(volume(cube(vec3(0), 0, vec3(3)).subtracted(torus)), 27.0 - vt, 1e-3);
}

TEST(CsgMesh, TagsFollowTheFacesTheyCameFrom) {
  const CsgMesh a = cube(vec3(0), 0);
  const CsgMesh b = cube(vec3(0.5f, 0, 0), 1);
  const CsgMesh u = a.united(b);
  // Outer area 8: a owns at least its end face and the walls over x < 0, b
  // its end face and walls over x > 0.5; the shared band goes to one of them.
  EXPECT_NEAR(tag_area(u, 0) + tag_area(u, 1), 8.0, 1e-4);
  EXPECT_GE(tag_area(u, 0), 3.0 - 1e-4);
  EXPECT_GE(tag_area(u, 1), 3.0 - 1e-4);
  // The carved face of a subtraction is the cutter's.
  const CsgMesh s = a.subtracted(b);
  EXPECT_NEAR(tag_area(s, 1), 1.0, 1e-4);
  EXPECT_EQ(s.tags(), (std::vector<int>{0, 1}));

  auto m0 = StandardMaterial::create();
  auto m1 = StandardMaterial::create();
  MeshPtr mesh = u.to_mesh({m0, m1});
  ASSERT_EQ(mesh->surface_count(), 2);
  EXPECT_EQ(mesh->surface_material(0), m0);
  EXPECT_EQ(mesh->surface_material(1), m1);
  EXPECT_TRUE(is_equal_approx(mesh->aabb().position, vec3(-0.5f), 1e-5f));
  EXPECT_TRUE(is_equal_approx(mesh->aabb().end(), vec3(1.0f, 0.5f, 0.5f), 1e-5f));
  // Output triangles are clockwise from outside: their normals agree with the vertex normals.
  for (const auto& s2 : mesh->surfaces()) {
    for (int i = 0; i + 2 < s2.element_count(); i += 3) {
      const vec3 &p0 = s2.positions[s2.index(i)], &p1 = s2.positions[s2.index(i + 1)], &p2 = s2.positions[s2.index(i + 2)];
      EXPECT_LT(glm::dot(glm::cross(p1 - p0, p2 - p0), s2.normals[s2.index(i)]), 0.0f);
    }
  }
  // Surface-index tags.
  Mesh::Surface sa = Primitives::box_surface(vec3(1));
  Mesh::Surface sb = Primitives::box_surface(vec3(1));
  for (vec3& p : sb.positions) p.x += 2;
  auto two = Mesh::create({sa, sb});
  EXPECT_EQ(CsgMesh::from_mesh(*two, Transform3D(), -1).tags(), (std::vector<int>{0, 1}));
}

TEST(CsgMesh, MirroredAndEmptyInputs) {
  // A mirroring transform keeps the solid outward-facing.
  const CsgMesh m = CsgMesh::from_mesh(*Primitives::box(), Transform3D(basis_scaled(mat3(1), vec3(-2, 1, 1)), vec3(0)), 0);
  EXPECT_NEAR(volume(m), 2.0, 1e-5);
  const CsgMesh empty;
  EXPECT_TRUE(empty.united(empty).is_empty());
  EXPECT_NEAR(volume(empty.united(m)), 2.0, 1e-5);
  EXPECT_TRUE(empty.subtracted(m).is_empty());
  EXPECT_TRUE(m.intersected(empty).is_empty());
  EXPECT_EQ(empty.to_mesh()->surface_count(), 0);
  EXPECT_TRUE(CsgMesh::from_triangles({vec3(0), vec3(0), vec3(0)}).is_empty());
}
