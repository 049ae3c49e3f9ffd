/*
 * Sends made-up mouse presses to the editor's view handling and checks what ends up selected,
 * dragged or ignored. Two fakes surround the tested object: the host answers from plain fields and
 * logs what it is told, and a subclass logs the marquee and drag steps instead of running them.
 * The selection tests press blocks through a camera and read the result back from the hub, with
 * time taken from a counter in the fixture. A second fixture has widgets but no hub, and covers
 * point conversion, covered areas and parent lookups.
 */
#include "studio/viewport/editor_viewport_interaction.h"

#include "engine/physics/collision_shape.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/camera3d.h"
#include "studio/hub/selection_fixture.h"
#include "world/block_keys.h"

#include <QMouseEvent>
#include <QWidget>
#include <memory>

namespace {

using engine::vec3;

// The controller as far as the mouse handling asks for it.
class FakeHost : public ViewportHost {
public:
  engine::Camera3D* cam = nullptr;
  Connector* hub = nullptr;
  ExplorerView* ex = nullptr;
  bool whole_model = false;
  bool tool_on = false;
  bool view_only = false;
  QString pending_pick_takes;  // a pick waiting for this block id
  QString tab = QStringLiteral("view");
  QPointF mouse;
  QWidget* panel = nullptr;
  QWidget* right = nullptr;
  QWidget* script = nullptr;
  QWidget* curve = nullptr;
  QWidget* container = nullptr;
  QSizeF view;
  QStringList calls;

