/*
 * Follows blocks between their two states: anchored, where the block's own static collision holds
 * it, and physical, where a separate rigid body moves it and the block copies the result. Welds
 * put several blocks on one shared body, and a weld node keeps such a weld alive for the blocks
 * that its record names. The last tests check that loose wedges and sculptures rest on the shape
 * they show, also while a bake is pending. Blocks are built from records by WorldBuilder into a
 * small world with its own physics, then frames are pumped and heights compared.
 */
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/solid_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "support/test_util.h"
#include "world/block_physics.h"
#include "world/block_shapes.h"
#include "world/weld_host.h"
#include "world/weld_node.h"
#include "world/world_builder.h"

#include <QHash>
#include <gtest/gtest.h>

using engine::MeshNode;
using engine::Node3D;
using engine::RigidBody;
using engine::vec3;

namespace {

// A game world that answers the weld node's lookups from a table.
class TestWorld : public Node3D, public WeldHost {
public:
  // The physics world belongs to this node, so each test simulates its own blocks; the ray test
  // finds it again from here.
  TestWorld() : Node3D(QStringLiteral("World")) { engine::PhysicsWorld::attach(this); }
  // Looks at direct children only, in order, and returns null for an unknown id. The first child
  // with the id decides: if it is no mesh block, the result is null too.
  MeshNode* get_block_by_id(const QString& id) const override {
    for (engine::Node* c : children()) {
      if (c->get_meta("id").toString() == id) return qobject_cast<MeshNode*>(c);
    }
    return nullptr;
  }
  // An id that is not in the table gives an empty list.
  QStringList get_entity_member_ids(const QString& id) const override { return models.value(id); }
  QHash<QString, QStringList> models;
};

class BlockPhysicsTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = new TestWorld();
    zvtest::tree().root()->add_child(world);
  }
  void TearDown() override {
    // Deletion is deferred, so a frame has to pass before the world is gone and the next test
    // starts.
    world->queue_free();
    zvtest::pump_frames(1);
  }
  // Goes through the same record path as a loaded block. With anchored false the block already has
  // its rigid body on return, without a call to set_anchored.
  MeshNode* block(const QString& id, const vec3& pos, const vec3& size = vec3(1.0f), const QString& type = "Cube",
                  bool anchored = true) {
    return WorldBuilder::build_block(world, {{"Id", id},           {"Type", type},       {"X", pos.x},
                                             {"Y", pos.y},         {"Z", pos.z},         {"SizeX", size.x},
                                             {"SizeY", size.y},    {"SizeZ", size.z},    {"Anchored", anchored}});
  }
  // A game block holds its unmoving collision itself.
  static engine::SolidMeshNode* static_body(MeshNode* b) { return qobject_cast<engine::SolidMeshNode*>(b); }
  static bool static_on(MeshNode* b) { return static_body(b)->collision_layer() == 1u; }
  static int bodies_under(MeshNode* b) {
    int n = 0;
    // A body queued for deletion stays a child until the frame ends, so it must not be counted.
    for (engine::Node* c : b->children()) n += qobject_cast<RigidBody*>(c) && !c->is_queued_for_deletion() ? 1 : 0;
    return n;
  }
  TestWorld* world = nullptr;
};

}  // namespace

