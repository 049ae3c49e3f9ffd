/*
 * Drives a capsule character through small scenes of boxes and checks where move_and_slide leaves
 * it and which contacts it reports. The frame helper sets the velocity, slides and then steps the
 * world once, and is_on_floor() from one frame decides whether gravity acts in the next. The
 * scenes cover landing, seams, walls, slopes, steps and collision masks. Expected distances follow
 * from speed times frames at 60 frames a second.
 */
#include "physics_fixture.h"

using namespace engine;

namespace {
constexpr float RADIUS = 0.3f;
constexpr float HALF = 0.9f;  // capsule 1.8 high, centred on the body's origin
constexpr float GRAVITY = 18.0f;
}  // namespace

class CharacterTest : public PhysicsTest {
protected:
  // Layer 2 with mask 1 makes the character meet bodies on layer 1 and not those on layer 4, which
  // the debris test relies on.
  CharacterBody* character(const vec3& pos) {
    auto* c = body_with<CharacterBody>(Shape::capsule(RADIUS, 2 * HALF), pos);
    c->set_collision_layer(2);
    c->set_collision_mask(1);
    c->set_safe_margin(0.03f);
    c->set_floor_snap_length(0.25f);
    return c;
  }
  // One physics frame the way the player drives it: gravity only off the floor.
  void frame(CharacterBody* c, vec3 horizontal) {
    // Starts from the velocity the last slide left, so falling speed builds up over frames while
    // the horizontal part is replaced.
    vec3 v = c->velocity();
    v.x = horizontal.x;
    v.z = horizontal.z;
    // Adds 18 / 60 = 0.3 of downward speed per airborne frame.
    if (!c->is_on_floor()) v.y -= GRAVITY / 60.0f;
    c->set_velocity(v);
    c->move_and_slide(1.0 / 60.0);
    steps(1);
  }
  // A slope of the given angle rising towards +x, its surface through the origin.
  StaticBody* slope(float degrees) {
    auto* s = box_static(vec3(20, 1, 20), vec3(0));
    const float a = deg_to_rad(degrees);
    s->set_rotation(vec3(0, 0, a));
    // The box is 1 thick, so its top lies 0.5 from its centre along the tilted normal. Moving the
    // centre back by that much puts the surface through the origin: at 30 degrees the centre goes
    // to (0.25, -0.433, 0).
    s->set_position(vec3(std::sin(a) * 0.5f, -std::cos(a) * 0.5f, 0));
    return s;
  }
};

TEST_F(CharacterTest, LandsOnTheFloorAndStaysThere) {
  floor();
  auto* c = character(vec3(0, 2, 0));
  for (int i = 0; i < 60; ++i) frame(c, vec3(0));
  EXPECT_TRUE(c->is_on_floor());
  EXPECT_TRUE(is_equal_approx(c->floor_normal(), vec3(0, 1, 0), 1e-3f));
  EXPECT_NEAR(c->global_position().y - HALF, 0.03f, 0.01f);  // kept the safe margin above it
  EXPECT_NEAR(c->velocity().y, 0.0f, 1e-4f);
}

TEST_F(CharacterTest, WalksOverAFloorOfBlocksWithoutCatchingOnSeams) {
  // 13 by 13 unit cubes with their tops at y = 0, so the walk crosses many edges that lie flush.
  for (int x = -6; x <= 6; ++x) {
    for (int z = -6; z <= 6; ++z) box_static(vec3(1), vec3(float(x), -0.5f, float(z)));
  }
  auto* c = character(vec3(-4.3f, HALF + 0.03f, -4.1f));
  for (int i = 0; i < 20 && !c->is_on_floor(); ++i) frame(c, vec3(0));
  const vec3 start = c->global_position();
  for (int i = 0; i < 90; ++i) {
    frame(c, vec3(4, 0, 3));
    EXPECT_TRUE(c->is_on_floor()) << i;
    EXPECT_NEAR(c->global_position().y, start.y, 0.005f) << i;
  }
  // 90 frames are 1.5 s: 4 * 1.5 = 6 along x and 3 * 1.5 = 4.5 along z. A catch on a seam would
  // shorten either.
  EXPECT_NEAR(c->global_position().x - start.x, 6.0f, 0.05f);
  EXPECT_NEAR(c->global_position().z - start.z, 4.5f, 0.05f);
}

TEST_F(CharacterTest, WalkingIntoAWallSlidesAlongIt) {
  floor();
  auto* wall = box_static(vec3(1, 4, 40), vec3(2.5f, 2, 0));  // face at x = 2
  auto* c = character(vec3(0, HALF + 0.03f, 0));
  frame(c, vec3(0));
  bool touched_wall = false;
  for (int i = 0; i < 60; ++i) {
    frame(c, vec3(4, 0, 4));
    // The capsule's axis can come no nearer to the face than its radius: 2 - 0.3 = 1.7.
    // Unhindered, it would have reached x = 4.
    EXPECT_LE(c->global_position().x, 2.0f - RADIUS + 1e-3f);
    if (c->is_on_wall()) {
      touched_wall = true;
      bool listed = false;
      // Being on a wall must be backed by a listed contact with that wall, its normal pointing
      // from the wall towards the character.
      for (const SlideCollision& s : c->slide_collisions()) {
        if (s.collider == wall) {
          listed = true;
          EXPECT_TRUE(is_equal_approx(s.normal, vec3(-1, 0, 0), 1e-3f));
          EXPECT_NEAR(s.position.x, 2.0f, 0.02f);
        }
      }
      EXPECT_TRUE(listed);
    }
  }
  EXPECT_TRUE(touched_wall);
  EXPECT_NEAR(c->global_position().z, 4.0f, 0.1f);  // the sideways part went on unhindered
  EXPECT_GT(c->global_position().x, 2.0f - RADIUS - 0.05f);
  EXPECT_TRUE(c->is_on_floor());
}

