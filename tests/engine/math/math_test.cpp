/*
 * Checks the engine's maths helpers against hand-worked or independently composed results. Euler
 * angles go to a basis and back, a scaled and turned transform is applied to a point and a box,
 * and colours pass through their hex forms. The last test feeds in extreme and zero bases, where
 * plain squaring of lengths would leave the range of a float.
 */
#include "engine/math/aabb.h"
#include "engine/math/color.h"
#include "engine/math/math.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Math, EulerYxzComposesAsRyRxRz) {
  const vec3 e(0.3f, -1.1f, 2.0f);
  // Read right to left: the z turn acts first, then x, then y.
  const mat3 expected = glm::mat3_cast(glm::angleAxis(e.y, vec3(0, 1, 0)) * glm::angleAxis(e.x, vec3(1, 0, 0)) *
                                       glm::angleAxis(e.z, vec3(0, 0, 1)));
  const mat3 got = basis_from_euler_yxz(e);
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(is_equal_approx(got[c], expected[c], 1e-5f));
}

TEST(Math, EulerRoundTripIncludingGimbalEdge) {
  const vec3 cases[] = {{0, 0, 0}, {0.5f, 1.0f, -0.25f}, {-1.2f, 3.0f, 2.9f}, {PI / 2, 0.7f, 0.0f},
                        {-PI / 2, -0.4f, 0.0f}, {PI / 2, 0.3f, 0.5f}};
  for (const vec3& e : cases) {
    const mat3 b = basis_from_euler_yxz(e);
    // The scale of 2, 3, 4 must not disturb the angles read back.
    const vec3 back = euler_yxz_from_basis(basis_scaled(b, vec3(2, 3, 4)));
    // Bases are compared, not angles: at a pitch of ±PI/2 the y and z turns share an axis, so
    // different angles can describe the same basis.
    const mat3 again = basis_from_euler_yxz(back);
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(is_equal_approx(again[c], b[c], 1e-4f)) << e.x << " " << e.y << " " << e.z;
  }
}

TEST(Math, TransformsAndAabb) {
  Transform3D t(basis_scaled(basis_from_euler_yxz(vec3(0, PI / 2, 0)), vec3(2, 1, 1)), vec3(10, 0, 0));
  // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2), then moved by 10 along x.
  const vec3 p = t.xform(vec3(1, 0, 0));
  EXPECT_TRUE(is_equal_approx(p, vec3(10, 0, -2), 1e-5f));
  EXPECT_TRUE(is_equal_approx(t.affine_inverse().xform(p), vec3(1, 0, 0), 1e-5f));

  const AABB box(vec3(-0.5f), vec3(1.0f));
  // The doubled x side ends up along z, hence a size of (1, 1, 2).
  const AABB moved = box.transformed(t);
  EXPECT_TRUE(is_equal_approx(moved.position, vec3(9.5f, -0.5f, -1.0f), 1e-5f));
  EXPECT_TRUE(is_equal_approx(moved.size, vec3(1, 1, 2), 1e-5f));
  EXPECT_TRUE(moved.contains(vec3(10, 0, 0.9f)));
  EXPECT_FALSE(moved.contains(vec3(10, 0, 1.1f)));
  const AABB m = box.merge(AABB(vec3(2), vec3(1)));
  EXPECT_EQ(m.position, vec3(-0.5f));
  EXPECT_EQ(m.end(), vec3(3.0f));
}

TEST(Math, ColorHex) {
  EXPECT_EQ(Color::from_hex("#FF8C00")->to_hex(), "ff8c00");
  EXPECT_EQ(Color::from_hex("ff8c00")->to_html(), "#FF8C00");
  EXPECT_EQ(Color::from_hex("#f00")->to_hex(), "ff0000");
  // 0.75 * 255 = 191.25, stored as 191, which is bf.
  EXPECT_EQ(Color(1, 0, 0, 0.75f).to_hex(true), "ff0000bf");
  EXPECT_FALSE(Color::from_hex("#GG0000").has_value());
  EXPECT_FALSE(Color::from_hex("#12345").has_value());
}

TEST(Math, HugeAndDegenerateBasesStayFinite) {
  // Squared, this is 1e40, past the float maximum of about 3.4e38.
  const float big = 1e20f;
  const vec3 turn(0.3f, -1.1f, 0.4f);
  struct Case {
    mat3 basis;
    const char* what;
  };
  const Case cases[] = {
      {basis_scaled(basis_from_euler_yxz(turn), vec3(big)), "every column 1e20 long"},
      {basis_scaled(basis_from_euler_yxz(turn), vec3(big, 1.0f, 1e-30f)), "1e20, 1 and 1e-30"},
      {mat3(0.0f), "all zero"},
  };
  for (const Case& c : cases) {
    const mat3 m = orthonormalized(c.basis);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(m[i][j])) << c.what;
      EXPECT_NEAR(glm::length(m[i]), 1.0f, 1e-4f) << c.what;
    }
    const vec3 e = euler_yxz_from_basis(c.basis);
    EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z)) << c.what;
  }
  // A huge uniform scale keeps its turn.
  const vec3 back = euler_yxz_from_basis(basis_scaled(basis_from_euler_yxz(turn), vec3(big)));
  EXPECT_NEAR(back.x, turn.x, 1e-4f);
  EXPECT_NEAR(back.y, turn.y, 1e-4f);
  EXPECT_NEAR(back.z, turn.z, 1e-4f);
}