TEST_F(BlockPhysicsTest, MakingPhysicalTwiceGivesOneBodyAndAnchoringKeepsTheRestingPlace) {
  MeshNode* b = block("a", vec3(0, 3, 0), vec3(2, 1, 1));
  // The return value is the state after the call, not whether something changed.
  EXPECT_FALSE(BlockPhysics::set_anchored(b, false));
  // The second call has to find the body of the first; a second body would drive the same block.
  EXPECT_FALSE(BlockPhysics::set_anchored(b, false));
  EXPECT_EQ(bodies_under(b), 1);
  RigidBody* body = BlockPhysics::driving_body(b);
  ASSERT_TRUE(body);
  // The body is a child of the block that it moves. Being top level, it ignores the parent's
  // transform, or each move of the block would move the body again.
  EXPECT_TRUE(body->is_top_level());
  EXPECT_TRUE(body->is_continuous_cd());
  // Mass is the volume: 2 × 1 × 1.
  EXPECT_FLOAT_EQ(body->mass(), 2.0f);
  // The static collision sits in the same place as the body, which would collide with it if it
  // stayed on.
  EXPECT_FALSE(static_on(b));
  EXPECT_EQ(static_body(b)->collision_mask(), 0u);
  ASSERT_EQ(body->shape_nodes().size(), 1);
  // The shape has the size in world units, as the body does not inherit the block's scale.
  EXPECT_EQ(body->shape_nodes()[0]->shape().size(), vec3(2, 1, 1));

  zvtest::pump_frames(20);
  EXPECT_LT(b->position().y, 2.9f);  // falling
  EXPECT_TRUE(BlockPhysics::set_anchored(b, true));
  // Read after anchoring: the block must stay where it had fallen to, not go back to where it
  // began.
  const vec3 at = b->position();
  zvtest::pump_frames(3);
  EXPECT_EQ(b->position(), at);
  // The size lives in the scale, so following the body must not reset it to 1.
  EXPECT_NEAR(b->scale().x, 2.0f, 1e-5);
  EXPECT_TRUE(static_on(b));
  EXPECT_EQ(static_body(b)->collision_mask(), 1u);
  EXPECT_FALSE(b->has_meta("physics_body"));
  EXPECT_FALSE(b->has_meta("physics_sync"));
  EXPECT_EQ(bodies_under(b), 0);
  // A null block is reported as anchored.
  EXPECT_TRUE(BlockPhysics::set_anchored(nullptr, false));
}

TEST_F(BlockPhysicsTest, DroppedBlockComesToRestOnAnAnchoredOne) {
  block("floor", vec3(0, 0, 0), vec3(8, 1, 8));
  MeshNode* crate = block("crate", vec3(0.3f, 5.5f, -0.2f), vec3(1.0f), "Cube", false);
  ASSERT_TRUE(BlockPhysics::driving_body(crate));
  zvtest::pump_frames(240);
  // The floor's top is at 0.5 and the crate is 1 high, so its centre rests at 1.0.
  EXPECT_NEAR(crate->global_position().y, 1.0f, 0.05f);
  EXPECT_NEAR(crate->global_position().x, 0.3f, 0.05f);
  EXPECT_NEAR(crate->scale().y, 1.0f, 1e-4);
}

// A float ends near 3.4e38, so 1e39 turns into infinity when narrowed, while 1e20 still fits but
// is far too large to simulate. The odd block is built first, so that its effect on the blocks
// added later would show.
TEST_F(BlockPhysicsTest, ABlockBeyondWhatAFloatHoldsBreaksNothingElse) {
  // Finite as doubles, not as floats (or too large for the physics): such a
  // block once made loose crates fall through an anchored plate.
  WorldBuilder::build_block(world, {{"Id", "far"}, {"Type", "Cube"}, {"X", 1e39}, {"Y", 2.0}, {"Z", 20.0},
                                    {"SizeX", 1e20}, {"SizeY", "inf"}, {"SizeZ", 1e39}, {"Anchored", false}});
  block("plate", vec3(0, 0, 0), vec3(64, 1, 64));
  MeshNode* crate = block("crate", vec3(0.0f, 4.0f, 0.0f), vec3(1.0f), "Cube", false);
  zvtest::pump_frames(240);
  EXPECT_NEAR(crate->global_position().y, 1.0f, 0.05f);

  // Straight down through the plate, 10 away from the crate in x and z, so the first hit must be
  // the plate's top at 0.5. This checks that ray queries still work as well as contacts.
  engine::RayQuery q;
  q.from = vec3(10.0f, 20.0f, 10.0f);
  q.to = vec3(10.0f, -20.0f, 10.0f);
  const auto hit = engine::PhysicsWorld::find(world)->intersect_ray(q);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->position.y, 0.5f, 1e-3);
}

