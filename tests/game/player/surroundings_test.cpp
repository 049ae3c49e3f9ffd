// What the player does with the blocks around it: riding platforms, climbing
// low steps, pushing loose blocks, hopping free when stuck.

#include "engine/physics/rigid_body.h"
#include "player_fixture.h"
#include "world/block_physics.h"

#include <memory>

using engine::vec3;

TEST_F(PlayerTest, StandingPlayerRidesAPlatformButNotItsJumps) {
  // The top face lies at y = -0.5 + 0.5 = 0 and reaches 3 units to each side of the centre, so the
  // single 1.5 jump further down still leaves floor under a player standing near the middle.
  engine::MeshNode* platform = block("platform", vec3(0.0f, -0.5f, 0.0f), vec3(6.0f, 1.0f, 6.0f));
  // Held apart from this body's frame: the hook runs once more while the fixture tears down.
  auto step = std::make_shared<float>(0.0f);
  world->add_child(
      new FrameHook([platform, step] { platform->set_position(platform->position() + vec3(*step, 0.0f, 0.0f)); }));
  Player* p = spawn();
  ASSERT_TRUE(p->is_on_floor());

  *step = 0.1f;
  const float x0 = p->global_position().x;
  frames(20);
  EXPECT_NEAR(p->global_position().x - x0, 0.1f * 20.0f, 0.02f);

  *step = 1.5f;
  // A shift of 1.5 in one frame must not carry the player. The step returns to 0 before the second
  // frame, so the platform jumps once, and a carry that came a frame late would still show in x.
  const float x1 = p->global_position().x;
  frames(1);
  *step = 0.0f;
  frames(1);
  EXPECT_NEAR(p->global_position().x, x1, 0.01f);
}

TEST_F(PlayerTest, LowStepsAreClimbedTallOnesStop) {
  const struct {
    float height;
    bool climbs;
  } cases[] = {{0.3f, true}, {0.5f, false}};
  for (const auto& c : cases) {
    floor();
    // The front face is at z = -5 + 3 = -2 and the top at c.height. A climber therefore ends past
    // -2.5 and c.height higher, while a stopped player stays short of the face at its old height.
    engine::MeshNode* step = block("step", vec3(0.0f, c.height / 2.0f, -5.0f), vec3(4.0f, c.height, 6.0f));
    Player* p = spawn();
    const float y0 = p->global_position().y;
    keys.forward = true;
    // Short of a second: the unstick hop comes after one.
    frames(50);
    keys = PlayerKeys();
    if (c.climbs) {
      EXPECT_LT(p->global_position().z, -2.5f) << c.height;
      EXPECT_NEAR(p->global_position().y - y0, c.height, 0.05f) << c.height;
    } else {
      EXPECT_GT(p->global_position().z, -2.0f) << c.height;
      EXPECT_NEAR(p->global_position().y, y0, 0.01f) << c.height;
    }
    p->queue_free();
    // Freeing is deferred, so a frame has to run before the next pass puts another "step" in the
    // same place.
    step->queue_free();
    frames(1);
  }
}

TEST_F(PlayerTest, StuckForASecondTheBodyHops) {
  floor();
  block("wall", vec3(0.0f, 2.0f, -1.0f), vec3(6.0f, 4.0f, 0.5f));
  Player* p = spawn();
  keys.forward = true;
  const float y0 = p->global_position().y;
  float highest = y0;
  // The peak is kept because the body comes down again; its height after 80 frames could miss the
  // hop.
  for (int i = 0; i < 80; ++i) {
    frames(1);
    highest = std::max(highest, p->global_position().y);
  }
  EXPECT_GT(highest - y0, 0.5f);
}

// A light block: one frame's push alone would send it off faster than the player walks.
TEST_F(PlayerTest, WalkingIntoALooseBlockPushesItNoFasterThanThePlayer) {
  floor();
  engine::MeshNode* crate = block("crate", vec3(0.0f, 0.3f, -1.5f), vec3(0.6f), "Cube", false);
  engine::RigidBody* body = BlockPhysics::driving_body(crate);
  ASSERT_TRUE(body);
  Player* p = spawn();
  frames(30);
  const vec3 start = crate->global_position();
  keys.forward = true;
  float fastest = 0.0f;
  for (int i = 0; i < 90; ++i) {
    frames(1);
    // The highest speed of the whole push is kept, since a single frame's burst would be gone by
    // the end.
    fastest = std::max(fastest, glm::length(flat(body->linear_velocity())));
  }
  keys = PlayerKeys();
  // Without this check the speed limit would also hold for a crate that stayed where it was.
  EXPECT_LT(crate->global_position().z, start.z - 1.0f) << "the crate was pushed";
  EXPECT_LE(fastest, float(Player::SPEED) + 0.05f);
  p->queue_free();
  frames(1);
}

TEST_F(PlayerTest, PhysicsMoversAreNotPushed) {
  floor();
  engine::MeshNode* mover = block("mover", vec3(0.0f, 0.5f, -1.5f), vec3(1.0f), "Cube", false);
  engine::RigidBody* body = BlockPhysics::driving_body(mover);
  ASSERT_TRUE(body);
  body->set_meta("physics_move", true);
  Player* p = spawn();
  frames(30);
  const vec3 start = mover->global_position();
  keys.forward = true;
  frames(60);
  EXPECT_NEAR(glm::length(mover->global_position() - start), 0.0f, 0.05f);
  // The mover's near face is at z = -1.5 + 0.5 = -1, so it has to stop the player as well as stay
  // put.
  EXPECT_GT(p->global_position().z, -1.0f);
}
