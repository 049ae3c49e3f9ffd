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
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(1, 2, 0)));
  root.set_rotation(vec3(0, PI / 2, 0));  // moves the cached child too
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(1, 2, 0), 1e-5f));
  root.set_position(vec3(5, 0, 0));
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(5, 2, 0), 1e-5f));

  child->set_as_top_level(true);  // keeps its place, then ignores the parent
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(5, 2, 0), 1e-5f));
  root.set_position(vec3(-5, 0, 0));
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(5, 2, 0), 1e-5f));

  child->set_as_top_level(false);
  child->set_global_position(vec3(0, 0, 0));
  EXPECT_TRUE(is_equal_approx(child->global_position(), vec3(0, 0, 0), 1e-5f));
}

TEST(Node3D, RotationAndScaleReadBackAsSetAndLookAt) {
  Node3D n;
  n.set_scale(vec3(4, 1, 2));
  n.set_rotation(vec3(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(n.scale(), vec3(4, 1, 2));
  EXPECT_EQ(n.rotation(), vec3(0.1f, 0.2f, 0.3f));
  EXPECT_TRUE(is_equal_approx(glm::length(n.basis()[0]), 4.0f));

  Node3D cam;
  cam.set_position(vec3(0, 0, 10));
  cam.look_at(vec3(0, 0, 0));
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
  EXPECT_TRUE(b->is_visible());
  EXPECT_FALSE(b->is_visible_in_tree());
  EXPECT_EQ(seen, 1);
  a.show();
  EXPECT_TRUE(b->is_visible_in_tree());
  EXPECT_NE(a.instance_id(), b->instance_id());
}
