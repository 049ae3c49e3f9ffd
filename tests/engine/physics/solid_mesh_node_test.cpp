/*
 * Places box-shaped solid nodes in a physics world and checks what rays, rigid bodies, sliding
 * characters and areas report about them. Tests change a node's place, scale, shape, filter or
 * tree membership and ask again, expecting the answer to follow and to name the node itself. Ray
 * checks query the world right after a change, while contacts and overlaps need simulation steps
 * first. Later tests pack many blocks close together, where a hit on one must not be credited to a
 * neighbour.
 */
#include "physics_fixture.h"

#include "engine/physics/solid_mesh_node.h"

using namespace engine;

namespace {

// Casts straight down at z = 0 from y = 20 to y = -20, so the y of a hit is the height of the
// topmost surface at x. A block that does not cross z = 0 is missed whatever x is.
std::optional<RayHit> down_at(PhysicsWorld* w, float x, bool pickable_only = false, uint32_t mask = 0xFFFFFFFFu) {
  RayQuery q;
  q.from = vec3(x, 20, 0);
  q.to = vec3(x, -20, 0);
  q.pickable_only = pickable_only;
  q.collision_mask = mask;
  return w->intersect_ray(q);
}

}  // namespace

class SolidMeshTest : public PhysicsTest {
protected:
  // A unit box scaled by the node, as block nodes are built.
  SolidMeshNode* solid(const vec3& size, const vec3& pos, Node* parent = nullptr) {
    // The shape stays a unit box and the scale gives the size, so size is the full extent: vec3(4,
    // 1, 2) reaches 2 to each side in x.
    auto* s = new SolidMeshNode("Solid");
    s->set_collision_shape(Shape::box(vec3(1)));
    s->set_scale(size);
    s->set_position(pos);
    return add(s, parent);
  }
};

TEST_F(SolidMeshTest, ARayNamesTheNodeAndFollowsWhatItPushes) {
  // Spans x from -2 to 2 with its top at 0.5 + 0.5 = 1, so a ray at 1.9 hits and one at 2.1
  // misses.
  SolidMeshNode* s = solid(vec3(4, 1, 2), vec3(0, 0.5f, 0));
  std::optional<RayHit> hit = down_at(world, 1.9f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node, s);
  // For this kind of node the hit fills node and leaves collider null, so callers have to read
  // node to learn what was struck.
  EXPECT_EQ(hit->collider, nullptr);
  EXPECT_NEAR(hit->position.y, 1.0f, 0.01f);
  EXPECT_FALSE(down_at(world, 2.1f));

  s->set_position(vec3(0, 3, 0));
  EXPECT_NEAR(down_at(world, 1.9f)->position.y, 3.5f, 0.01f);
  // A parent's move reaches it too.
  auto* holder = add(new Node3D("Holder"));
  s->reparent(holder);
  // Holder 1 + own 3 + half height 0.5 gives a top at 4.5. The node's own position is not touched
  // here, so the parent's move alone must reach the collider.
  holder->set_position(vec3(0, 1, 0));
  EXPECT_NEAR(down_at(world, 1.9f)->position.y, 4.5f, 0.01f);
  // A new scale builds the collider again.
  s->set_scale(vec3(1));
  // At scale 1 the box ends at x = 0.5, so 1.9 now misses and 0.4 still hits. The top stays at 4.5
  // because the height was 1 before as well.
  EXPECT_FALSE(down_at(world, 1.9f));
  EXPECT_NEAR(down_at(world, 0.4f)->position.y, 4.5f, 0.01f);
  s->set_collision_shape(Shape::sphere(0.5f));
  EXPECT_NEAR(down_at(world, 0.0f)->position.y, 4.5f, 0.01f);
  // Away from the centre a sphere is lower than the box was: at x = 0.4 the surface is at 4 +
  // sqrt(0.09) = 4.3, which tells the new shape from the old one.
  EXPECT_NEAR(down_at(world, 0.4f)->position.y, 4.0f + std::sqrt(0.25f - 0.16f), 0.01f);
}

// Blocks of one shape share it: a new shape on one leaves the others as they were.
TEST_F(SolidMeshTest, ANewShapeOnOneNodeLeavesItsLikesAlone) {
  SolidMeshNode* a = solid(vec3(1), vec3(0, 0.5f, 0));
  SolidMeshNode* b = solid(vec3(1), vec3(3, 0.5f, 0));
  a->set_collision_shape(Shape::sphere(0.25f));
  EXPECT_EQ(a->collision_shape(), Shape::sphere(0.25f));
  EXPECT_EQ(b->collision_shape(), Shape::box(vec3(1)));
  // Only a full box reaches x = 3.45, as b ends at 3.5. Had b taken the small sphere as well, it
  // would end at 3.25 and the ray would miss.
  EXPECT_NEAR(down_at(world, 3.45f)->position.y, 1.0f, 0.01f);
  // The sphere on a ends at 0.25, while its former box would have reached 0.5 and been hit here.
  EXPECT_FALSE(down_at(world, 0.3f));
  EXPECT_EQ(SolidMeshNode().collision_shape().type(), Shape::Type::None);
}

