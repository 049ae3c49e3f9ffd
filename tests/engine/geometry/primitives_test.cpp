/*
 * Runs one table of primitive shapes through checks on their vertex and index buffers: bounds,
 * unit normals, clockwise winding and normals that point outward. Separate tests pin down vertex
 * and index counts, and which way up an image lies on the quad.
 */
#include "engine/geometry/primitives.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Case {
  // More than a label: the outward-normal test picks its rule for the torus and the quad by this
  // text.
  const char* name;
  MeshPtr mesh;
  vec3 min, max;
};

// The bounds follow from the arguments. For the torus, radii 0.35 and 0.55 leave a tube 0.2 thick,
// hence y from -0.1 to 0.1.
std::vector<Case> cases() {
  return {
      {"box", Primitives::box(vec3(1)), vec3(-0.5f), vec3(0.5f)},
      {"box_2x3x4", Primitives::box(vec3(2, 3, 4)), vec3(-1, -1.5f, -2), vec3(1, 1.5f, 2)},
      {"sphere", Primitives::sphere(0.5f, 1.0f), vec3(-0.5f), vec3(0.5f)},
      {"cylinder", Primitives::cylinder(0.5f, 0.5f, 1.0f), vec3(-0.5f), vec3(0.5f)},
      {"cone", Primitives::cylinder(0.0f, 0.5f, 1.0f), vec3(-0.5f), vec3(0.5f)},
      {"capsule", Primitives::capsule(0.25f, 0.5f), vec3(-0.25f), vec3(0.25f)},
      {"capsule_tall", Primitives::capsule(0.5f, 2.0f), vec3(-0.5f, -1, -0.5f), vec3(0.5f, 1, 0.5f)},
      {"torus", Primitives::torus(0.35f, 0.55f), vec3(-0.55f, -0.1f, -0.55f), vec3(0.55f, 0.1f, 0.55f)},
      {"quad", Primitives::quad(vec2(2, 1)), vec3(-1, -0.5f, 0), vec3(1, 0.5f, 0)},
      {"prism", Primitives::prism({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}}, 2.0f), vec3(-0.5f, -0.5f, -1),
       vec3(0.5f, 0.5f, 1)},
  };
}

}  // namespace

// Every triangle must run clockwise seen from outside: its (b-a)x(c-a) points
// against the vertex normals, which point away from the centre for closed shapes.
TEST(Primitives, WindingNormalsAndBounds) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.mesh->surface_count(), 1);
    const Mesh::Surface& s = c.mesh->surface(0);
    // Asserts, not expectations, since the loops below use one index for positions and normals and
    // read the indices in threes.
    ASSERT_EQ(s.normals.size(), s.positions.size());
    ASSERT_EQ(s.uvs.size(), s.positions.size());
    ASSERT_GT(s.indices.size(), 0u);
    ASSERT_EQ(s.indices.size() % 3, 0u);
    EXPECT_TRUE(is_equal_approx(c.mesh->aabb().position, c.min, 1e-4f));
    EXPECT_TRUE(is_equal_approx(c.mesh->aabb().end(), c.max, 1e-4f));
    for (const vec3& n : s.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    int bad = 0;
    for (size_t i = 0; i < s.indices.size(); i += 3) {
      const vec3 a = s.positions[s.indices[i]], b = s.positions[s.indices[i + 1]], cc = s.positions[s.indices[i + 2]];
      const vec3 n = s.normals[s.indices[i]] + s.normals[s.indices[i + 1]] + s.normals[s.indices[i + 2]];
      // Only the sign matters, so the summed normals stay unscaled. A triangle with no area gives
      // 0 and counts as bad too.
      if (glm::dot(glm::cross(b - a, cc - a), n) >= 0.0f) ++bad;
    }
    EXPECT_EQ(bad, 0);
  }
}

TEST(Primitives, OutwardNormalsOfClosedShapes) {
  // Torus normals point away from the tube's centre line, others from the origin.
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Mesh::Surface& s = c.mesh->surface(0);
    for (size_t i = 0; i < s.positions.size(); ++i) {
      vec3 centre(0.0f);
      if (std::string(c.name) == "torus") {
        const vec3 flat(s.positions[i].x, 0, s.positions[i].z);
        // 0.45 is halfway between the two radii. The outer point (0.55, 0, 0) and the inner (0.35,
        // 0, 0) both get the centre (0.45, 0, 0), so the inner one's normal must point towards the
        // axis.
        centre = glm::length(flat) > 0 ? glm::normalize(flat) * 0.45f : vec3(0);
      }
      if (std::string(c.name) == "quad") break;
      // Zero must pass: the prism's slanted side runs through the origin, so offset and normal are
      // at right angles there. The small tolerance covers rounding.
      EXPECT_GE(glm::dot(s.positions[i] - centre, s.normals[i]), -1e-5f) << i;
    }
  }
}

TEST(Primitives, VertexCounts) {
  // Six faces of four corners each; corners aren't shared between faces, because each face needs
  // its own normal.
  EXPECT_EQ(Primitives::box()->surface(0).vertex_count(), 24);
  EXPECT_EQ(Primitives::box()->surface(0).element_count(), 36);
  EXPECT_EQ(Primitives::quad()->surface(0).vertex_count(), 4);
  EXPECT_EQ(Primitives::quad()->surface(0).element_count(), 6);
  // 64 slices × 32 edges, with a seam column and row.
  EXPECT_EQ(Primitives::torus(0.35f, 0.55f, 64, 32)->surface(0).vertex_count(), 65 * 33);
  EXPECT_EQ(Primitives::torus(0.35f, 0.55f, 64, 32)->surface(0).element_count(), 64 * 32 * 6);
  EXPECT_EQ(Primitives::torus(0.35f, 0.55f, 24, 12)->surface(0).element_count(), 24 * 12 * 6);
  EXPECT_EQ(Primitives::sphere(0.5f, 1.0f, 8, 4)->surface(0).vertex_count(), 9 * 5);
}

TEST(Primitives, QuadFacesPlusZWithImageTopAtTop) {
  const MeshPtr m = Primitives::quad();
  const Mesh::Surface& s = m->surface(0);
  for (size_t i = 0; i < s.positions.size(); ++i) {
    EXPECT_EQ(s.normals[i], vec3(0, 0, 1));
    // uv.y 0 is the image's top row.
    EXPECT_FLOAT_EQ(s.uvs[i].y, s.positions[i].y > 0 ? 0.0f : 1.0f);
  }
}
