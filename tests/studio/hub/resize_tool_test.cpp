/*
 * Checks resizing by handle, first the static step, rounding and placement rules alone, then whole
 * drags through a live hub. A drag test loads blocks, selects them and runs a frame so that the
 * handles exist, then presses on a handle's screen point, moves and releases. Results are read
 * from the scene block, its saved record, the signals of the edits door and the undo history.
 * Modifier keys, grid settings and the selection are shared state that a test sets before the
 * press.
 */
#include "studio/viewport/resize_tool.h"

#include "engine/geometry/primitives.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/static_body.h"
#include "studio/hub/gizmo_fixture.h"
#include "support/console_capture.h"

#include <cmath>

namespace {

using engine::vec3;

class ResizeToolTest : public GizmoDragTest {
protected:
  void SetUp() override {
    GizmoDragTest::SetUp();
    tool = qobject_cast<ResizeTool*>(hub->get_resize_tool());
    ASSERT_TRUE(tool);
    drive(tool);
  }
  engine::StaticBody* handle(int i) const { return tool->resize_handles.value(i).data(); }
  engine::StandardMaterial* material(int i, const char* part) const {
    auto* node = qobject_cast<engine::MeshNode*>(handle(i)->find_child(QString::fromLatin1(part)));
    return node ? dynamic_cast<engine::StandardMaterial*>(node->material_override().get()) : nullptr;
  }
  void select_and_resize(const QString& id) {
    hub->select_block(id, false);
    hub->activate_only_tool("resize");
    zvtest::pump_frames(1);
  }
  // Drags handle i by a world offset (X or Y: on the camera's plane).
  void drag(int i, const vec3& along, bool let_go = true) { drag_from(handle(i)->global_position(), along, let_go); }
  // This is the scale factor, which equals metres only for a mesh one metre wide. A half-metre
  // mesh at scale 3 is 1.5 m wide.
  vec3 size_of(const QString& id) const { return block(id)->scale(); }

  ResizeTool* tool = nullptr;
};

}  // namespace

// --- rules

TEST(ResizeToolRules, StepsRadiusAndRounding) {
  // Shift divides the grid step by ten but not below 0.01: 0.5 gives 0.05, while 0.05 gives 0.01
  // and not 0.005. Ctrl alone turns 0.5 into 2.0 for a single block and leaves the group step at
  // 0.5. Shift wins over Ctrl, and a disabled grid gives 0 even with both keys held.
  struct Step {
    double grid;
    bool enabled, shift, ctrl;
    double step, group;
  } steps[] = {
      {0.5, true, false, false, 0.5, 0.5}, {0.5, true, true, false, 0.05, 0.05}, {0.5, true, false, true, 2.0, 0.5},
      {0.5, true, true, true, 0.05, 0.05}, {0.05, true, true, false, 0.01, 0.01}, {0.5, false, true, true, 0.0, 0.0},
  };
  for (const Step& s : steps) {
    EXPECT_NEAR(ResizeTool::step_for(s.grid, s.enabled, s.shift, s.ctrl), s.step, 1e-12) << s.grid << s.shift << s.ctrl;
    EXPECT_NEAR(ResizeTool::group_step_for(s.grid, s.enabled, s.shift), s.group, 1e-12) << s.grid << s.shift;
  }
  // Values exactly between two steps go up, not away from zero: 0.25 on 0.5 becomes 0.5, but -0.25
  // becomes 0. A step of 0 returns the value as it came.
  struct Round {
    double v, step, want;
  } rounds[] = {{0.7, 0.5, 0.5}, {0.25, 0.5, 0.5}, {-0.3, 0.5, -0.5}, {-0.25, 0.5, 0.0}, {0.7, 2.0, 0.0},
                {1.2, 2.0, 2.0}, {0.123, 0.0, 0.123}};
  for (const Round& r : rounds) EXPECT_NEAR(ResizeTool::snapped(r.v, r.step), r.want, 1e-12) << r.v << " " << r.step;

  // At 10 m and 70 degrees the view is 2 * 10 * tan(35°) = 14.0 m high. Over 900 px that is
  // 0.01556 m per pixel, and seven pixels make 0.1089. The next two lines hit the limits of 25 and
  // 0.008.
  EXPECT_NEAR(ResizeTool::screen_radius(70.0, 900.0, 10.0), 0.1089, 1e-4);
  EXPECT_FLOAT_EQ(ResizeTool::screen_radius(70.0, 900.0, 1e6), 25.0f);
  EXPECT_FLOAT_EQ(ResizeTool::screen_radius(70.0, 900.0, 0.01), 0.008f);
  EXPECT_NEAR(ResizeTool::screen_radius(70.0, 0.0, 0.1), 0.1 * 2.0 * std::tan(35.0 * M_PI / 180.0) * 7.0, 1e-5);  // height at least 1
}

