/*
 * Checks the mathematics behind the curve tool without a window or a hub: where the pivot lies,
 * how far it turns, how far away the automatic distance puts it, and how typed numbers and
 * selections are read. Most tests build boxes by hand, solve them with chosen settings and compare
 * the pivot, or the first copy turned about it, with worked-out coordinates. The settings object
 * is often carried from one step to the next within a test, so the order of the steps matters.
 */
#include "studio/viewport/curve_geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cmath>

using engine::vec3;

namespace {

// A block of the given size centred at c, unrotated, with a unit mesh box.
curve::BlockBox block_at(const vec3& c, const vec3& size = vec3(1.0f)) {
  curve::BlockBox b;
  // The size sits in the basis and the mesh box stays 1 m wide, so the faces lie at c plus or
  // minus half the size.
  b.xf = engine::Transform3D(engine::mat3(glm::scale(glm::mat4(1.0f), size)), c);
  b.box = engine::AABB(vec3(-0.5f), vec3(1.0f));
  return b;
}

curve::CurveSolution solve(const QList<curve::BlockBox>& blocks, const curve::CurveSettings& s) {
  // Forward is read from the first block, so the list must not be empty; the empty case below
  // calls compute_curve directly.
  auto c = curve::compute_curve(blocks, curve::forward_from(blocks.first().xf.basis, std::nullopt), s);
  EXPECT_TRUE(c.has_value());
  // After a failed expectation a default solution is returned, so the calling test can go on
  // without reading an empty optional.
  return c.value_or(curve::CurveSolution{});
}

vec3 first_copy(const curve::BlockBox& b, const curve::CurveSolution& c, int axis) {
  return curve::turned(b.xf, c.pivot, curve::axis_vector(axis), c.angle).origin;
}

MATCHER_P(Near, v, "") { return glm::length(arg - v) < 2e-4f; }

}  // namespace

TEST(CurveGeometry, CubeInFrontTurnsAndPitchesAboutTheAutoPivot) {
  const curve::BlockBox cube = block_at(vec3(0.0f, 0.5f, 0.0f));
  curve::CurveSettings s;  // Front, Turn, Outside, 15 degrees, Auto distance

  const curve::CurveSolution turn = solve({cube}, s);
  // The value agrees with (width - overlap) / (2 sin(angle / 2)) less the 1 m depth: with an
  // overlap of 0.03 it is 0.97 / 0.26105 - 1 = 2.7157. The pivot then lies half a block further
  // from the centre, at 3.2157.
  EXPECT_NEAR(turn.distance, 2.7157, 1e-4);
  EXPECT_TRUE(turn.automatic);
  EXPECT_THAT(turn.pivot, Near(vec3(0.0f, 0.5f, -3.2157f)));
  EXPECT_NEAR(turn.angle, 0.2618, 1e-4);
  // On a radius of 3.2157, 15 degrees give x = 3.2157 * sin 15 = 0.8323 and z = -3.2157 + 3.2157 *
  // cos 15 = -0.1096.
  EXPECT_THAT(first_copy(cube, turn, curve::TURN), Near(vec3(0.8323f, 0.5f, -0.1096f)));

  s.axis = curve::PITCH;
  const curve::CurveSolution pitch = solve({cube}, s);
  EXPECT_NEAR(pitch.distance, 2.7157, 1e-4);
  // Pitch takes its pivot at the block's foot, so y is 0 here and not the centre's 0.5. The
  // negative angle about X is what lifts the copy.
  EXPECT_THAT(pitch.pivot, Near(vec3(0.0f, 0.0f, -3.2157f)));
  EXPECT_NEAR(pitch.angle, -0.2618, 1e-4);
  EXPECT_THAT(first_copy(cube, pitch, curve::PITCH), Near(vec3(0.0f, 1.3153f, -0.2390f)));

  s.flip_axis = true;
  const curve::CurveSolution down = solve({cube}, s);
  EXPECT_LT(first_copy(cube, down, curve::PITCH).y, 0.5f);

  // Turn goes towards the side direction: flipped, it goes to -X.
  s.axis = curve::TURN;
  EXPECT_LT(first_copy(cube, solve({cube}, s), curve::TURN).x, 0.0f);
}

TEST(CurveGeometry, AutoDistanceFollowsTheTangentAndNeverGoesBelowZero) {
  curve::CurveSettings s;
  const curve::CurveSolution wide = solve({block_at(vec3(0.0f), vec3(4.0f, 1.0f, 1.0f))}, s);
  // With that overlap the same sum reads 3.92 / 0.26105 - 1 = 14.0161.
  EXPECT_NEAR(wide.distance, 14.0161, 1e-3);  // overlap capped at 0.08

  s.angle_deg = 90.0;
  const curve::CurveSolution square = solve({block_at(vec3(0.0f, 0.5f, 0.0f))}, s);
  // At 90 degrees the sum would come out negative, about -0.31, so the distance stops at 0.
  EXPECT_DOUBLE_EQ(square.distance, 0.0);
  EXPECT_THAT(square.pivot, Near(vec3(0.0f, 0.5f, -0.5f)));  // on the front face

  // Off, or at angle 0, the Distance setting stands.
  s.auto_distance = false;
  s.distance = 3.0;
  EXPECT_FALSE(solve({block_at(vec3(0.0f))}, s).automatic);
  EXPECT_DOUBLE_EQ(solve({block_at(vec3(0.0f))}, s).distance, 3.0);
  s.auto_distance = true;
  // No turn leaves no chord to fit a distance to, so the switch being on makes no difference here.
  s.angle_deg = 0.0;
  EXPECT_DOUBLE_EQ(solve({block_at(vec3(0.0f))}, s).distance, 3.0);
}