TEST_F(CharacterTest, StandsOnGentleSlopesAndSlidesOffSteepOnes) {
  struct Case {
    float degrees;
    bool stands;
  } cases[] = {{30, true}, {60, false}};
  for (const Case& cs : cases) {
    auto* s = slope(cs.degrees);
    auto* c = character(vec3(0, 2.5f, 0));
    for (int i = 0; i < 45; ++i) frame(c, vec3(0));  // land
    // Drift is measured from here, so the fall and the settling do not count.
    const vec3 landed = c->global_position();
    for (int i = 0; i < 60; ++i) frame(c, vec3(0));
    const float drift = glm::length(c->global_position() - landed);
    if (cs.stands) {
      EXPECT_TRUE(c->is_on_floor()) << cs.degrees;
      EXPECT_LT(drift, 0.01f) << cs.degrees;
    } else {
      EXPECT_FALSE(c->is_on_floor()) << cs.degrees;
      // A slope too steep to be a floor is reported as a wall.
      EXPECT_TRUE(c->is_on_wall()) << cs.degrees;
      EXPECT_GT(drift, 1.0f) << cs.degrees;
      EXPECT_LT(c->global_position().x, landed.x);  // down the slope
    }
    // Both go before the next case, which builds its scene in the same place.
    delete c;
    delete s;
  }
}

TEST_F(CharacterTest, WalkingStraightUpASteepSlopeGetsNowhere) {
  floor();
  // The new position replaces the one slope() worked out: the surface now leaves y = 0 at about x
  // = 2.4, in the character's way.
  slope(60)->set_position(vec3(3, 0, 0));
  auto* c = character(vec3(0, HALF + 0.03f, 0));
  frame(c, vec3(0));
  // 120 frames at speed 4 would cover 8 units on the flat, enough to run well into the slope.
  for (int i = 0; i < 120; ++i) frame(c, vec3(4, 0, 0));
  EXPECT_LT(c->global_position().y, HALF + 0.2f);
}

TEST_F(CharacterTest, SnapsDownAStepWithinTheSnapLength) {
  // The step is 0.2 deep, between the two snap lengths: 0.25 reaches the lower floor and 0.1 does
  // not.
  struct Case {
    float snap;
    bool snaps;
  } cases[] = {{0.25f, true}, {0.1f, false}};
  for (const Case& cs : cases) {
    auto* upper = box_static(vec3(10, 1, 4), vec3(-5, -0.5f, 0));       // top at 0, ends at x = 0
    auto* lower = box_static(vec3(10, 1, 4), vec3(5, -0.5f - 0.2f, 0));  // top at −0.2
    auto* c = character(vec3(-1, HALF + 0.03f, 0));
    c->set_floor_snap_length(cs.snap);
    for (int i = 0; i < 20 && !c->is_on_floor(); ++i) frame(c, vec3(0));
    ASSERT_TRUE(c->is_on_floor());
    c->set_velocity(vec3(0));
    // No gravity: only snapping can bring the body down the step.
    for (int i = 0; i < 60; ++i) {
      // Set anew each frame, so no vertical speed carries over. In one second the body goes from x
      // = -1 to about 2, past the edge at 0.
      c->set_velocity(vec3(3, 0, 0));
      c->move_and_slide(1.0 / 60.0);
      steps(1);
    }
    const float bottom = c->global_position().y - HALF;
    if (cs.snaps) {
      EXPECT_TRUE(c->is_on_floor());
      // The lower top at -0.2 plus the safe margin of 0.03 gives -0.17; without snapping the body
      // stays near its old height.
      EXPECT_NEAR(bottom, -0.2f + 0.03f, 0.01f);
    } else {
      EXPECT_FALSE(c->is_on_floor());
      EXPECT_GT(bottom, -0.1f);
    }
    delete c;
    delete upper;
    delete lower;
  }
}

TEST_F(CharacterTest, MaskZeroPassesThroughWallsAndDebrisIsNeverMet) {
  floor();
  box_static(vec3(1, 4, 4), vec3(2.5f, 2, 0));
  auto* debris = body_with<RigidBody>(Shape::box(vec3(0.5f)), vec3(0, 0.25f, 3));
  debris->set_collision_layer(4);
  debris->set_collision_mask(1);
  auto* c = character(vec3(0, HALF + 0.03f, 0));
  frame(c, vec3(0));
  c->set_collision_mask(0);  // noclip: mask 0 during the slide
  c->set_velocity(vec3(6, 0, 0));
  // No world step is needed between slides here. One second at speed 6 leads past the wall, whose
  // far face is at x = 3.
  for (int i = 0; i < 60; ++i) c->move_and_slide(1.0 / 60.0);
  c->set_collision_mask(1);
  EXPECT_GT(c->global_position().x, 5.0f);

  c->set_global_position(vec3(0, HALF + 0.03f, 0));
  c->set_velocity(vec3(0, 0, 6));
  for (int i = 0; i < 60; ++i) c->move_and_slide(1.0 / 60.0);
  EXPECT_GT(c->global_position().z, 5.0f);  // walked through the debris
  // Passing through is not enough: the debris must not be listed as a contact of the last slide
  // either.
  for (const SlideCollision& s : c->slide_collisions()) EXPECT_NE(s.collider, debris);
}
