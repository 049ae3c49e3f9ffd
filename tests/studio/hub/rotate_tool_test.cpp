/*
 * Checks turning by rings, first the static rules for snapping, labels and drag planes, then real
 * drags through the hub. A drag circles a knob of the Y ring around a pivot, seen from straight
 * above. The tool adds up the raw angle from move to move, snaps the total and shows it while the
 * button is down; the release hides the label and closes one undo step. Tests therefore read the
 * label and the progress before the release, and the records after the drag has ended.
 */
#include "studio/viewport/rotate_tool.h"

#include "engine/physics/collision_shape.h"
#include "engine/physics/static_body.h"
#include "studio/hub/gizmo_fixture.h"
#include "support/console_capture.h"

#include <cmath>

namespace {

using engine::vec3;

// Positive angles follow the right-hand rule about Y: (1, 0, 0) turned by 90 gives (0, 0, -1).
vec3 turned_about_y(const vec3& v, double deg) {
  const engine::mat3 r = engine::mat3(glm::rotate(glm::mat4(1.0f), float(deg * M_PI / 180.0), vec3(0, 1, 0)));
  return r * v;
}

// The camera looks straight down at the origin from 10 m, so the green
// ring's knobs are dragged around on the horizontal plane.
class RotateToolTest : public GizmoDragTest {
protected:
  void SetUp() override {
    GizmoDragTest::SetUp();
    cam->set_position(vec3(0.0f, 10.0f, 0.0f));
    cam->set_rotation(vec3(float(-M_PI / 2.0), 0.0f, 0.0f));
    tool = qobject_cast<RotateTool*>(hub->get_rotate_tool());
    ASSERT_TRUE(tool);
    drive(tool);
  }
  engine::StaticBody* ring(int i) const { return tool->rotate_rings.value(i).data(); }
  // A missing knob gives NaN, and since no less-than comparison with NaN is true, the distance
  // checks fail instead of passing on a made-up point. The ring itself must exist.
  vec3 knob(int ring_index, int k) const {
    auto* n = qobject_cast<engine::Node3D*>(ring(ring_index)->find_child(QStringLiteral("Knob%1").arg(k)));
    return n ? n->global_position() : vec3(NAN);
  }
  void select_and_rotate(const QString& id) {
    hub->select_block(id, false);
    hub->activate_only_tool("rotate");
    zvtest::pump_frames(1);
  }
  // Presses on the green ring's first knob and drags it around the point
  // by the angle (positive: counter-clockwise seen from above), in steps
  // of at most 10 degrees.
  void turn_green(const vec3& around, double deg, bool let_go = true) {
    const vec3 from = knob(1, 0);
    press_at(px(from));
    // 92 degrees become 10 moves of 9.2. Small moves matter because the tool adds up the change
    // between moves: a jump of more than half a turn would look like a shorter turn the other way.
    const int steps = std::max(2, int(std::ceil(std::abs(deg) / 10.0)));
    for (int s = 1; s <= steps; ++s) {
      const vec3 at = around + turned_about_y(from - around, deg * s / steps);
      move_to(px(vec3(at.x, from.y, at.z)));
    }
    if (let_go) release();
  }
  // Scale is removed first. b[0] is the turned X axis, which at 90 degrees is (0, 0, -1), so
  // atan2(1, 0) gives 90. The result stays within -180 to 180 and cannot tell whole turns apart.
  double turn_y_deg(const QString& id) const {
    const engine::mat3 b = engine::orthonormalized(block(id)->global_transform().basis);
    return std::atan2(-b[0][2], b[0][0]) * 180.0 / M_PI;  // the X axis turned about Y
  }

  RotateTool* tool = nullptr;
};

}  // namespace

// --- rules

