#include "physics_fixture.h"

#include <btBulletDynamicsCommon.h>

using namespace engine;

namespace {
// A welded pair: a 2 × 1 × 1 box at the origin and a unit sphere 1.5 to its right,
// mass = the sum of their volumes, centre of mass halfway between their centres.
RigidBody* make_weld() {
  auto* body = new RigidBody("WeldBody");
  body->add_child(new CollisionShape(Shape::box(vec3(2, 1, 1))));
  auto* sphere = new CollisionShape(Shape::sphere(0.5f));
  sphere->set_position(vec3(1.5f, 0, 0));
  body->add_child(sphere);
  body->set_mass(2.0f + 1.0f);
  body->set_center_of_mass(vec3(0.75f, 0, 0));
  return body;
}
}  // namespace

TEST_F(PhysicsTest, CompoundBodyHasItsMassAndCentreOfMass) {
  world->set_gravity(vec3(0));
  auto* weld = add(make_weld());
  weld->set_linear_damp(0);
  weld->set_position(vec3(1, 2, 3));
  EXPECT_EQ(weld->mass(), 3.0f);
  steps(10);
  // The offset centre of mass must not shift the node.
  EXPECT_TRUE(is_equal_approx(weld->global_position(), vec3(1, 2, 3), 1e-4f));

  weld->apply_central_impulse(vec3(0, 0, 3));
  steps(1);
  EXPECT_TRUE(is_equal_approx(weld->linear_velocity(), vec3(0, 0, 1), 1e-3f));
  EXPECT_LT(glm::length(weld->angular_velocity()), 1e-4f);  // central: at the centre of mass

  // Each shape stays where it was placed in the body.
  RayQuery q;
  q.from = weld->global_position() + vec3(1.5f, 5, 0);
  q.to = weld->global_position() + vec3(1.5f, -5, 0);
  const auto hit = world->intersect_ray(q);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->position.y, weld->global_position().y + 0.5f, 0.01f);
}

TEST_F(PhysicsTest, CompoundRestsLevelOnTheFloor) {
  floor();
  auto* weld = add(make_weld());
  weld->set_position(vec3(0, 1.5f, 0));
  steps(180);
  EXPECT_NEAR(weld->global_position().y, 0.5f, 0.02f);
  EXPECT_GT(weld->global_transform().basis[1].y, 0.999f);
}

