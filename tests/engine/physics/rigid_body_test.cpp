#include "physics_fixture.h"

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
