#include "physics_fixture.h"

#include "engine/scene/mesh.h"
#include "engine/scene/world3d.h"

#include <btBulletDynamicsCommon.h>

using namespace engine;

TEST_F(PhysicsTest, BoxDroppedOnFloorRestsOnItThroughTheTreeLoop) {
  floor();
  auto* box = body_with<RigidBody>(Shape::box(vec3(1)), vec3(0.3f, 3, -0.2f));
  EXPECT_EQ(box->physics_world(), world);
  zvtest::pump_frames(150);
  EXPECT_NEAR(box->global_position().y, 0.5f, 0.01f);
  EXPECT_NEAR(box->global_position().x, 0.3f, 0.01f);
  EXPECT_LT(glm::length(box->linear_velocity()), 0.05f);
}

TEST_F(PhysicsTest, APausedTreeHoldsTheWorldAndNewBodiesTakeForcesAtOnce) {
  auto* box = body_with<RigidBody>(Shape::box(vec3(1)), vec3(0, 10, 0));
  box->apply_central_impulse(vec3(2, 0, 0));  // before the body was ever stepped
  zvtest::tree().set_paused(true);
  zvtest::pump_frames(10);
  zvtest::tree().set_paused(false);
  EXPECT_NEAR(box->global_position().y, 10.0f, 1e-6f);
  zvtest::pump_frames(1);
  EXPECT_LT(box->global_position().y, 10.0f);
  EXPECT_NEAR(box->linear_velocity().x, 2.0f, 0.01f);
}

TEST_F(PhysicsTest, NodesWithoutAnOwnWorldShareTheTreeDefault) {
  auto* plain = new Node3D("NoWorld");
  zvtest::tree().root()->add_child(plain);
  auto* b = new StaticBody();
  plain->add_child(b);
  EXPECT_EQ(b->physics_world(), PhysicsWorld::owned_by(zvtest::tree().root()));
  EXPECT_NE(b->physics_world(), world);
  b->reparent(root);
  EXPECT_EQ(b->physics_world(), world);

  // A World3D below this world is a world of its own.
  auto* sub = add(new World3D());
  auto* inner = new StaticBody();
  sub->add_child(inner);
  EXPECT_EQ(inner->physics_world(), PhysicsWorld::owned_by(sub));
  EXPECT_NE(inner->physics_world(), world);
  delete plain;
}

struct LayerCase {
  uint32_t floor_layer, floor_mask, box_layer, box_mask;
  bool collide;
};

TEST_F(PhysicsTest, LayerAndMaskDecideWhoHitsWhom) {
  const LayerCase cases[] = {
      {1, 1, 1, 1, true},    // blocks on blocks
      {1, 1, 4, 1, true},    // debris hits the world
      {2, 1, 4, 1, false},   // debris passes players
      {4, 1, 4, 1, false},   // debris passes debris
      {2, 1, 1, 1, true},    // a loose block meets a player's layer through the player's mask
      {16, 0, 1, 1, false},  // editor pick bodies take part in nothing
      {1, 0, 0, 1, true},    // one side's mask is enough
      {0, 0, 1, 1, false},   // layer and mask 0: disabled
      {1, 1, 0, 0, false},
  };
  int i = 0;
  for (const LayerCase& c : cases) {
    auto* fl = box_static(vec3(4, 1, 4), vec3(i * 10.0f, -0.5f, 0));
    fl->set_collision_layer(c.floor_layer);
    fl->set_collision_mask(c.floor_mask);
    auto* box = body_with<RigidBody>(Shape::box(vec3(1)), vec3(i * 10.0f, 1, 0));
    box->set_collision_layer(c.box_layer);
    box->set_collision_mask(c.box_mask);
    box->set_meta("case", i++);
  }
  steps(90);
  for (Node* n : root->children()) {
    auto* box = qobject_cast<RigidBody*>(n);
    if (!box) continue;
    const LayerCase& c = cases[box->get_meta("case").toInt()];
    EXPECT_EQ(box->global_position().y > 0.4f, c.collide) << "case " << box->get_meta("case").toInt();
  }
}

TEST_F(PhysicsTest, ChangingTheLayerLetsARestingBoxFallThrough) {
  auto* fl = floor();
  auto* box = body_with<RigidBody>(Shape::box(vec3(1)), vec3(0, 0.6f, 0));
  box->set_can_sleep(false);
  steps(30);
  EXPECT_NEAR(box->global_position().y, 0.5f, 0.01f);
  fl->set_collision_layer(0);
  fl->set_collision_mask(0);
  steps(30);
  EXPECT_LT(box->global_position().y, -0.5f);
}