TEST_F(PhysicsTest, FrozenBodiesStayOrMoveOnlyWhenPlaced) {
  floor();
  auto* frozen = body_with<RigidBody>(Shape::box(vec3(1)), vec3(-5, 3, 0));
  frozen->set_freeze_enabled(true);
  auto* kin = body_with<RigidBody>(Shape::box(vec3(1)), vec3(0, 0.5f, 0));
  kin->set_freeze_enabled(true);
  kin->set_freeze_mode(RigidBody::FreezeMode::Kinematic);
  auto* pushed = body_with<RigidBody>(Shape::box(vec3(1)), vec3(2, 0.5f, 0));
  steps(30);
  EXPECT_NEAR(frozen->global_position().y, 3.0f, 1e-5f);
  EXPECT_NEAR(kin->global_position().y, 0.5f, 1e-5f);

  // A kinematic body is moved by its pose and shoves what is in the way.
  for (int i = 0; i < 60; ++i) {
    kin->set_global_position(vec3(i * 0.05f, 0.5f, 0));
    kin->set_linear_velocity(vec3(3, 0, 0));
    steps(1);
  }
  EXPECT_NEAR(kin->global_position().x, 59 * 0.05f, 1e-5f);
  EXPECT_TRUE(is_equal_approx(kin->linear_velocity(), vec3(3, 0, 0)));
  EXPECT_GT(pushed->global_position().x, 3.4f);
  kin->set_global_position(vec3(-8, 0.5f, 0));  // rays see a placed body before the next step
  RayQuery q;
  q.from = vec3(-8, 5, 0);
  q.to = vec3(-8, -5, 0);
  EXPECT_EQ(world->intersect_ray(q)->collider, kin);

  // Unfrozen, it falls like any other body.
  frozen->set_freeze_enabled(false);
  steps(120);
  EXPECT_NEAR(frozen->global_position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, GravityScaleDampingAndAngularLocks) {
  auto* floating = body_with<RigidBody>(Shape::box(vec3(1)), vec3(0, 5, 0));
  floating->set_gravity_scale(0);
  floating->set_linear_damp(0);
  floating->set_can_sleep(false);
  auto* damped = body_with<RigidBody>(Shape::box(vec3(1)), vec3(10, 5, 0));
  damped->set_gravity_scale(0);
  damped->set_linear_damp(8);
  damped->set_angular_damp(0);
  damped->set_linear_velocity(vec3(1, 0, 0));
  auto* locked = body_with<RigidBody>(Shape::box(vec3(1)), vec3(20, 5, 0));
  locked->set_gravity_scale(0);
  locked->set_angular_lock(0, true);
  locked->set_angular_lock(2, true);
  steps(60);
  EXPECT_NEAR(floating->global_position().y, 5.0f, 1e-4f);
  // 60 steps of (1 − 8/60).
  EXPECT_NEAR(damped->linear_velocity().x, std::pow(1.0f - 8.0f / 60.0f, 60.0f), 1e-4f);

  // Struck off-centre from above, a body locked about x and z keeps level.
  auto* hammer = body_with<RigidBody>(Shape::sphere(0.2f), vec3(20.4f, 7, 0.4f));
  hammer->set_gravity_scale(0);
  hammer->set_linear_velocity(vec3(0, -10, 0));
  steps(30);
  EXPECT_GT(locked->global_transform().basis[1].y, 0.9999f);
  EXPECT_NEAR(locked->angular_velocity().x, 0.0f, 1e-5f);
  EXPECT_NEAR(locked->angular_velocity().z, 0.0f, 1e-5f);
}

TEST_F(PhysicsTest, ContinuousCollisionStopsFastSmallBodies) {
  for (bool ccd : {false, true}) {
    auto* thin = box_static(vec3(4, 0.05f, 4), vec3(ccd ? 10.0f : 0.0f, 0, 0));
    auto* bullet = body_with<RigidBody>(Shape::sphere(0.05f), vec3(thin->position().x, 2, 0));
    bullet->set_continuous_cd(ccd);
    bullet->set_linear_velocity(vec3(0, -300, 0));
  }
  steps(20);
  for (Node* n : root->children()) {
    if (auto* b = qobject_cast<RigidBody*>(n)) {
      EXPECT_EQ(b->global_position().y > -0.1f, b->is_continuous_cd()) << "ccd " << b->is_continuous_cd();
    }
  }
}

struct SurfaceCase {
  PhysicsMaterial box, floor;
  bool slides_far;
};

TEST_F(PhysicsTest, FrictionCombinesByRoughness) {
  const SurfaceCase cases[] = {
      {{0.08f, 0, false, true}, {1.0f, 0, false, false}, true},   // the smaller friction wins
      {{0.08f, 0, false, false}, {1.0f, 0, true, false}, false},  // a rough floor's friction wins
      {{1.0f, 0, true, false}, {0.08f, 0, false, false}, false},  // a rough box's friction wins
      {{1.0f, 0, false, false}, {1.0f, 0, false, false}, false},
  };
  int i = 0;
  std::vector<RigidBody*> boxes;
  for (const SurfaceCase& c : cases) {
    auto* fl = box_static(vec3(30, 1, 4), vec3(0, -0.5f, i * 10.0f));
    fl->set_physics_material(c.floor);
    auto* box = body_with<RigidBody>(Shape::box(vec3(1)), vec3(-10, 0.5f, i * 10.0f));
    box->set_physics_material(c.box);
    box->set_linear_damp(0);
    box->set_angular_lock(2, true);  // slide, do not tip over
    box->set_linear_velocity(vec3(5, 0, 0));
    boxes.push_back(box);
    ++i;
  }
  steps(60);
  for (size_t k = 0; k < boxes.size(); ++k) {
    const float travelled = boxes[k]->global_position().x + 10.0f;
    if (cases[k].slides_far) EXPECT_GT(travelled, 3.5f) << "case " << k;
    else EXPECT_LT(travelled, 2.0f) << "case " << k;
  }
}

TEST_F(PhysicsTest, BounceAddsAndAbsorbentSubtracts) {
  struct Case {
    PhysicsMaterial ball;
    bool bounces;
  } cases[] = {
      {{1, 0.5f, false, false}, true},   // 0.5 + 0.5
      {{1, 0.5f, false, true}, false},   // −0.5 + 0.5
      {{1, 0.0f, false, false}, false},  // floor 0.5 alone is half a bounce: low
  };
  int i = 0;
  std::vector<RigidBody*> balls;
  for (const Case& c : cases) {
    auto* fl = box_static(vec3(4, 1, 4), vec3(i * 10.0f, -0.5f, 0));
    fl->set_physics_material({1, 0.5f, false, false});
    auto* ball = body_with<RigidBody>(Shape::sphere(0.5f), vec3(i * 10.0f, 3, 0));
    ball->set_physics_material(c.ball);
    ball->set_linear_damp(0);
    balls.push_back(ball);
    ++i;
  }
  // Fall 2.5 m (about 0.71 s), then watch the next 0.9 s for the highest point.
  steps(45);
  std::vector<float> peak(balls.size(), 0.0f);
  for (int s = 0; s < 55; ++s) {
    steps(1);
    for (size_t k = 0; k < balls.size(); ++k) peak[k] = std::max(peak[k], balls[k]->global_position().y);
  }
  EXPECT_GT(peak[0], 2.2f);
  EXPECT_LT(peak[1], 0.6f);
  EXPECT_LT(peak[2], 1.3f);
  EXPECT_GT(peak[2], 0.7f);
}

// Damping set on a body already in the world takes effect at once, survives a
// freeze and thaw, and a damp past one step's worth stops the body instead of
// reversing it.
TEST_F(PhysicsTest, DampingChangedOnABuiltBodyTakesEffect) {
  auto* b = body_with<RigidBody>(Shape::box(vec3(1)), vec3(0, 5, 0));
  b->set_gravity_scale(0);
  b->set_linear_damp(0);
  b->set_angular_damp(0);
  b->set_linear_velocity(vec3(1, 0, 0));
  b->set_angular_velocity(vec3(0, 1, 0));
  steps(10);
  EXPECT_NEAR(b->linear_velocity().x, 1.0f, 1e-5f);
  EXPECT_NEAR(b->angular_velocity().y, 1.0f, 1e-5f);

  b->set_linear_damp(6);
  b->set_angular_damp(3);
  steps(30);
  EXPECT_NEAR(b->linear_velocity().x, std::pow(1.0f - 6.0f / 60.0f, 30.0f), 1e-4f);
  EXPECT_NEAR(b->angular_velocity().y, std::pow(1.0f - 3.0f / 60.0f, 30.0f), 1e-4f);

  b->set_freeze_enabled(true);
  b->set_freeze_enabled(false);
  steps(30);
  EXPECT_NEAR(b->linear_velocity().x, std::pow(1.0f - 6.0f / 60.0f, 60.0f), 1e-4f);
  EXPECT_NEAR(b->angular_velocity().y, std::pow(1.0f - 3.0f / 60.0f, 60.0f), 1e-4f);

  b->set_linear_damp(120);
  steps(1);
  EXPECT_EQ(b->linear_velocity().x, 0.0f);
}

// Each step's pose reaches the body's node, whatever its parent: at the origin,
// moved, turned, or ignored (top level). The node keeps its scale and its shape
// child follows it.
TEST_F(PhysicsTest, TheWriteBackPlacesTheNodeUnderAnyParent) {
  struct Case {
    const char* name;
    vec3 parent_at;
    float parent_turn;  // about y, radians
    bool top_level;
  } cases[] = {
      {"at the origin", vec3(0), 0.0f, false},
      {"moved", vec3(3, 2, -1), 0.0f, false},
      {"moved and turned", vec3(-2, 1, 4), 0.7f, false},
      {"top level under a moved parent", vec3(5, 3, 2), 0.7f, true},
  };
  floor(0.0f, 80.0f);
  std::vector<RigidBody*> bodies;
  int i = 0;
  for (const Case& c : cases) {
    auto* parent = add(new Node3D(c.name));
    parent->set_position(c.parent_at);
    parent->set_rotation(vec3(0, c.parent_turn, 0));
    auto* b = new RigidBody();
    b->add_child(new CollisionShape(Shape::box(vec3(1))));
    b->set_as_top_level(c.top_level);
    parent->add_child(b);
    b->set_global_transform(Transform3D(basis_scaled(mat3(1.0f), vec3(2)), vec3(i * 10.0f, 4, 0)));
    bodies.push_back(b);
    ++i;
  }
  steps(150);
  for (size_t k = 0; k < bodies.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    RigidBody* b = bodies[k];
    const Transform3D g = b->global_transform();
    EXPECT_NEAR(g.origin.x, k * 10.0f, 1e-3f);
    EXPECT_NEAR(g.origin.y, 1.0f, 0.02f);  // a box of 2 resting on the floor
    EXPECT_TRUE(is_equal_approx(glm::abs(basis_scale(g.basis)), vec3(2), 1e-4f));
    const Node3D* parent = b->parent_3d();
    const Transform3D expected_local = b->is_top_level() ? g : parent->global_transform().affine_inverse() * g;
    EXPECT_TRUE(b->transform().is_equal_approx(expected_local, 1e-4f));
    EXPECT_TRUE(b->shape_nodes().front()->global_transform().is_equal_approx(g, 1e-5f));
  }
}

// Moving bodies of one shape at one size share a Bullet shape; one made larger
// gets its own and the others keep their size.
TEST_F(PhysicsTest, MovingBodiesOfOneShapeShareItUntilOneIsRescaled) {
  floor(0.0f, 80.0f);
  std::vector<RigidBody*> boxes;
  for (int i = 0; i < 3; ++i) boxes.push_back(body_with<RigidBody>(Shape::box(vec3(1)), vec3(i * 4.0f, 0.5f, 0)));
  world->flush();
  ASSERT_NE(shape_of(boxes[0]), nullptr);
  EXPECT_EQ(shape_of(boxes[0]), shape_of(boxes[1]));
  boxes[1]->set_scale(vec3(2));
  boxes[1]->set_position(vec3(4, 3, 0));
  steps(150);
  EXPECT_NE(shape_of(boxes[0]), shape_of(boxes[1]));
  EXPECT_EQ(shape_of(boxes[0]), shape_of(boxes[2]));
  EXPECT_NEAR(boxes[0]->global_position().y, 0.5f, 0.02f);
  EXPECT_NEAR(boxes[1]->global_position().y, 1.0f, 0.02f);
  EXPECT_NEAR(boxes[2]->global_position().y, 0.5f, 0.02f);
  delete boxes[0];
  boxes[2]->apply_central_impulse(vec3(0, 5, 0));
  steps(150);
  EXPECT_NEAR(boxes[2]->global_position().y, 0.5f, 0.02f) << "a freed body takes no shape another still uses";
}
