#include "avatar_fixture.h"

#include <cmath>

namespace {

constexpr double FRAME = 1.0 / 60.0;

float turn(const AvatarRig* r, const char* key) { return r->joint(QString::fromLatin1(key))->rotation().x; }

void run(AvatarRig* r, int frames, double speed, bool on_floor, double vertical = 0.0, double pitch = 0.0) {
  for (int i = 0; i < frames; ++i) r->animate(FRAME, speed, on_floor, vertical, pitch);
}

}  // namespace

// At full speed the phase runs 9 rad/s and the limbs swing in opposite pairs;
// in the air the phase stops and the swings fade.
TEST_F(AvatarTest, WalkingSwingsOppositeLimbs) {
  AvatarRig* r = rig();
  run(r, 60, 1.0, true);
  EXPECT_NEAR(r->walk_phase(), 9.0, 1e-6);
  const double s = std::sin(9.0);
  EXPECT_NEAR(turn(r, "leftarm"), s * 0.75, 1e-4);
  EXPECT_NEAR(turn(r, "rightarm"), -s * 0.75, 1e-4);
  EXPECT_NEAR(turn(r, "leftleg"), -s * 0.85, 1e-4);
  EXPECT_NEAR(turn(r, "rightleg"), s * 0.85, 1e-4);
  EXPECT_NEAR(r->joint("torso")->rotation().z, std::sin(4.5) * 0.05, 1e-4);

  // Barely moving: the phase holds.
  run(r, 30, 0.04, true);
  EXPECT_NEAR(r->walk_phase(), 9.0, 1e-6);
  run(r, 60, 1.0, false, -10.0);
  EXPECT_NEAR(r->walk_phase(), 9.0, 1e-6);
  // Walking again after a second in the air: nothing swings until the swings catch up.
  r->animate(FRAME, 0.0, true);
  EXPECT_NEAR(turn(r, "leftleg"), 0.0f, 1e-4);
}

// The air pose reaches the arms up, further when falling; an arm that hangs
// below its shoulder comes forward with a negative turn.
TEST_F(AvatarTest, AirPoseReachesForward) {
  AvatarRig* r = rig();
  run(r, 60, 0.0, false, -12.0);
  EXPECT_EQ(r->forward_sign(), -1);
  EXPECT_TRUE(console.has(QStringLiteral("AvatarRig: forward sign -1")));
  EXPECT_NEAR(turn(r, "leftarm"), -(1.75 + 0.35), 1e-4);
  EXPECT_NEAR(turn(r, "rightarm"), -(1.75 + 0.35), 1e-4);
  EXPECT_NEAR(turn(r, "leftleg"), 0.35, 1e-5);
  EXPECT_NEAR(turn(r, "rightleg"), -0.2, 1e-5);
  run(r, 60, 0.0, false, 6.0);
  EXPECT_NEAR(turn(r, "leftarm"), -(1.75 - 0.45), 1e-4);
}

TEST_F(AvatarTest, SittingBlendsInAndOut) {
  AvatarRig* r = rig();
  r->set_sitting(true);
  EXPECT_TRUE(r->is_sitting());
  r->animate(FRAME, 0.0, true);
  EXPECT_NEAR(turn(r, "leftleg"), -M_PI / 2 * 8.0 * FRAME, 1e-4);
  run(r, 10, 0.0, true);
  EXPECT_NEAR(turn(r, "leftleg"), -M_PI / 2, 1e-4);
  EXPECT_NEAR(turn(r, "rightarm"), -0.12 * M_PI, 1e-4);
  // Standing up takes about an eighth of a second back to the walking pose.
  r->set_sitting(false);
  run(r, 4, 0.0, true);
  EXPECT_LT(turn(r, "leftleg"), -0.1);
  run(r, 5, 0.0, true);
  EXPECT_NEAR(turn(r, "leftleg"), 0.0, 1e-4);
}

TEST_F(AvatarTest, HeadFollowsTheLookWithinLimits) {
  AvatarRig* r = rig();
  run(r, 60, 0.0, true, 0.0, 2.0);
  EXPECT_NEAR(turn(r, "head"), 0.3, 1e-5);
  r->reset_pose();
  EXPECT_EQ(turn(r, "head"), 0.0f);
  EXPECT_EQ(r->walk_phase(), 0.0);
  // A rig without parts has nothing to pose.
  auto* none = new AvatarRig();
  scene->add_child(none);
  none->animate(FRAME, 1.0, true);
  EXPECT_EQ(none->walk_phase(), 0.0);
}
