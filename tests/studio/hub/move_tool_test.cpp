/*
 * Checks a viewport tool that moves blocks by dragging arrows, through pure step arithmetic and
 * through simulated mouse input on a live hub. The fixture's helpers turn an arrow's world
 * position into a pixel, press there, move and release, so picking, the drag threshold, snapping
 * and write-back run as one path. A block must be selected and the tool switched on before an
 * arrow can be pressed. While a drag runs the block moves and progress is told, but its record and
 * the undo step are settled only when the drag ends. Snap flags and undo history are static state,
 * so tests set or compare against them explicitly.
 */
#include "studio/viewport/move_tool.h"

#include "engine/physics/static_body.h"
#include "studio/hub/gizmo_fixture.h"
#include "support/console_capture.h"

#include <cmath>

namespace {

using engine::vec3;

// The angle is given in degrees and stored in radians, so 8.0 becomes about 0.1396 under "RotX".
// The slope test converts back the same way before it compares.
QVariantMap tilted_cube(const QString& id, double x, double y, double z, double rot_x_deg, double size = 1.0) {
  QVariantMap c = cube(id, x, y, z, QString(), size);
  c["RotX"] = rot_x_deg * M_PI / 180.0;
  return c;
}

// The gizmo fixture driving the hub's own move tool.
class MoveToolTest : public GizmoDragTest {
protected:
  // The base has to run first because it supplies the hub that the tool is taken from. If the cast
  // fails, the assertion leaves before drive() is given a null tool.
  void SetUp() override {
    GizmoDragTest::SetUp();
    tool = qobject_cast<MoveTool*>(hub->get_move_tool());
    ASSERT_TRUE(tool);
    drive(tool);
  }
  // value() gives an empty pointer for an index out of range, and on_arrow, press_on and drag
  // dereference the result. They therefore need the arrows to be up already.
  engine::StaticBody* arrow(int i) const { return tool->move_arrows.value(i).data(); }
  // The middle of an arrow's pick box on screen.
  QPointF on_arrow(int i) const {
    engine::StaticBody* a = arrow(i);
    // The 0.7 is measured in the arrow's own space along its Y axis, which points away from the
    // block. The transform carries the arrow's distance-dependent scale, so the point stays on the
    // arrow at whatever size it has.
    return px(a->global_transform().xform(vec3(0.0f, 0.7f, 0.0f)));
  }
  // The mouse position and button state are set before the event goes out, so whatever reads them
  // while the press is handled sees the new values.
  void press_on(int arrow_index) {
    mouse = on_arrow(arrow_index);
    left = true;
    send(QEvent::MouseButtonPress);
  }
  // The button comes up, without a frame after it.
  void release() {
    left = false;
    send(QEvent::MouseButtonRelease);
  }
  // Selects the block and switches the tool on through the hub.
  void select_and_move(const QString& id) {
    hub->select_block(id, false);
    hub->activate_only_tool("move");
    zvtest::pump_frames(1);
  }
  // Drags arrow i by a world offset along its axis (the camera looks down
  // -Z, so X and Y offsets lie on the drag plane).
  void drag(int i, const vec3& along, bool let_go = true) {
    // The pixel start and the world point are both taken after the press and before the first
    // move. The arrow may travel with the block, so reading them later would shift the target.
    press_on(i);
    const QPointF start = mouse;
    const vec3 at = arrow(i)->global_transform().xform(vec3(0.0f, 0.7f, 0.0f));
    // The halfway move carries the pointer past the drag threshold, and the full offset is then
    // sent twice so the drag has settled on the target before it is checked or released.
    move_to(start + (px(at + along) - px(at)) * 0.5);
    move_to(px(at + along));
    move_to(px(at + along));
    if (let_go) release();
  }

  MoveTool* tool = nullptr;
};

}  // namespace

// --- steps