TEST(ResizeToolRules, HandleOffsetsForBoxesAndTheWedge) {
  // h holds half sizes, and a box handle stands 0.06 beyond its face, so +X lies at 1.06. The
  // wedge's side handles sit at the centroid of a triangle: y = -0.6 / 3 = -0.2 and z = 0.9 / 3 =
  // 0.3. Its top handle stands over the edge at z = 0.9, and its -Z handle at the bottom edge, y =
  // -0.6.
  const vec3 h(1.0f, 0.6f, 0.9f);
  struct Case {
    vec3 dir;
    vec3 box, wedge;
  } cases[] = {
      {{1, 0, 0}, {1.06f, 0, 0}, {1.06f, -0.2f, 0.3f}},   {{-1, 0, 0}, {-1.06f, 0, 0}, {-1.06f, -0.2f, 0.3f}},
      {{0, 1, 0}, {0, 0.66f, 0}, {0, 0.66f, 0.9f}},       {{0, -1, 0}, {0, -0.66f, 0}, {0, -0.66f, 0}},
      {{0, 0, 1}, {0, 0, 0.96f}, {0, 0, 0.96f}},          {{0, 0, -1}, {0, 0, -0.96f}, {0, -0.6f, -0.96f}},
  };
  for (const Case& c : cases) {
    EXPECT_LT(glm::distance(ResizeTool::handle_offset(c.dir, h, false), c.box), 1e-5f) << c.dir.x << c.dir.y << c.dir.z;
    EXPECT_LT(glm::distance(ResizeTool::handle_offset(c.dir, h, true), c.wedge), 1e-5f) << c.dir.x << c.dir.y << c.dir.z;
  }
}

// --- handles