TEST(RotateToolRules, SnapStepsLabelsAndPlanes) {
  // Halves go away from zero here: 7.5 gives 15 and -7.5 gives -15, unlike ResizeTool::snapped(),
  // which takes halves up. A step of 0 leaves the angle alone.
  struct Snap {
    double raw, step, want;
  } snaps[] = {{7.4, 15, 0}, {7.5, 15, 15}, {-7.5, 15, -15}, {22.5, 15, 30}, {-7.4, 15, 0}, {37.2, 0, 37.2}};
  for (const Snap& s : snaps) EXPECT_NEAR(RotateTool::snap_degrees(s.raw, s.step), s.want, 1e-9) << s.raw;

  // Shift means 1 degree and works with snapping off; Ctrl alone means 45; both together fall back
  // to the plain setting, 15 or, with snapping off, 0. A snap of 0.5 is raised to 1, and 0 means a
  // free turn.
  struct Step {
    double snap;
    bool enabled, shift, ctrl;
    double want;
  } steps[] = {{15, true, true, false, 1},  {15, true, false, true, 45}, {15, true, true, true, 15},
               {15, true, false, false, 15}, {0.5, true, false, false, 1}, {15, false, false, false, 0},
               {15, false, true, false, 1}, {15, false, true, true, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(RotateTool::step_for(s.snap, s.enabled, s.shift, s.ctrl), s.want) << s.snap << s.enabled << s.shift << s.ctrl;
  }

  // Angles wrap into the range above -180 and up to 180: 200 - 360 = -160, 540 - 360 = 180, and
  // -180 itself shows as +180.
  struct Text {
    double deg;
    const char* want;
  } texts[] = {{0, "+0.0°"}, {200, "-160.0°"}, {540, "+180.0°"}, {-180, "+180.0°"}, {-90, "-90.0°"}, {725, "+5.0°"}};
  for (const Text& t : texts) EXPECT_EQ(RotateTool::angle_text(t.deg), QString::fromUtf8(t.want)) << t.deg;

  // Straight down the X and Z planes tilt toward their axes; Y's stays flat.
  const vec3 down(0, -1, 0);
  // The normal expected for X is the view direction plus 0.2 of the axis, normalized. The slanted
  // view, with y at about -0.45, comes back unchanged although it too is at right angles to X, so
  // the steepness of the view decides and not its angle to the axis.
  EXPECT_EQ(RotateTool::plane_normal(down, vec3(0, 1, 0)), down);
  EXPECT_LT(glm::distance(RotateTool::plane_normal(down, vec3(1, 0, 0)), glm::normalize(vec3(0.2f, -1, 0))), 1e-6f);
  EXPECT_LT(glm::distance(RotateTool::plane_normal(down, vec3(0, 0, 1)), glm::normalize(vec3(0, -1, 0.2f))), 1e-6f);
  const vec3 slanted = glm::normalize(vec3(0, -0.5f, -1));
  EXPECT_EQ(RotateTool::plane_normal(slanted, vec3(1, 0, 0)), slanted);

  EXPECT_NEAR(RotateTool::tube_width(), 0.09f, 1e-6f);
  EXPECT_NEAR(RotateTool::knob_radius(), 0.234f, 1e-6f);
  EXPECT_NEAR(RotateTool::knob_pick_radius(), 0.234f, 1e-6f);
}

// --- rings

TEST_F(RotateToolTest, ThreeRingsOnTheWorldAxesWithKnobsOnTheirSides) {
  load({sized("a", 0.0, 0.5, 0.0, vec3(2, 1, 1))});
  select_and_rotate("a");
  ASSERT_EQ(tool->rotate_rings.size(), 3);
  // The rings scale with a tenth of the camera's distance: from y = 10 to 0.5 is 9.5 m, so s is
  // 0.95 and the knobs stand 1.5 * 0.95 = 1.425 from the centre.
  const float s = std::max(9.5f / 10.0f, 0.1f);
  const vec3 c(0, 0.5f, 0);
  struct Ring {
    const char* name;
    vec3 axis;
    QColor colour;
    vec3 knob0, knob1;
  } rings[] = {
      {"RingX", {1, 0, 0}, QColor(0, 0, 255), {0, 0, 1}, {0, 0, -1}},
      {"RingY", {0, 1, 0}, QColor(0, 255, 0), {1, 0, 0}, {-1, 0, 0}},
      {"RingZ", {0, 0, 1}, QColor(255, 0, 0), {0, -1, 0}, {0, 1, 0}},
  };
  for (int i = 0; i < 3; ++i) {
    const Ring& want = rings[i];
    SCOPED_TRACE(want.name);
    engine::StaticBody* r = ring(i);
    EXPECT_EQ(r->name(), want.name);
    EXPECT_EQ(r->get_meta("ring_name").toString(), want.name);
    EXPECT_EQ(r->collision_layer(), 4u);
    EXPECT_TRUE(r->get_meta("is_ring").toBool());
    EXPECT_EQ(r->get_meta("ring_axis").value<vec3>(), want.axis);
    const QColor base = r->get_meta("base_color").value<QColor>();
    EXPECT_EQ(base.rgb(), want.colour.rgb());
    EXPECT_NEAR(base.alphaF(), 0.7, 1e-3);
    EXPECT_LT(glm::distance(knob(i, 0), c + want.knob0 * 1.5f * s), 1e-4f);
    EXPECT_LT(glm::distance(knob(i, 1), c + want.knob1 * 1.5f * s), 1e-4f);
    // Only the knobs can be picked; one material for every part.
    int shapes = 0;
    for (engine::Node* child : r->children()) shapes += qobject_cast<engine::CollisionShape*>(child) ? 1 : 0;
    EXPECT_EQ(shapes, 2);
    auto* torus = qobject_cast<engine::MeshNode*>(r->find_child("Torus"));
    auto* knob_mesh = qobject_cast<engine::MeshNode*>(r->find_child("Knob0"));
    EXPECT_EQ(torus->material_override(), knob_mesh->material_override());
    auto* m = dynamic_cast<engine::StandardMaterial*>(torus->material_override().get());
    EXPECT_TRUE(m->no_depth_test());
    EXPECT_EQ(m->render_priority(), 20);
  }
  EXPECT_NE(ring(0)->find_child("Torus"), nullptr);

  // The scale follows the camera's distance, never below 0.1.
  cam->set_position(vec3(0, 0.6f, 0));
  zvtest::pump_frames(1);
  // At 0.1 m a tenth of the distance would be 0.01, so the lower limit of 0.1 applies.
  EXPECT_NEAR(glm::length(ring(1)->global_transform().basis[0]), 0.1f, 1e-5f);

  tool->camera = nullptr;
  tool->_create_rotate_rings(block("a"));
  EXPECT_TRUE(tool->rotate_rings.isEmpty());
}

TEST_F(RotateToolTest, HoverLightensTheRingAndRestoresItFainter) {
  load({cube("a", 0.0, 0.5, 0.0)});
  select_and_rotate("a");
  auto colour = [&](int i) {
    auto* torus = qobject_cast<engine::MeshNode*>(ring(i)->find_child("Torus"));
    return dynamic_cast<engine::StandardMaterial*>(torus->material_override().get())->albedo_color();
  };
  move_to(px(knob(1, 0)));
  EXPECT_EQ(tool->hovered_ring.data(), ring(1));
  EXPECT_EQ(colour(1), engine::Color(0.6f, 1.0f, 0.6f, 1.0f));
  move_to(QPointF(3, 3));
  EXPECT_FALSE(tool->hovered_ring);
  EXPECT_EQ(colour(1), engine::Color(0, 1, 0, 0.55f));
}

// --- drags

TEST_F(RotateToolTest, AQuarterTurnSnapsToFifteenAndIsOneStep) {
  load({sized("a", 0.0, 0.5, 0.0, vec3(2, 1, 1))});
  select_and_rotate("a");
  zvtest::ConsoleCapture console;
  const int steps = UndoHistory::step_count();
  const DoorEar ear(hub->edits());
  // The button stays down so that the label and the progress can be read. 92 / 15 = 6.13 rounds to
  // 6 steps, which is 90 degrees.
  turn_green(vec3(0, 0.5f, 0), 92.0, false);
  EXPECT_EQ(tool->angle_label_text(), "+90.0°");
  EXPECT_TRUE(ear.last_moving({"a"}, 1u << BlockRecord::RotY));
  EXPECT_TRUE(ear.changed.isEmpty());
  release();
  release();  // the same release twice closes one step
  EXPECT_EQ(UndoHistory::step_count(), steps + 1);
  EXPECT_FALSE(UndoHistory::has_pending());
  EXPECT_GE(console.count("🔄 raw="), 2);
  EXPECT_TRUE(console.first("🔄 raw=").contains(" snap=15 -> "));
  EXPECT_TRUE(console.has(" snap=15 -> 90.0"));
  EXPECT_NEAR(turn_y_deg("a"), 90.0, 1e-3);
  // The size stays with the block's own axes.
  EXPECT_LT(glm::distance(engine::basis_scale(block("a")->global_transform().basis), vec3(2, 1, 1)), 1e-4f);
  EXPECT_NEAR(record_field("a", "rot_y"), M_PI / 2.0, 1e-4);
  EXPECT_FALSE(tool->angle_label_visible());
  EXPECT_EQ(tool->rotate_rings.size(), 3);  // rebuilt by the hub
}

TEST_F(RotateToolTest, ShiftCtrlAndTheRotateSnapChooseTheStep) {
  // The turn is 37 degrees: a step of 45 takes it to 45, a step of 15 to 30 (37 / 15 = 2.47), and
  // with a step of 1 or none it stays at 37.
  struct Case {
    bool shift, ctrl, snapping;
    double snap, want;
  } cases[] = {{true, false, true, 15, 37},  {false, true, true, 15, 45},  {true, true, true, 15, 30},
               {false, false, true, 15, 30}, {false, false, false, 15, 37}, {false, false, true, 0.5, 37}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shift << c.ctrl << c.snapping << " " << c.snap);
    load({cube("a", 0.0, 0.5, 0.0)});
    select_and_rotate("a");
    hub->set_rotate_snap(c.snap, c.snapping);
    shift = c.shift;
    ctrl = c.ctrl;
    turn_green(vec3(0, 0.5f, 0), 37.0);
    shift = ctrl = false;
    EXPECT_NEAR(turn_y_deg("a"), c.want, 0.2);
  }
}

