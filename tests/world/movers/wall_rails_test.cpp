/*
 * Covers how the mover reacts to its surroundings: braking for walls ahead, the aids for
 * train-named parents, steering along rails, and the directions and speed taken from the first
 * body. The wall tests move the fixture's clock, now, by hand, because the wall probe is limited
 * by time; a call made too soon after a probe reuses its result. Velocity is set right before a
 * call, so the change seen afterwards comes from that one call.
 */
#include "mover_fixture.h"

#include "engine/core/variant_util.h"

using engine::MeshNode;
using engine::RigidBody;
using engine::vec3;

namespace {

class WallTest : public MoverTest {
protected:
  // A body at (0, 3, 0) moving +x at 10 towards whatever the test puts ahead.
  RigidBody* start(const QVariantMap& extra = {}) {
    MeshNode* b = block("car", vec3(0, 3, 0));
    QVariantMap e{{"Id", "m"}, {"ParentId", "car"}, {"LookVector", "1,0,0"}, {"AntiGravity", true}};
    // insert replaces an equal key, so a test can override the defaults above, such as LookVector.
    for (auto it = extra.begin(); it != extra.end(); ++it) e.insert(it.key(), it.value());
    m = mover(e);
    // The body exists only after this first call. Moving the clock on by 1000 ms then makes the
    // next call due for a fresh probe.
    m->physics_process(1.0 / 60);
    now += 1000;
    return body(b);
  }
  // The speed along +x after one frame that starts at 10.
  float after_frame(RigidBody* rb) {
    rb->set_linear_velocity(vec3(10, 0, 0));
    m->physics_process(1.0 / 60);
    return rb->linear_velocity().x;
  }
  PhysicsMoveNode* m = nullptr;
};

}  // namespace

