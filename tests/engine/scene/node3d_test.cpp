/*
 * Checks how a Node3D derives its global transform, direction and visibility from its own values
 * and those of its ancestors. The tests change an ancestor and then ask a descendant, so a cached
 * global value that was not refreshed shows up as a wrong position. Child nodes are made with new
 * and handed to a parent through add_child, while the roots live on the stack.
 */
#include "engine/scene/node3d.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Node3D, GlobalTransformFollowsAncestorsAndTopLevel) {
  Node3D root("R");
  auto* mid = new Node("Plain");  // plain nodes between 3D nodes are skipped
  auto* child = new Node3D("C");
  root.add_child(mid);
  mid->add_child(child);
  root.set_position(vec3(1, 0, 0));
  root.set_scale(vec3(2, 2, 2));
  child->set_position(vec3(0, 1, 0));
  // The root's scale doubles the child's offset (0, 1, 0) to (0, 2, 0), and its position then adds
  // 1 in x.
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(1, 2, 0)));
  root.set_rotation(vec3(0, PI / 2, 0));  // moves the cached child too
  // The child sits on the axis of the turn, so the right answer is the same place as before.
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(1, 2, 0), 1e-5f));
  root.set_position(vec3(5, 0, 0));
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(5, 2, 0), 1e-5f));

  child->set_as_top_level(true);  // keeps its place, then ignores the parent
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(5, 2, 0), 1e-5f));
  root.set_position(vec3(-5, 0, 0));
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(5, 2, 0), 1e-5f));

  child->set_as_top_level(false);
  // The root is still turned, scaled by 2 and at x = -5, so a global position has to be converted
  // into a local one that undoes all three.
  child->set_global_position(vec3(0, 0, 0));
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(0, 0, 0), 1e-5f));
}

// A node under parents that never moved answers with its own transform; one
// whose ancestor moves, at any depth, and moves back, follows every step.
TEST(Node3D, GlobalTransformUnderAncestorsAtRestAndMoved) {
  Node3D root("R");
  auto* mid = new Node3D("M");
  auto* leaf = new Node3D("C");
  root.add_child(mid);
  mid->add_child(leaf);
  leaf->set_position(vec3(0, 1, 0));
  leaf->set_rotation(vec3(0, 0.5f, 0));
  // Compared exactly, not approximately: parents at rest must not bring in any rounding.
  EXPECT_EQ(leaf->global_transform(), leaf->transform());

  struct Step {
    Node3D* moved;
    Transform3D to;
    vec3 leaf_at;
  };
  const Transform3D turned(basis_from_euler_yxz(vec3(0, PI / 2, 0)), vec3(0));
  // The steps build on each other. In the second the root is still at x = 3 while mid doubles the
  // leaf's (0, 1, 0), which gives (3, 2, 0).
  const Step steps[] = {
      {&root, Transform3D(mat3(1.0f), vec3(3, 0, 0)), vec3(3, 1, 0)},  // grandparent moved, parent at rest
      {mid, Transform3D(mat3(2.0f), vec3(0)), vec3(3, 2, 0)},          // both
      {&root, Transform3D(), vec3(0, 2, 0)},                            // grandparent back
      {mid, turned, vec3(0, 1, 0)},
      {mid, Transform3D(), vec3(0, 1, 0)},  // all back at rest
  };
  for (const Step& s : steps) {
    s.moved->set_transform(s.to);
    EXPECT_TRUE(is_equal_approx(leaf->global_position(), s.leaf_at, 1e-5f)) << leaf->global_position().x;
    EXPECT_TRUE(leaf->global_transform().is_equal_approx(mid->global_transform() * leaf->transform()));
  }
  EXPECT_EQ(leaf->global_transform(), leaf->transform());
}

TEST(Node3D, RotationAndScaleReadBackAsSetAndLookAt) {
  Node3D n;
  n.set_scale(vec3(4, 1, 2));
  n.set_rotation(vec3(0.1f, 0.2f, 0.3f));
  // Exact comparison again: values worked back out of the combined basis could differ in the last
  // digits.
  EXPECT_EQ(n.scale(), vec3(4, 1, 2));
  EXPECT_EQ(n.rotation(), vec3(0.1f, 0.2f, 0.3f));
  // The first basis column carries the x scale, and rotation leaves its length at 4.
  EXPECT_TRUE(is_equal_approx(glm::length(n.basis()[0]), 4.0f));

  Node3D cam;
  cam.set_position(vec3(0, 0, 10));
  cam.look_at(vec3(0, 0, 0));
  // A node looks along its negative Z axis, so the third basis column is negated to get the
  // direction.
  EXPECT_TRUE(is_equal_approx(-cam.global_transform().basis[2], vec3(0, 0, -1), 1e-5f));
  cam.look_at(vec3(10, 0, 10));
  EXPECT_TRUE(is_equal_approx(-cam.global_transform().basis[2], vec3(1, 0, 0), 1e-5f));
}

TEST(Node3D, VisibilityIsInherited) {
  Node3D a("A");
  auto* b = new Node3D("B");
  a.add_child(b);
  int seen = 0;
  QObject::connect(b, &Node3D::visibility_changed, [&] { ++seen; });
  a.hide();
  // Hiding a parent leaves the child's own flag alone; only the answer for the whole tree changes,
  // and the child still signals it.
  EXPECT_TRUE(b->is_visible());
  EXPECT_FALSE(b->is_visible_in_tree());
  EXPECT_EQ(seen, 1);
  a.show();
  EXPECT_TRUE(b->is_visible_in_tree());
  EXPECT_NE(a.instance_id(), b->instance_id());
}