TEST_F(RotateToolTest, TheRawAngleCountsWholeTurns) {
  load({cube("a", 0.0, 0.5, 0.0)});
  select_and_rotate("a");
  hub->set_rotate_snap(10.0);
  turn_green(vec3(0, 0.5f, 0), 200.0, false);
  EXPECT_EQ(tool->angle_label_text(), "-160.0°");
  const vec3 from = knob(1, 0);
  // On around the pivot to 540 degrees in all.
  for (int s = 1; s <= 34; ++s) {
    // Steers from the vector the tool last counted, so each move adds ten degrees to its total:
    // 200 plus 34 times 10 is 540, where the label reads 540 - 360 = 180.
    const vec3 at = turned_about_y(tool->prev_vector, 10.0) * 1.4f + vec3(0, 0.5f, 0);
    move_to(px(vec3(at.x, from.y, at.z)));
    if (std::abs(tool->raw_angle * 180.0 / M_PI - 540.0) < 5.0) break;
  }
  EXPECT_EQ(tool->angle_label_text(), "+180.0°");
  release();
  EXPECT_NEAR(std::abs(turn_y_deg("a")), 180.0, 1e-3);
}

TEST_F(RotateToolTest, AModelTurnsAboutItsPrimaryPartAndOneUndoRestoresIt) {
  load({cube("p1", 0.0, 0.5, 0.0, "M"), sized("p2", 2.0, 0.5, 0.0, vec3(2, 1, 1), "M"),
        sized("p3", 0.0, 0.5, 2.0, vec3(1, 2, 1), "M")},
       {model("M", "p1")});
  hub->activate_only_tool("rotate");
  hub->select_block_ids({"p1", "p2", "p3"});
  zvtest::pump_frames(1);
  const DoorEar ear(hub->edits());
  turn_green(vec3(0, 0.5f, 0), 90.0, false);
  // Every part turns, the others swinging round the primary one.
  EXPECT_TRUE(ear.last_moving({"p1", "p2", "p3"}, (1u << BlockRecord::X) | (1u << BlockRecord::RotY)));
  release();
  EXPECT_EQ(tool->entity_id, "M");
  EXPECT_LT(glm::distance(block("p1")->global_position(), vec3(0, 0.5f, 0)), 1e-4f);
  EXPECT_LT(glm::distance(block("p2")->global_position(), vec3(0, 0.5f, -2)), 1e-3f);
  EXPECT_LT(glm::distance(block("p3")->global_position(), vec3(2, 0.5f, 0)), 1e-3f);
  EXPECT_LT(glm::distance(engine::basis_scale(block("p2")->global_transform().basis), vec3(2, 1, 1)), 1e-4f);
  EXPECT_LT(glm::distance(engine::basis_scale(block("p3")->global_transform().basis), vec3(1, 2, 1)), 1e-4f);
  EXPECT_NEAR(record_field("p2", "z"), -2.0, 1e-3);
  EXPECT_NEAR(record_field("p3", "rot_y"), M_PI / 2.0, 1e-3);

  hub->get_game_main()->restore_world_snapshot(UndoHistory::undo());
  zvtest::pump_frames(1);
  EXPECT_LT(glm::distance(block("p2")->global_position(), vec3(2, 0.5f, 0)), 1e-4f);
  EXPECT_LT(glm::distance(block("p3")->global_position(), vec3(0, 0.5f, 2)), 1e-4f);
  EXPECT_NEAR(turn_y_deg("p3"), 0.0, 1e-3);
}