TEST_F(ResizeToolTest, SixHandlesStandBeyondTheFacesUnscaledAndSizedToTheScreen) {
  load({sized("a", 0.0, 0.5, 0.0, vec3(2.0f, 1.0f, 1.0f))});
  cam->set_fov(70.0f);
  select_and_resize("a");
  ASSERT_EQ(tool->resize_handles.size(), 6);
  // The handle order is fixed and the last pair is reversed: index 4 is -Z and index 5 is +Z.
  // Tests pass these indices to drag().
  const vec3 dirs[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
  const vec3 half(1.0f, 0.5f, 0.5f);
  for (int i = 0; i < 6; ++i) {
    engine::StaticBody* h = handle(i);
    EXPECT_EQ(h->collision_layer(), 8u);
    EXPECT_EQ(h->collision_mask(), 0u);
    EXPECT_TRUE(h->get_meta("is_handle").toBool());
    EXPECT_EQ(h->get_meta("handle_axis").value<vec3>(), dirs[i]);
    EXPECT_NEAR(h->get_meta("base_color").value<QColor>().alphaF(), 0.9, 1e-3);
    EXPECT_LT(glm::distance(h->global_position(), vec3(0, 0.5f, 0) + (half + vec3(0.06f)) * dirs[i]), 1e-4f) << i;
    EXPECT_EQ(h->global_transform().basis, engine::mat3(1.0f)) << i;
    auto* xray = h->find_child("XRay");
    ASSERT_TRUE(xray);
    EXPECT_TRUE(xray->get_meta("is_xray").toBool());
    EXPECT_TRUE(material(i, "XRay")->no_depth_test());
    EXPECT_EQ(material(i, "XRay")->render_priority(), 15);
  }
  // One solid material per axis; the see-through ones are each their own.
  EXPECT_EQ(material(0, "Solid"), material(1, "Solid"));
  EXPECT_NE(material(0, "Solid"), material(2, "Solid"));
  EXPECT_NE(material(0, "XRay"), material(1, "XRay"));
  EXPECT_EQ(material(0, "XRay")->albedo_color(), engine::Color(1.5f, 0.0f, 0.0f, 0.3f));

  // Without a view of its own the camera counts 900 px: about 0.109 m at
  // 10 m with 70 degrees.
  cam->set_position(handle(2)->global_position() + vec3(0, 0, 10.0f));
  zvtest::pump_frames(1);
  auto* pick = handle(2)->find_child_of_type<engine::CollisionShape>();
  EXPECT_NEAR(pick->shape().radius(), 0.1089f, 2e-4f);
  auto* solid = qobject_cast<engine::MeshNode*>(handle(2)->find_child("Solid"));
  // The drawn sphere is scaled by the pick radius over 0.11, here 0.1089 / 0.11 = 0.99, so the
  // visible size follows the clickable one.
  EXPECT_NEAR(solid->scale().x, pick->shape().radius() / 0.11f, 1e-4f);

  tool->camera = nullptr;
  tool->_create_resize_handles(block("a"));
  EXPECT_TRUE(tool->resize_handles.isEmpty());
}

TEST_F(ResizeToolTest, ATurnedBlocksWorldXHandleDragsItsOwnAxisThatLiesAlongX) {
  QVariantMap turned = sized("a", 0.0, 0.5, 0.0, vec3(1.0f, 1.0f, 3.0f));
  turned["RotY"] = M_PI / 2.0;  // its own Z lies along world X
  load({turned});
  select_and_resize("a");
  EXPECT_LT(glm::distance(handle(0)->global_position(), vec3(1.56f, 0.5f, 0.0f)), 1e-3f);
  tool->grid_snap_enabled = false;
  drag(0, vec3(0.5f, 0, 0));
  // The 0.5 m of world travel goes to the block's own Z, from 3.0 to 3.5. The centre moves by half
  // of that, to 0.25, and 0.25 - 1.75 gives the unchanged far face.
  EXPECT_NEAR(size_of("a").z, 3.5f, 1e-3f);
  EXPECT_NEAR(size_of("a").x, 1.0f, 1e-5f);
  // Its world -X face stays at -1.5.
  EXPECT_NEAR(block("a")->global_position().x - 1.75f, -1.5f, 1e-3f);
}

TEST_F(ResizeToolTest, HoverLightensBothSpheresAndRestoresFainter) {
  load({cube("a", 0.0, 0.5, 0.0)});
  select_and_resize("a");
  move_to(px(handle(0)->global_position()));
  EXPECT_EQ(tool->hovered_handle.data(), handle(0));
  EXPECT_EQ(material(0, "Solid")->albedo_color(), engine::Color(1.0f, 0.6f, 0.6f, 1.0f));
  EXPECT_EQ(material(0, "XRay")->albedo_color(), engine::Color(1.0f, 0.6f, 0.6f, 1.0f));
  EXPECT_EQ(material(1, "Solid")->albedo_color(), engine::Color(1.0f, 0.6f, 0.6f, 1.0f));  // shared
  move_to(QPointF(3, 3));
  EXPECT_FALSE(tool->hovered_handle);
  EXPECT_EQ(material(0, "Solid")->albedo_color(), engine::Color(1, 0, 0, 0.85f));
  EXPECT_EQ(material(0, "XRay")->albedo_color(), engine::Color(1.5f, 0, 0, 0.3f));
}

// --- single-block drags

TEST_F(ResizeToolTest, AClickWithoutSixPixelsChangesNothingAndADragIsOneStep) {
  load({cube("a", 0.0, 0.5, 0.0)});
  select_and_resize("a");
  zvtest::ConsoleCapture console;
  const int steps = UndoHistory::step_count();
  const QPointF at = px(handle(0)->global_position());
  press_at(at);
  press_at(at);  // the same press delivered twice
  move_to(at + QPointF(5.0, 0.0), 2);
  release();
  EXPECT_EQ(size_of("a"), vec3(1.0f));
  EXPECT_EQ(UndoHistory::step_count(), steps);
  EXPECT_EQ(console.count("Undo begin: resize"), 0);

  QList<EditChange> heard;
  QObject::connect(&hub->edits(), &Edits::changed, [&](const EditChange& c) { heard.append(c); });
  // The ear is made after the click, so it holds only what this drag tells. During the drag the
  // door sends moving alone; changed comes with the release.
  const DoorEar ear(hub->edits());
  press_at(at);
  move_to(px(handle(0)->global_position() + vec3(0.7f, 0, 0)));
  EXPECT_TRUE(tool->is_dragging);
  EXPECT_TRUE(heard.isEmpty());
  EXPECT_TRUE(ear.last_moving({"a"}, (1u << BlockRecord::X) | (1u << BlockRecord::SizeX)));
  // 0.7 m of travel snaps to 0.5 on the half-metre grid, so the 1 m cube reads 150 cm, and its
  // centre shifts by half the growth, 0.25.
  EXPECT_EQ(tool->size_text(), "150 cm");
  release();
  // Told once: the block grew along X and its centre moved with the face.
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].changed, QStringList{"a"});
  EXPECT_EQ(heard[0].fields, (1u << BlockRecord::X) | (1u << BlockRecord::SizeX));
  release();  // a second release changes nothing
  EXPECT_FALSE(tool->is_dragging);
  EXPECT_EQ(console.count("Undo begin: resize"), 1);
  EXPECT_EQ(UndoHistory::step_count(), steps + 1);
  EXPECT_FALSE(UndoHistory::has_pending());
  EXPECT_EQ(console.count("📏 ResizeTool save: scale="), 1);
  EXPECT_NEAR(record_field("a", "size_x"), 1.5, 1e-5);
  EXPECT_NEAR(record_field("a", "x"), 0.25, 1e-5);
  // The hub rebuilt the handles on the new size.
  EXPECT_LT(glm::distance(handle(0)->global_position(), vec3(1.06f, 0.5f, 0.0f)), 1e-3f);
}