TEST_F(BlockPhysicsTest, MassIsTheVolumeClamped) {
  // The volumes are 2000, 0.001 and 6. The first two are held to the limits 1000 and 0.1, the
  // third is used as it is.
  const struct {
    vec3 size;
    float mass;
  } cases[] = {{{20, 10, 10}, 1000.0f}, {{0.1f, 0.1f, 0.1f}, 0.1f}, {{1, 2, 3}, 6.0f}};
  int i = 0;
  for (const auto& c : cases) {
    // The widest block is 20, so steps of 30 keep the blocks apart.
    MeshNode* b = block(QString::number(i), vec3(float(i) * 30.0f, 20, 0), c.size);
    ++i;
    BlockPhysics::set_anchored(b, false);
    EXPECT_FLOAT_EQ(BlockPhysics::driving_body(b)->mass(), c.mass);
  }
  QList<Node3D*> big;
  // Seven blocks of volume 2000 exceed the weld's own limit of 5000 even if each is first held to
  // 1000, as that still sums to 7000.
  for (int j = 0; j < 7; ++j) big << block(QStringLiteral("big%1").arg(j), vec3(float(j) * 25.0f, 50, 50), vec3(20, 10, 10));
  EXPECT_FLOAT_EQ(BlockPhysics::weld_blocks(big)->mass(), 5000.0f);
}

TEST_F(BlockPhysicsTest, WeldOfBoxAndSphereSumsVolumesAndCentresMassBetweenThem) {
  MeshNode* box = block("box", vec3(0, 5, 0), vec3(2, 1, 1), "Cube", false);
  MeshNode* ball = block("ball", vec3(2, 5, 0), vec3(1.0f), "Sphere", false);
  RigidBody* weld = BlockPhysics::weld_blocks({box, ball});
  ASSERT_TRUE(weld);
  EXPECT_EQ(weld->name(), "WeldBody");
  // The weld hangs under the first block of the list.
  EXPECT_EQ(weld->parent_node(), box);
  // The ball counts with its bounding box, 1, not with its true volume of about 0.52: 2 + 1 = 3.
  EXPECT_FLOAT_EQ(weld->mass(), 3.0f);
  EXPECT_FALSE(weld->is_frozen());
  // Unlike the body of a lone block, a weld does not use continuous detection.
  EXPECT_FALSE(weld->is_continuous_cd());
  // This is the plain mean of the two block centres, measured from the box: (0 + 2) / 2 = 1.
  // Weighted by mass it would be 2/3.
  EXPECT_NEAR(glm::distance(weld->center_of_mass(), vec3(1, 0, 0)), 0.0f, 1e-5);
  EXPECT_EQ(weld->shape_nodes().size(), 2);
  // The one body under the box is the weld itself.
  EXPECT_EQ(bodies_under(box), 1);  // the own bodies are gone
  EXPECT_EQ(bodies_under(ball), 0);
  EXPECT_EQ(BlockPhysics::weld_members(weld), (QList<Node3D*>{box, ball}));
  zvtest::pump_frames(10);
  // The members fall together and keep their distance.
  EXPECT_LT(box->global_position().y, 4.95f);
  EXPECT_NEAR(glm::distance(box->global_position(), ball->global_position()), 2.0f, 1e-3);
}

TEST_F(BlockPhysicsTest, AnchoredMemberFreezesTheWeldAndAnchoringOneDissolvesIt) {
  MeshNode* a = block("a", vec3(0, 2, 0));
  MeshNode* b = block("b", vec3(1, 2, 0), vec3(1.0f), "Cube", false);
  RigidBody* weld = BlockPhysics::weld_blocks({a, b});
  // One anchored member is enough to hold the whole weld, so b counts as anchored although it was
  // built loose.
  EXPECT_TRUE(weld->is_frozen());
  EXPECT_TRUE(BlockPhysics::is_anchored(a));
  EXPECT_TRUE(BlockPhysics::is_anchored(b));

  // Any member made physical unfreezes the whole weld.
  BlockPhysics::set_anchored(b, false);
  EXPECT_FALSE(weld->is_frozen());
  EXPECT_FALSE(BlockPhysics::is_anchored(a));

  // Anchoring works the other way round from loosening: the shared body goes, and the other member
  // is left anchored by its own static collision as well.
  BlockPhysics::set_anchored(a, true);
  for (MeshNode* m : {a, b}) {
    EXPECT_TRUE(BlockPhysics::is_anchored(m));
    EXPECT_TRUE(static_on(m));
    EXPECT_FALSE(BlockPhysics::get_weld_body(m));
    EXPECT_FALSE(m->has_meta("physics_body"));
  }
}