TEST_F(SolidMeshTest, FilterPickingAndTheTreeDecideWhetherItIsHit) {
  SolidMeshNode* s = solid(vec3(2), vec3(0));
  // Rows run in order on the same node. Each sets layer, mask and pickable afresh, but tree
  // membership carries over, so "back in" has to follow "out of the tree" to test the return.
  struct Case {
    const char* what;
    uint32_t layer, mask;
    bool pickable, in_tree, pickable_only;
    uint32_t ray_mask;
    bool hit;
  } cases[] = {
      {"plain", 1, 1, true, true, false, 1, true},
      {"layer off", 0, 0, true, true, false, 0xFFFFFFFFu, false},
      {"layer outside the ray's mask", 4, 1, true, true, false, 3, false},
      {"layer inside the ray's mask", 4, 1, true, true, false, 4, true},
      {"not pickable, any ray", 1, 1, false, true, false, 1, true},
      {"not pickable, picking ray", 1, 1, false, true, true, 1, false},
      {"out of the tree", 1, 1, true, false, false, 1, false},
      {"back in", 1, 1, true, true, true, 1, true},
  };
  for (const Case& c : cases) {
    s->set_collision_layer(c.layer);
    s->set_collision_mask(c.mask);
    s->set_ray_pickable(c.pickable);
    // Removing the child does not delete it, so the same node can be added again by a later row.
    // The is_inside_tree checks keep a row from removing or adding it twice.
    if (!c.in_tree && s->is_inside_tree()) root->remove_child(s);
    if (c.in_tree && !s->is_inside_tree()) root->add_child(s);
    const std::optional<RayHit> hit = down_at(world, 0.0f, c.pickable_only, c.ray_mask);
    EXPECT_EQ(bool(hit), c.hit) << c.what;
    if (hit) EXPECT_EQ(hit->node, s) << c.what;
  }
}

TEST_F(SolidMeshTest, BodiesRestOnItAndCharactersAndAreasNameIt) {
  SolidMeshNode* ground = solid(vec3(40, 1, 40), vec3(0, -0.5f, 0));
  // The ground's top is at y = 0, so a unit box at rest has its centre at 0.5.
  auto* box = body_with<RigidBody>(Shape::box(vec3(1)), vec3(0.3f, 3, 0));
  steps(150);
  EXPECT_NEAR(box->global_position().y, 0.5f, 0.01f);
  EXPECT_LT(glm::length(box->linear_velocity()), 0.05f);

  SolidMeshNode* wall = solid(vec3(1, 4, 40), vec3(2.5f, 2, 0));
  // Half of 1.8 plus 0.03 is 0.93, so the capsule starts above the floor by just the safe margin
  // set below. At z = 5 it passes well clear of the box resting near z = 0.
  auto* c = body_with<CharacterBody>(Shape::capsule(0.3f, 1.8f), vec3(0, 0.93f, 5));
  c->set_collision_layer(2);
  c->set_collision_mask(1);
  c->set_safe_margin(0.03f);
  bool met_wall = false, stood = false;
  for (int i = 0; i < 40; ++i) {
    // Gravity is added by hand: 0.3 more downward speed per tick in the air, none on the floor.
    c->set_velocity(vec3(4, c->is_on_floor() ? 0.0f : c->velocity().y - 0.3f, 0));
    c->move_and_slide(1.0 / 60.0);
    for (const SlideCollision& s : c->slide_collisions()) {
      EXPECT_EQ(s.collider, nullptr);
      met_wall = met_wall || s.node == wall;
      stood = stood || s.node == ground;
    }
  }
  EXPECT_TRUE(met_wall);
  EXPECT_TRUE(stood);
  // The wall's near face is at 2.5 - 0.5 = 2 and the capsule's radius is 0.3, so its centre may
  // not pass 1.7. Unhindered, 40 ticks at speed 4 would carry it to about 2.67.
  EXPECT_LE(c->global_position().x, 2.0f - 0.3f + 1e-3f);

  // This cube spans y from 0.5 to 1.5, inside the wall and above the ground, so the wall is the
  // one body it should list.
  auto* area = body_with<Area>(Shape::box(vec3(1)), vec3(2.5f, 1, 0));
  std::vector<Node*> entered, exited;
  QObject::connect(area, &Area::body_entered, [&](Node* n) { entered.push_back(n); });
  QObject::connect(area, &Area::body_exited, [&](Node* n) { exited.push_back(n); });
  steps(1);
  EXPECT_EQ(entered, std::vector<Node*>{wall});
  EXPECT_EQ(area->overlapping_bodies(), QList<Node*>{wall});
  // With layer and mask both cleared the wall still stands there, yet the area must report it as
  // having left.
  wall->set_collision_layer(0);
  wall->set_collision_mask(0);
  steps(1);
  EXPECT_EQ(exited, std::vector<Node*>{wall});
}