TEST(MoveToolSteps, GridShiftAndCtrlGiveTheStepAndFaceTolerance) {
  // Shift divides the grid by ten but never goes under 0.05, so 0.2 gives 0.05 and not 0.02. Ctrl
  // multiplies it by four, and Shift wins when both are held. The tolerance is half the step plus
  // a millimetre, with 0.25 as its least value: step 2.0 gives 1.001, while step 0.05 would give
  // 0.026 and is raised to 0.25. With the grid disabled the step is 0 whatever keys are down.
  struct Case {
    double grid;
    bool enabled, shift, ctrl;
    double step, tol;
  } cases[] = {
      {0.5, true, false, false, 0.5, 0.251},  {0.5, true, true, false, 0.05, 0.25},
      {0.5, true, false, true, 2.0, 1.001},   {0.5, true, true, true, 0.05, 0.25},
      {0.2, true, true, false, 0.05, 0.25},   {1.0, true, true, false, 0.1, 0.25},
      {1.0, true, false, false, 1.0, 0.501},  {0.5, false, false, false, 0.0, 0.25},
      {0.5, false, true, true, 0.0, 0.25},
  };
  for (const Case& c : cases) {
    const double step = MoveTool::step_for(c.grid, c.enabled, c.shift, c.ctrl);
    EXPECT_NEAR(step, c.step, 1e-12) << c.grid << c.shift << c.ctrl;
    EXPECT_NEAR(MoveTool::face_tolerance(step, c.enabled), c.tol, 1e-12) << c.grid << c.shift << c.ctrl;
  }
  // Exact halves go upward and not away from zero: 0.25 / 0.5 = 0.5 lands on 0.5, while -0.25 /
  // 0.5 = -0.5 lands on 0. A step of 0 means no rounding, so 1.234 comes back unchanged.
  struct Round {
    double v, step, want;
  } rounds[] = {{0.3, 0.5, 0.5}, {0.25, 0.5, 0.5}, {0.24, 0.5, 0.0}, {-0.25, 0.5, 0.0}, {-0.26, 0.5, -0.5},
                {1.234, 0.0, 1.234}};
  for (const Round& r : rounds) EXPECT_NEAR(MoveTool::round_to_step(r.v, r.step), r.want, 1e-12) << r.v;
  EXPECT_EQ(MoveTool::highlight_color(engine::Color(1, 0, 0, 0.85f)), engine::Color(1.0f, 0.6f, 0.6f, 1.0f));
}

// --- arrows