TEST_F(PhysicsTest, RayHonoursExclusionsAreasMaskAndPickability) {
  auto* area = body_with<Area>(Shape::box(vec3(1)), vec3(2, 0, 0));
  area->set_collision_layer(256);
  auto* a = box_static(vec3(1), vec3(4, 0, 0));
  auto* b = box_static(vec3(1), vec3(6, 0, 0));
  b->set_collision_layer(16);
  auto* hidden = box_static(vec3(1), vec3(8, 0, 0));
  hidden->set_collision_layer(0);
  hidden->set_collision_mask(0);

  struct Case {
    const char* what;
    RayQuery q;
    CollisionObject* expected;
  };
  RayQuery base;
  base.from = vec3(0, 0, 0);
  base.to = vec3(10, 0, 0);
  auto with = [&](auto f) {
    RayQuery q = base;
    f(q);
    return q;
  };
  const Case cases[] = {
      {"bodies only by default", base, a},
      {"excluded body", with([&](RayQuery& q) { q.exclude = {a}; }), b},
      {"areas when asked", with([&](RayQuery& q) { q.collide_with_areas = true; }), area},
      {"areas only, layer 256", with([&](RayQuery& q) {
         q.collide_with_areas = true;
         q.collide_with_bodies = false;
         q.collision_mask = 256;
       }), area},
      {"mask 16 skips layer 1", with([&](RayQuery& q) { q.collision_mask = 16; }), b},
      {"mask matching nothing", with([&](RayQuery& q) { q.collision_mask = 4; }), nullptr},
      {"excluded everything", with([&](RayQuery& q) { q.exclude = {a, b}; }), nullptr},
  };
  for (const Case& c : cases) {
    const auto hit = world->intersect_ray(c.q);
    EXPECT_EQ(hit ? hit->collider : nullptr, c.expected) << c.what;
  }
  const auto hit = world->intersect_ray(base);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->position.x, 3.5f, 0.01f);
  EXPECT_TRUE(is_equal_approx(hit->normal, vec3(-1, 0, 0), 1e-4f));

  a->set_ray_pickable(false);
  RayQuery pick = base;
  pick.pickable_only = true;
  EXPECT_EQ(world->intersect_ray(pick)->collider, b);
  EXPECT_EQ(world->intersect_ray(base)->collider, a);
}

TEST_F(PhysicsTest, StaticBodiesFollowTheirNodeWithScale) {
  // A unit box under a block node scaled 4 × 1 × 2, as block colliders are built.
  auto* block = add(new Node3D("Block"));
  block->set_scale(vec3(4, 1, 2));
  auto* body = body_with<StaticBody>(Shape::box(vec3(1)), vec3(0), block);
  RayQuery q;
  q.from = vec3(0, 0, 10);
  q.to = vec3(0, 0, -10);
  EXPECT_NEAR(world->intersect_ray(q)->position.z, 1.0f, 0.01f);
  block->set_position(vec3(0, 0, 3));
  block->set_scale(vec3(4, 1, 6));
  const auto hit = world->intersect_ray(q);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, body);
  EXPECT_NEAR(hit->position.z, 6.0f, 0.01f);
}

// A shape placed anew inside its body changes the body; the body's own moves,
// by its node or by the simulation, carry the shapes along without a rebuild.
TEST_F(PhysicsTest, AShapeMovedInsideItsBodyCountsAndTheBodysOwnMovesRebuildNothing) {
  const auto bullet_object = [this](const CollisionObject* o) -> const btCollisionObject* {
    const btCollisionObjectArray& all = world->bullet_world()->getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
      if (CollisionObject::from_bullet(all[i]) == o) return all[i];
    }
    return nullptr;
  };
  floor(-10.0f);
  auto* wall = body_with<StaticBody>(Shape::box(vec3(1)), vec3(0));
  auto* faller = body_with<RigidBody>(Shape::box(vec3(1)), vec3(20, 0, 0));
  world->flush();
  const btCollisionObject* wall_bt = bullet_object(wall);
  const btCollisionObject* faller_bt = bullet_object(faller);
  ASSERT_TRUE(wall_bt && faller_bt);

  wall->set_position(vec3(5, 0, 0));
  steps(30);
  EXPECT_LT(faller->global_position().y, -1.0f);
  EXPECT_EQ(bullet_object(wall), wall_bt);
  EXPECT_EQ(bullet_object(faller), faller_bt);

  RayQuery down;
  down.from = vec3(5, 20, 0);
  down.to = vec3(5, -5, 0);
  EXPECT_NEAR(world->intersect_ray(down)->position.y, 0.5f, 0.01f);
  auto* shape = wall->find_child_of_type<CollisionShape>();
  shape->set_position(vec3(0, 3, 0));
  EXPECT_NEAR(world->intersect_ray(down)->position.y, 3.5f, 0.01f);
  shape->set_rotation(vec3(0, 0, 0.785398f));
  EXPECT_NEAR(world->intersect_ray(down)->position.y, 3.0f + 0.7071f, 0.01f);
}