TEST_F(BlockPhysicsTest, UnweldLeavesEveryMemberFallingFreely) {
  MeshNode* a = block("a", vec3(0, 4, 0));
  MeshNode* b = block("b", vec3(1, 4, 0));
  BlockPhysics::weld_blocks({a, b});
  // Naming one member takes the whole weld apart. Both blocks were anchored before the weld, yet
  // both come out of it loose.
  BlockPhysics::unweld_blocks({b});
  for (MeshNode* m : {a, b}) {
    EXPECT_FALSE(BlockPhysics::is_anchored(m));
    RigidBody* own = BlockPhysics::driving_body(m);
    ASSERT_TRUE(own);
    // The name tells a block's own body from a shared one, which is called "WeldBody".
    EXPECT_EQ(own->name(), "PhysicsBody");
    EXPECT_FALSE(BlockPhysics::get_weld_body(m));
  }
}

TEST_F(BlockPhysicsTest, CollisionFlagOfOneMemberTouchesOnlyItsShape) {
  MeshNode* a = block("a", vec3(0, 4, 0), vec3(1.0f), "Cube", false);
  MeshNode* b = block("b", vec3(1, 4, 0), vec3(1.0f), "Cube", false);
  RigidBody* weld = BlockPhysics::weld_blocks({a, b});
  // The flag is plain metadata; on an existing body it takes effect through apply_can_collide.
  b->set_meta("can_collide", false);
  BlockPhysics::apply_can_collide(b);
  zvtest::pump_frames(1);
  EXPECT_EQ(weld->shape_nodes().size(), 1);
  // The weld keeps its layer because a still collides; with no colliding member it would be 0, as
  // a later test shows.
  EXPECT_EQ(weld->collision_layer(), 1u);
  EXPECT_EQ(static_body(b)->collision_layer(), 0u);
  EXPECT_EQ(static_body(b)->collision_mask(), 0u);

  // A lone physical block: its own body follows the flag.
  MeshNode* c = block("c", vec3(10, 4, 0), vec3(1.0f), "Cube", false);
  c->set_meta("can_collide", false);
  BlockPhysics::apply_can_collide(c);
  // Here the flag clears the mask of the whole body, as there are no other members to keep
  // colliding.
  EXPECT_EQ(BlockPhysics::driving_body(c)->collision_mask(), 0u);
  // Its switched-off own collision stays off.
  EXPECT_EQ(static_body(c)->collision_layer(), 0u);
}

TEST_F(BlockPhysicsTest, WeldNodeResolvesModelsAndPrefixesAndWeldsAgainAfterAnchoring) {
  MeshNode* a = block("a", vec3(0, 2, 0));
  MeshNode* b = block("b", vec3(1, 2, 0));
  MeshNode* c = block("c", vec3(2, 2, 0));
  world->models.insert("m1", {"a", "b", "c", "nothing"});
  auto* node = new WeldNode();
  world->add_child(node);
  // C0 is trimmed, loses its "E:" prefix and names a model, which expands to its members. C1 names
  // b, which the model already gave, so it is listed once; the id "nothing" has no block and is
  // left out.
  node->setup(world, {{"Id", "w1"}, {"Type", "Weld"}, {"C0", " E:m1 "}, {"C1", "E:b"}});
  RigidBody* weld = node->body();
  ASSERT_TRUE(weld);
  EXPECT_EQ(node->members(), (QList<Node3D*>{a, b, c}));
  // All members were built anchored, so the weld starts out frozen.
  EXPECT_TRUE(weld->is_frozen());

  // Anchoring a member dissolves the weld; the node welds them again, frozen.
  BlockPhysics::set_anchored(b, true);
  EXPECT_FALSE(BlockPhysics::get_weld_body(a));
  // The new weld is not made inside set_anchored but in a later frame, which is why a has no weld
  // just above.
  zvtest::pump_frames(2);
  RigidBody* again = BlockPhysics::get_weld_body(a);
  ASSERT_TRUE(again);
  // The old body may be gone by now, so its address is compared and nothing more.
  EXPECT_NE(again, weld);
  EXPECT_TRUE(again->is_frozen());
  EXPECT_EQ(BlockPhysics::get_weld_body(c), again);

  // A second node over the same blocks shares the body.
  auto* twin = new WeldNode();
  world->add_child(twin);
  // a and c are just part of the existing weld, yet the node takes that body instead of tearing a
  // and c out of it.
  twin->setup(world, {{"C0", "a"}, {"C1", "c"}});
  EXPECT_EQ(twin->body(), again);

  // Leaving the scene unwelds.
  world->remove_child(node);
  // Once removed, the node no longer belongs to the world, so the test deletes it. The weld ends
  // here although the twin node is still in the scene.
  delete node;
  EXPECT_FALSE(BlockPhysics::get_weld_body(a));
  // As with unweld_blocks, the blocks are left loose, not put back to anchored.
  EXPECT_FALSE(BlockPhysics::is_anchored(a));
}

