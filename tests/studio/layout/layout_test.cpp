/*
 * Builds the studio's layout in a real Qt window and checks the pixel geometry of its regions, the
 * column widths it keeps and the way a splitter drag captures the mouse. Each test calls open()
 * first, which sets the scale, shows the window, adds the layout to the shared scene tree and lets
 * posted layout passes run. After a window resize settle() is needed again before anything is
 * read. Column widths and the divider are in unscaled units, widget rectangles in pixels.
 */
#include "studio/layout.h"

#include "engine/input/input_filter.h"
#include "engine/ui/windows.h"
#include "studio/layout_splitter.h"
#include "support/test_util.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts the mouse events that reach a widget itself.
class MouseCounter : public QObject {
public:
  using QObject::QObject;
  int moves = 0, releases = 0;
  // False lets the event go on to the widget, so counting does not change what happens.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseMove) ++moves;
    if (e->type() == QEvent::MouseButtonRelease) ++releases;
    return false;
  }
};

// Counts the motions the tree's input pass hands it.
class TreeMotions : public engine::Node {
public:
  TreeMotions() { set_process_input(true); }
  int moves = 0;
  void input(engine::InputEvent& e) override { moves += e.event->type() == QEvent::MouseMove ? 1 : 0; }
};

class LayoutTest : public ::testing::Test {
protected:
  void open(int w, int h, double factor = 1.0) {
    host = std::make_unique<QWidget>();
    // The factor is set before the window is sized and the layout built, so a test starts at its
    // scale instead of switching to it.
    engine::ui::Windows::set_content_scale(host.get(), factor);
    host->resize(w, h);
    host->show();
    engine::ui::Windows::set_main_window(host.get());
    layout = new Layout(host.get());
    zvtest::tree().root()->add_child(layout);
    settle();
  }
  // Lets Qt run the posted layout passes of nested widgets.
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  void TearDown() override {
    // The layout goes before the window it was built in, and the registered main window is cleared
    // before that window is destroyed, so no pointer to it is left behind.
    delete layout;
    engine::ui::Windows::set_main_window(nullptr);
    host.reset();
  }
  void mouse(QWidget* to, QEvent::Type type, double frame_x, Qt::MouseButtons held, quint64 ts) {
    // The x counts from the frame's left edge whichever widget gets the event. A motion can so be
    // sent to the viewport panel with a point far outside it, as a drag needs.
    const QPointF global = layout->frame->mapToGlobal(QPointF(frame_x, 400));
    const QPointF local = to->mapFromGlobal(global);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, to->mapTo(to->window(), local), global, button, held, Qt::NoModifier);
    e.setTimestamp(ts);
    QApplication::sendEvent(to, &e);
  }
  std::unique_ptr<QWidget> host;
  Layout* layout = nullptr;
};

}  // namespace