TEST_F(SolidMeshTest, ANodeOutlivingItsWorldOrLeavingBeforeTheFlushIsSafe) {
  // Gone before the world ever built it: the id handed out next is clean.
  SolidMeshNode* first = solid(vec3(1), vec3(0, 0, 0));
  delete first;
  SolidMeshNode* second = solid(vec3(1), vec3(3, 0, 0));
  EXPECT_FALSE(down_at(world, 0.0f));
  EXPECT_EQ(down_at(world, 3.0f)->node, second);

  delete world;
  // Clears the fixture's pointer so that nothing later reaches the destroyed world through it.
  world = nullptr;
  // The node is still in the tree but has no world. Its setters, its removal and its destructor
  // below must all cope with that.
  EXPECT_EQ(second->physics_world(), nullptr);
  second->set_position(vec3(1, 0, 0));
  second->set_collision_layer(2);
  root->remove_child(second);
  delete second;
}

// Unmoving blocks near one another share Bullet objects: each hit must still
// name its own block while the others come and go, move, change filter or shape.
TEST_F(SolidMeshTest, BlocksPackedTogetherAreEachNamedThroughChanges) {
  // 16 x 16 small blocks in one stretch: more than one shared object holds them.
  constexpr int SIDE = 16;
  // Index i is column i % 16 along x and row i / 16 along z, so block 17 sits at x = 0.25, z =
  // 0.25. Blocks 0.2 wide at a pitch of 0.25 leave gaps of 0.05.
  std::vector<SolidMeshNode*> grid;
  for (int i = 0; i < SIDE * SIDE; ++i)
    grid.push_back(solid(vec3(0.2f), vec3(0.25f * float(i % SIDE), 0.1f, 0.25f * float(i / SIDE))));
  const auto down = [&](int i) {
    RayQuery q;
    q.from = vec3(0.25f * float(i % SIDE), 5, 0.25f * float(i / SIDE));
    q.to = q.from - vec3(0, 10, 0);
    return world->intersect_ray(q);
  };
  // Casts one ray per slot. A null slot means nothing may be hit there, and a filled one must be
  // named by its own ray, with its top 0.1 above its centre.
  const auto check = [&](const char* when) {
    for (int i = 0; i < SIDE * SIDE; ++i) {
      const std::optional<RayHit> hit = down(i);
      if (!grid[size_t(i)]) {
        EXPECT_FALSE(hit) << when << " " << i;
        continue;
      }
      ASSERT_TRUE(hit) << when << " " << i;
      EXPECT_EQ(hit->node, grid[size_t(i)]) << when << " " << i;
      EXPECT_NEAR(hit->position.y, grid[size_t(i)]->position().y + 0.1f, 0.01f) << when << " " << i;
    }
  };
  check("built");
  // Gone in an order that moves the others about inside what holds them.
  for (int i = 0; i < SIDE * SIDE; i += 3) {
    delete grid[size_t(i)];
    grid[size_t(i)] = nullptr;
  }
  check("some freed");
  // Visits 1, 8, 15, 22 and so on, skipping slots already freed: 1 is raised, 8 is switched off,
  // 15 was deleted above as a multiple of 3.
  for (int i = 1; i < SIDE * SIDE; i += 7) {
    if (!grid[size_t(i)]) continue;
    if (i % 2) {
      grid[size_t(i)]->set_position(grid[size_t(i)]->position() + vec3(0, 1, 0));
    } else {
      grid[size_t(i)]->set_collision_layer(0);
      grid[size_t(i)]->set_collision_mask(0);
      // The node lives on in the tree. The slot is emptied because check reads null as "no hit
      // expected".
      grid[size_t(i)] = nullptr;
    }
  }
  check("moved and switched off");
  grid[1]->set_scale(vec3(0.1f));
  // Block 1 was raised to y = 1.1, so at half size its top is at 1.15. The old scale is put back
  // afterwards because check counts on a half height of 0.1.
  EXPECT_NEAR(down(1)->position.y, grid[1]->position().y + 0.05f, 0.01f);
  EXPECT_EQ(down(1)->node, grid[1]);
  grid[1]->set_scale(vec3(0.2f));
  // Plain rays ignore this flag, so check must still find block 2. The picking ray at x = 0.5 goes
  // through that same block and must miss.
  grid[2]->set_ray_pickable(false);
  check("resized back, one not pickable");
  RayQuery picking;
  picking.from = vec3(0.5f, 5, 0);
  picking.to = vec3(0.5f, -5, 0);
  picking.pickable_only = true;
  EXPECT_FALSE(world->intersect_ray(picking));
}