// A body's own shape collides like a shape node at its origin, follows the
// body's scale, is rebuilt when replaced or cleared, and sits beside shape nodes.
TEST_F(PhysicsTest, ABodysOwnShapeStandsInForAShapeNodeAtItsOrigin) {
  auto* block = add(new Node3D("Block"));
  block->set_scale(vec3(4, 1, 2));
  auto* body = new StaticBody();
  body->set_own_shape(Shape::box(vec3(1)));
  add(body, block);
  const auto hit_z = [this](float x) {
    RayQuery q;
    q.from = vec3(x, 0.2f, 10);
    q.to = vec3(x, 0.2f, -10);
    const auto hit = world->intersect_ray(q);
    return hit ? hit->position.z : -100.0f;
  };
  EXPECT_NEAR(hit_z(0), 1.0f, 0.01f);
  EXPECT_EQ(world->intersect_ray({vec3(0, 0.2f, 10), vec3(0, 0.2f, -10)})->collider, body);
  EXPECT_TRUE(body->shape_nodes().isEmpty());

  body->set_own_shape(Shape::box(vec3(2)));
  EXPECT_NEAR(hit_z(0), 2.0f, 0.01f);

  // A shape node beside it at x = 10 (x 4 in the body's frame: 40 in the world).
  auto* extra = new CollisionShape(Shape::box(vec3(1)));
  extra->set_position(vec3(10, 0, 0));
  body->add_child(extra);
  EXPECT_NEAR(hit_z(40), 1.0f, 0.01f);
  EXPECT_NEAR(hit_z(0), 2.0f, 0.01f);

  body->set_own_shape(Shape());
  EXPECT_EQ(hit_z(0), -100.0f);
  EXPECT_NEAR(hit_z(40), 1.0f, 0.01f);
}

// Bodies waiting for their build or filter are held by plain pointers: one freed
// before the flush is passed over, and the ones queued beside it still arrive.
TEST_F(PhysicsTest, BodiesFreedWhileWaitingForTheFlushArePassedOver) {
  auto* gone = body_with<StaticBody>(Shape::box(vec3(1)), vec3(0));
  auto* kept = body_with<StaticBody>(Shape::box(vec3(1)), vec3(3, 0, 0));
  auto* layered = body_with<RigidBody>(Shape::box(vec3(1)), vec3(6, 0, 0));
  world->flush();
  gone->set_scale(vec3(2));  // waits for a rebuild
  layered->set_collision_layer(4);  // waits for its filter
  delete gone;
  delete layered;
  kept->set_position(vec3(3, 1, 0));
  world->flush();
  steps(2);
  RayQuery at_kept;
  at_kept.from = vec3(3, 20, 0);
  at_kept.to = vec3(3, -5, 0);
  ASSERT_TRUE(world->intersect_ray(at_kept));
  EXPECT_EQ(world->intersect_ray(at_kept)->collider, kept);
  RayQuery at_gone = at_kept;
  at_gone.from = vec3(0, 20, 0);
  at_gone.to = vec3(0, -5, 0);
  EXPECT_FALSE(world->intersect_ray(at_gone));
}

// Bodies leaving in any order, one moving to another world while queued,
// leave the world knowing exactly the ones still in it.
TEST_F(PhysicsTest, BodiesLeavingInAnyOrderLeaveTheOthersInTheWorld) {
  std::vector<RigidBody*> bodies;
  for (int i = 0; i < 5; ++i) bodies.push_back(body_with<RigidBody>(Shape::box(vec3(1)), vec3(float(i) * 3, 0, 0)));
  world->flush();
  delete bodies[0];
  delete bodies[4];
  bodies[2]->set_collision_layer(2);  // queued for its filter, then moved away
  auto* other_root = add(new Node3D("Other"));
  PhysicsWorld* other = PhysicsWorld::attach(other_root);
  bodies[2]->reparent(other_root);
  world->flush();
  other->flush();
  world->set_gravity(vec3(0, 0, 0));
  other->set_gravity(vec3(0, 0, 0));
  // Only the bodies still in this world take its new gravity.
  world->set_gravity(vec3(0, 20, 0));
  steps(10);
  EXPECT_GT(bodies[1]->global_position().y, 0.2f);
  EXPECT_GT(bodies[3]->global_position().y, 0.2f);
  EXPECT_NEAR(bodies[2]->global_position().y, 0.0f, 0.01f);
  EXPECT_EQ(bodies[2]->physics_world(), other);
  delete other_root;
  delete bodies[1];
  const float before = bodies[3]->global_position().y;
  world->set_gravity(vec3(0, 40, 0));
  steps(2);
  EXPECT_GT(bodies[3]->global_position().y, before + 0.05f);
}