  engine::Camera3D* camera() const override { return cam; }
  Connector* ensure_connector() override { return hub; }
  // Guards against a null hub, because ViewPointsTest never sets one.
  GameMain* game_main() override { return hub ? hub->get_game_main() : nullptr; }
  ExplorerView* explorer() const override { return ex; }
  bool has_layout() const override { return true; }
  QWidget* viewport_panel() const override { return panel; }
  QWidget* right_panel() const override { return right; }
  QWidget* script_view_panel() const override { return script; }
  QWidget* curve_panel() const override { return curve; }
  QWidget* viewport_container() const override { return container; }
  QSizeF view_size() const override { return view; }
  QPointF mouse_window_pos() const override { return mouse; }
  bool select_whole_model() const override { return whole_model; }
  QString active_tab() const override { return tab; }
  bool team_view_only() const override { return view_only; }
  bool is_tool_active() override { return tool_on; }
  void on_entity_selected(const QString& id) override { calls << "entity " + id; }
  // Takes only the id a test has set. True tells the press that the click is used up: the "pending
  // pick" case expects neither a selection nor a drag after it.
  bool handle_pick_target(const QString& id) override {
    if (id != pending_pick_takes) return false;
    calls << "picked " + id;
    return true;
  }
  void hide_light_gizmo() override { calls << "hide light"; }
  void refresh_properties_for_selection() override {}
};

// The interaction with the marquee and the drag written down instead of run.
class Interaction : public EditorViewportInteraction {
public:
  using EditorViewportInteraction::EditorViewportInteraction;
  QStringList calls;
  bool marquee = false;
  // Sets the flag that is_marquee_active() reports, so a later release finds a marquee under way.
  // Nothing in this class clears it, finish_marquee() included, so a test that goes on has to
  // reset it.
  void begin_marquee(const QPointF&) override {
    calls << "marquee";
    marquee = true;
  }
  bool is_marquee_active() override { return marquee; }
  void finish_marquee() override { calls << "finish marquee"; }
  // Logs the id of the block the collider belongs to, so the expected entries read "drag a".
  void start_potential_drag(engine::Node* collider, const vec3&, const QPointF&) override {
    calls << "drag " + block_id_from_node(collider);
  }
  void end_drag() override { calls << "end drag"; }
};

constexpr QPointF CENTRE(400.0, 300.0);

class InteractionTest : public SelectionTest {
protected:
  void SetUp() override {
    SelectionTest::SetUp();
    cam = new engine::Camera3D();
    world->add_child(cam);
    // From here the ray through the middle of the view runs along -Z at x 0 and y 0.5, through the
    // centre of each cube placed there. The distance to such a cube's centre is 10 minus its z.
    cam->set_position(vec3(0.0f, 0.5f, 10.0f));  // looking down -Z
    cam->set_viewport_size(engine::vec2(800.0f, 600.0f));
    hub->setup_camera(cam);
    host.cam = cam;
    host.hub = hub;
    host.ex = &explorer;
    ui = std::make_unique<Interaction>(&host);
    // Replaces the clock with a plain number, so a test decides how much time lies between two
    // presses. The tests that add 5000 want a fresh pick: the first test shows that a gap of 1600
    // ms already starts the stack again.
    ui->now_ms = [this] { return now; };
  }
  void press(const QPointF& at = CENTRE, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, mods);
    ui->handle_viewport_press(&e);
  }
  void release() {
    QMouseEvent e(QEvent::MouseButtonRelease, CENTRE, CENTRE, CENTRE, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    ui->handle_viewport_release(&e);
  }
  // Adds a bare physics box without a block id. The hub becomes its parent; a test that needs the
  // box gone sooner deletes it itself.
  engine::StaticBody* body(const vec3& at, const vec3& size, uint32_t layer) {
    auto* b = new engine::StaticBody();
    b->add_child(new engine::CollisionShape(engine::Shape::box(size)));
    b->set_collision_layer(layer);
    hub->add_child(b);
    b->set_position(at);
    return b;
  }
  engine::Camera3D* cam = nullptr;
  FakeHost host;
  std::unique_ptr<Interaction> ui;
  qint64 now = 0;
};

TEST_F(InteractionTest, PressesOnOneSpotWalkDownTheStackAndStartAgainWhenMovedOrLate) {
  load({cube("a", 0, 0.5, 0), cube("b", 0, 0.5, -3), cube("c", 0, 0.5, -6)});
  struct Step {
    qint64 at_ms;
    double x;
    const char* selected;
  };
  // Traced: a, then b after 500 ms; a shift of 2 px still counts as the same spot and gives c; the
  // fourth press wraps round to a. At 2000 ms the 7 px move starts over at a, 400 ms later b
  // follows, and the 1600 ms wait before the last press starts over again.
  const QList<Step> steps{{0, 400, "a"},    {500, 400, "b"},  {1000, 402, "c"}, {1500, 400, "a"},
                          {2000, 407, "a"}, {2400, 407, "b"}, {4000, 407, "a"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at_ms);
    now = s.at_ms;
    press(QPointF(s.x, 300.0));
    EXPECT_EQ(hub->get_selected_id(), s.selected);
    // Read after every step, so the bound holds for repeated presses as well as for the first.
    EXPECT_LE(ui->picker.queries, 17);
  }
  // A press that changes the stack starts at its front.
  now = 4100;
  gm()->get_block_by_id("a")->set_position(vec3(5.0f, 0.5f, 0.0f));
  press();
  EXPECT_EQ(hub->get_selected_id(), "b");
}

TEST_F(InteractionTest, AStackEndingInAComponentPickCyclesToTheComponent) {
  load({cube("a", 0, 0.5, 0), cube("b", 0, 0.5, -3), cube("c", 0, 0.5, -9)});
  // Stands on the same ray between b at z -3 and c at z -9. It ends the stack, so c is never
  // reached and the fourth press goes back to a. The clock stands still here, so no press comes
  // too late to continue the walk.
  engine::StaticBody* pick = body(vec3(0.0f, 0.5f, -6.0f), vec3(1.0f), 16);
  pick->set_meta("is_component_pick", true);
  pick->set_meta("entity_id", "L");
  press();
  EXPECT_EQ(hub->get_selected_id(), "a");
  press();
  EXPECT_EQ(hub->get_selected_id(), "b");
  press();
  EXPECT_EQ(host.calls, QStringList{"entity L"});
  EXPECT_EQ(hub->get_selected_id(), "b");  // the component's own selection is the controller's
  press();
  EXPECT_EQ(hub->get_selected_id(), "a");
}

TEST_F(InteractionTest, SmallBlocksAreFoundByTheirScreenBoxWithinTheDepthSlack) {
  // At 10 m a 0.25 m block covers about 10 px of the 600 px view.
  struct Case {
    const char* name;
    double front_face;  // distance of the larger block's front face, 0 for none
    bool ground;        // a plate that is no block in front instead
    const char* selected;
  };
  const QList<Case> cases{
      {"ray hits only the small block", 0.0, false, "s"},
      {"larger block 1.4 m in front", 8.6, false, "s"},
      {"larger block 1.6 m in front", 8.4, false, "big"},
      {"ground in front", 0.0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVariantList blocks{cube("s", 0, 0.5, 0, QString(), 0.25)};
    // The larger cube has edge 1, so its centre lies 0.5 behind its front face: 8.6 gives z 10 -
    // 8.6 - 0.5 = 0.9 and a face at z 1.4. The case names measure from that face to the small
    // block's centre at z 0; the limit of the slack lies between 1.4 and 1.6.
    if (c.front_face > 0.0) blocks.append(cube("big", 0, 0.5, 10.0 - c.front_face - 0.5));
    load(blocks);
    std::unique_ptr<engine::StaticBody> plate;
    // Owned by the round, so the plate is gone before the press after the loop, whose ray would
    // otherwise meet it too.
    if (c.ground) plate.reset(body(vec3(0.0f, 0.5f, 5.0f), vec3(4.0f, 4.0f, 0.1f), 1));
    hub->clear_selection();
    now += 5000;
    press();
    EXPECT_EQ(hub->get_selected_id(), c.selected);
  }
  // The press point lies in the small block's screen box, though the ray misses it.
  load({cube("s", 0.3, 0.5, 0, QString(), 0.25)});
  const engine::vec2 p = cam->unproject_position(vec3(0.3f + 0.1f, 0.5f, 0.0f));
  now += 5000;
  hub->clear_selection();
  press(QPointF(p.x, p.y));
  EXPECT_EQ(hub->get_selected_id(), "s");
}

TEST_F(InteractionTest, CtrlOrShiftAddsAndRemovesAndNeverActsOnEmptySpace) {
  load({cube("a", 0, 0.5, 0), cube("d", 3, 0.5, 0)});
  // The middle of d's front face: the cube stands at z 0 with edge 1, so that face is at z 0.5.
  // Asking the camera for the pixel keeps the press on d if the view size changes.
  const engine::vec2 d_at = cam->unproject_position(vec3(3.0f, 0.5f, 0.5f));
  const QPointF d(d_at.x, d_at.y);
  const QPointF sky(400.0, 20.0);
  press();
  struct Step {
    QPointF at;
    Qt::KeyboardModifiers mods;
    QStringList multi;
    const char* selected;
  };
  // Both keys toggle: Shift takes out the d that Ctrl added, and a stays primary meanwhile. The
  // last step takes out a itself, which leaves nothing selected.
  const QList<Step> steps{
      {d, Qt::ControlModifier, {"a", "d"}, "a"},
      {d, Qt::ShiftModifier, {"a"}, "a"},
      {sky, Qt::ControlModifier, {"a"}, "a"},
      {CENTRE, Qt::ControlModifier, {}, ""},
  };
  for (const Step& s : steps) {
    now += 2000;
    press(s.at, s.mods);
    EXPECT_EQ(hub->get_multi_selection(), s.multi);
    EXPECT_EQ(hub->get_selected_id(), s.selected);
  }
  // A Ctrl-click that removes a block still arms its drag; empty space arms nothing.
  EXPECT_EQ(ui->calls.filter("drag"), (QStringList{"drag a", "drag d", "drag d", "drag a"}));
}

TEST_F(InteractionTest, WholeModelClicksTakeEveryMemberAndMakeTheModelPrimary) {
  // Only a stands on the ray; m2 and m3 join the selection through their shared parent M. Far
  // behind, s is the sole member of S and is reached once a has been lifted out of the way.
  load({cube("a", 0, 0.5, 0, "M"), cube("m2", 3, 0.5, 0, "M"), cube("m3", -3, 0.5, 0, "M"),
        cube("s", 0, 0.5, -20, "S")},
       {model("M"), model("S")});
  host.whole_model = true;
  press();
  EXPECT_EQ(hub->get_selected_id(), "M");
  EXPECT_EQ(hub->get_multi_selection(), (QStringList{"a", "m2", "m3"}));
  EXPECT_TRUE(explorer.calls.contains("focus M noscroll"));
  // A model of one block is selected as that block.
  gm()->get_block_by_id("a")->set_position(vec3(0.0f, 50.0f, 0.0f));
  now += 5000;
  press();
  EXPECT_EQ(hub->get_selected_id(), "s");
  EXPECT_TRUE(hub->get_multi_selection().isEmpty());
}

TEST_F(InteractionTest, WhatAPressDecidesBesideSelecting) {
  struct Case {
    const char* name;
    bool tool_on;
    bool resize_on;
    bool locked;
    // Tells the two resize cases apart: on a block that is already selected the press arms no
    // drag, on another block it selects and arms as usual.
    bool preselected;
    const char* pending_pick;
    QPointF at;
    QString selected_after;
    QStringList calls;
  };
  const QPointF sky(400.0, 20.0);
  // On empty space the tool decides: without one the marquee starts and the selection stays, with
  // one the selection is cleared and no marquee starts.
  const QList<Case> cases{
      {"click", false, false, false, false, "", CENTRE, "a", {"drag a"}},
      {"locked block", false, false, true, false, "", CENTRE, "", {}},
      {"pending pick", false, false, false, false, "a", CENTRE, "", {}},
      {"sky, no tool", false, false, false, true, "", sky, "a", {"marquee"}},
      {"sky, tool on", true, false, false, true, "", sky, "", {}},
      {"move tool on a selected block", true, false, false, true, "", CENTRE, "a", {"drag a"}},
      {"resize tool on a selected block", true, true, false, true, "", CENTRE, "a", {}},
      {"resize tool on another block", true, true, false, false, "", CENTRE, "a", {"drag a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVariantMap a = cube("a", 0, 0.5, 0);
    a.insert("Locked", c.locked);
    load({a});
    host.tool_on = c.tool_on;
    tool("resize")->active = c.resize_on;
    host.pending_pick_takes = QString::fromLatin1(c.pending_pick);
    if (c.preselected) hub->select_block("a", false);
    else hub->clear_selection();
    // The log and the marquee flag may still hold what an earlier round left, so both are reset to
    // make the comparison cover this press alone.
    ui->calls.clear();
    ui->marquee = false;
    now += 5000;
    press(c.at);
    EXPECT_EQ(hub->get_selected_id(), c.selected_after);
    EXPECT_EQ(ui->calls, c.calls);
  }
}

TEST_F(InteractionTest, GizmoHandlesAndTheGroundWithAToolOn) {
  load({cube("a", 0, 0.5, 0)});
  host.tool_on = true;
  hub->select_block("a", false);
  engine::StaticBody* arrow = body(vec3(0.0f, 0.5f, 3.0f), vec3(0.5f), 2);
  arrow->set_meta("is_arrow", true);
  press();
  EXPECT_EQ(hub->get_selected_id(), "a");
  EXPECT_TRUE(ui->calls.isEmpty());  // left to the tool
  // Leaves only the plate at z 5 on the ray in front of a. The next press must not reach through
  // it: a was selected and ends up deselected.
  delete arrow;

  // The hub's ground (no block) clears the selection.
  engine::StaticBody* ground = body(vec3(0.0f, 0.5f, 5.0f), vec3(4.0f, 4.0f, 0.1f), 1);
  press();
  EXPECT_EQ(hub->get_selected_id(), "");
  // The host's log is not cleared in between, so the single entry also shows that the press on the
  // handle did not hide the light.
  EXPECT_EQ(host.calls, QStringList{"hide light"});
  delete ground;
}

TEST_F(InteractionTest, AViewOnlyGuestSelectsNothing) {
  load({cube("a", 0, 0.5, 0)});
  for (int way = 0; way < 2; ++way) {
    // Either flag has to be enough alone: the first round sets the interaction's own, the second
    // the host's. The marquee is marked active so that the release would have something to finish.
    ui->team_view_only = way == 0;
    host.view_only = way == 1;
    ui->marquee = true;
    press();
    release();
    EXPECT_EQ(hub->get_selected_id(), "");
    EXPECT_TRUE(ui->calls.isEmpty());
  }
  // The marquee flag is still set from the loop, so the same release now finishes the marquee and
  // then ends the drag, in that order.
  ui->team_view_only = host.view_only = false;
  release();
  EXPECT_EQ(ui->calls, (QStringList{"finish marquee", "end drag"}));
}

// ------------------------------------------------------------ window and view points

class ViewPointsTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(1000, 700);
    panel = new QWidget(&window);
    // In window points the panel covers x 100 to 700 and y 50 to 450. The right panel starts at x
    // 650 and overlaps its last 50 px, which is why 660,100 does not count as over the view.
    panel->setGeometry(100, 50, 600, 400);
    right = new QWidget(&window);
    right->setGeometry(650, 50, 350, 600);
    script = new QWidget(panel);
    // Placed relative to the panel: in the window the script view covers 100,50 to 200,150 and the
    // Curve panel 600,350 to 700,450.
    script->setGeometry(0, 0, 100, 100);
    curve = new QWidget(panel);
    curve->setGeometry(500, 300, 100, 100);
    container = new QWidget(panel);
    // Not handed to the host here, so a test starts with the panel as reference and sets
    // host.container when it wants the scaled view.
    container->setGeometry(10, 20, 400, 300);
    host.panel = panel;
    host.right = right;
    host.script = script;
    host.curve = curve;
  }
  QWidget window;
  QWidget* panel = nullptr;
  QWidget* right = nullptr;
  QWidget* script = nullptr;
  QWidget* curve = nullptr;
  QWidget* container = nullptr;
  FakeHost host;
  EditorViewportInteraction ui{&host};
};

TEST_F(ViewPointsTest, OverTheViewportOnlyWhereNothingCoversIt) {
  struct Case {
    QPointF mouse;
    bool script_shown;
    bool curve_shown;
    const char* tab;
    bool over;
  };
  const QList<Case> cases{
      {{300, 300}, false, false, "view", true},
      {{100, 50}, false, false, "view", true},    // left and top edges are inside
      {{99, 300}, false, false, "view", false},
      {{300, 450}, false, false, "view", false},  // bottom edge is outside
      {{660, 100}, false, false, "view", false},  // the right panel
      {{120, 60}, true, false, "view", false},    // the visible script view
      {{120, 60}, false, false, "view", true},
      {{620, 370}, false, true, "view", false},   // the visible Curve panel
      {{620, 370}, false, false, "view", true},
      {{300, 300}, false, false, "script", false},
  };
  // Qt reports a child as visible only while its window is shown, so without this setVisible(true)
  // would not make the covering panels visible.
  window.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1,%2 %3").arg(c.mouse.x()).arg(c.mouse.y()).arg(c.tab).toStdString());
    host.mouse = c.mouse;
    script->setVisible(c.script_shown);
    curve->setVisible(c.curve_shown);
    host.tab = QString::fromLatin1(c.tab);
    EXPECT_EQ(ui.is_over_viewport(), c.over);
  }
}

TEST_F(ViewPointsTest, WindowAndViewPointsAreExactInverses) {
  // Without a container: relative to the panel.
  EXPECT_EQ(ui.viewport_mouse_pos(QPointF(150, 80)), QPointF(50, 30));
  EXPECT_EQ(ui.window_from_viewport(QPointF(50, 30)), QPointF(150, 80));
  // A view of 800 x 600 shown in a 400 x 300 container at (110, 70).
  host.container = container;
  // The view has twice the container's size: window point 310,220 lies 200,150 inside the
  // container and becomes 400,300.
  host.view = QSizeF(800, 600);
  EXPECT_EQ(ui.viewport_mouse_pos(QPointF(110, 70)), QPointF(0, 0));
  EXPECT_EQ(ui.viewport_mouse_pos(QPointF(310, 220)), QPointF(400, 300));
  for (const QPointF& p : {QPointF(0, 0), QPointF(123.5, 77.25), QPointF(799, 599)}) {
    const QPointF back = ui.viewport_mouse_pos(ui.window_from_viewport(p));
    EXPECT_NEAR(back.x(), p.x(), 1e-9);
    EXPECT_NEAR(back.y(), p.y(), 1e-9);
  }
  // Without a controller nothing is converted.
  EditorViewportInteraction bare(nullptr);
  EXPECT_EQ(bare.viewport_mouse_pos(QPointF(3, 4)), QPointF(3, 4));
}

TEST_F(ViewPointsTest, BlockLookupsStopAtTheirDepth) {
  engine::MeshNode block;
  block.set_meta(BlockKeys::ID, "b");
  block.set_meta(BlockKeys::LOCKED, true);
  engine::Node* leaf = &block;
  // The index in this list equals the number of levels below the block, which is itself entry 0.
  QList<engine::Node*> chain{leaf};
  for (int i = 0; i < 20; ++i) {
    auto* n = new engine::Node();
    leaf->add_child(n);
    leaf = n;
    chain.append(n);
  }
  struct Case {
    int below;  // levels under the block
    bool found_by_id;
    bool found_in_chain;
  };
  // The id lookup covers the node and five parents: level 5 still gives "b", level 6 an empty id.
  // The chain lookup covers 20 nodes, so 19 finds the block and 20 does not. is_locked_node()
  // follows the longer limit, so a node 20 levels down does not count as locked.
  for (const Case& c : {Case{0, true, true}, Case{5, true, true}, Case{6, false, true}, Case{19, false, true},
                        Case{20, false, false}}) {
    SCOPED_TRACE(c.below);
    engine::Node* n = chain.at(c.below);
    EXPECT_EQ(ui.block_id_from_node(n), c.found_by_id ? "b" : "");
    EXPECT_EQ(ui.find_block_in_parent_chain(n), c.found_in_chain ? &block : nullptr);
    EXPECT_EQ(ui.is_locked_node(n), c.found_in_chain);
    EXPECT_TRUE(ui.node_has_block_id(n));  // no depth limit
  }
}

}  // namespace
