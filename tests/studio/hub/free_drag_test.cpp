/*
 * Checks how a pressed block follows the mouse: when a drag starts, where the block lands, what
 * pulls it and what is saved at the end. The tests load cubes and feed Qt mouse events or direct
 * calls to the interaction object, which asks DragHost for the camera, the hub, the grid and the
 * mouse. px() turns a world point into a pixel, and the drag has to find its way back to that
 * point. Positions come from the block nodes and record_x() from the stored record, so a moved
 * block can be told from a saved one.
 */
#include "studio/viewport/free_drag.h"

#include "editor_model/undo_history.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/camera3d.h"
#include "shell/units.h"
#include "studio/hub/selection_fixture.h"
#include "studio/viewport/editor_viewport_interaction.h"
#include "support/console_capture.h"
#include "world/block_keys.h"

#include <QFile>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <memory>

namespace {

using engine::vec3;

// The controller as far as the drag asks: the ribbon's grid field and the
// mouse. Window points are view points (no view container).
class DragHost : public ViewportHost {
public:
  engine::Camera3D* cam = nullptr;
  Connector* hub = nullptr;
  QWidget* panel = nullptr;
  bool view_only = false;
  bool grid_on = false;
  QString grid_text = QStringLiteral("50");
  QPointF mouse;