TEST_F(RotateToolTest, WhatTurnsModelsOneBlockModelsAndLooseBlocks) {
  // One part of a two-block model selected alone: the model turns.
  load({cube("p1", 0.0, 0.5, 0.0, "M"), cube("p2", 2.0, 0.5, 0.0, "M")}, {model("M")});
  hub->set_select_mode(false);
  select_and_rotate("p1");
  turn_green(vec3(1.0f, 0.5f, 0), 90.0);
  EXPECT_EQ(tool->entity_id, "M");
  EXPECT_NEAR(turn_y_deg("p2"), 90.0, 1e-2);
  // With no primary part the pivot is midway between the two blocks, at x = 1. p1 lies 1 m to its
  // left, and a quarter turn carries it to z = 1.
  EXPECT_LT(glm::distance(block("p1")->global_position(), vec3(1, 0.5f, 1)), 1e-2f);

  // A model of one block turns that block about its own centre.
  load({cube("solo", 1.0, 0.5, 0.0, "M")}, {model("M")});
  select_and_rotate("solo");
  turn_green(vec3(1.0f, 0.5f, 0), 45.0);
  EXPECT_TRUE(tool->entity_id.isEmpty());
  EXPECT_NEAR(turn_y_deg("solo"), 45.0, 1e-2);
  EXPECT_LT(glm::distance(block("solo")->global_position(), vec3(1, 0.5f, 0)), 1e-5f);

  // Two loose blocks: only the primary turns, and the rings move onto it.
  load({cube("a", 0.0, 0.5, 0.0), cube("b", 3.0, 0.5, 0.0)});
  hub->activate_only_tool("rotate");
  hub->select_block_ids({"a", "b"});
  zvtest::pump_frames(1);
  EXPECT_NEAR(ring(1)->global_position().x, 1.5f, 1e-4f);
  // The press lands on a knob of the ring centred at x = 1.5, the middle of both blocks, yet the
  // path circles x = 0. Starting the drag moves the pivot to "a", so the angle is measured there.
  // This is also why turn_green() reads the knob's position once, before the press.
  turn_green(vec3(0.0f, 0.5f, 0), 90.0, false);
  EXPECT_NEAR(ring(1)->global_position().x, 0.0f, 1e-4f);
  release();
  EXPECT_NEAR(turn_y_deg("a"), 90.0, 1e-2);
  EXPECT_NEAR(turn_y_deg("b"), 0.0, 1e-6);
}