// A listener of one body's move may free other moving bodies while the world
// is still writing poses back, also ones the write-back has not reached yet:
// they are skipped, and every body left takes its pose.
TEST_F(PhysicsTest, BodiesFreedDuringTheWriteBackAreSkipped) {
  world->set_gravity(vec3(0));
  std::vector<QPointer<RigidBody>> bodies;
  for (int i = 0; i < 24; ++i) {
    auto* b = body_with<RigidBody>(Shape::box(vec3(1)), vec3(float(i) * 3, 0, 0));
    b->set_can_sleep(false);
    bodies.push_back(b);
  }
  steps(1);
  for (auto& b : bodies) b->set_linear_velocity(vec3(0, 6, 0));
  bool freed = false;
  const auto free_the_odd_ones = [&](RigidBody* mover) {
    if (freed) return;
    freed = true;
    for (size_t i = 1; i < bodies.size(); i += 2) {
      if (bodies[i] != mover) delete bodies[i].data();
    }
  };
  for (auto& b : bodies) {
    RigidBody* mover = b;
    QObject::connect(b, &Node3D::transform_changed, b, [&free_the_odd_ones, mover] { free_the_odd_ones(mover); });
  }
  steps(1);
  ASSERT_TRUE(freed);
  for (auto& b : bodies) {
    if (b) QObject::disconnect(b, &Node3D::transform_changed, nullptr, nullptr);
  }
  int left = 0;
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (!bodies[i]) continue;
    ++left;
    EXPECT_GT(bodies[i]->global_position().y, 0.05f) << i;
    EXPECT_NEAR(bodies[i]->global_position().x, float(i) * 3, 1e-4f) << i;
  }
  EXPECT_GE(left, 12);
  EXPECT_LE(left, 13);
  const float before = bodies[0]->global_position().y;
  steps(2);
  EXPECT_GT(bodies[0]->global_position().y, before + 0.1f);
}

// Unmoving bodies of one shape at one scale share one Bullet shape; a body that
// is rescaled gets its own and leaves the others' size alone.
TEST_F(PhysicsTest, StaticBodiesOfOneShapeAndScaleShareItUntilOneChanges) {
  auto* a = body_with<StaticBody>(Shape::box(vec3(2)), vec3(0, 0, 0));
  auto* b = body_with<StaticBody>(Shape::box(vec3(2)), vec3(10, 0, 0));
  auto* moving = body_with<RigidBody>(Shape::box(vec3(2)), vec3(20, 0, 0));
  world->flush();
  ASSERT_NE(shape_of(a), nullptr);
  EXPECT_EQ(shape_of(a), shape_of(b));
  EXPECT_NE(shape_of(a), shape_of(moving));

  b->set_scale(vec3(2));
  auto top_at = [&](float x) {
    RayQuery q;
    q.from = vec3(x, 10, 0);
    q.to = vec3(x, -10, 0);
    const auto hit = world->intersect_ray(q);
    return hit ? hit->position.y : -100.0f;
  };
  EXPECT_NEAR(top_at(10), 2.0f, 0.01f);
  EXPECT_NEAR(top_at(0), 1.0f, 0.01f);
  EXPECT_NE(shape_of(a), shape_of(b));
  delete a;
  EXPECT_NEAR(top_at(10), 2.0f, 0.01f) << "a freed body takes no shape another still uses";
}