TEST_F(BlockPhysicsTest, WeldNodeWaitsForTwoBlocks) {
  auto* node = new WeldNode();
  world->add_child(node);
  // Neither operand gives a block: a does not exist yet, and "S:script" names something else. The
  // node must cope with that and stay without a body.
  node->setup(world, {{"C0", "a"}, {"C1", "S:script"}});
  EXPECT_FALSE(node->body());
  MeshNode* a = block("a", vec3(0, 2, 0));
  block("b", vec3(1, 2, 0));
  // apply reads the operands again, which lets the node pick up blocks created after its setup.
  node->apply({{"C0", "a"}, {"C1", "b"}});
  EXPECT_TRUE(node->body());
  EXPECT_EQ(BlockPhysics::get_weld_body(a), node->body());
}

TEST_F(BlockPhysicsTest, ShapesFollowTheWorldSizePerKind) {
  MeshNode* ball = block("ball", vec3(0, 10, 0), vec3(1, 3, 2), "Sphere");
  MeshNode* can = block("can", vec3(5, 10, 0), vec3(1, 3, 2), "Cylinder");
  MeshNode* ramp = block("ramp", vec3(10, 10, 0), vec3(1, 3, 2), "Wedge");
  for (MeshNode* b : {ball, can, ramp}) BlockPhysics::set_anchored(b, false);
  const engine::CollisionShape* s_ball = BlockPhysics::driving_body(ball)->shape_nodes()[0];
  const engine::CollisionShape* s_can = BlockPhysics::driving_body(can)->shape_nodes()[0];
  const engine::CollisionShape* s_ramp = BlockPhysics::driving_body(ramp)->shape_nodes()[0];
  // A ball takes half the largest side, 3 / 2. A cylinder takes half the larger of x and z, 2 / 2,
  // and its full height from y.
  EXPECT_FLOAT_EQ(s_ball->shape().radius(), 1.5f);
  EXPECT_FLOAT_EQ(s_can->shape().radius(), 1.0f);
  EXPECT_FLOAT_EQ(s_can->shape().height(), 3.0f);
  EXPECT_EQ(s_ramp->shape().type(), engine::Shape::Type::ConvexHull);
  // The hull is made at unit size and stretched by the shape node, unlike the box, whose shape
  // holds the world size itself.
  EXPECT_LT(glm::distance(s_ramp->scale(), vec3(1, 3, 2)), 1e-5f);
  // Mass is taken from the bounding box, 1 × 3 × 2, although a wedge fills only half of it.
  EXPECT_FLOAT_EQ(BlockPhysics::driving_body(ramp)->mass(), 6.0f);
  zvtest::pump_frames(5);
  EXPECT_LT(ramp->global_position().y, 10.0f);
  // Moving the block along with its body must keep the stretch.
  EXPECT_LT(glm::distance(ramp->scale(), vec3(1, 3, 2)), 1e-4f);
}

