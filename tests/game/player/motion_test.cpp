#include "engine/input/held_input.h"
#include "player_fixture.h"

using engine::vec2;
using engine::vec3;

// One second of holding W covers the mode's top speed in metres.
TEST_F(PlayerTest, OneSecondOfWalkingCoversTheModesSpeed) {
  const struct {
    const char* name;
    bool sprint;
    bool flying;
    float want;
  } cases[] = {
      {"walk", false, false, 6.0f},
      {"run", true, false, 10.2f},
      {"fly", false, true, 9.6f},
      {"fly and run", true, true, 16.32f},
  };
  floor();
  for (const auto& c : cases) {
    Player* p = spawn();
    ASSERT_TRUE(p->is_on_floor()) << c.name;
    p->flying = c.flying;
    keys = PlayerKeys();
    keys.sprint = c.sprint;
    frames(1);
    const vec3 start = p->global_position();
    keys.forward = true;
    frames(60);
    keys = PlayerKeys();
    const vec3 moved = p->global_position() - start;
    // Unturned forward is -Z.
    EXPECT_NEAR(-moved.z, c.want, c.want / 60.0f + 1e-3f) << c.name;
    EXPECT_NEAR(moved.x, 0.0f, 1e-3f) << c.name;
    EXPECT_NEAR(moved.y, 0.0f, 0.01f) << c.name;
    p->queue_free();
    frames(1);
  }
}

TEST_F(PlayerTest, JumpRisesAboutItsHeightAndRepeatsWhileHeld) {
  floor();
  Player* p = spawn();
  const float ground = p->global_position().y;
  keys.jump = true;
  float highest = ground;
  int takeoffs = 0;
  bool was_on_floor = true;
  for (int i = 0; i < 120; ++i) {
    frames(1);
    highest = std::max(highest, p->global_position().y);
    if (was_on_floor && !p->is_on_floor()) ++takeoffs;
    was_on_floor = p->is_on_floor();
  }
  // v^2 / 2g = 0.84; stepping in frames adds a little.
  EXPECT_NEAR(highest - ground, 0.84f, 0.06f);
  EXPECT_GE(takeoffs, 2);
}

TEST_F(PlayerTest, NoclipPassesThroughWallsFlyingStopsAtThem) {
  floor();
  block("wall", vec3(0.0f, 2.0f, -3.0f), vec3(6.0f, 4.0f, 0.5f));
  for (const bool noclip : {true, false}) {
    Player* p = spawn();
    p->noclip = noclip;
    p->flying = !noclip;
    const float y = p->global_position().y;
    keys = PlayerKeys();
    keys.forward = true;
    frames(60);
    keys = PlayerKeys();
    if (noclip) EXPECT_LT(p->global_position().z, -4.0f) << "noclip walks through the wall";
    else EXPECT_GT(p->global_position().z, -3.0f) << "flying stops at the wall";
    // Both hang in the air without input.
    frames(30);
    EXPECT_NEAR(p->global_position().y, y, 0.01f);
    p->queue_free();
    frames(1);
  }
}

TEST_F(PlayerTest, CtrlSinksAtTheModesTopSpeed) {
  for (const bool noclip : {true, false}) {
    Player* p = spawn(vec3(0.0f, 20.0f, 0.0f));
    p->noclip = noclip;
    p->flying = !noclip;
    frames(1);
    const float y = p->global_position().y;
    keys = PlayerKeys();
    keys.down = true;
    frames(30);
    keys = PlayerKeys();
    EXPECT_NEAR(y - p->global_position().y, 9.6f * 0.5f, 0.01f) << (noclip ? "noclip" : "flying");
    p->queue_free();
    frames(1);
  }
}

TEST_F(PlayerTest, AnyJoystickDeflectionMovesAtFullSpeed) {
  floor();
  Player* p = spawn();
  p->set_touch_move(vec2(0.2f, 0.0f));
  const vec3 start = p->global_position();
  frames(30);
  EXPECT_NEAR(p->global_position().x - start.x, 3.0f, 0.11f);
  // Pushed past its rim the joystick still gives a unit direction.
  p->set_touch_move(vec2(0.0f, -3.0f));
  EXPECT_FLOAT_EQ(glm::length(p->touch_move), 1.0f);
}

// A menu opened while W is held: the player stops within a frame and never hops.
TEST_F(PlayerTest, DisabledInputStandsStill) {
  floor();
  Player* p = spawn();
  keys.forward = true;
  frames(10);
  p->set_input_enabled(false);
  frames(2);
  const vec3 at = p->global_position();
  frames(120);
  EXPECT_NEAR(glm::length(p->global_position() - at), 0.0f, 1e-3f);
  EXPECT_LE(p->global_position().y, at.y + 1e-3f);
}

// Walking forward outside lock mode the body catches up with the view while
// the view's own direction stays put.
TEST_F(PlayerTest, WalkingForwardTurnsTheBodyToTheView) {
  floor();
  Player* p = spawn();
  p->add_touch_look(vec2(-500.0f, 0.0f));  // orbit the camera to the left
  frames(1);
  const double view_yaw = p->view().view_yaw();
  ASSERT_GT(view_yaw, 0.5);
  keys.forward = true;
  frames(60);
  EXPECT_NEAR(p->view().view_yaw(), view_yaw, 1e-6);
  EXPECT_NEAR(p->view().orbit_yaw, 0.0, 1e-3);
  EXPECT_NEAR(p->yaw(), view_yaw, 1e-2);
  // It walked along the view's forward.
  const vec3 v = glm::normalize(flat(p->velocity()));
  EXPECT_NEAR(v.x, -std::sin(view_yaw), 1e-3);
  EXPECT_NEAR(v.z, -std::cos(view_yaw), 1e-3);
}

// The movement keys as the window's held keys give them.
TEST_F(PlayerTest, HeldKeysBecomeMovementKeys) {
  engine::HeldInput held;
  for (const int k : {Qt::Key_W, Qt::Key_D, Qt::Key_Space, Qt::Key_Shift}) held.press_key(k);
  const PlayerKeys keys = PlayerKeys::from(held);
  EXPECT_TRUE(keys.forward && keys.right && keys.jump && keys.sprint);
  EXPECT_FALSE(keys.back || keys.left || keys.down);
}