TEST_F(PhysicsTest, ShapesAreValuesAndBadMeshesAreRefused) {
  Shape a = Shape::box(vec3(1, 2, 3));
  Shape b = a;
  b.set_size(vec3(5));
  EXPECT_EQ(a.size(), vec3(1, 2, 3));
  EXPECT_EQ(a.margin(), 0.002f);
  auto* node = new CollisionShape(a);
  Shape c = node->shape();
  c.set_size(vec3(9));
  EXPECT_EQ(node->shape().size(), vec3(1, 2, 3));
  delete node;

  const std::vector<vec3> v = {vec3(0), vec3(1, 0, 0), vec3(0, 0, 1)};
  EXPECT_TRUE(Shape::triangle_mesh(v, {0, 1, 2}).is_valid());
  EXPECT_FALSE(Shape::triangle_mesh(v, {0, 1, 3}).is_valid());  // index outside the vertices
  EXPECT_FALSE(Shape::triangle_mesh(v, {0, 1}).is_valid());     // not a triple
  EXPECT_FALSE(Shape::convex_hull({}).is_valid());

  // From a mesh: the triangles of every triangle surface, line surfaces left out.
  Mesh::Surface tris;
  tris.positions = v;
  tris.indices = {0, 1, 2};
  Mesh::Surface more;
  more.positions = {vec3(0, 1, 0), vec3(1, 1, 0), vec3(0, 1, 1)};
  Mesh::Surface lines;
  lines.primitive = Mesh::Primitive::Lines;
  lines.positions = {vec3(5), vec3(6)};
  const MeshPtr mesh = Mesh::create({tris, more, lines});
  const Shape from_mesh = Shape::triangle_mesh(*mesh);
  EXPECT_EQ(from_mesh.points().size(), 6u);
  EXPECT_EQ(from_mesh.indices(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Shape::convex_hull(*mesh).points().size(), 6u);

  // Inner points are dropped from a hull.
  std::vector<vec3> cloud;
  for (int i = 0; i < 8; ++i) cloud.push_back(vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
  for (int i = 0; i < 50; ++i) cloud.push_back(vec3(std::sin(float(i)), std::cos(float(i)), 0.0f) * 0.5f);
  EXPECT_EQ(Shape::convex_hull(cloud).points().size(), 8u);
}

TEST_F(PhysicsTest, HullAndTriangleMeshCollideAtTheirNodeScale) {
  // A unit wedge-like hull scaled 2 × 1 × 2 and a ground of two triangles scaled 10.
  const std::vector<vec3> tri = {vec3(-1, 0, -1), vec3(1, 0, -1), vec3(1, 0, 1), vec3(-1, 0, 1)};
  auto* ground = new StaticBody();
  auto* gs = new CollisionShape(Shape::triangle_mesh(tri, {0, 2, 1, 0, 3, 2}));
  gs->set_scale(vec3(10, 1, 10));
  ground->add_child(gs);
  add(ground);
  const std::vector<vec3> cube = {vec3(-.5f, -.5f, -.5f), vec3(.5f, -.5f, -.5f), vec3(.5f, -.5f, .5f),
                                  vec3(-.5f, -.5f, .5f),  vec3(-.5f, .5f, -.5f), vec3(.5f, .5f, -.5f),
                                  vec3(.5f, .5f, .5f),    vec3(-.5f, .5f, .5f)};
  auto* hull_body = new RigidBody();
  auto* hs = new CollisionShape(Shape::convex_hull(cube));
  hs->set_scale(vec3(2, 1, 2));
  hull_body->add_child(hs);
  hull_body->set_position(vec3(7, 2, 0));  // inside the scaled ground only
  add(hull_body);
  steps(120);
  EXPECT_NEAR(hull_body->global_position().y, 0.5f, 0.02f);
  RayQuery q;
  q.from = vec3(7.9f, 5, 0);
  q.to = vec3(7.9f, -5, 0);
  const auto hit = world->intersect_ray(q);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, hull_body);
  EXPECT_NEAR(hit->position.y, 1.0f, 0.03f);
}

TEST_F(PhysicsTest, ABurstOfPiledStaticBodiesStaysQueryableMovableAndRemovable) {
  // Far more than arrive one at a time, all on one spot: they go in as one batch.
  std::vector<StaticBody*> pile;
  for (int i = 0; i < 300; ++i) pile.push_back(body_with<StaticBody>(Shape::box(vec3(4)), vec3(0, -2, 0)));
  auto* box = body_with<RigidBody>(Shape::box(vec3(1)), vec3(0.2f, 3, 0.1f));
  zvtest::pump_frames(150);
  EXPECT_NEAR(box->global_position().y, 0.5f, 0.02f) << "rests on the pile's top";

  RayQuery down;
  down.from = vec3(1, 10, 1);
  down.to = vec3(1, -10, 1);
  auto hit = world->intersect_ray(down);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->position.y, 0.0f, 1e-3f);

  // One moved away still answers where it went; the others keep answering where they are.
  pile[7]->set_position(vec3(50, -2, 0));
  RayQuery moved = down;
  moved.from = vec3(50, 10, 0);
  moved.to = vec3(50, -10, 0);
  hit = world->intersect_ray(moved);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, pile[7]);
  for (StaticBody* b : pile) delete b;
  EXPECT_FALSE(world->intersect_ray(down));
  zvtest::pump_frames(60);
  EXPECT_LT(box->global_position().y, 0.0f) << "falls once the pile is gone";
}
