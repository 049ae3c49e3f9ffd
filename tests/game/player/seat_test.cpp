#include "player_fixture.h"
#include "game/seat_occupant.h"

using engine::vec3;

namespace {

// Another member of the player group that reports a seat of its own.
class SeatedStranger : public engine::Node3D, public SeatOccupant {
public:
  explicit SeatedStranger(const QString& seat) : engine::Node3D(QStringLiteral("Stranger")), seat_id(seat) {
    add_to_group(QString::fromLatin1(PLAYERS_GROUP));
  }
  QString get_seat_id() const override { return seat_id; }
  QString seat_id;
};

}  // namespace

class SeatTest : public PlayerTest {
protected:
  // A seat lying on the floor, its top 0.12 above it.
  engine::MeshNode* seat(const QString& id, float z) { return block(id, vec3(0.0f, 0.06f, z), vec3(2.0f, 1.0f, 2.0f), "SeatBlock"); }
  // Walks forward until seated or frames run out.
  bool walk_until_seated(Player* p, int max_frames = 90) {
    keys.forward = true;
    for (int i = 0; i < max_frames && !p->is_sitting(); ++i) frames(1);
    keys.forward = false;
    return p->is_sitting();
  }
};

TEST_F(SeatTest, WalkingOntoASeatSitsOnIt) {
  floor();
  engine::MeshNode* s = seat("s1", -3.0f);
  Player* p = spawn();
  ASSERT_TRUE(walk_until_seated(p));
  EXPECT_EQ(p->seat(), s);
  EXPECT_EQ(p->get_seat_id(), QStringLiteral("s1"));
  // On the seat's top, 0.32 above it without a rig, at its centre.
  EXPECT_NEAR(p->global_position().x, 0.0f, 1e-4f);
  EXPECT_NEAR(p->global_position().z, -3.0f, 1e-4f);
  EXPECT_NEAR(p->global_position().y, 0.12f + 0.32f, 1e-4f);
  EXPECT_NEAR(glm::length(p->get_seat_local() - s->to_local(p->global_position())), 0.0f, 1e-4f);
  EXPECT_TRUE(console.has(QStringLiteral("🪑 Player: sat on the seat at")));
  // Seated, the player stays put while keys are held.
  keys.forward = true;
  frames(10);
  EXPECT_NEAR(p->global_position().z, -3.0f, 1e-4f);
}

TEST_F(SeatTest, JumpStandsUpOnlyAfterTheGrace) {
  floor();
  seat("s1", -3.0f);
  Player* p = spawn();
  ASSERT_TRUE(walk_until_seated(p));
  keys.jump = true;
  frames(10);  // within 0.25 s
  EXPECT_TRUE(p->is_sitting());
  frames(10);
  EXPECT_FALSE(p->is_sitting());
  EXPECT_EQ(p->get_seat_id(), QString());
  EXPECT_EQ(p->get_seat_local(), vec3(0.0f));
  // Stepped off behind the seat, beyond its footprint.
  EXPECT_GT(p->global_position().z, -3.0f + 1.0f + 0.1f);
}

TEST_F(SeatTest, TheSeatLeftIsNotRetakenUntilItsFootprintIsLeft) {
  floor();
  engine::MeshNode* first = seat("s1", -3.0f);
  Player* p = spawn();
  ASSERT_TRUE(walk_until_seated(p));
  keys.jump = true;
  frames(20);
  keys.jump = false;
  ASSERT_FALSE(p->is_sitting());
  // Put back on the seat it left: it does not sit again.
  p->set_global_position(vec3(0.0f, 0.12f + 0.6f + 0.02f, -3.0f));
  frames(60);
  EXPECT_FALSE(p->is_sitting());
  // Off the footprint and back: it sits.
  p->set_global_position(vec3(0.0f, 0.62f, 0.0f));
  frames(10);
  p->set_global_position(vec3(0.0f, 0.12f + 0.6f + 0.02f, -3.0f));
  frames(30);
  EXPECT_TRUE(p->is_sitting());
  EXPECT_EQ(p->seat(), first);
}

TEST_F(SeatTest, AnotherSeatIsTakenOnceTheStandUpPauseHasPassed) {
  floor();
  seat("s1", -3.0f);
  engine::MeshNode* second = seat("s2", 3.0f);
  Player* p = spawn();
  ASSERT_TRUE(walk_until_seated(p));
  keys.jump = true;
  frames(20);
  keys.jump = false;
  ASSERT_FALSE(p->is_sitting());
  p->set_global_position(vec3(0.0f, 0.72f, 3.0f));
  frames(20);  // within 0.45 s of standing up
  EXPECT_FALSE(p->is_sitting());
  frames(20);
  EXPECT_TRUE(p->is_sitting());
  EXPECT_EQ(p->seat(), second);
}

TEST_F(SeatTest, SeatsOthersReportAreNeverTaken) {
  floor();
  seat("s1", -3.0f);
  world->add_child(new SeatedStranger(QStringLiteral("s1")));
  Player* p = spawn();
  EXPECT_FALSE(walk_until_seated(p, 60));
  // A seat without an id is never taken.
  p->set_global_position(vec3(0.0f, 0.72f, 6.0f));
  block(QString(), vec3(0.0f, 0.06f, 9.0f), vec3(2.0f, 1.0f, 2.0f), "SeatBlock");
  world->add_child(new SeatedStranger(QString()));
  frames(5);
  keys.back = true;
  for (int i = 0; i < 60 && !p->is_sitting(); ++i) frames(1);
  EXPECT_TRUE(p->is_sitting());
}

TEST_F(SeatTest, HoldingJumpWhileWalkingOntoASeatNeverSits) {
  floor();
  seat("s1", -3.0f);
  Player* p = spawn();
  keys.jump = true;
  EXPECT_FALSE(walk_until_seated(p, 90));
}

TEST_F(SeatTest, SeatedPlayerFollowsTheSeatAndStandsWhenItVanishes) {
  floor();
  engine::MeshNode* s = seat("s1", -3.0f);
  Player* p = spawn();
  ASSERT_TRUE(walk_until_seated(p));
  s->set_position(s->position() + vec3(2.0f, 1.0f, 0.0f));
  s->set_rotation(vec3(0.0f, 0.5f, 0.0f));
  frames(1);
  EXPECT_NEAR(p->global_position().x, 2.0f, 1e-3f);
  EXPECT_NEAR(p->global_position().y, 1.12f + 0.32f, 1e-3f);
  EXPECT_NEAR(p->yaw(), 0.5, 1e-4);
  EXPECT_NEAR(p->body_yaw(), 0.5, 1e-4);
  s->queue_free();
  frames(2);
  EXPECT_FALSE(p->is_sitting());
  EXPECT_TRUE(console.has(QStringLiteral("🪑 Player: stood up at")));
}

// Of two seats under the feet, the one a walk of the tree from its last child meets first.
TEST_F(SeatTest, OverlappingSeatsGiveTheSameFirstSeatAsATreeWalk) {
  floor();
  seat("a", -3.0f);
  engine::MeshNode* later = seat("b", -3.0f);
  Player* p = spawn();
  ASSERT_TRUE(walk_until_seated(p));
  EXPECT_EQ(p->seat(), later);
}