TEST_F(MoveToolTest, ArrowsStandBeyondEachFaceAndScaleWithDistance) {
  load({cube("a", 0.3, 0.5, 0.0, QString(), 1.0)});
  // Stretching the block in X alone makes its half extents differ, so an arrow placed with the
  // wrong axis's extent would show up.
  block("a")->set_scale(vec3(2.0f, 1.0f, 1.0f));
  select_and_move("a");
  ASSERT_EQ(tool->move_arrows.size(), 6);
  // The order is part of the contract, as the other tests pick arrows by index: 0 and 1 are +X and
  // -X, 2 is +Y. On Z the negative direction comes first.
  const vec3 dirs[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
  const vec3 half(1.0f, 0.5f, 0.5f);
  for (int i = 0; i < 6; ++i) {
    engine::StaticBody* a = arrow(i);
    EXPECT_EQ(a->collision_layer(), 2u);
    EXPECT_TRUE(a->get_meta("is_arrow").toBool());
    EXPECT_EQ(a->get_meta("arrow_axis").value<vec3>(), dirs[i]);
    EXPECT_NEAR(a->get_meta("base_color").value<QColor>().alphaF(), 0.85, 1e-3);
    // Multiplying by the direction leaves a single axis of the offset. For arrow 0 that is 1.0 +
    // 0.3 = 1.3, so it stands at x = 1.6.
    const vec3 want = vec3(0.3f, 0.5f, 0.0f) + (half + vec3(0.3f)) * dirs[i];
    EXPECT_NEAR(glm::distance(a->global_position(), want), 0.0f, 1e-4) << i;
    EXPECT_NEAR(glm::dot(glm::normalize(a->global_transform().basis[1]), dirs[i]), 1.0f, 1e-5) << i;
  }
  // Ten metres away: scale 1; far: at most 3; close: at least 0.8.
  struct Case {
    float z;
    float scale;
  } cases[] = {{10.0f, 1.0f}, {60.0f, 3.0f}, {2.0f, 0.8f}};
  for (const Case& c : cases) {
    cam->set_position(vec3(0.3f, 0.5f, c.z));
    zvtest::pump_frames(1);
    vec3 mean(0.0f);
    // The six offsets come in opposite pairs and cancel, so the mean is the centre of the block
    // and the distance to the camera is measured from there.
    for (int i = 0; i < 6; ++i) mean += arrow(i)->global_position() / 6.0f;
    const float want = std::clamp(glm::length(cam->global_position() - mean) / 10.0f, 0.8f, 3.0f);
    EXPECT_NEAR(glm::length(arrow(0)->global_transform().basis[0]), want, 1e-3) << c.z;
  }

  // Without a camera nothing is built.
  tool->camera = nullptr;
  // Six arrows are still up at this point, so the empty list shows that the old set is taken down
  // even though no new one can be built.
  tool->create_move_arrows(block("a"));
  EXPECT_TRUE(tool->move_arrows.isEmpty());
}

TEST_F(MoveToolTest, HoverBrightensBothArrowsOfTheAxisButNotTheirSize) {
  load({cube("a", 0.0, 0.5, 0.0)});
  select_and_move("a");
  const float size_before = glm::length(arrow(0)->global_transform().basis[0]);
  // The colour is looked up from the stem's material on each call, so the same lambda serves
  // before, during and after the hover.
  auto solid = [&](int i) {
    auto* stem = qobject_cast<engine::MeshNode*>(arrow(i)->find_child("Stem"));
    return dynamic_cast<engine::StandardMaterial*>(stem->material_override().get())->albedo_color();
  };
  move_to(on_arrow(0));
  EXPECT_EQ(tool->hovered_arrow.data(), arrow(0));
  EXPECT_EQ(solid(0), engine::Color(1.0f, 0.6f, 0.6f, 1.0f));
  EXPECT_EQ(solid(1), engine::Color(1.0f, 0.6f, 0.6f, 1.0f));  // shared per axis
  EXPECT_EQ(solid(2), engine::Color(0, 1, 0, 0.85f));
  EXPECT_FLOAT_EQ(glm::length(arrow(0)->global_transform().basis[0]), size_before);
  move_to(QPointF(5, 5));
  EXPECT_FALSE(tool->hovered_arrow);
  EXPECT_EQ(solid(0), engine::Color(1, 0, 0, 0.85f));
}

TEST_F(MoveToolTest, ModelArrowsKeepTheirOffsetFromTheAnchorAfterADrag) {
  load({cube("p1", 0.0, 0.5, 0.0, "M"), cube("p2", 2.0, 0.5, 0.0, "M")}, {model("M")});
  hub->activate_only_tool("move");
  hub->select_block_ids({"p1", "p2"});
  zvtest::pump_frames(1);
  ASSERT_EQ(tool->move_arrows.size(), 6);
  EXPECT_EQ(tool->arrows_anchor_block.data(), block("p1"));
  // Arrow 0 is measured although arrow 2 is dragged, which shows that the whole set travels with
  // the anchor block and not just the arrow in hand.
  const vec3 offset = arrow(0)->global_position() - block("p1")->global_position();
  drag(2, vec3(0.0f, 1.0f, 0.0f));  // +Y by a metre
  EXPECT_NEAR(block("p1")->global_position().y, 1.5f, 1e-4);
  EXPECT_NEAR(block("p2")->global_position().y, 1.5f, 1e-4);
  EXPECT_NEAR(glm::distance(arrow(0)->global_position() - block("p1")->global_position(), offset), 0.0f, 1e-4);
}

// --- drags

TEST_F(MoveToolTest, APressNeedsSixPixelsBeforeAnythingMoves) {
  load({cube("a", 0.3, 0.5, 0.0)});
  select_and_move("a");
  // With the grid on, a shift of a few pixels would round back to the old place and hide a drag
  // that began too early. Without it even a tiny move would change x.
  tool->grid_snap_enabled = false;
  zvtest::ConsoleCapture console;
  // The history is shared static state, so the test compares with a count taken now and does not
  // expect zero.
  const int steps = UndoHistory::step_count();
  press_on(0);
  const QPointF start = mouse;
  move_to(start + QPointF(5.0, 0.0), 3);
  release();
  zvtest::pump_frames(1);
  EXPECT_FLOAT_EQ(block("a")->global_position().x, 0.3f);
  EXPECT_EQ(UndoHistory::step_count(), steps);
  EXPECT_EQ(console.count("Undo begin: move"), 0);

  QList<EditChange> heard;
  QObject::connect(&hub->edits(), &Edits::changed, [&](const EditChange& c) { heard.append(c); });
  // The first press left the block in place, so this one lands on the same pixel and the earlier
  // start still serves as its origin.
  press_on(0);
  move_to(start + QPointF(6.0, 0.0));
  EXPECT_TRUE(tool->is_dragging);
  move_to(start + QPointF(6.0, 0.0));
  EXPECT_GT(block("a")->global_position().x, 0.3f);
  EXPECT_TRUE(heard.isEmpty()) << "nothing is told while the drag runs";
  release();
  EXPECT_EQ(console.count("Undo begin: move"), 1);
  EXPECT_EQ(UndoHistory::step_count(), steps + 1);
  // The door tells the drag once, with the block and the axis it moved.
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].label, "move");
  EXPECT_EQ(heard[0].changed, QStringList{"a"});
  EXPECT_EQ(heard[0].fields, 1u << BlockRecord::X);
}