TEST_F(ResizeToolTest, GridStepsKeepTheOppositeFaceOrWithCtrlTheCentre) {
  // The grid rounds the travel and not the size, which is why 1.3 grows to 1.8 and not to 2.0.
  // With Ctrl the centre stays and the snapped travel is the whole growth: 1.2 becomes 2.0 on the
  // 2 m step, so 1.0 grows to 3.0, one metre on each side. Shrinking stops at 0.001: -0.3 snaps to
  // -0.5, which would leave 0, and the fixed face at -0.25 puts the centre at -0.25 + 0.0005 =
  // -0.2495.
  struct Case {
    const char* name;
    float start;    // size on X
    int handle;     // 0 = +X, 1 = -X
    float along;    // world X travel
    bool grid, shift, ctrl;
    double grid_step;
    float size, center;
  } cases[] = {
      {"0.7 out on 0.5", 1.0f, 0, 0.7f, true, false, false, 0.5, 1.5f, 0.25f},
      {"ctrl steps 2 m", 1.0f, 0, 0.7f, true, false, true, 0.5, 1.0f, 0.0f},
      {"ctrl 1.2 centred", 1.0f, 0, 1.2f, true, false, true, 0.5, 3.0f, 0.0f},
      {"1.3 grows by steps", 1.3f, 0, 0.5f, true, false, false, 0.5, 1.8f, 0.25f},
      {"1.3 grows twice", 1.3f, 0, 1.0f, true, false, false, 0.5, 2.3f, 0.5f},
      {"0.5 shrunk to the floor", 0.5f, 0, -0.3f, true, false, false, 0.5, 0.001f, -0.2495f},
      {"free shrink stops", 0.5f, 0, -0.8f, false, false, false, 0.5, 0.001f, -0.2495f},
      {"-X face out", 1.0f, 1, -0.7f, true, false, false, 0.5, 1.5f, -0.25f},
      {"shift fine", 1.0f, 0, 0.234f, true, true, false, 0.05, 1.23f, 0.115f},
      {"shift and ctrl: fine, centred", 1.0f, 0, 0.234f, true, true, true, 0.05, 1.23f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load({sized("a", 0.0, 0.5, 0.0, vec3(c.start, 1.0f, 1.0f))});
    select_and_resize("a");
    tool->grid_snap_enabled = c.grid;
    tool->grid_snap = c.grid_step;
    shift = c.shift;
    ctrl = c.ctrl;
    drag(c.handle, vec3(c.along, 0, 0));
    shift = ctrl = false;
    EXPECT_NEAR(size_of("a").x, c.size, 1e-4f);
    EXPECT_NEAR(size_of("a").y, 1.0f, 1e-6f);
    EXPECT_NEAR(block("a")->global_position().x, c.center, 1e-4f);
    EXPECT_NEAR(record_field("a", "size_x"), c.size, 1e-4);
  }
}

TEST_F(ResizeToolTest, AMeshOfHalfAMetreIsSizedInMetres) {
  load({sized("a", 0.0, 0.5, 0.0, vec3(2.0f))});
  block("a")->set_mesh(engine::Primitives::box(vec3(0.5f)));
  Units::current = Units::Unit::METERS;
  select_and_resize("a");
  // +X handle 0.06 m beyond the 1 m wide block.
  EXPECT_LT(glm::distance(handle(0)->global_position(), vec3(0.56f, 0.5f, 0.0f)), 1e-3f);
  drag(0, vec3(0.5f, 0, 0), false);
  EXPECT_EQ(tool->size_text(), "1.5 m");
  release();
  // Travel is in metres and scale is not: 1.5 m over a 0.5 m mesh gives 3.0.
  EXPECT_NEAR(size_of("a").x, 3.0f, 1e-4f);
  EXPECT_NEAR(block("a")->global_position().x, 0.25f, 1e-4f);
}

TEST_F(ResizeToolTest, LengthSnapMovesOnlyTheDraggedFaceToAnotherBlocksLength) {
  SnapModes::_ensure_loaded();
  SnapModes::length_enabled = true;
  // 0.97 m brings the block to 1.97, within 0.03 of the reference's length of 2.0, and it snaps;
  // 0.94 leaves 1.94, which is 0.06 away, and it stays.
  struct Case {
    float along;
    float size;
  } cases[] = {{0.97f, 2.0f}, {0.94f, 1.94f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.along);
    load({cube("a", 0.0, 0.5, 0.0), sized("ref", 0.0, 0.5, -6.0, vec3(2.0f, 0.3f, 0.3f))});
    select_and_resize("a");
    tool->grid_snap_enabled = false;
    ctrl = true;  // also while the centre is kept
    drag(0, vec3(c.along, 0, 0));
    ctrl = false;
    EXPECT_NEAR(size_of("a").x, c.size, 1e-3f);
    // Ctrl first keeps the centre at 0, with faces at -0.985 and 0.985 for size 1.97. The snap
    // then pushes the dragged face alone by 0.03, so the centre ends at 0.015; without a snap the
    // formula gives 0.
    EXPECT_NEAR(block("a")->global_position().x, (c.size - 1.0f - c.along) * 0.5f, 1e-3f);
  }
}

TEST_F(ResizeToolTest, HandlesRemovedMidDragWriteTheBlockBackAndCloseTheStep) {
  load({cube("a", 0.0, 0.5, 0.0)});
  select_and_resize("a");
  drag(0, vec3(1.0f, 0, 0), false);
  ASSERT_TRUE(tool->is_dragging);
  ASSERT_TRUE(UndoHistory::has_pending());
  hub->clear_selection();
  EXPECT_FALSE(tool->is_dragging);
  EXPECT_TRUE(tool->resize_handles.isEmpty());
  EXPECT_FALSE(UndoHistory::has_pending());
  EXPECT_NEAR(record_field("a", "size_x"), 2.0, 1e-5);
  release();
  EXPECT_NEAR(size_of("a").x, 2.0f, 1e-5f);
}

// --- groups

TEST_F(ResizeToolTest, AWholeModelScalesAboutItsOppositeFaceUniformlyOrStretchedWithCtrl) {
  // The two cubes span -0.5 to 1.5 on X. One metre of travel doubles that 2 m box to 4 m, so the
  // factor is 2. Without Ctrl the factor applies to the three axes, with it to X alone.
  struct Case {
    bool ctrl;
    vec3 scale;
  } cases[] = {{false, vec3(2.0f)}, {true, vec3(2.0f, 1.0f, 1.0f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ctrl);
    load({cube("p1", 0.0, 0.5, 0.0, "M"), cube("p2", 1.0, 0.5, 0.0, "M")}, {model("M")});
    hub->activate_only_tool("resize");
    hub->select_block_ids({"p1", "p2"});
    zvtest::pump_frames(1);
    ASSERT_EQ(tool->resize_handles.size(), 6);
    EXPECT_LT(glm::distance(tool->anchored_center, vec3(0.5f, 0.5f, 0.0f)), 1e-4f);
    const int steps = UndoHistory::step_count();
    ctrl = c.ctrl;
    const DoorEar ear(hub->edits());
    drag(0, vec3(1.0f, 0, 0), false);
    EXPECT_EQ(tool->entity_id, "M");
    EXPECT_TRUE(ear.last_moving({"p1", "p2"}, (1u << BlockRecord::X) | (1u << BlockRecord::SizeX)));
    // The label reads the recorded box: 4 m on X.
    EXPECT_EQ(tool->size_text(), "400 cm");
    release();
    ctrl = false;
    EXPECT_LT(glm::distance(size_of("p1"), c.scale), 1e-4f);
    EXPECT_LT(glm::distance(size_of("p2"), c.scale), 1e-4f);
    // Away from the -X face's centre (-0.5, 0.5, 0).
    EXPECT_LT(glm::distance(block("p1")->global_position(), vec3(0.5f, 0.5f, 0.0f)), 1e-4f);
    // p2 starts 1.5 m from the fixed face, and 1.5 * 2 - 0.5 = 2.5; p1 starts 0.5 m from it and
    // lands on 0.5.
    EXPECT_LT(glm::distance(block("p2")->global_position(), vec3(2.5f, 0.5f, 0.0f)), 1e-4f);
    EXPECT_NEAR(record_field("p2", "x"), 2.5, 1e-4);
    EXPECT_NEAR(record_field("p2", "size_x"), 2.0, 1e-4);
    EXPECT_EQ(UndoHistory::step_count(), steps + 1);
  }
}

TEST_F(ResizeToolTest, AGroupFactorStopsAtTwoHundredthsAndMembersNeverFlip) {
  load({cube("p1", 0.0, 0.5, 0.0), cube("p2", 1.0, 0.5, 0.0)});
  hub->activate_only_tool("resize");
  hub->set_multi_selection({"p1", "p2"});
  hub->select_block_ids({"p1", "p2"});
  zvtest::pump_frames(1);
  tool->grid_snap_enabled = false;
  // Eight metres inward is far past the opposite face, where a plain factor would turn negative;
  // it is held at 0.02. The centres then lie at about -0.49 and -0.47, still in their first order.
  drag(0, vec3(-8.0f, 0, 0));
  EXPECT_EQ(tool->entity_id, "__multi__");
  EXPECT_LT(glm::distance(size_of("p1"), vec3(0.02f)), 1e-4f);
  EXPECT_GT(block("p2")->global_position().x, block("p1")->global_position().x);
}

TEST_F(ResizeToolTest, EntityIdsInAMultiSelectionLeaveTheBlockAlone) {
  load({cube("a", 0.0, 0.5, 0.0), cube("b", 3.0, 0.5, 0.0)});
  select_and_resize("a");
  // The selection gets an entity id, an empty one and a repeat. They must not count as further
  // blocks, or the drag would scale a group instead of "a" on its own.
  hub->edits().selection().ids = {"a", "E:light", "", "a"};
  drag(0, vec3(0.7f, 0, 0));
  EXPECT_TRUE(tool->entity_id.isEmpty());
  EXPECT_NEAR(size_of("a").x, 1.5f, 1e-4f);
  EXPECT_EQ(size_of("b"), vec3(1.0f));
}
