/*
 * Checks the rubber-band selection: which blocks a rectangle drawn in the view takes, when it is
 * too small to count, and how long its widget lives. Tests mostly name view points, and the
 * helpers add the panel's corner to get the window points that the interaction object receives. A
 * marquee goes from begin_marquee() through update_marquee() to finish_marquee(), which selects,
 * or to cancel_marquee(), which leaves the selection alone. The last test reaches the same steps
 * through press and release events.
 */
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "studio/hub/selection_fixture.h"
#include "studio/viewport/editor_viewport_interaction.h"
#include "studio/viewport/marquee_rect.h"
#include "world/block_keys.h"

#include <QMouseEvent>
#include <QWidget>
#include <memory>

namespace {

using engine::vec3;

// The controller as far as the marquee asks for it: a window with the view's
// panel at (100, 50), so a view point is the window point minus that corner.
class MarqueeHost : public ViewportHost {
public:
  engine::Camera3D* cam = nullptr;
  Connector* hub = nullptr;
  QWidget* panel = nullptr;
  bool whole_model = false;
  bool view_only = false;
  // Keeps the host calls in the order they came, so a test can compare the whole list and notice
  // one that is extra or missing.
  QStringList calls;

  engine::Camera3D* camera() const override { return cam; }
  Connector* ensure_connector() override { return hub; }
  GameMain* game_main() override { return hub ? hub->get_game_main() : nullptr; }
  bool has_layout() const override { return true; }
  QWidget* viewport_panel() const override { return panel; }
  bool select_whole_model() const override { return whole_model; }
  bool team_view_only() const override { return view_only; }
  void hide_light_gizmo() override { calls << "hide light"; }
  void refresh_properties_for_selection() override { calls << "properties"; }
};

// With a corner other than (0, 0), mixing up the two kinds of points shows as a wrong rectangle:
// window (300, 250) is view (200, 200).
const QPointF PANEL(100.0, 50.0);

class MarqueeTest : public SelectionTest {
protected:
  void SetUp() override {
    SelectionTest::SetUp();
    cam = new engine::Camera3D();
    world->add_child(cam);
    cam->set_position(vec3(0.0f, 0.5f, 10.0f));  // looking down -Z; (0, 0.5, 0) at view (400, 300)
    cam->set_viewport_size(engine::vec2(800.0f, 600.0f));
    hub->setup_camera(cam);
    window.resize(1000, 800);
    panel = new QWidget(&window);
    panel->setGeometry(int(PANEL.x()), int(PANEL.y()), 800, 600);
    host.cam = cam;
    host.hub = hub;
    host.panel = panel;
    ui = std::make_unique<EditorViewportInteraction>(&host);
  }
  // A marquee between two view points.
  void drag(const QPointF& from, const QPointF& to) {
    ui->begin_marquee(from + PANEL);
    move(to);
    ui->finish_marquee();
  }
  void move(const QPointF& to) {
    const QPointF w = to + PANEL;
    QMouseEvent e(QEvent::MouseMove, w, w, w, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    ui->update_marquee(&e);
  }
  // Where a world point shows in the view.
  QPointF at(const vec3& p) const {
    const engine::vec2 v = cam->unproject_position(p);
    return {v.x, v.y};
  }
  void lock(const char* id) { gm()->get_block_by_id(id)->set_meta(BlockKeys::LOCKED, true); }
  engine::Camera3D* cam = nullptr;
  QWidget window;
  QWidget* panel = nullptr;
  MarqueeHost host;
  std::unique_ptr<EditorViewportInteraction> ui;
};

TEST_F(MarqueeTest, TakesTheUnlockedBlocksWhoseOriginsItHolds) {
  // big is 3 m high around 3.5, so its box covers heights 2 to 5 while its origin stays outside
  // the strip drawn at its bottom. behind lies at z 12, in back of the camera at z 10.
  load({cube("a", 0, 0.5, 0), cube("b", 2, 0.5, 0), cube("big", 0, 3.5, 0, "", 3.0), cube("behind", 1, 0.5, 12),
        cube("locked", -2, 0.5, 0), cube("m1", 4, 0.5, 0, "M"), cube("m2", 9, 0.5, 0, "M"), cube("m3", 20, 0.5, 0, "M")},
       {model("M", "m1")});
  lock("locked");
  lock("m3");
  const QPointF a = at(vec3(0, 0.5, 0));
  const QPointF b = at(vec3(2, 0.5, 0));
  const QPointF m1 = at(vec3(4, 0.5, 0));
  const QPointF big_bottom = at(vec3(0, 2.0, 0));  // big's box reaches down to y 2
  struct Case {
    const char* name;
    QPointF from, to;
    bool whole_model;
    QStringList selected;
  };
  // The rectangle takes in its left and top edges but not its right and bottom ones: a's origin
  // counts when the drag starts on it and not when it ends on it. A lock keeps a block from being
  // taken by the rectangle, but not from coming along with its model, as m3 does.
  const QList<Case> cases{
      {"one origin", a - QPointF(20, 20), a + QPointF(20, 20), false, {"a"}},
      {"dragged up and left", b + QPointF(20, 20), a - QPointF(20, 20), false, {"a", "b"}},
      {"10 x 2 strip through a's origin", a - QPointF(5, 1), a + QPointF(5, 1), false, {"a"}},
      {"box reaches in, origin outside", big_bottom + QPointF(-20, -10), big_bottom + QPointF(20, 0), false, {}},
      {"locked origin inside", at(vec3(-2, 0.5, 0)) - QPointF(10, 10), at(vec3(-2, 0.5, 0)) + QPointF(10, 10), false,
       {}},
      // The block behind the camera projects into the middle of the view too.
      {"nothing in front, behind left out", at(vec3(1, 0.5, 12)) - QPointF(10, 10),
       at(vec3(1, 0.5, 12)) + QPointF(10, 10), false, {}},
      {"right and bottom edges outside", a - QPointF(20, 20), a, false, {}},
      {"left and top edges inside", a, a + QPointF(20, 20), false, {"a"}},
      {"one member brings its model, locked and outside ones too", m1 - QPointF(10, 10), m1 + QPointF(10, 10), true,
       {"m1", "m2", "m3"}},
      {"no model: the block alone", a - QPointF(10, 10), a + QPointF(10, 10), true, {"a"}},
  };
  for (const Case& c : cases) {
    // b is selected before each case, so an empty result shows that the marquee cleared the old
    // selection and did not just leave things alone.
    hub->select_block("b", false);
    host.whole_model = c.whole_model;
    drag(c.from, c.to);
    EXPECT_EQ(hub->get_multi_selection(), c.selected) << c.name;
    // The first id of the list becomes the main selected block. Dragging from b to a still gives a
    // first, so the start of the drag does not decide it.
    EXPECT_EQ(hub->get_selected_id(), c.selected.isEmpty() ? QString() : c.selected.first()) << c.name;
    EXPECT_FALSE(ui->is_marquee_active()) << c.name;
  }
}

TEST_F(MarqueeTest, ATinyDragClearsTheSelectionEvenOverAnOrigin) {
  load({cube("a", 0, 0.5, 0), cube("b", 2, 0.5, 0)});
  const QPointF a = at(vec3(0, 0.5, 0));
  // Both sides stay under 4 px, and the direction does not matter: -3.9 counts as 3.9.
  for (const QPointF size : {QPointF(3, 3), QPointF(-3.9, 3.9)}) {
    hub->select_block_ids({"a", "b"}, false);
    host.calls.clear();
    drag(a, a + size);
    EXPECT_TRUE(hub->get_selected_id().isEmpty());
    EXPECT_TRUE(hub->get_multi_selection().isEmpty());
    EXPECT_EQ(host.calls, (QStringList{"hide light", "properties"}));
  }
  // 4 px one way is a marquee.
  drag(a - QPointF(2, 1), a + QPointF(2, 1));
  // The rectangle is 4 px wide and 2 px high, so one side of 4 px is enough.
  EXPECT_EQ(hub->get_multi_selection(), QStringList{"a"});
}

TEST_F(MarqueeTest, TheRectangleFollowsTheMouseUnderTheViewPanelAndHidesAtTheEnd) {
  load({cube("a", 0, 0.5, 0)});
  ui->begin_marquee(QPointF(300, 250));
  ASSERT_TRUE(ui->is_marquee_active());
  MarqueeRect* rect = ui->marquee_rect.data();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->parentWidget(), panel);
  // Without this attribute the rectangle, lying over the panel, would take mouse events meant for
  // it.
  EXPECT_TRUE(rect->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_FALSE(rect->isHidden());
  EXPECT_EQ(rect->rect_area, QRectF(200, 200, 0, 0));
  move(QPointF(150, 260));
  // The drag went left and down from (200, 200), so the corner moves to x 150 and the size stays
  // positive: 50 wide, 60 high.
  EXPECT_EQ(rect->rect_area, QRectF(150, 200, 50, 60));
  EXPECT_EQ(ui->marquee_current, QPointF(150, 260));

  // Freed while drawing: made again on the next move.
  delete rect;
  move(QPointF(250, 210));
  ASSERT_NE(ui->marquee_rect.data(), nullptr);
  // The start point (200, 200) outlived the widget, so the new rectangle spans from there and not
  // from the place of the latest move.
  EXPECT_EQ(ui->marquee_rect->rect_area, QRectF(200, 200, 50, 10));

  // Losing focus hides it and leaves the selection as it was.
  hub->select_block("a", false);
  ui->cancel_marquee();
  EXPECT_FALSE(ui->is_marquee_active());
  EXPECT_TRUE(ui->marquee_rect->isHidden());
  EXPECT_EQ(hub->get_selected_id(), "a");
  // A move after the end draws nothing.
  move(QPointF(10, 10));
  EXPECT_TRUE(ui->marquee_rect->isHidden());

  // The control is kept and shown again for the next marquee.
  MarqueeRect* kept = ui->marquee_rect.data();
  ui->begin_marquee(QPointF(120, 60));
  EXPECT_EQ(ui->marquee_rect.data(), kept);
  EXPECT_FALSE(kept->isHidden());
}

TEST_F(MarqueeTest, NoMarqueeForAViewOnlyGuestOrWithoutTheViewPanel) {
  load({cube("a", 0, 0.5, 0)});
  host.view_only = true;
  ui->begin_marquee(QPointF(300, 250));
  EXPECT_FALSE(ui->is_marquee_active());
  host.view_only = false;
  host.panel = nullptr;
  ui->begin_marquee(QPointF(300, 250));
  EXPECT_FALSE(ui->is_marquee_active());
  // Neither refused call may leave a widget behind.
  EXPECT_EQ(ui->marquee_rect.data(), nullptr);
}

TEST_F(MarqueeTest, APressOnEmptySpaceStartsOneUnlessCtrlOrShiftIsHeld) {
  load({cube("a", 0, 0.5, 0)});
  for (auto [mods, starts] : {std::pair{Qt::KeyboardModifiers(Qt::NoModifier), true},
                              std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), false},
                              std::pair{Qt::KeyboardModifiers(Qt::ShiftModifier), false}}) {
    // Ends what the case before may have started, so that an active marquee can come from this
    // press alone.
    ui->cancel_marquee();
    const QPointF sky = QPointF(400, 20) + PANEL;
    QMouseEvent e(QEvent::MouseButtonPress, sky, sky, sky, Qt::LeftButton, Qt::LeftButton, mods);
    ui->handle_viewport_press(&e);
    EXPECT_EQ(ui->is_marquee_active(), starts) << int(mods);
  }
  // The release ends it and selects.
  const QPointF to = at(vec3(0, 0.5, 0)) + QPointF(30, 30) + PANEL;
  QMouseEvent m(QEvent::MouseMove, to, to, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  ui->cancel_marquee();
  // From (400, 20) to (430, 330) the rectangle holds a, whose origin at (400, 300) lies right on
  // the left edge, which counts as inside.
  ui->begin_marquee(QPointF(400, 20) + PANEL);
  ui->update_marquee(&m);
  QMouseEvent r(QEvent::MouseButtonRelease, to, to, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  ui->handle_viewport_release(&r);
  EXPECT_FALSE(ui->is_marquee_active());
  EXPECT_EQ(hub->get_multi_selection(), QStringList{"a"});
}

}  // namespace