TEST_F(MoveToolTest, AGridDragLandsOnTheWorldsGridAndIsWrittenBackOnce) {
  load({cube("a", 0.3, 0.5, 0.0)});
  select_and_move("a");
  zvtest::ConsoleCapture console;
  press_on(0);
  const QPointF start = mouse;
  // A second delivery of the same press arms once in effect.
  send(QEvent::MouseButtonPress);
  // Listening begins after the press, so only what the moves and the release tell is recorded.
  const DoorEar ear(hub->edits());
  move_to(start + QPointF(10.0, 0.0));
  move_to(start + QPointF(10.0, 0.0));
  // Each frame tells where the block is; the release tells the write.
  EXPECT_TRUE(ear.last_moving({"a"}, 1u << BlockRecord::X));
  EXPECT_EQ(ear.moving.last().fields, 1u << BlockRecord::X);
  EXPECT_TRUE(ear.changed.isEmpty());
  // The position is rounded, not the distance. Starting from 0.3, a rounded distance could give
  // 0.3 or 0.8, but 0.5 only comes from snapping to the world's grid. The label then reads the
  // real travel, 0.5 - 0.3 = 20 cm.
  EXPECT_NEAR(block("a")->global_position().x, 0.5f, 1e-5);
  EXPECT_EQ(tool->distance_text(), "+20 cm");
  ASSERT_TRUE(tool->distance_label);
  EXPECT_TRUE(tool->distance_label->fixed_size());
  EXPECT_TRUE(tool->distance_label->no_depth_test());
  // The block is one metre high around y = 0.5, so its top is at 1.0 and the label floats 0.7
  // above it.
  EXPECT_NEAR(tool->distance_label->global_position().y, 1.7f, 1e-4);
  EXPECT_NEAR(record_field("a", "x"), 0.3, 1e-6);  // not yet written
  const qsizetype told_moving = ear.moving.size();
  release();
  release();  // the same release twice closes one step
  EXPECT_EQ(ear.moving.size(), told_moving);
  ASSERT_EQ(ear.changed.size(), 1);
  EXPECT_EQ(ear.changed[0].changed, QStringList{"a"});
  EXPECT_NEAR(record_field("a", "x"), 0.5, 1e-5);
  EXPECT_EQ(console.count("Undo begin: move"), 1);
  EXPECT_FALSE(UndoHistory::has_pending());
  EXPECT_FALSE(tool->distance_label->is_visible());
  // The arrows stand on the block again.
  EXPECT_NEAR(arrow(0)->global_position().x, 0.5f + 0.8f, 1e-4);
}

TEST_F(MoveToolTest, TheLabelShowsTheDistanceAlongTheArrow) {
  load({cube("a", 0.0, 0.5, 0.0)});
  select_and_move("a");
  // Six pixels, but the 0.5 m grid keeps the block where it is.
  press_on(0);
  move_to(mouse + QPointF(6.0, 0.0));
  // A second frame at the same pixel, so that the running drag has had a chance to move the block
  // before the check that it did not.
  move_to(mouse);
  EXPECT_FLOAT_EQ(block("a")->global_position().x, 0.0f);
  EXPECT_EQ(tool->distance_text(), "+0 cm");
  release();
  // The -X arrow dragged toward -X reads positive.
  drag(1, vec3(-1.0f, 0.0f, 0.0f), false);
  EXPECT_NEAR(block("a")->global_position().x, -1.0f, 1e-4);
  EXPECT_EQ(tool->distance_text(), "+100 cm");
  release();
}

