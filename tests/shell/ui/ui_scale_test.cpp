/*
 * Checks how an interface scale reaches controls, windows and menus, and that a return to 1.0
 * brings the first values back. Controls in popup panels get larger minimum sizes, fonts, spacing
 * and margins; separate windows are resized and given a content factor; menus get metrics computed
 * from the scale. apply starts from a widget or an engine node and covers what belongs to it,
 * while apply_single_window takes one window. All of this needs subwindows that are not embedded,
 * which the fixture sets up before each test.
 */
#include "engine/core/node.h"
#include "engine/ui/layer.h"
#include "engine/ui/outline_effect.h"
#include "engine/ui/windows.h"
#include "shell/settings.h"
#include "shell/ui_scale.h"
#include "support/test_util.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

class UIScaleTest : public ::testing::Test {
protected:
  void SetUp() override {
    Settings::embedded_subwindows_option = false;
    // A fixed screen keeps the results from depending on the machine that runs the tests.
    Settings::screen_override = Settings::ScreenInfo{1.0, 96.0, QRect(0, 0, 1920, 1080)};
  }
  void TearDown() override {
    Settings::embedded_subwindows_option = false;
    Settings::screen_override.reset();
    // A window registered by a test is a local of its body and already destroyed at this point, so
    // the pointer must not stay for the next test.
    engine::ui::Windows::set_main_window(nullptr);
  }
};

// A popup panel holding one control of 100 by 20 with font 12, and one
// without a font of its own.
struct Panel {
  // Declared first because the two controls below take it as their parent in their initialisers.
  // It owns them and deletes them with itself.
  std::unique_ptr<QWidget> popup{new QWidget(nullptr, Qt::Popup)};
  QPushButton* sized = new QPushButton("a", popup.get());
  QLabel* plain = new QLabel("b", popup.get());
  Panel() {
    sized->setMinimumSize(100, 20);
    QFont f = sized->font();
    f.setPixelSize(12);
    sized->setFont(f);
  }
};

TEST_F(UIScaleTest, ControlsInPopupPanelsScaleRelatively) {
  Panel p;
  UIScale::apply(p.popup.get(), 1.5);
  EXPECT_EQ(p.sized->minimumSize(), QSize(150, 30));
  EXPECT_EQ(p.sized->font().pixelSize(), 18);
  // The scale is not multiplied onto the one in force: that would give 225 by 45 and a font of 27.
  UIScale::apply(p.popup.get(), 1.5);
  EXPECT_EQ(p.sized->minimumSize(), QSize(150, 30)) << "the same scale twice changes nothing";
  EXPECT_EQ(p.sized->font().pixelSize(), 18);
  UIScale::apply(p.popup.get(), 1.0);
  EXPECT_EQ(p.sized->minimumSize(), QSize(100, 20));
  EXPECT_EQ(p.sized->font().pixelSize(), 12);
  EXPECT_DOUBLE_EQ(UIScale::applied_scale(p.sized), 1.0);
}

TEST_F(UIScaleTest, ControlWithoutOwnFontGetsTheDefaultSize) {
  Panel p;
  EXPECT_EQ(p.plain->minimumSize(), QSize(0, 0));
  UIScale::apply_single_window(p.popup.get(), 1.25);
  // The default size is 16, and 16 * 1.25 = 20.
  EXPECT_EQ(p.plain->font().pixelSize(), 20);
  EXPECT_EQ(p.plain->minimumSize(), QSize(0, 0)) << "a zero minimum stays zero";
  UIScale::apply_single_window(p.popup.get(), 1.0);
  EXPECT_EQ(p.plain->font().pixelSize(), 16);
}

TEST_F(UIScaleTest, SpacingAndMarginsScaleAndComeBack) {
  QWidget popup(nullptr, Qt::Popup);
  auto* box = new QWidget(&popup);
  auto* layout = new QVBoxLayout(box);
  layout->setSpacing(8);
  // The four sides differ, so a swapped pair would show. Doubling gives 28, 0, 10 and 6.
  layout->setContentsMargins(14, 0, 5, 3);
  box->setContentsMargins(2, 2, 2, 2);
  auto* label = new QLabel("x", box);
  layout->addWidget(label);
  // No size is passed in, so the expected 8 and then 4 rest on the effect's own default of 4.
  auto* outline = new engine::ui::OutlineEffect(label);
  label->setGraphicsEffect(outline);

  UIScale::apply(&popup, 2.0);
  EXPECT_EQ(layout->spacing(), 16);
  EXPECT_EQ(layout->contentsMargins(), QMargins(28, 0, 10, 6));
  EXPECT_EQ(box->contentsMargins(), QMargins(4, 4, 4, 4));
  EXPECT_EQ(outline->size(), 8);
  UIScale::apply(&popup, 1.0);
  EXPECT_EQ(layout->spacing(), 8);
  EXPECT_EQ(layout->contentsMargins(), QMargins(14, 0, 5, 3));
  EXPECT_EQ(box->contentsMargins(), QMargins(2, 2, 2, 2));
  EXPECT_EQ(outline->size(), 4);
}