// Contacts, slides and overlaps reach the block of a shared object they touch,
// and a block taken away stops holding up what rested on it.
TEST_F(SolidMeshTest, ContactsSlidesAndOverlapsFindTheirBlockAmongNeighbours) {
  solid(vec3(40, 1, 40), vec3(0, -0.5f, 0));
  SolidMeshNode* shelf[3];
  // The shelves' tops are at 2.1 + 0.1 = 2.2, so a box with half size 0.25 rests on the middle one
  // at 2.45.
  for (int i = 0; i < 3; ++i) shelf[i] = solid(vec3(1, 0.2f, 1), vec3(float(i), 2.1f, 0.5f));
  auto* box = body_with<RigidBody>(Shape::box(vec3(0.5f)), vec3(1, 3, 0.5f));
  steps(120);
  EXPECT_NEAR(box->global_position().y, 2.45f, 0.02f);
  // The gap left runs from x = 0.5 to 1.5, wide enough for the box to fall between the two
  // remaining shelves and rest on the ground at 0.25.
  delete shelf[1];
  steps(120);
  EXPECT_NEAR(box->global_position().y, 0.25f, 0.02f);

  // A wall of blocks side by side: the character names the one it walks into.
  SolidMeshNode* wall[3];
  for (int i = 0; i < 3; ++i) wall[i] = solid(vec3(0.5f, 2, 0.5f), vec3(5.5f, 1, 0.25f + 0.5f * float(i)));
  // At z = 0.75 with radius 0.2 the capsule covers 0.55 to 0.95, within the middle block's 0.5 to
  // 1.0, so it should touch neither neighbour.
  auto* c = body_with<CharacterBody>(Shape::capsule(0.2f, 1.0f), vec3(4.5f, 0.53f, 0.75f));
  c->set_collision_layer(2);
  c->set_collision_mask(1);
  std::vector<Node*> met;
  for (int i = 0; i < 30; ++i) {
    c->set_velocity(vec3(3, 0, 0));
    c->move_and_slide(1.0 / 60.0);
    // Only normals lying mostly along x count, which keeps contacts with the ground out of the
    // list.
    for (const SlideCollision& s : c->slide_collisions())
      if (std::abs(s.normal.x) > 0.9f) met.push_back(s.node);
  }
  ASSERT_FALSE(met.empty());
  for (Node* n : met) EXPECT_EQ(n, wall[1]);

  // Covers z from 1.15 to 1.35, inside the last block's 1.0 to 1.5. The later move to z = 0.25
  // must swap that block for the first one.
  auto* area = body_with<Area>(Shape::box(vec3(0.2f)), vec3(5.5f, 1, 1.25f));
  steps(1);
  EXPECT_EQ(area->overlapping_bodies(), QList<Node*>{wall[2]});
  area->set_position(vec3(5.5f, 1, 0.25f));
  steps(1);
  EXPECT_EQ(area->overlapping_bodies(), QList<Node*>{wall[0]});
}

// A block held with its neighbours and one moved since (held alone) touch a
// body with the same surface: it slides and comes to rest the same on both.
TEST_F(SolidMeshTest, ABlockHeldAloneOrWithOthersTouchesTheSame) {
  solid(vec3(6, 1, 6), vec3(0, -0.5f, 0));
  solid(vec3(6, 1, 6), vec3(0, -0.5f, 6));
  SolidMeshNode* moved = solid(vec3(6, 1, 6), vec3(20, -3.5f, 0));
  // Builds the third block at its low starting place, so the move that follows is a change to a
  // block already held by the world and not part of its set-up.
  world->flush();
  moved->set_position(vec3(20, -0.5f, 0));
  RigidBody* boxes[2];
  for (int i = 0; i < 2; ++i) {
    boxes[i] = body_with<RigidBody>(Shape::box(vec3(0.5f)), vec3(i ? 20.0f : 0.0f, 0.75f, 0));
    boxes[i]->set_linear_velocity(vec3(3, 0, 0));
  }
  steps(90);
  EXPECT_NEAR(boxes[0]->global_position().y, 0.25f, 0.01f);
  EXPECT_NEAR(boxes[1]->global_position().y, 0.25f, 0.01f);
  // Shows that the box really slid. Otherwise two boxes that never moved would satisfy the
  // comparison below.
  EXPECT_GT(boxes[0]->global_position().x, 0.1f);
  EXPECT_NEAR(boxes[1]->global_position().x - 20.0f, boxes[0]->global_position().x, 1e-3f);
}