// The three targets are offsets from one press point, and the result is worked out from where the
// block started and not from its last place. Otherwise changing a key in mid-drag would add up the
// steps already taken.
TEST_F(MoveToolTest, ShiftAndCtrlAreReadOnEveryFrame) {
  load({cube("a", 0.0, 0.5, 0.0)});
  select_and_move("a");
  press_on(0);
  const vec3 at = arrow(0)->global_transform().xform(vec3(0.0f, 0.7f, 0.0f));
  move_to(px(at + vec3(0.33f, 0, 0)));
  move_to(px(at + vec3(0.33f, 0, 0)));
  EXPECT_NEAR(block("a")->global_position().x, 0.5f, 1e-4);
  shift = true;
  // The pointer has not moved since the last frame, yet 0.33 now gives 0.35 in steps of 0.05 where
  // it gave 0.5 before. Only the key has changed.
  move_to(px(at + vec3(0.33f, 0, 0)));
  EXPECT_NEAR(block("a")->global_position().x, 0.35f, 1e-4);
  shift = false;
  ctrl = true;
  // Ctrl makes the step 2.0, and 1.2 / 2.0 = 0.6 rounds up to one whole step.
  move_to(px(at + vec3(1.2f, 0, 0)));
  EXPECT_NEAR(block("a")->global_position().x, 2.0f, 1e-4);
  ctrl = false;
  release();
}

TEST_F(MoveToolTest, TheButtonFoundUpOnALaterFrameEndsTheDrag) {
  load({cube("a", 0.0, 0.5, 0.0)});
  select_and_move("a");
  drag(0, vec3(1.0f, 0, 0), false);
  EXPECT_TRUE(tool->is_dragging);
  // Only the polled state changes and no release event is sent, so the drag has to be ended by the
  // frame that follows.
  left = false;  // the release went elsewhere
  zvtest::pump_frames(1);
  EXPECT_FALSE(tool->is_dragging);
  EXPECT_FALSE(UndoHistory::has_pending());
  EXPECT_NEAR(record_field("a", "x"), 1.0, 1e-4);
}

// Quitting in the middle of a drag: the tool, freed with the hub, closes
// its step while the hub and its world are still whole.
TEST_F(MoveToolTest, AHubFreedMidDragClosesTheDragsStep) {
  load({cube("a", 0.0, 0.5, 0.0), cube("b", 3.0, 0.5, 0.0)});
  select_and_move("a");
  drag(0, vec3(1.0f, 0, 0), false);
  ASSERT_TRUE(tool->is_dragging);
  ASSERT_TRUE(UndoHistory::has_pending());
  // The tool pointer dangles from here on, so only the static history can still be asked. Nulling
  // hub keeps the fixture from being left with a freed pointer.
  delete hub;
  hub = nullptr;
  EXPECT_FALSE(UndoHistory::has_pending());
}

TEST_F(MoveToolTest, ArrowsTakenAwayMidDragStillWriteTheBlocksBack) {
  load({cube("a", 0.0, 0.5, 0.0)});
  struct Case {
    const char* what;
    std::function<void(Connector*)> take_away;
  } cases[] = {
      {"selection cleared", [](Connector* h) { h->clear_selection(); }},
      {"another tool", [](Connector* h) { h->activate_only_tool("select"); }},
  };
  double x = 0.0;
  for (const Case& c : cases) {
    select_and_move("a");
    drag(0, vec3(1.0f, 0, 0), false);
    ASSERT_TRUE(tool->is_dragging) << c.what;
    // The world is loaded once, so the second case starts where the first one ended: the record
    // reads 1.0 and then 2.0.
    x += 1.0;
    c.take_away(hub);
    EXPECT_FALSE(tool->is_dragging) << c.what;
    EXPECT_TRUE(tool->move_arrows.isEmpty()) << c.what;
    EXPECT_FALSE(UndoHistory::has_pending()) << c.what;
    EXPECT_NEAR(record_field("a", "x"), x, 1e-4) << c.what;
    // The drag is already closed, and this brings the simulated button up again so the next case
    // starts with a fresh press.
    release();
  }
}