TEST(CurveGeometry, SidesAlignmentsAndCustomPivot) {
  const curve::BlockBox cube = block_at(vec3(0.0f, 0.5f, 0.0f));
  curve::CurveSettings s;
  s.auto_distance = false;
  s.distance = 2.0;
  // Each offset is half the cube plus the distance, 0.5 + 2 = 2.5, along the chosen direction.
  // Inside and swapped sides both turn it to the opposite side, and Center drops it altogether.
  struct Case {
    int direction;
    int alignment;
    bool swap;
    vec3 pivot;
  } cases[] = {
      {curve::FRONT, curve::OUTSIDE, false, {0.0f, 0.5f, -2.5f}}, {curve::BACK, curve::OUTSIDE, false, {0.0f, 0.5f, 2.5f}},
      {curve::LEFT, curve::OUTSIDE, false, {-2.5f, 0.5f, 0.0f}},  {curve::RIGHT, curve::OUTSIDE, false, {2.5f, 0.5f, 0.0f}},
      {curve::FRONT, curve::INSIDE, false, {0.0f, 0.5f, 2.5f}},   {curve::FRONT, curve::CENTER, false, {0.0f, 0.5f, 0.0f}},
      {curve::FRONT, curve::OUTSIDE, true, {0.0f, 0.5f, 2.5f}},
  };
  for (const Case& c : cases) {
    s.direction = c.direction;
    s.alignment = c.alignment;
    s.swap_sides = c.swap;
    EXPECT_THAT(solve({cube}, s).pivot, Near(c.pivot)) << c.direction << " " << c.alignment << " " << c.swap;
  }
  s.swap_sides = false;
  s.alignment = curve::OUTSIDE;
  s.axis = curve::ROLL;
  s.direction = curve::FRONT;
  // Roll puts the pivot beside the block on the side direction, at its foot.
  EXPECT_THAT(solve({cube}, s).pivot, Near(vec3(2.5f, 0.0f, 0.0f)));
  s.direction = curve::CUSTOM;
  s.custom_pivot = vec3(4.0f, 5.0f, 6.0f);
  // A custom pivot is taken as given: distance, alignment and the Roll axis still set above have
  // no effect on it.
  EXPECT_THAT(solve({cube}, s).pivot, Near(vec3(4.0f, 5.0f, 6.0f)));
  EXPECT_FALSE(curve::compute_curve({}, vec3(0.0f, 0.0f, -1.0f), s).has_value());
}

TEST(CurveGeometry, ForwardComesFromTheBlockThenTheCamera) {
  const engine::mat3 turned90 = engine::mat3(glm::rotate(glm::mat4(1.0f), float(M_PI / 2), vec3(0, 1, 0)));
  EXPECT_THAT(curve::forward_from(turned90, std::nullopt), Near(vec3(-1.0f, 0.0f, 0.0f)));
  // Lying on its back, -Y is used.
  const engine::mat3 up = engine::mat3(glm::rotate(glm::mat4(1.0f), float(M_PI / 2), vec3(1, 0, 0)));
  EXPECT_THAT(curve::forward_from(up, std::nullopt), Near(vec3(0.0f, 0.0f, -1.0f)));
  EXPECT_THAT(curve::forward_from(std::nullopt, turned90), Near(vec3(-1.0f, 0.0f, 0.0f)));
  EXPECT_THAT(curve::forward_from(std::nullopt, std::nullopt), Near(vec3(0.0f, 0.0f, -1.0f)));
}

TEST(CurveGeometry, FullCircleCountsAndNumberReading) {
  // The count is rounded up so the circle closes: 360 / 7 = 51.4 gives 52. It is capped at 64,
  // where 5 degrees would need 72, and an angle of nearly nothing counts as 0 and gives a single
  // copy.
  const std::pair<double, int> counts[] = {{15, 24}, {7, 52}, {5, 64}, {1, 64}, {90, 4},
                                           {100, 4}, {180, 2}, {0, 1}, {0.00005, 1}};
  for (auto [deg, n] : counts) EXPECT_EQ(curve::full_circle_count(deg), n) << deg;

  // The longest leading number is used and the rest ignored. Text without a number reads as 0, not
  // as the fallback 99, which appears only when the value overflows, as 1e999 does.
  const struct {
    const char* text;
    double value;
  } reads[] = {{"15", 15},    {"  7.5 ", 7.5}, {"-2", -2},  {"+3", 3},     {"12abc", 12}, {"1.5.2", 1.5},
               {"2e1", 20},   {".5", 0.5},     {"abc", 0},  {"", 0},       {"1e999", 99}, {"3e", 3}};
  for (const auto& r : reads) EXPECT_DOUBLE_EQ(curve::read_number(QString::fromUtf8(r.text), 99.0), r.value) << r.text;
}

TEST(CurveGeometry, SelectionKeysSortTheBlockIds) {
  EXPECT_EQ(curve::selection_key("M", {"b", "a"}), "e:M");
  // Ids are sorted as plain text, so b10 comes before b2. What matters is that the same blocks
  // give the same key in whatever order they were picked.
  EXPECT_EQ(curve::selection_key("", {"b2", "a", "b10"}), "b:a,b10,b2");
}