TEST_F(LayoutTest, RegionsTitlesAndKeys) {
  open(1152, 640);
  const QWidget* frame = layout->frame;
  auto rect_of = [&](const char* name) { return frame->findChild<QWidget*>(QString::fromLatin1(name))->geometry(); };
  EXPECT_EQ(rect_of("MenuBar"), QRect(0, 0, 1152, 26));
  EXPECT_EQ(rect_of("ToolBar"), QRect(0, 26, 1152, 108));
  EXPECT_EQ(rect_of("TabBar"), QRect(0, 134, 1152, 26));
  // The three bars take 26 + 108 + 26 = 160, which leaves 480 of 640. With 290 for the right
  // column and 6 for the splitter, the viewport gets 1152 - 290 - 6 = 856.
  EXPECT_EQ(layout->viewport_panel->geometry(), QRect(0, 160, 856, 480));
  EXPECT_EQ(layout->viewport_panel_ref, layout->viewport_panel);
  EXPECT_EQ(layout->right_panel->geometry(), QRect(862, 160, 290, 480));
  EXPECT_EQ(layout->split_right()->geometry(), QRect(856, 160, 6, 480));
  EXPECT_EQ(layout->split_right()->objectName(), "Split_right");
  EXPECT_EQ(layout->split_right()->property("split_side").toString(), "right");
  EXPECT_EQ(layout->split_right()->cursor().shape(), Qt::SizeHorCursor);
  EXPECT_TRUE(layout->split_right()->isVisible());
  EXPECT_FALSE(layout->split_left()->isVisible());
  EXPECT_FALSE(layout->left_panel->isVisible());
  EXPECT_FALSE(layout->output_dock->isVisible());
  EXPECT_FALSE(layout->script_view_panel->isVisible());
  EXPECT_EQ(layout->script_view_panel->geometry(), layout->viewport_panel->geometry());

  for (const char* title : {"Explorer", "Properties", "AssetBox"}) {
    auto* label = frame->findChild<QLabel*>(QString::fromLatin1(title) + "Title");
    ASSERT_NE(label, nullptr) << title;
    EXPECT_EQ(label->text(), title);
    EXPECT_EQ(label->geometry(), QRect(5, 5, 100, 20));
  }
  const QRect props = layout->props_container->geometry();
  const QWidget* props_panel = layout->props_container->parentWidget();
  EXPECT_EQ(props.topLeft(), QPoint(5, 30));
  // QRect::right() is x + width - 1, hence the extra 1; the margin itself is 5.
  EXPECT_EQ(props_panel->width() - props.right() - 1, 5);
  EXPECT_EQ(props_panel->height() - props.bottom() - 1, 5);

  auto meta_widget = [&](const char* key) { return qobject_cast<QWidget*>(layout->get_meta(key).value<QObject*>()); };
  EXPECT_EQ(meta_widget(Layout::META_TAB_BAR), layout->tab_bar_container.data());
  EXPECT_EQ(meta_widget(Layout::META_SCRIPT_VIEW), layout->script_view_panel.data());
  EXPECT_EQ(meta_widget(Layout::META_EXPLORER), layout->explorer_panel.data());
  EXPECT_EQ(meta_widget(Layout::META_ASSET_BOX), layout->asset_box_container.data());
}

TEST_F(LayoutTest, AssetColumnDockAndWindowResizes) {
  open(1152, 640);
  layout->set_asset_box_visible(true);
  // The left column and its splitter take 340 + 6 = 346, so 856 - 346 = 510 remain.
  EXPECT_EQ(layout->viewport_panel->geometry(), QRect(346, 160, 510, 480));
  EXPECT_EQ(layout->split_left()->geometry(), QRect(340, 160, 6, 480));
  EXPECT_TRUE(layout->split_left()->isVisible());

  layout->set_output_dock(true);
  EXPECT_EQ(layout->output_dock->geometry(), QRect(0, 460, 1152, 180));
  for (QWidget* w : {layout->viewport_panel.data(), layout->script_view_panel.data(), layout->left_panel.data(),
                     layout->right_panel.data(), static_cast<QWidget*>(layout->split_left()),
                     static_cast<QWidget*>(layout->split_right())}) {
    EXPECT_EQ(w->geometry().bottom() + 1, 460) << w->objectName().toStdString();
  }
  layout->set_output_dock(false);
  EXPECT_EQ(layout->viewport_panel->geometry().bottom() + 1, 640);

  // A narrow window cuts the columns, and the cut stays.
  host->resize(576, 640);
  settle();
  // Both columns are cut to 170: the viewport starts at 170 + 6 = 176 and ends at 576 - 170 - 6 =
  // 400, which makes it 224 wide.
  EXPECT_EQ(layout->viewport_panel->geometry(), QRect(176, 160, 224, 480));
  host->resize(1152, 640);
  settle();
  EXPECT_EQ(layout->left_width, 170.0);
  EXPECT_EQ(layout->right_width, 170.0);
}