TEST_F(UIScaleTest, SeparateWindowsScaleFromTheirBaseSize) {
  QWidget main_window;
  main_window.resize(800, 600);
  engine::ui::Windows::set_main_window(&main_window);
  auto* dialog = new QDialog(&main_window);
  dialog->resize(400, 300);
  dialog->setMinimumSize(200, 100);
  // A control directly in a window is left to the window's content factor.
  auto* inside = new QPushButton("b", dialog);
  inside->setMinimumSize(50, 10);

  UIScale::apply(&main_window, 1.5);
  EXPECT_EQ(dialog->size(), QSize(600, 450));
  EXPECT_EQ(dialog->minimumSize(), QSize(300, 150));
  EXPECT_DOUBLE_EQ(engine::ui::Windows::content_scale(dialog), 1.5);
  // The content factor already enlarges what the window shows. Scaling this minimum too would
  // count 1.5 twice and make the button 2.25 times as large.
  EXPECT_EQ(inside->minimumSize(), QSize(50, 10));
  UIScale::apply_windows(&main_window, 2.0);
  // 400 by 300 doubled is 800 by 600; starting from the scaled 600 by 450 would give 1200 by 900.
  EXPECT_EQ(dialog->size(), QSize(800, 600)) << "from the base size, not the scaled one";
  UIScale::apply(&main_window, 1.0);
  EXPECT_EQ(dialog->size(), QSize(400, 300));
  EXPECT_EQ(dialog->minimumSize(), QSize(200, 100));

  EXPECT_EQ(main_window.size(), QSize(800, 600)) << "the main window is never resized here";
  EXPECT_DOUBLE_EQ(engine::ui::Windows::content_scale(&main_window), 1.0);
  // Naming the main window directly must not get round the rule either.
  UIScale::apply_single_window(&main_window, 2.0);
  EXPECT_EQ(main_window.size(), QSize(800, 600));
}

TEST_F(UIScaleTest, PopupMenusGetAbsoluteMetrics) {
  QWidget owner;
  auto* menu = new QMenu(&owner);
  auto* sub = menu->addMenu("More");
  menu->setStyleSheet("QMenu { color: red; }");
  UIScale::apply(&owner, 2.0);
  const UIScale::PopupMetrics m = UIScale::popup_metrics(menu);
  // Font and icon width fit bases of 16 and 26 in both steps: a scale of 2.0 gives 32 and 52, and
  // 2.5 gives 40 and 65.
  EXPECT_EQ(m.font_size, 32);
  EXPECT_EQ(m.v_separation, 8);
  EXPECT_EQ(m.h_separation, 8);
  EXPECT_EQ(m.item_start_padding, 4);
  EXPECT_EQ(m.item_end_padding, 4);
  EXPECT_EQ(m.indent, 20);
  EXPECT_EQ(m.icon_max_width, 52);
  EXPECT_EQ(menu->font().pixelSize(), 32);
  EXPECT_EQ(UIScale::popup_metrics(sub).font_size, 32) << "submenus are children of the menu";

  UIScale::apply_single_window(menu, 3.0);
  EXPECT_EQ(UIScale::popup_metrics(menu).font_size, 40) << "3.0 is treated as 2.5";
  EXPECT_EQ(UIScale::popup_metrics(menu).icon_max_width, 65);
  // The owner's style stays, with one tail of metrics.
  EXPECT_TRUE(menu->styleSheet().startsWith("QMenu { color: red; }"));
  // The menu has been scaled twice by now, so adding a tail without dropping the earlier one would
  // count 2.
  EXPECT_EQ(menu->styleSheet().count("QMenu::item"), 1);
}

TEST_F(UIScaleTest, EmbeddedSubwindowsChangeNothing) {
  // Empties the option, which is a different state from false. TearDown sets it to false again.
  Settings::embedded_subwindows_option.reset();
  EXPECT_TRUE(Settings::uses_embedded_subwindows()) << "unset means embedded";
  Panel p;
  QWidget main_window;
  auto* dialog = new QDialog(&main_window);
  dialog->resize(400, 300);
  auto* menu = new QMenu(&main_window);
  UIScale::apply(p.popup.get(), 2.0);
  UIScale::apply(&main_window, 2.0);
  UIScale::apply_single_window(dialog, 2.0);
  EXPECT_EQ(p.sized->minimumSize(), QSize(100, 20));
  EXPECT_EQ(p.sized->font().pixelSize(), 12);
  EXPECT_EQ(dialog->size(), QSize(400, 300));
  // A font size of 0 tells that the menu was given no metrics at all.
  EXPECT_EQ(UIScale::popup_metrics(menu).font_size, 0);
  EXPECT_DOUBLE_EQ(engine::ui::Windows::content_scale(dialog), 1.0);
}

TEST_F(UIScaleTest, TheTreeRootReachesTopLevelWindows) {
  // This window has no parent and no tie to the tree, so only a call on the tree's root is
  // expected to find it.
  auto window = std::make_unique<QWidget>();
  window->resize(400, 300);
  auto* root = zvtest::tree().root();
  UIScale::apply(root, 1.5);
  EXPECT_EQ(window->size(), QSize(600, 450));
  UIScale::apply(root, 1.0);
  EXPECT_EQ(window->size(), QSize(400, 300));
  // Menus of a layer's controls are reached through the node that owns the layer.
  QWidget host;
  auto* owner = new engine::Node("Hud");
  root->add_child(owner);
  auto* layer = new engine::ui::Layer(&host, 100, owner);
  auto* button = new QPushButton("Menu");
  auto* menu = new QMenu(button);
  layer->add(button, engine::ui::Anchors::top_left(0, 0, 50, 20));
  // The call names the node and not the host widget: the path runs from the node to its layer, on
  // to the button and then to the menu that is the button's child.
  UIScale::apply(owner, 2.0);
  EXPECT_EQ(UIScale::popup_metrics(menu).font_size, 32);
  // Detached before it is deleted, so that the root is not left holding a dead child.
  root->remove_child(owner);
  delete owner;

  // Null targets have to be accepted. Nothing is compared here, so only a crash would make these
  // two calls fail.
  UIScale::apply(nullptr, 2.0);
  UIScale::apply_single_window(nullptr, 2.0);
}

}  // namespace
