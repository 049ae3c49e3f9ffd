/*
 * Moves bodies and areas through a monitoring area and checks the enter and exit signals it emits.
 * A Counter turns those signals into a list of strings, so both their number and their order can
 * be compared. Overlaps are brought up to date by physics steps, so each change is followed by at
 * least one before its effect is checked.
 */
#include "physics_fixture.h"

using namespace engine;

namespace {
struct Counter {
  std::vector<QString> events;
  void watch(Area* a) {
    QObject::connect(a, &Area::body_entered, [this](Node* b) { events.push_back("in " + b->name()); });
    QObject::connect(a, &Area::body_exited, [this](Node* b) { events.push_back("out " + b->name()); });
    QObject::connect(a, &Area::area_entered, [this](Area* b) { events.push_back("in " + b->name()); });
    QObject::connect(a, &Area::area_exited, [this](Area* b) { events.push_back("out " + b->name()); });
  }
};
}  // namespace

TEST_F(PhysicsTest, AreaReportsEnterAndExitOnceEach) {
  auto* area = body_with<Area>(Shape::box(vec3(2)), vec3(0));
  Counter c;
  c.watch(area);
  auto* mover = body_with<StaticBody>(Shape::box(vec3(0.5f)), vec3(-3, 0, 0));
  mover->set_name("Mover");
  auto* unseen = body_with<StaticBody>(Shape::box(vec3(0.5f)), vec3(0, 0.2f, 0));
  unseen->set_name("Unseen");
  unseen->set_collision_layer(4);
  unseen->set_collision_mask(0);  // area mask 1 misses layer 4, and its own mask is empty

  // i = 30 puts the mover at the area's centre. Unseen sits inside throughout, so a failing mask
  // filter would show in the list and the log.
  for (int i = 0; i <= 60; ++i) {  // crosses the area from x = −3 to x = 3
    mover->set_position(vec3(-3.0f + i * 0.1f, 0, 0));
    steps(1);
    if (i == 30) {
      EXPECT_EQ(area->overlapping_bodies(), QList<Node*>{mover});
    }
  }
  EXPECT_EQ(c.events, (std::vector<QString>{"in Mover", "out Mover"}));
  EXPECT_TRUE(area->overlapping_bodies().isEmpty());
}

TEST_F(PhysicsTest, MonitoringAndMonitorable) {
  auto* area = body_with<Area>(Shape::box(vec3(2)), vec3(0));
  area->set_name("A");
  Counter c;
  c.watch(area);
  auto* other = body_with<Area>(Shape::box(vec3(1)), vec3(0.5f, 0, 0));
  other->set_name("B");
  other->set_monitorable(false);
  auto* body = body_with<StaticBody>(Shape::box(vec3(1)), vec3(0));
  body->set_name("Body");
  steps(1);
  // B already overlaps the area but is not monitorable, so the body alone is reported.
  EXPECT_EQ(c.events, (std::vector<QString>{"in Body"}));
  other->set_monitorable(true);
  steps(1);
  EXPECT_EQ(area->overlapping_areas(), QList<Area*>{other});
  area->set_monitoring(false);  // ends every overlap
  steps(2);
  ASSERT_EQ(c.events.size(), 4u);
  // The order of the two exits is left open, so just that pair is sorted; the size check above
  // keeps begin() + 2 in range.
  std::sort(c.events.begin() + 2, c.events.end());
  EXPECT_EQ(c.events, (std::vector<QString>{"in Body", "in B", "out B", "out Body"}));

  // A body leaving the tree ends its overlap.
  area->set_monitoring(true);
  steps(1);
  c.events.clear();
  // Removing a child hands it back to the test, which deletes it below.
  root->remove_child(body);
  steps(1);
  EXPECT_EQ(c.events, (std::vector<QString>{"out Body"}));
  delete body;
}