TEST_F(LayoutTest, DividerGoesBackOnEveryApply) {
  open(1152, 500);
  EXPECT_NEAR(layout->divider_position(), 160, 1);
  QSplitter* split = layout->right_split();
  // Moves the divider as a person would. The next apply_ui_scale() drops that and takes the
  // position from the height again: 160 for 500, 220 for 640.
  split->setSizes({300, split->height() - 300});
  EXPECT_NEAR(layout->divider_position(), 300, 1);
  layout->apply_ui_scale(1.5);
  EXPECT_NEAR(layout->divider_position(), 160, 1);
  host->resize(1152, 640);
  settle();
  layout->apply_ui_scale(1.0);
  EXPECT_NEAR(layout->divider_position(), 220, 1);
}

TEST_F(LayoutTest, SplitterDragTakesEveryMotionUntilTheRelease) {
  open(1152, 640);
  engine::InputFilter filter(&zvtest::tree());
  filter.install();
  auto* tree_side = new TreeMotions();
  layout->add_child(tree_side);
  MouseCounter view;
  layout->viewport_panel->installEventFilter(&view);

  // 859 lies on the splitter, which covers 856 to 862. The width follows the distance from this
  // point: at 659 it is 290 + 200 = 490, and the panel starts at 1152 - 490 = 662.
  mouse(layout->split_right(), QEvent::MouseButtonPress, 859, Qt::LeftButton, 1);
  EXPECT_EQ(layout->_dragging_split, "right");
  // Far outside the splitter, over the 3D view: still resizing, never seen there.
  mouse(layout->viewport_panel, QEvent::MouseMove, 659, Qt::LeftButton, 2);
  EXPECT_EQ(layout->right_width, 490.0);
  EXPECT_EQ(layout->right_panel->geometry().x(), 662);
  mouse(layout->viewport_panel, QEvent::MouseMove, -500, Qt::LeftButton, 3);
  // The pointer has moved 1359 to the left, which would ask for 1649; the column stops at half the
  // frame.
  EXPECT_EQ(layout->right_width, 576.0);
  mouse(layout->viewport_panel, QEvent::MouseButtonRelease, -500, Qt::NoButton, 4);
  EXPECT_EQ(layout->_dragging_split, "");
  EXPECT_EQ(view.moves, 0);
  // The release that ends the drag is withheld as well, so the view never gets a release without
  // its press.
  EXPECT_EQ(view.releases, 0);
  EXPECT_EQ(tree_side->moves, 0);
  // With no drag under way every event passes.
  mouse(layout->viewport_panel, QEvent::MouseMove, 300, Qt::LeftButton, 5);
  EXPECT_EQ(view.moves, 1);
  EXPECT_EQ(tree_side->moves, 1);
  EXPECT_EQ(layout->right_width, 576.0);

  // The left splitter widens its column to the right.
  layout->set_asset_box_visible(true);
  mouse(layout->split_left(), QEvent::MouseButtonPress, 343, Qt::LeftButton, 6);
  // 40 to the right of the press at 343, so the column grows from 340 to 380.
  mouse(layout->viewport_panel, QEvent::MouseMove, 383, Qt::LeftButton, 7);
  mouse(layout->viewport_panel, QEvent::MouseButtonRelease, 383, Qt::NoButton, 8);
  EXPECT_EQ(layout->left_width, 380.0);
  layout->viewport_panel->removeEventFilter(&view);
}

TEST_F(LayoutTest, ContentFactorScalesThePixelsNotTheUnits) {
  // At factor 2 this window is the 1152 by 640 frame in units. The rectangles are twice those of
  // the first test, for example 290 * 2 = 580, while right_width and the divider keep their
  // values.
  open(2304, 1280, 2.0);
  EXPECT_EQ(layout->frame->findChild<QWidget*>("MenuBar")->geometry(), QRect(0, 0, 2304, 52));
  EXPECT_EQ(layout->right_panel->geometry(), QRect(1724, 320, 580, 960));
  EXPECT_EQ(layout->right_width, 290.0);
  EXPECT_NEAR(layout->divider_position(), 220, 1);
}