TEST_F(BlockPhysicsTest, WeldWithoutCollidingMembersHasNoShapesAndStillMoves) {
  MeshNode* a = block("a", vec3(0, 5, 0), vec3(1.0f), "Cube", false);
  MeshNode* b = block("b", vec3(1, 5, 0), vec3(1.0f), "Cube", false);
  // Set after building and without apply_can_collide: weld_blocks reads the flag itself when it
  // collects the shapes.
  for (MeshNode* m : {a, b}) m->set_meta("can_collide", false);
  RigidBody* weld = BlockPhysics::weld_blocks({a, b});
  EXPECT_TRUE(weld->shape_nodes().isEmpty());
  EXPECT_EQ(weld->collision_layer(), 0u);
  EXPECT_EQ(weld->collision_mask(), 0u);
  // Nothing can touch this body, but gravity still acts on it and both members must follow.
  zvtest::pump_frames(5);
  EXPECT_LT(a->global_position().y, 5.0f);
  EXPECT_NEAR(glm::distance(a->global_position(), b->global_position()), 1.0f, 1e-3);
  // An empty list gives no weld and returns null.
  EXPECT_TRUE(BlockPhysics::weld_blocks({}) == nullptr);
}

namespace {

// One entry of a sculpture's operand list. Its block uses the lower-case keys and a position in
// world space, not relative to the sculpture.
QVariantMap operand(const QString& kind, const vec3& pos, const vec3& size) {
  return {{"op", kind},
          {"block", QVariantMap{{"type", "Cube"}, {"x", pos.x}, {"y", pos.y}, {"z", pos.z}, {"size_x", size.x},
                                {"size_y", size.y}, {"size_z", size.z}, {"material", "Plastic"}, {"color", "#FFFFFF"}}}};
}

// Height of the lowest point of the block's own mesh, as it stands now.
float mesh_bottom(MeshNode* b) {
  // The box's position is its lowest corner, so this adds the scaled offset of the lowest point to
  // the block's height. It ignores rotation and holds for blocks that lie unturned.
  const engine::AABB box = b->mesh()->aabb();
  return b->global_position().y + box.position.y * b->scale().y;
}

}  // namespace

// Loose blocks rest on the shape they show: a carved sculpture once kept its
// placeholder box, and every wedge took the hull of the first wedge mesh asked for.
TEST_F(BlockPhysicsTest, LooseWedgesAndSculpturesRestOnTheirOwnShapes) {
  // An earlier hull request for another wedge mesh, twice the unit wedge.
  const engine::MeshPtr twice = BlockShapes::make_prism_mesh(
      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}});
  // Has to run before the wedges below are built: if hulls were kept by type name alone, they
  // would get this one, 2 wide instead of 1, and rest too high.
  ASSERT_EQ(BlockShapes::create_collision_shape("Wedge", twice).type(), engine::Shape::Type::ConvexHull);

  block("plate", vec3(0, 0, 0), vec3(40, 1, 40));  // top at 0.5
  // Two wedges of different proportions, so that one hull shared without its own stretch could not
  // suit both.
  MeshNode* low = block("low", vec3(4, 3, 0), vec3(2, 1, 2), "Wedge", false);
  MeshNode* tall = block("tall", vec3(8, 4, 0), vec3(1.5f, 3, 1.5f), "Wedge", false);
  // A 2 × 2 slab with its upper right quarter carved out, made with a stretched
  // placeholder that must not survive the bake.
  const QVariantList l_ops{operand("union", vec3(-5, 6, 0), vec3(2, 2, 1)),
                           operand("subtract", vec3(-4.5f, 6.5f, 0), vec3(1, 1, 2))};
  MeshNode* ell = WorldBuilder::build_world_from_data(
      world, {QVariantMap{{"Id", "ell"}, {"Type", "Sculpture"}, {"X", -5}, {"Y", 6}, {"SizeX", 3}, {"SizeY", 0.5},
                          {"Anchored", false}, {"SculptureOps", l_ops}}})[0];
  // Held so that the swap can be seen: the bake is done when the block shows another mesh than
  // this one.
  const engine::MeshPtr placeholder = ell->mesh();
  ASSERT_TRUE(BlockPhysics::driving_body(ell));

  ASSERT_TRUE(zvtest::pump_until([&] { return ell->mesh() != placeholder; }, 60));
  zvtest::pump_frames(300);
  // The record's size of 3 × 0.5 stretched the placeholder. A baked mesh carries its true size in
  // its points, so the scale must be back at 1.
  EXPECT_TRUE(engine::is_equal_approx(ell->scale(), vec3(1.0f), 1e-4f));
  EXPECT_TRUE(engine::is_equal_approx(ell->mesh()->aabb().size, vec3(2, 2, 1), 1e-3f));
  EXPECT_EQ(BlockPhysics::driving_body(ell)->shape_nodes()[0]->shape().type(), engine::Shape::Type::ConvexHull);
  // The plate's top is at 0.5, so a centre rests at 0.5 plus half the height: 1.0 for height 1,
  // 2.0 for height 3 and 1.5 for the carved slab of height 2.
  struct Case {
    const char* name;
    MeshNode* block;
    float centre_y;
  } cases[] = {{"low wedge", low, 1.0f}, {"tall wedge", tall, 2.0f}, {"carved sculpture", ell, 1.5f}};
  for (const Case& c : cases) {
    // Both checks are needed: the first tests where the body came to rest, the second that the
    // visible mesh touches the plate there.
    EXPECT_NEAR(c.block->global_position().y, c.centre_y, 0.05f) << c.name;
    EXPECT_NEAR(mesh_bottom(c.block), 0.5f, 0.05f) << c.name;
  }

  // A rebake gives the moving body the new shape: a flat slab around where it lies.
  const vec3 at = ell->global_position();
  const engine::MeshPtr l_mesh = ell->mesh();
  // Operands are in world space, so the slab is placed at the block's present position, not at the
  // one in its record.
  ell->set_meta("sculpture_ops", QVariantList{operand("union", at, vec3(3, 0.5f, 1))});
  WorldBuilder::_rebuild_sculpture_runtime(ell);
  ASSERT_TRUE(zvtest::pump_until([&] { return ell->mesh() != l_mesh; }, 60));
  zvtest::pump_frames(240);
  // The slab is 0.5 high, so its centre comes down to 0.5 + 0.25.
  EXPECT_NEAR(ell->global_position().y, 0.75f, 0.05f);
  EXPECT_NEAR(mesh_bottom(ell), 0.5f, 0.05f);
}

