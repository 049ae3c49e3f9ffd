/*
 * Exercises PhysicsMoveNode, which drives the blocks behind a parent id: how settings are read
 * from an entity map, which blocks are picked, when the mover runs and how it corrects velocity.
 * Tests build blocks and a mover through the shared fixture, then either run whole frames or call
 * physics_process by hand with a 1/60 s step. After a direct call the steady force does not yet
 * show in the velocity, while caps, cuts and impulses do, so a test can set a velocity, make one
 * call and compare.
 */
#include "mover_fixture.h"

#include "engine/core/variant_util.h"

using engine::MeshNode;
using engine::RigidBody;
using engine::vec3;

TEST(MoverSettings, DirectionReaderTakesEveryForm) {
  struct Case {
    QVariant value;
    vec3 expected;
  };
  // The fallback direction is (0, 1, 0). A map falls back per component, so {x: 1, z: 2} gives (1,
  // 1, 2), while a list or text without three numbers falls back as a whole. A fourth list element
  // is ignored, and empty parts of a text are skipped: "1, ,0, 2" gives (1, 0, 2).
  const Case cases[] = {
      {QVariant::fromValue(vec3(1, 2, 3)), vec3(1, 2, 3)},
      {QVariantMap{{"x", 1}, {"z", 2}}, vec3(1, 1, 2)},
      {QVariantMap{{"X", -1}, {"Y", 0}, {"Z", 4}}, vec3(-1, 0, 4)},
      {QVariantMap{}, vec3(0, 1, 0)},
      {QVariantList{1, 0, 0, 9}, vec3(1, 0, 0)},
      {QVariantList{1, 0}, vec3(0, 1, 0)},
      {QVariantList{1, "a", 0}, vec3(0, 1, 0)},
      {"1, ,0, 2", vec3(1, 0, 2)},
      {"1,2", vec3(0, 1, 0)},
      {"a,b,c", vec3(0, 1, 0)},
      {42, vec3(0, 1, 0)},
      {QVariant(), vec3(0, 1, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(PhysicsMoveNode::read_direction(c.value), c.expected) << c.value.toString().toStdString();

  // Several tests below rely on these defaults without naming them, above all force 50, speed 10
  // and keep_upright.
  const PhysicsMoveNode::Settings d = PhysicsMoveNode::Settings::from_entity({});
  EXPECT_EQ(d.look, vec3(0, 1, 0));
  EXPECT_DOUBLE_EQ(d.force, 50.0);
  EXPECT_DOUBLE_EQ(d.speed, 10.0);
  EXPECT_TRUE(d.enabled && d.keep_upright);
  EXPECT_FALSE(d.use_own_direction || d.follow_rails || d.align_to_direction || d.anti_gravity || d.ignore_world);
}

TEST(MoverSettings, TrainNamesAndProbeLength) {
  // Matching ignores case and finds the word anywhere in the name. fromUtf8 is needed for the
  // Cyrillic name.
  for (const char* name : {"Freight Wagon 2", "TRAIN", "my engine", "Carriage", "Locomotive", "Поезд 1"})
    EXPECT_TRUE(PhysicsMoveNode::is_train_name(QString::fromUtf8(name))) << name;
  EXPECT_FALSE(PhysicsMoveNode::is_train_name("Car"));
  // The length is not proportional to speed: 0 still gives 1.2 and 2 gives 2.6, a slope of 0.7. At
  // that slope 10 would give 8.2, but the result is 8.0.
  EXPECT_FLOAT_EQ(PhysicsMoveNode::probe_length(10.0f), 8.0f);
  EXPECT_FLOAT_EQ(PhysicsMoveNode::probe_length(0.0f), 1.2f);
  EXPECT_FLOAT_EQ(PhysicsMoveNode::probe_length(2.0f), 2.6f);
}

TEST_F(MoverTest, DefaultEntityMakesTheBlockPhysicalAndCutsRising) {
  MeshNode* b = block("b", vec3(0, 5, 0));
  PhysicsMoveNode* m = mover({{"Id", "m"}, {"ParentId", "b"}});
  // Setup alone leaves the block anchored; the first frame makes it physical.
  EXPECT_TRUE(BlockPhysics::is_anchored(b));
  frames(1);
  EXPECT_FALSE(BlockPhysics::is_anchored(b));
  RigidBody* rb = body(b);
  ASSERT_TRUE(rb);
  EXPECT_TRUE(rb->get_meta("physics_move").toBool());
  // Set here through the default keep_upright, as the parent has no train name.
  EXPECT_TRUE(rb->get_meta("train_stable").toBool());
  EXPECT_FALSE(rb->get_meta("ignore_world").toBool());
  // With x and z locked the body cannot tip over.
  EXPECT_TRUE(rb->is_angular_locked(0) && rb->is_angular_locked(2));
  EXPECT_GE(rb->angular_damp(), 8.0f);
  EXPECT_GE(rb->linear_damp(), 0.2f);
  EXPECT_FLOAT_EQ(rb->physics_material().friction, 0.08f);
  EXPECT_TRUE(rb->physics_material().absorbent);
  EXPECT_FALSE(rb->can_sleep());
  // The mover sees the velocity the step left and cuts any rise to a quarter.
  for (int i = 0; i < 5; ++i) {
    rb->set_linear_velocity(vec3(0, 4, 0));
    m->physics_process(1.0 / 60);
    EXPECT_FLOAT_EQ(rb->linear_velocity().y, 1.0f);
  }
  // A rise this small is left alone; a cut to a quarter would give 0.002.
  rb->set_linear_velocity(vec3(0, 0.008f, 0));
  m->physics_process(1.0 / 60);
  EXPECT_FLOAT_EQ(rb->linear_velocity().y, 0.008f);
}

TEST_F(MoverTest, BlocksAreResolvedInMemberOrderAndAWeldIsDrivenOnce) {
  MeshNode* a = block("a", vec3(0, 2, 0));
  MeshNode* c = block("c", vec3(1, 2, 0));
  // The list order differs from the order of creation and holds an unknown id, so the result {c,
  // a} shows that member order counts and that missing blocks are dropped.
  world->models.insert("model", {"c", "missing", "a"});
  RigidBody* weld = BlockPhysics::weld_blocks({a, c});
  ASSERT_TRUE(weld);
  // Without gravity the x velocity is the mover's work alone, and the scale must still be 0 after
  // the frame.
  weld->set_gravity_scale(0);
  PhysicsMoveNode* m = mover({{"Id", "m"}, {"ParentId", "model"}, {"LookVector", "1,0,0"}, {"KeepUpright", false},
                              {"AntiGravity", true}, {"Speed", 0}});
  EXPECT_EQ(m->moved_blocks(), (QList<MeshNode*>{c, a}));
  frames(1);
  // One frame's force of 50 on the weld's mass, once: v = F / m × Δt.
  const float expected = 50.0f / weld->mass() / 60.0f;
  // Driving the weld once per member would give twice this speed, far outside the 5% margin. Speed
  // 0 does not hold the force back.
  EXPECT_NEAR(weld->linear_velocity().x, expected, expected * 0.05f);
  EXPECT_FLOAT_EQ(weld->gravity_scale(), 0.0f);

  // No parent, an unknown parent, no host: nothing is moved.
  for (const QString& pid : {QString(), QStringLiteral("nobody")}) {
    PhysicsMoveNode* none = mover({{"Id", "n"}, {"ParentId", pid}});
    EXPECT_TRUE(none->moved_blocks().isEmpty());
  }
  PhysicsMoveNode orphan;
  orphan.setup(nullptr, {{"ParentId", "a"}});
  EXPECT_TRUE(orphan.moved_blocks().isEmpty());
}

TEST_F(MoverTest, NothingRunsWhenDisabledZeroOrOnANetworkedGuest) {
  struct Case {
    const char* what;
    QVariantMap entity;
    bool networked;
    bool host;
    bool drives;
  };
  // The last two cases differ in UseOwnDirection alone: with the body's own axes, a zero
  // LookVector no longer stops the mover.
  const Case cases[] = {
      {"offline", {}, false, false, true},
      {"networked host", {}, true, true, true},
      {"networked guest", {}, true, false, false},
      {"disabled", {{"Enabled", false}}, false, false, false},
      {"zero direction", {{"LookVector", "0,0,0"}}, false, false, false},
      {"zero direction, own axes", {{"LookVector", "0,0,0"}, {"UseOwnDirection", true}}, false, false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString id = QString::number(++n);
    MeshNode* b = block(id, vec3(n * 5, 3, 0));
    world->networked = c.networked;
    world->host = c.host;
    QVariantMap e = c.entity;
    e.insert("Id", "m" + id);
    e.insert("ParentId", id);
    PhysicsMoveNode* m = mover(e);
    m->physics_process(1.0 / 60);
    // The first working call unanchors the block, so a block that is still anchored shows that the
    // mover did nothing.
    EXPECT_EQ(!BlockPhysics::is_anchored(b), c.drives) << c.what;
    m->queue_free();
  }
}

TEST_F(MoverTest, NegativeSpeedMeansNoCapAndNoAntiStuck) {
  MeshNode* b = block("b", vec3(0, 3, 0));
  PhysicsMoveNode* m = mover({{"Id", "m"}, {"ParentId", "b"}, {"LookVector", "1,0,0"}, {"Speed", -5},
                              {"AntiGravity", true}});
  m->physics_process(1.0 / 60);
  RigidBody* rb = body(b);
  ASSERT_TRUE(rb);
  // Far above the default cap of 10, and above 5 as well, so reading -5 as a cap in either way
  // would change it.
  rb->set_linear_velocity(vec3(40, 0, 0));
  m->physics_process(1.0 / 60);
  EXPECT_FLOAT_EQ(rb->linear_velocity().x, 40.0f);
  // Held still for a second: no impulse ever comes.
  for (int i = 0; i < 60; ++i) {
    rb->set_linear_velocity(vec3(0));
    m->physics_process(1.0 / 60);
    EXPECT_FLOAT_EQ(rb->linear_velocity().x, 0.0f);
  }
}

TEST_F(MoverTest, StuckBodiesArePushedAndLiftedBack) {
  MeshNode* b = block("b", vec3(0, 3, 0));
  PhysicsMoveNode* m = mover({{"Id", "m"}, {"ParentId", "b"}, {"LookVector", "1,0,0"}, {"AntiGravity", true}});
  // This call makes the block physical at height 3 and already counts as the first stuck frame.
  m->physics_process(1.0 / 60);
  RigidBody* rb = body(b);
  ASSERT_TRUE(rb);
  const float mass = rb->mass();
  int pushes = 0;
  // Against a wall: no progress, and it sinks a little each frame.
  for (int i = 0; i < 20; ++i) {
    rb->set_linear_velocity(vec3(0));
    // The deepest pass is 0.19 below the start, well within the range that is lifted back.
    rb->set_global_position(vec3(0, 3.0f - 0.01f * float(i), 0));
    m->physics_process(1.0 / 60);
    // Velocity was zeroed just before the call, so anything above 0 is the impulse of this frame.
    const float dv = rb->linear_velocity().x;
    if (dv > 0.0f) {
      ++pushes;
      EXPECT_NEAR(dv * mass, 0.75f, 1e-4f);  // 50 × 1/60 × 0.9
      EXPECT_FLOAT_EQ(rb->global_position().y, 3.0f);
    }
  }
  // 0.18 s at 60 Hz: the 11th stuck frame (the one that made it physical counts) pushes first.
  EXPECT_EQ(pushes, 11);
  // Sunk too far (0.75 or more): pushed, not lifted.
  rb->set_linear_velocity(vec3(0));
  rb->set_global_position(vec3(0, 2.0f, 0));
  m->physics_process(1.0 / 60);
  EXPECT_FLOAT_EQ(rb->global_position().y, 2.0f);
}