  engine::Camera3D* camera() const override { return cam; }
  Connector* ensure_connector() override { return hub; }
  GameMain* game_main() override { return hub ? hub->get_game_main() : nullptr; }
  bool has_layout() const override { return true; }
  QWidget* viewport_panel() const override { return panel; }
  QPointF mouse_window_pos() const override { return mouse; }
  bool team_view_only() const override { return view_only; }
  bool grid_snap_enabled() const override { return grid_on; }
  QString snap_text() override { return grid_text; }
  // Returns the bare number, and 0 for text that is no number. The unit is not applied here: "50"
  // comes back as 50, and with centimetres the grid test expects a step of 0.5 m.
  double parse_snap_value(const QString& text) override { return text.toDouble(); }
};

// A missing block or record gives NAN, and since no comparison with NAN holds, an EXPECT_NEAR on
// it fails instead of passing by chance on a 0.
double record_x(GameMain* gm, const QString& id) {
  engine::MeshNode* node = gm->get_block_by_id(id);
  const auto record = node ? gm->get_block_metadata(node) : nullptr;
  return record ? record->value(QStringLiteral("x")).toDouble() : NAN;
}

// A world seen from 8 m up and 8 m back, looking down at 45 degrees, over a
// ground plate whose top is at height 0 and which is no block.
class FreeDragTest : public SelectionTest {
protected:
  void SetUp() override {
    SelectionTest::SetUp();
    QFile::remove(SnapModes::settings_path());
    SnapModes::unload();
    SnapModes::_ensure_loaded();
    SnapModes::edge_enabled = false;
    Units::current = Units::Unit::CENTIMETERS;
    UndoHistory::clear();
    cam = new engine::Camera3D();
    world->add_child(cam);
    cam->set_position(vec3(0.0f, 8.0f, 8.0f));
    cam->set_rotation(vec3(float(-M_PI / 4.0), 0.0f, 0.0f));
    cam->set_viewport_size(engine::vec2(800.0f, 600.0f));
    hub->setup_camera(cam);
    auto* ground = new engine::StaticBody();
    ground->add_child(new engine::CollisionShape(engine::Shape::box(vec3(20.0f, 0.2f, 20.0f))));
    ground->set_collision_layer(1);
    hub->add_child(ground);
    ground->set_position(vec3(0.0f, -0.1f, 0.0f));
    window.resize(900, 700);
    panel = new QWidget(&window);
    // The panel has the size of the camera's viewport and sits in the window's corner, so a pixel
    // from px() can be used as a mouse position unchanged.
    panel->setGeometry(0, 0, 800, 600);
    host.cam = cam;
    host.hub = hub;
    host.panel = panel;
    ui = std::make_unique<EditorViewportInteraction>(&host);
  }
  void TearDown() override {
    // The interaction object goes first, as it was built on the host, whose camera and hub point
    // into the world that the base class deletes.
    ui.reset();
    SnapModes::unload();
    UndoHistory::clear();
    Units::current = Units::Unit::CENTIMETERS;
    SelectionTest::TearDown();
  }
  QPointF px(const vec3& p) const {
    const engine::vec2 v = cam->unproject_position(p);
    return {v.x, v.y};
  }
  void press(const QPointF& at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    host.mouse = at;
    QMouseEvent e(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, mods);
    ui->handle_viewport_press(&e);
  }
  void move(const QPointF& at) {
    host.mouse = at;
    QMouseEvent e(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    ui->update_drag(&e);
  }
  void release() {
    QMouseEvent e(QEvent::MouseButtonRelease, host.mouse, host.mouse, host.mouse, Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    ui->handle_viewport_release(&e);
  }
  engine::MeshNode* node(const char* id) const { return gm()->get_block_by_id(id); }
  vec3 pos(const char* id) const { return node(id)->global_position(); }
  // Presses the block at the middle of its top face and moves 10 px, which
  // starts the drag.
  void grab(const char* id, float half_height = 0.5f) {
    const QPointF at = px(pos(id) + vec3(0.0f, half_height, 0.0f));
    press(at);
    move(at + QPointF(10.0, 0.0));
    ASSERT_TRUE(ui->drag.active);
  }
  engine::Camera3D* cam = nullptr;
  QWidget window;
  QWidget* panel = nullptr;
  DragHost host;
  std::unique_ptr<EditorViewportInteraction> ui;
};

// The loop that runs once makes the three checks a single statement. Each argument is evaluated
// three times, so it must have no side effects.
#define EXPECT_VEC_NEAR(a, b, eps)  \
  do {                              \
    EXPECT_NEAR((a).x, (b).x, eps); \
    EXPECT_NEAR((a).y, (b).y, eps); \
    EXPECT_NEAR((a).z, (b).z, eps); \
  } while (0)

// The distance counts from the press point, not along the path. The first two moves end 5 px and
// 5.9 px from it, though the path adds up to almost 10 px, and no drag starts. Exactly 6 px is
// enough.
TEST_F(FreeDragTest, LessThanSixPixelsChangesNothingAndSixStartOneMoveStep) {
  load({cube("a", 0, 0.5, 0), cube("b", 3, 0.5, 0)});
  zvtest::ConsoleCapture console;
  const QPointF at = px(vec3(0.0f, 1.0f, 0.0f));
  press(at);
  EXPECT_EQ(hub->get_selected_id(), "a");
  EXPECT_TRUE(ui->is_dragging());
  tool("move")->calls.clear();
  move(at + QPointF(3.0, 4.0));  // 5 px
  move(at + QPointF(5.9, 0.0));
  release();
  EXPECT_FALSE(ui->is_dragging());
  EXPECT_VEC_NEAR(pos("a"), vec3(0.0f, 0.5f, 0.0f), 1e-6);
  EXPECT_EQ(UndoHistory::step_count(), 0);
  EXPECT_EQ(console.count("Undo begin: move"), 0);
  EXPECT_FALSE(tool("move")->calls.contains("remove"));
  EXPECT_EQ(hub->get_selected_id(), "a");

  press(at);
  move(at + QPointF(6.0, 0.0));
  EXPECT_TRUE(ui->drag.active);
  EXPECT_TRUE(tool("move")->calls.contains("remove"));
  EXPECT_TRUE(UndoHistory::has_pending());
  move(at + QPointF(40.0, 0.0));
  EXPECT_GT(pos("a").x, 0.5f);
  EXPECT_NEAR(record_x(gm(), "a"), 0.0, 1e-6);  // written back only at the end
  release();
  EXPECT_EQ(console.count("Undo begin: move"), 1);
  EXPECT_FALSE(UndoHistory::has_pending());
  EXPECT_EQ(UndoHistory::step_count(), 1);
  EXPECT_NEAR(record_x(gm(), "a"), pos("a").x, 1e-5);
}

TEST_F(FreeDragTest, TheLeadStandsOnTheTopOfWhatIsUnderTheMouse) {
  // b is a 2 m block: its top is at 2 whether the mouse is over its top or
  // its front face; over the ground the cube's bottom is at 0.
  load({cube("a", -3, 0.5, 0), cube("b", 2, 1, 0, QString(), 2.0)});
  grab("a");
  const vec3 grab_offset = ui->drag.grab_offset;
  EXPECT_EQ(grab_offset.y, 0.0f);
  EXPECT_LT(glm::length(grab_offset), 0.05f);
  struct Case {
    const char* name;
    vec3 over;
    float y;
  };
  // The height is the top of what the ray meets plus the cube's half height: 2 + 0.5 over b, 0 +
  // 0.5 over the ground. At b's front face the ray hits at height 0.6, yet the cube must go up to
  // 2.5 and not to 1.1.
  const QList<Case> cases{
      {"top face", vec3(2.0f, 2.0f, 0.3f), 2.5f},
      {"front face", vec3(2.0f, 0.6f, 1.0f), 2.5f},
      {"ground", vec3(-1.0f, 0.0f, 2.0f), 0.5f},
  };
  for (const Case& c : cases) {
    move(px(c.over));
    EXPECT_NEAR(pos("a").x, c.over.x + grab_offset.x, 1e-3) << c.name;
    EXPECT_NEAR(pos("a").y, c.y, 1e-4) << c.name;
    EXPECT_NEAR(pos("a").z, c.over.z + grab_offset.z, 1e-3) << c.name;
  }
  release();
}

TEST_F(FreeDragTest, OverSkyTheBlockSlidesInTheCameraFacingPlaneAndNeverHitsItself) {
  load({cube("a", 0, 0.5, 0)});
  grab("a");
  const vec3 anchor = ui->drag.anchor;
  const vec3 forward = -cam->global_transform().basis[2];
  // The points lie near the top of the view, where the ray meets nothing else. The last two are
  // about 2 px apart, so at the third the block already stands under the mouse and would be hit if
  // it were not left out.
  for (const QPointF sky : {QPointF(400.0, 5.0), QPointF(430.0, 8.0), QPointF(432.0, 9.0)}) {
    move(sky);
    const vec3 p = pos("a") - ui->drag.grab_offset;
    EXPECT_NEAR(glm::dot(p - anchor, forward), 0.0f, 1e-3) << sky.x();
    const QPointF shown = px(p);
    EXPECT_NEAR(shown.x(), sky.x(), 0.05) << sky.x();
    EXPECT_NEAR(shown.y(), sky.y(), 0.05) << sky.x();
  }
  // The last ray ran through the block itself.
  EXPECT_EQ(ui->drag_excluded_bodies().size(), 1u);
  EXPECT_EQ(ui->drag_excluded_rids().size(), 1);
  release();
}

TEST_F(FreeDragTest, GridAndEdgeRulesOfOneTarget) {
  struct Case {
    double in, step, out;
  };
  // Halves round up, not away from zero: 1.25 / 0.5 is 2.5 and goes to 3, giving 1.5, but -1.25 /
  // 0.5 is -2.5 and goes to -2, giving -1.0. A step of 0 leaves the value as it is.
  for (const Case& c : QList<Case>{{1.26, 0.5, 1.5}, {1.24, 0.5, 1.0}, {1.25, 0.5, 1.5}, {-1.25, 0.5, -1.0},
                                   {-1.26, 0.5, -1.5}, {0.7, 0.0, 0.7}}) {
    EXPECT_NEAR(free_drag::to_grid(c.in, c.step), c.out, 1e-12) << c.in << " step " << c.step;
  }
  // The three results fit half the step plus 0.001, but at least 0.25.
  EXPECT_NEAR(free_drag::edge_tolerance(0.5), 0.251, 1e-12);
  EXPECT_NEAR(free_drag::edge_tolerance(0.0), 0.25, 1e-12);
  EXPECT_NEAR(free_drag::edge_tolerance(2.0), 1.001, 1e-12);

  const vec3 half(0.5f);
  // x and z gridded, the height kept.
  EXPECT_VEC_NEAR(free_drag::fit_target(vec3(1.26f, 0.73f, 1.24f), 0.5, half, {}, true), vec3(1.5f, 0.73f, 1.0f),
                  1e-6);

  // A face 0.2505 m away pulls with a 0.5 m grid, not without one.
  SnapNeighbor n;
  // The neighbour's left face is at 2.2505 - 0.5 = 1.7505 and the target's right face at 1.5, a
  // gap of 0.2505. That is within 0.251 but not within 0.25. When pulled, the target ends at
  // 1.7505 - 0.5 = 1.2505, so the edge wins over the grid.
  n.position = vec3(2.2505f, 0.5f, 0.0f);
  n.half = half;
  EXPECT_NEAR(free_drag::fit_target(vec3(1.0f, 0.5f, 0.0f), 0.5, half, {n}, true).x, 1.2505f, 1e-5);
  EXPECT_NEAR(free_drag::fit_target(vec3(1.0f, 0.5f, 0.0f), 0.0, half, {n}, true).x, 1.0f, 1e-6);
  EXPECT_NEAR(free_drag::fit_target(vec3(1.0f, 0.5f, 0.0f), 0.5, half, {n}, false).x, 1.0f, 1e-6);

  // X first: its pull to n1 brings the target near enough to n2 for z.
  SnapNeighbor n1 = n, n2 = n;
  // n1's left face at 1.7 pulls x from 1.4 to 1.2. The gap to n2, whose right face is at 0.5,
  // shrinks from 0.4 to 0.2 and so falls within 0.25; then n2's front face at 0.5 pulls z from 1.1
  // to 1.0. With z first, n2 would be too far away to pull.
  n1.position = vec3(2.2f, 0.5f, 1.4f);
  n2.position = vec3(0.0f, 0.5f, 0.0f);
  EXPECT_VEC_NEAR(free_drag::fit_target(vec3(1.4f, 0.5f, 1.1f), 0.0, half, {n1, n2}, true), vec3(1.2f, 0.5f, 1.0f),
                  1e-5);
}

TEST_F(FreeDragTest, TheRibbonsGridInTheDisplayUnitAppliesToXAndZ) {
  load({cube("a", 0, 0.5, 0)});
  host.grid_on = true;
  host.grid_text = QStringLiteral("50");  // centimetres
  grab("a");
  for (const vec3 over : {vec3(1.3f, 0.0f, 0.9f), vec3(-2.2f, 0.0f, 1.6f)}) {
    move(px(over));
    const vec3 p = pos("a");
    // remainder() gives the signed distance to the nearest multiple, so a position a hair below a
    // grid line yields almost 0; fmod would yield almost 0.5 there.
    EXPECT_NEAR(std::remainder(p.x, 0.5f), 0.0f, 1e-5);
    EXPECT_NEAR(std::remainder(p.z, 0.5f), 0.0f, 1e-5);
    EXPECT_NEAR(p.x, free_drag::to_grid(over.x + ui->drag.grab_offset.x, 0.5), 1e-5);
    EXPECT_NEAR(p.y, 0.5f, 1e-5);
  }
  // Unit and text change in the middle of the drag and must count from the next move. With a 2 m
  // step, 1.3 goes to 2 and 0.9 goes to 0.
  Units::current = Units::Unit::METERS;
  host.grid_text = QStringLiteral("2");
  move(px(vec3(1.3f, 0.0f, 0.9f)));
  EXPECT_NEAR(pos("a").x, 2.0f, 1e-5);
  EXPECT_NEAR(pos("a").z, 0.0f, 1e-5);
  release();
}

TEST_F(FreeDragTest, EdgeSnapPullsToNeighboursButNotToTheGroup) {
  load({cube("a", -3, 0.5, 0), cube("b", 2, 0.5, 0), cube("c", -3, 0.5, 3)});
  SnapModes::edge_enabled = true;
  hub->set_multi_selection({"a", "c"});
  ui->start_potential_drag(node("a"), pos("a") + vec3(0.0f, 0.5f, 0.0f), px(pos("a") + vec3(0.0f, 0.5f, 0.0f)));
  // 0.1 m short of c's front face, but c moves along and pulls nothing.
  move(px(vec3(-3.0f, 0.0f, 2.1f)));
  EXPECT_NEAR(pos("a").z, 2.1f, 1e-3);
  // 0.1 m short of standing flush against b's left face.
  move(px(vec3(0.9f, 0.0f, 0.0f)));
  // b's left face is at 1.5, so a centre at 1.0 is flush. The mouse asks for 0.9, and 0.1 is
  // within the 0.25 that applies without a grid. c started at the same x as a and gets the same
  // shift, so it ends at 1.0 too.
  EXPECT_NEAR(pos("a").x, 1.0f, 1e-5);
  EXPECT_NEAR(pos("c").x, 1.0f, 1e-5);
  ui->end_drag();
}

TEST_F(FreeDragTest, TheGroupIsTheMultiSelectionHoldingTheBlockAndOneUndoPutsItBack) {
  load({cube("a", -2, 0.5, 0), cube("b", 0, 0.5, 0), cube("c", 2, 0.5, 0), cube("d", 0, 0.5, -3)});
  // Ctrl-clicks build the selection; the last one drags all three.
  press(px(vec3(-2.0f, 1.0f, 0.0f)), Qt::ControlModifier);
  release();
  press(px(vec3(0.0f, 1.0f, 0.0f)), Qt::ControlModifier);
  release();
  const QPointF at = px(vec3(2.0f, 1.0f, 0.0f));
  press(at, Qt::ControlModifier);
  ASSERT_EQ(hub->get_multi_selection(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(ui->drag.group.size(), 3);
  const DoorEar ear(hub->edits());
  move(at + QPointF(10.0, 0.0));
  move(px(vec3(2.0f, 0.0f, 3.0f)));
  EXPECT_TRUE(ear.last_moving({"a", "b", "c"}, (1u << BlockRecord::X) | (1u << BlockRecord::Z)));
  EXPECT_TRUE(ear.changed.isEmpty());
  const vec3 delta = pos("c") - vec3(2.0f, 0.5f, 0.0f);
  EXPECT_GT(delta.z, 2.0f);
  EXPECT_NEAR(delta.y, 0.0f, 1e-4);
  EXPECT_VEC_NEAR(pos("a"), vec3(-2.0f, 0.5f, 0.0f) + delta, 1e-5);
  EXPECT_VEC_NEAR(pos("b"), vec3(0.0f, 0.5f, 0.0f) + delta, 1e-5);
  EXPECT_VEC_NEAR(pos("d"), vec3(0.0f, 0.5f, -3.0f), 1e-6);
  release();
  EXPECT_NEAR(record_x(gm(), "a"), pos("a").x, 1e-5);

  // undo() hands back the snapshot from before the drag, and the test puts it into the world
  // itself. An empty map would mean that there was no step to undo.
  const QVariantMap before = UndoHistory::undo();
  ASSERT_FALSE(before.isEmpty());
  gm()->restore_world_snapshot(before);
  zvtest::pump_frames(1);
  EXPECT_VEC_NEAR(pos("a"), vec3(-2.0f, 0.5f, 0.0f), 1e-5);
  EXPECT_VEC_NEAR(pos("b"), vec3(0.0f, 0.5f, 0.0f), 1e-5);
  EXPECT_VEC_NEAR(pos("c"), vec3(2.0f, 0.5f, 0.0f), 1e-5);

  // A block outside the multi-selection moves alone.
  hub->set_multi_selection({"a", "b", "c"});
  ui->start_potential_drag(node("d"), pos("d"), px(pos("d")));
  ASSERT_EQ(ui->drag.group.size(), 1);
  EXPECT_EQ(ui->drag.group.first().block.data(), node("d"));
  ui->end_drag();
}

TEST_F(FreeDragTest, AFellowGroupBlockNeverStopsTheRay) {
  load({cube("a", -2, 0.5, 0), cube("b", 1, 0.5, 0)});
  hub->set_multi_selection({"a", "b"});
  ui->start_potential_drag(node("a"), pos("a") + vec3(0.0f, 0.5f, 0.0f), px(pos("a") + vec3(0.0f, 0.5f, 0.0f)));
  // Over b's top: b moves with the group, so a lands on the ground below.
  move(px(vec3(1.0f, 1.0f, 0.0f)));
  // The ray goes on through b and meets the ground near x 1.14, z -1.14. Had it stopped at b's
  // top, a would stand at 1.5.
  EXPECT_NEAR(pos("a").y, 0.5f, 1e-4);
  EXPECT_NEAR(pos("b").y, 0.5f, 1e-4);
  ui->end_drag();
}

TEST_F(FreeDragTest, WhatArmsNoDragAndWhatEndsOne) {
  load({cube("a", 0, 0.5, 0), cube("locked", 3, 0.5, 0)});
  gm()->get_block_by_id("locked")->set_meta(BlockKeys::LOCKED, true);
  ui->start_potential_drag(node("locked"), pos("locked"), px(pos("locked")));
  EXPECT_FALSE(ui->is_dragging());
  host.view_only = true;
  ui->start_potential_drag(node("a"), pos("a"), px(pos("a")));
  EXPECT_FALSE(ui->is_dragging());
  host.view_only = false;
  ui->start_potential_drag(nullptr, vec3(0.0f), QPointF());
  EXPECT_FALSE(ui->is_dragging());

  // Arming cancels a marquee; starting one ends the drag as a release would.
  ui->begin_marquee(QPointF(10.0, 10.0));
  ui->arm_drag(node("a"));  // no pressed point: no grab offset, the press at the mouse
  EXPECT_FALSE(ui->is_marquee_active());
  EXPECT_EQ(ui->drag.grab_offset, vec3(0.0f));
  move(host.mouse + QPointF(0.0, 8.0));
  ASSERT_TRUE(ui->drag.active);
  move(px(vec3(2.0f, 0.0f, 2.0f)));
  ui->begin_marquee(QPointF(10.0, 10.0));
  EXPECT_FALSE(ui->is_dragging());
  EXPECT_FALSE(UndoHistory::has_pending());
  // Without a grab offset the centre goes straight above the point under the mouse, so x is 2.0.
  // That the record holds it shows that begin_marquee() wrote the drag back, since no release was
  // sent.
  EXPECT_NEAR(record_x(gm(), "a"), 2.0, 1e-3);
  ui->cancel_marquee();
}

TEST_F(FreeDragTest, AFreedBlockIsSkippedAndTheRestIsWrittenBack) {
  load({cube("a", -2, 0.5, 0), cube("b", 0, 0.5, 0)});
  hub->set_multi_selection({"a", "b"});
  ui->start_potential_drag(node("a"), pos("a") + vec3(0.0f, 0.5f, 0.0f), px(pos("a") + vec3(0.0f, 0.5f, 0.0f)));
  move(px(vec3(-2.0f, 0.0f, 2.0f)));
  hub->remove_block("b");
  // The list is down to a's body as soon as b is removed, so the next ray is not told to skip a
  // body that is gone.
  EXPECT_EQ(ui->drag_excluded_bodies().size(), 1u);
  move(px(vec3(-2.0f, 0.0f, 3.0f)));
  EXPECT_NEAR(pos("a").z, 3.0f, 1e-3);
  ui->end_drag();
  EXPECT_FALSE(UndoHistory::has_pending());
  EXPECT_FALSE(ui->is_dragging());

  // With the lead freed, motion does nothing and the end still closes the step.
  hub->set_multi_selection({});
  ui->start_potential_drag(node("a"), pos("a"), px(pos("a")));
  move(px(pos("a")) + QPointF(20.0, 0.0));
  ASSERT_TRUE(UndoHistory::has_pending());
  hub->remove_block("a");
  move(px(vec3(0.0f, 0.0f, 0.0f)));
  ui->end_drag();
  EXPECT_FALSE(UndoHistory::has_pending());
}

}  // namespace