// A bake on the worker leaves a loose sculpture showing its operands meanwhile:
// the body falls with that shape and never stretches it to the record's size.
TEST_F(BlockPhysicsTest, LooseSculptureKeepsItsShapeWhileItsBakeRuns) {
  block("plate", vec3(0, 0, 0), vec3(40, 1, 40));
  // Takes the block part of an operand and turns it into a ball of radius 1, with its top at y =
  // 6.
  QVariantMap ball = operand("union", vec3(3, 5, 0), vec3(2.0f)).value("block").toMap();
  ball["type"] = "Sphere";
  // The cube cuts away the top of the ball. What is left ends at √(1 - 0.25) = 0.87 above the
  // centre, so the baked mesh is about 1.87 high instead of 2.
  const QVariantList ops{QVariantMap{{"op", "union"}, {"block", ball}},
                         operand("subtract", vec3(3, 6, 0), vec3(1, 1, 1))};
  MeshNode* s = WorldBuilder::build_world_from_data(
      world, {QVariantMap{{"Id", "orb"}, {"Type", "Sculpture"}, {"X", 3}, {"Y", 5}, {"SizeX", 4}, {"SizeY", 0.5},
                          {"Anchored", false}, {"SculptureOps", ops}}})[0];
  const engine::MeshPtr placeholder = s->mesh();
  // The first change of mesh is from the placeholder to the uncut operands, not yet to the baked
  // result.
  ASSERT_TRUE(zvtest::pump_until([&] { return s->mesh() != placeholder; }, 60));
  // Bounds of 2 on all sides mean that the uncut ball is still shown. The scale is checked on
  // every frame until the lower, baked mesh arrives, and the count of 400 ends the wait if it
  // never does.
  for (int i = 0; i < 400 && engine::is_equal_approx(s->mesh()->aabb().size, vec3(2.0f), 1e-3f); ++i) {
    zvtest::pump_frames(1);
    ASSERT_TRUE(engine::is_equal_approx(s->scale(), vec3(1.0f), 1e-4f)) << "frame " << i;
  }
  zvtest::pump_frames(240);
  // Checked again after the bake, which replaces both the mesh and the shape of a body that is
  // already moving.
  EXPECT_TRUE(engine::is_equal_approx(s->scale(), vec3(1.0f), 1e-4f));
  EXPECT_NEAR(mesh_bottom(s), 0.5f, 0.05f);
}