TEST_F(MoveToolTest, EdgeSnappingPullsFlushThenLiftsOntoTheOther) {
  struct Case {
    const char* what;
    bool edge;
    float drag_x;
    float want_x, want_y;
  } cases[] = {
      // b's -X face is at 1.5; a (half 0.5) lies flush at 1.0.
      {"flush within tolerance", true, 0.9f, 1.0f, 0.5f},
      {"pushed into it: onto its top", true, 1.6f, 1.6f, 1.5f},
      {"edge off: passes into it", false, 1.6f, 1.6f, 0.5f},
  };
  for (const Case& c : cases) {
    // Loading anew puts both blocks back at their starts, since the earlier case has moved a. The
    // edge flag is static and outlasts the load, so each case sets its own.
    load({cube("a", 0.0, 0.5, 0.0), cube("b", 2.0, 0.5, 0.0)});
    SnapModes::_ensure_loaded();
    SnapModes::edge_enabled = c.edge;
    select_and_move("a");
    // The grid would blur the cases: 0.9 rounds to 1.0 by itself, just where flush snapping puts
    // it. Without the grid, a's face at 1.4 is 0.1 short of b's at 1.5 and is pulled in by the
    // 0.25 tolerance.
    tool->grid_snap_enabled = false;
    drag(0, vec3(c.drag_x, 0, 0));
    EXPECT_NEAR(block("a")->global_position().x, c.want_x, 1e-3) << c.what;
    EXPECT_NEAR(block("a")->global_position().y, c.want_y, 1e-3) << c.what;
    EXPECT_NEAR(record_field("a", "y"), c.want_y, 1e-3) << c.what;
  }
}

TEST_F(MoveToolTest, SlopeSnappingTiltsASingleBlockOnly) {
  SnapModes::_ensure_loaded();
  SnapModes::slope_enabled = true;
  // Edge snapping is switched off so that it cannot pull a aside or lift it while it is dragged to
  // the ramp's x.
  SnapModes::edge_enabled = false;
  load({tilted_cube("a", 0.0, 2.0, 0.0, 4.0), tilted_cube("ramp", 2.0, 1.0, 0.0, 8.0, 2.0)});
  select_and_move("a");
  drag(0, vec3(2.0f, 0, 0));
  EXPECT_NEAR(block("a")->rotation().x * 180.0 / M_PI, 8.0, 1e-3);
  EXPECT_NEAR(record_field("a", "rot_x") * 180.0 / M_PI, 8.0, 1e-3);

  // Three blocks move with their offsets kept and never tilt.
  load({tilted_cube("a", 0.0, 2.0, 0.0, 4.0), cube("b", 0.0, 3.0, 0.0), cube("c", -1.0, 2.0, 0.0),
        tilted_cube("ramp", 2.0, 1.0, 0.0, 8.0, 2.0)});
  // Here the tool is on before the blocks are selected, the other way round from select_and_move,
  // and the arrows must come up all the same.
  hub->activate_only_tool("move");
  hub->select_block_ids({"a", "b", "c"});
  zvtest::pump_frames(1);
  const vec3 b_from_a = block("b")->global_position() - block("a")->global_position();
  const vec3 c_from_a = block("c")->global_position() - block("a")->global_position();
  drag(0, vec3(2.0f, 0, 0));
  EXPECT_NEAR(block("a")->global_position().x, 2.0f, 1e-3);
  EXPECT_NEAR(glm::distance(block("b")->global_position() - block("a")->global_position(), b_from_a), 0.0f, 1e-4);
  EXPECT_NEAR(glm::distance(block("c")->global_position() - block("a")->global_position(), c_from_a), 0.0f, 1e-4);
  EXPECT_NEAR(block("a")->rotation().x * 180.0 / M_PI, 4.0, 1e-3);
}

TEST_F(MoveToolTest, PressesOffTheArrowsOrWithoutASelectionDoNothing) {
  load({cube("a", 0.0, 0.5, 0.0)});
  select_and_move("a");
  mouse = QPointF(3, 3);
  left = true;
  send(QEvent::MouseButtonPress);
  EXPECT_FALSE(tool->drag_armed);
  // Arrows around a box with nothing selected: no blocks, no press.
  hub->clear_selection();
  hub->activate_only_tool("move");
  // Arrows are put up by hand around a box that stands for no block. The press then does land on
  // an arrow, so its refusal comes from the empty selection and not from a missed pick.
  tool->create_move_arrows_for_center(vec3(0, 0.5f, 0), vec3(0.5f), nullptr);
  press_on(0);
  EXPECT_FALSE(tool->drag_armed);
  // Off: presses are not taken.
  tool->set_move_active(false);
  EXPECT_TRUE(tool->move_arrows.isEmpty());
}