TEST_F(RotateToolTest, ClicksTubesPivotsAndRemovedRingsTurnAndRecordRightly) {
  load({cube("a", 0.0, 0.5, 0.0)});
  select_and_rotate("a");
  zvtest::ConsoleCapture console;
  const int steps = UndoHistory::step_count();

  // A click with 5 px of motion: nothing turns, no step, no label left.
  const QPointF at = px(knob(1, 0));
  press_at(at);
  // The label appears with the press, before any turning, so even a click without a drag has to
  // hide it again.
  EXPECT_TRUE(tool->angle_label_visible());
  move_to(at + QPointF(0.0, 5.0), 2);
  release();
  EXPECT_NEAR(turn_y_deg("a"), 0.0, 1e-6);
  EXPECT_EQ(UndoHistory::step_count(), steps);
  EXPECT_FALSE(tool->angle_label_visible());

  // On the green tube away from every knob: nothing is armed.
  press_at(px(vec3(1.0076f, 0.5f, 1.0076f)));
  EXPECT_FALSE(tool->drag_armed);
  release();

  // A release with the mouse on the pivot still ends the drag.
  turn_green(vec3(0, 0.5f, 0), 30.0, false);
  // On the pivot the mouse has no direction to take an angle from, so the drag just keeps running
  // until the release.
  move_to(px(vec3(0, 0.5f, 0)));
  EXPECT_TRUE(tool->is_dragging);
  release();
  EXPECT_FALSE(tool->is_dragging);
  EXPECT_EQ(UndoHistory::step_count(), steps + 1);
  EXPECT_EQ(console.count("Undo begin: rotate"), 1);

  // Rings taken away mid-drag: the turn is written back and the step closed.
  turn_green(vec3(0, 0.5f, 0), 60.0, false);
  ASSERT_TRUE(UndoHistory::has_pending());
  hub->clear_selection();
  EXPECT_TRUE(tool->rotate_rings.isEmpty());
  EXPECT_FALSE(UndoHistory::has_pending());
  // The 30 degrees of the drag before and the 60 of this one add up to 90.
  EXPECT_NEAR(record_field("a", "rot_y"), 90.0 * M_PI / 180.0, 1e-3);
  release();
}