TEST_F(WallTest, WallsAheadBrakeButSlopesAndOtherMoversDoNot) {
  // Braking takes 35 per second off the speed, so one frame leaves 10 - 0.583 = 9.417.
  const float braked = 10.0f - 35.0f / 60.0f;
  struct Case {
    const char* what;
    float wall_x;      // the near face of a tall block ahead; 0 for none
    float ramp_deg;    // a slab tilted about z whose top face the ray meets at x = 3; 0 for none
    bool other_mover;  // the block ahead is another mover's body
    float expected;
  };
  // At speed 10 the probe is 8.0 long, so faces at 7.8 and 8.3 lie on either side of its end. The
  // slopes have normal y cos 40° = 0.77 and cos 70° = 0.34, which shows that the line between ramp
  // and wall falls somewhere between those values.
  const Case cases[] = {
      {"nothing ahead", 0, 0, false, 10.0f},
      {"wall 3 ahead", 3, 0, false, braked},
      {"wall within the 8.0 probe", 7.8f, 0, false, braked},
      {"wall beyond the probe", 8.3f, 0, false, 10.0f},
      {"gentle slope (normal y 0.77)", 0, 40, false, 10.0f},
      {"steep slope (normal y 0.34)", 0, 70, false, braked},
      {"another mover ahead", 3, 0, true, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty world, or the wall or ramp of the case before would still be ahead.
    // The pairs stay balanced, as the framework calls SetUp before the loop and TearDown after it.
    TearDown();
    SetUp();
    if (c.wall_x != 0) {
      // The block is 1 thick, so its centre lies 0.5 behind the near face.
      MeshNode* w = block("wall", vec3(c.wall_x + 0.5f, 3, 0), vec3(1, 10, 10));
      if (c.other_mover) {
        // A mover's body is loose, so the wall is made physical too; without gravity it stays in
        // the way.
        BlockPhysics::set_anchored(w, false);
        body(w)->set_gravity_scale(0);
        // This mark makes the probe pass over the body, and a mover puts the same mark on the
        // bodies it drives.
        body(w)->set_meta("physics_move", true);
      }
    }
    if (c.ramp_deg != 0) {
      const float a = glm::radians(c.ramp_deg);
      // The slab's up vector after a turn by a about z. Going back half the thickness along it
      // from a point on the top face gives the slab's centre.
      const vec3 n(-std::sin(a), std::cos(a), 0);
      const vec3 centre = vec3(3, 3.7f, 0) - n * 0.5f;
      block("ramp", centre, vec3(20, 1, 10), {{"RotZ", a}});
    }
    RigidBody* rb = start();
    ASSERT_TRUE(rb);
    EXPECT_NEAR(after_frame(rb), c.expected, 1e-3f);
  }
}

TEST_F(WallTest, TheProbeRunsAtMostEvery120msAndNotAtLowSpeed) {
  block("wall", vec3(3.5f, 3, 0), vec3(1, 10, 10));
  RigidBody* rb = start();
  // start already ran the mover once, so probes are counted from here.
  const int first = m->probes_cast();
  after_frame(rb);
  EXPECT_EQ(m->probes_cast(), first + 1);
  // 119 ms is one short of due; the 1 ms added below makes exactly 120, which is enough.
  now += 119;
  // Between probes the last result stands.
  EXPECT_NEAR(after_frame(rb), 10.0f - 35.0f / 60.0f, 1e-3f);
  EXPECT_EQ(m->probes_cast(), first + 1);
  now += 1;
  after_frame(rb);
  EXPECT_EQ(m->probes_cast(), first + 2);

  TearDown();
  SetUp();
  block("wall", vec3(3.5f, 3, 0), vec3(1, 10, 10));
  // The body is again given velocity 10, so it is the Speed setting of 0.4 that rules the probe
  // out. The count is absolute here: the call inside start cast none either.
  rb = start({{"Speed", 0.4}});
  now += 1000;
  after_frame(rb);
  EXPECT_EQ(m->probes_cast(), 0);
}

TEST_F(MoverTest, TrainNamedParentsGetTheDrivingAids) {
  struct Case {
    const char* name;
    bool aids;
  };
  // "Cart" begins like "Carriage" but is no train name.
  const Case cases[] = {{"Freight Wagon 2", true}, {"Cart", false}};
  int n = 0;
  for (const Case& c : cases) {
    const QString id = QString::number(++n);
    MeshNode* b = block("b" + id, vec3(n * 5, 3, 0));
    world->models.insert("model" + id, {"b" + id});
    // The name that counts is that of the parent entity, not of the block.
    world->entities.insert("model" + id, {{"Id", "model" + id}, {"Name", c.name}});
    // KeepUpright is off, so the aids can come from the name alone. keeps_upright() then reports
    // what is in effect, not the setting.
    PhysicsMoveNode* m = mover({{"Id", "m" + id}, {"ParentId", "model" + id}, {"KeepUpright", false}});
    m->physics_process(1.0 / 60);
    EXPECT_EQ(m->keeps_upright(), c.aids) << c.name;
    EXPECT_EQ(body(b)->is_angular_locked(0), c.aids) << c.name;
    EXPECT_EQ(body(b)->has_meta("train_stable"), c.aids) << c.name;
  }
}

TEST_F(MoverTest, RailsSteerAlongTheNearerSegmentTheWayItMoves) {
  // Rail a runs along z at x = 0; rail b along x at z = 10.
  auto rail = [this](const QString& entity, const QString& id, const vec3& pos, float yaw) {
    world->entities.insert(entity, {{"Id", entity}, {"Name", "Rails"}});
    block(id, pos, vec3(1, 0.2f, 20), {{"ParentId", entity}, {"RotY", yaw}});
  };
  MeshNode* car = block("car", vec3(0, 3, 2));
  rail("ra", "ra1", vec3(0, 0, 0), 0.0f);
  PhysicsMoveNode* m = mover({{"Id", "m"}, {"ParentId", "car"}, {"LookVector", "1,0,0"}, {"FollowRails", true},
                              {"AntiGravity", true}});
  m->physics_process(1.0 / 60);
  RigidBody* rb = body(car);
  ASSERT_TRUE(rb);
  ASSERT_EQ(m->rails().size(), 1u);
  EXPECT_EQ(m->rail_direction(vec3(0, 3, 2)), vec3(0));  // one rail: no steering

  // A quarter turn lays this rail along x. It is 8 away from the point asked about, while rail a
  // runs straight beneath it.
  rail("rb", "rb1", vec3(0, 0, 10), float(M_PI / 2));
  m->collect_rails();
  ASSERT_EQ(m->rails().size(), 2u);
  EXPECT_NEAR(m->rails()[0].length, 20.0f, 1e-4f);
  // LookVector points along x, so a result along +z can come only from rail a, with its sense
  // taken from this velocity.
  rb->set_linear_velocity(vec3(0, 0, 3));
  vec3 d = m->rail_direction(vec3(0, 3, 2));
  EXPECT_NEAR(d.z, 1.0f, 1e-5f);  // along rail a, the way it already moves
  EXPECT_NEAR(d.x, 0.0f, 1e-5f);
  EXPECT_NEAR(m->current_speed(), 0.0f, 1e-5f);  // measured along LookVector, not the rail

  // Rail nodes, when there are any, replace the rail blocks.
  auto* holder = new engine::Node3D(QStringLiteral("Rails"));
  world->add_child(holder);
  holder->add_child(new engine::MeshNode());
  m->collect_rails();
  EXPECT_EQ(m->rails().size(), 1u);
}

TEST_F(MoverTest, DirectionsOfTheFirstBody) {
  PhysicsMoveNode* none = mover({{"Id", "n"}, {"ParentId", "nothing"}});
  // Without a body the answers are those of an unturned one: forward -z, right +x, speed 0.
  EXPECT_EQ(none->get_forward_direction(), vec3(0, 0, -1));
  EXPECT_EQ(none->get_right_direction(), vec3(1, 0, 0));
  EXPECT_EQ(none->current_speed(), 0.0);
  MeshNode* b = block("b", vec3(0, 3, 0), vec3(1), {{"RotY", float(M_PI / 2)}});
  PhysicsMoveNode* m = mover({{"Id", "m"}, {"ParentId", "b"}, {"LookVector", "0,0,-2"}, {"AntiGravity", true}});
  m->physics_process(1.0 / 60);
  // A quarter turn about y takes forward from -z to -x and right from +x to -z.
  const vec3 fwd = m->get_forward_direction();
  EXPECT_NEAR(fwd.x, -1.0f, 1e-5f);
  EXPECT_NEAR(m->get_right_direction().z, -1.0f, 1e-5f);
  body(b)->set_linear_velocity(vec3(1, 0, -4));
  // LookVector is normalised and taken in world axes: (1, 0, -4) along (0, 0, -1) is 4.
  // Unnormalised it would be 8, and turned with the block it would be -1.
  EXPECT_NEAR(m->current_speed(), 4.0, 1e-5);
}
