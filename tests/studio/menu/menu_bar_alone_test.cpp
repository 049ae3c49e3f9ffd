#include "studio/editor_menu.h"

#include "editor_model/undo_history.h"
#include "engine/ui/windows.h"
#include "shell/snap_check.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/online/studio_window_view.h"
#include "studio/ribbon_alone.h"
#include "support/console_capture.h"
#include "support/test_util.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

// Gives null when the object under the key is not a T, so a lookup checks the widget's type along
// with its presence.
template <class T> T* meta_widget(EditorUIBuilder* studio, const char* key) {
  return qobject_cast<T*>(studio->get_meta(QString::fromLatin1(key)).value<QObject*>());
}

QMenu* popup_of(EditorUIBuilder* studio, const char* key) {
  auto* b = meta_widget<MenuBarButton>(studio, key);
  return b ? b->get_popup() : nullptr;
}

struct Item {
  QString text;
  // -1 marks an entry without an id of its own: items_of() sets it for separators, and the Recent
  // Projects submenu reports it too.
  int id;
  // Written as portable text, so the expected "Ctrl+N" does not depend on the platform or its
  // language.
  QString accel;
};

// The items of a popup as a person reads them; separators as "-", submenus by title.
QList<Item> items_of(QMenu* popup) {
  QList<Item> out;
  for (QAction* a : popup->actions()) {
    if (a->isSeparator()) out.push_back({QStringLiteral("-"), -1, QString()});
    else
      out.push_back({a->text(), EditorMenu::item_id(a), a->shortcut().toString(QKeySequence::PortableText)});
  }
  return out;
}

// Returns the first match, or null. Ids are unique only within one popup: the account popup and
// its submenu both have a 0, so the caller has to pass the right one.
QAction* action_with_id(QMenu* popup, int id) {
  for (QAction* a : popup->actions()) {
    if (EditorMenu::item_id(a) == id) return a;
  }
  return nullptr;
}

// A Studio window that counts its log-outs.
class FakeStudioWindow : public engine::Node, public StudioWindowView {
public:
  int logouts = 0;
  void _logout() override { ++logouts; }
};

class CountingTransformBar : public QObject, public TransformBarDelegate {
public:
  int move = 0, rot_keys = 0;
  QStringList grid_changes;
  void on_move_toggle() override { ++move; }
  void on_rot_snap_gui_input(QEvent*) override { ++rot_keys; }
  void on_grid_snap_value_changed(const QString& t) override { grid_changes << t; }
};

void type_into(QLineEdit* field, const QString& text) {
  for (QChar c : text) {
    // Sent as key events carrying text, so the field takes it as typing and reports an edit by the
    // person, which setText() does not. One press per character is sent, without a release.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
  }
}

// The menu bar and ribbon over a frame of their own in a plain main window,
// on a controller that never starts: no world, no 3D view, no hub.
class MenuBarAlone : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<QMainWindow>();
    window->resize(1152, 640);
    window->show();
    engine::ui::Windows::set_main_window(window.get());
  }
  void TearDown() override {
    // The controller goes first, then the frame it works on, and the window that holds both goes
    // last. The registered main window is cleared before that, so it never points at a destroyed
    // window.
    studio.reset();
    delete frame;
    engine::ui::Windows::set_main_window(nullptr);
    window.reset();
  }
  EditorUIBuilder* build() { return build_ribbon_alone(window.get(), frame, studio); }
  std::unique_ptr<QMainWindow> window;
  Layout* frame = nullptr;
  std::unique_ptr<EditorUIBuilder> studio;
};

}  // namespace

TEST_F(MenuBarAlone, BarAndRibbonStandInPlaceWithTheirStartStates) {
  EditorUIBuilder* studio = build();
  ASSERT_NE(dynamic_cast<EditorMenu*>(studio->menu_manager.get()), nullptr);

  // The bar: four menus at the left, a stretching gap, the account at the right end.
  QLayout* bar = studio->layout->top_bar_container->layout();
  QStringList labels;
  for (int i = 0; i < bar->count(); ++i) {
    // A spacer has no widget, so the cast gives null and the stretch shows up as the gap.
    if (auto* b = qobject_cast<QAbstractButton*>(bar->itemAt(i)->widget())) labels << b->text();
    else labels << QStringLiteral("<gap>");
  }
  EXPECT_EQ(labels, (QStringList{"File", "Edit", "Test/Debug", "Cosmetics", "<gap>", EditorMenu::ACCOUNT_INITIAL}));
  auto* account = qobject_cast<QWidget*>(bar->itemAt(5)->widget());
  // Allows less than 10 px between the button's right edge and the end of the bar.
  EXPECT_GT(account->x(), studio->layout->top_bar_container->width() - account->width() - 10);

  // The ribbon's captions, in order.
  QStringList captions;
  for (QLabel* l : studio->layout->tool_bar_container->findChildren<QLabel*>()) {
    // A caption is recognised as a label without an object name whose parent's name ends in
    // "Group". A label that gets a name drops out of this list.
    if (l->objectName().isEmpty() && l->parentWidget()->objectName().endsWith("Group")) captions << l->text();
  }
  EXPECT_EQ(captions, (QStringList{"Edit", "Snap", "Whole Model", "Insert", "Other Tools", "Sculpting", "View"}));

  // Every control under its key; the rotate field is the controller's own.
  for (const char* key : {"file_btn", "edit_btn", "test_btn", "select_btn", "move_btn", "resize_btn", "rotate_btn",
                          "add_cube_btn", "add_menu_btn", "snap_value", "snap_check", "snap_unit_label",
                          "rot_snap_value", "wm_check"})
    EXPECT_NE(meta_widget<QWidget>(studio, key), nullptr) << key;
  // The same widget must be reachable both ways, through the key and through the controller's
  // field.
  EXPECT_EQ(meta_widget<QLineEdit>(studio, "rot_snap_value"), studio->rot_snap_value.data());

  EXPECT_TRUE(meta_widget<QAbstractButton>(studio, "select_btn")->isChecked());
  for (const char* key : {"move_btn", "resize_btn", "rotate_btn"})
    EXPECT_FALSE(meta_widget<QAbstractButton>(studio, key)->isChecked()) << key;
  EXPECT_TRUE(meta_widget<SnapCheck>(studio, "snap_check")->checked());
  EXPECT_TRUE(meta_widget<SnapCheck>(studio, "wm_check")->checked());
  EXPECT_EQ(meta_widget<QLineEdit>(studio, "snap_value")->text(), "50");
  EXPECT_EQ(studio->rot_snap_value->text(), "15");
  EXPECT_EQ(meta_widget<QLabel>(studio, "snap_unit_label")->text(), "cm");

  // No ribbon or bar control takes the keyboard focus from the view.
  for (QAbstractButton* b : studio->layout->tool_bar_container->findChildren<QAbstractButton*>())
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
  EXPECT_EQ(meta_widget<QWidget>(studio, "file_btn")->focusPolicy(), Qt::NoFocus);
}

TEST_F(MenuBarAlone, PopupsListTheirItemsIdsAndAccelerators) {
  EditorUIBuilder* studio = build();
  const QList<Item> file = items_of(popup_of(studio, "file_btn"));
  // Ids are not positions: Exit is the ninth entry and has id 6. An entry added in the middle must
  // therefore leave the other ids as they are.
  const QList<Item> want_file = {{"New Project", 0, "Ctrl+N"},
                                 {"Open Project...", 1, "Ctrl+O"},
                                 {"-", -1, ""},
                                 {"Save Project", 3, "Ctrl+S"},
                                 {"Save Project As...", 4, "Ctrl+Shift+S"},
                                 {"-", -1, ""},
                                 {"Recent Projects", -1, ""},
                                 {"-", -1, ""},
                                 {"Exit", 6, ""}};
  const QList<Item> want_edit = {{"Undo", 0, "Ctrl+Z"}, {"Redo", 1, "Ctrl+Y"}, {"-", -1, ""}, {"Settings...", 10, ""}};
  const QList<Item> want_test = {{"Play Game", 0, "F5"}, {"Output", 1, ""}};
  const struct {
    const char* key;
    QList<Item> want;
  } menus[] = {{"file_btn", want_file}, {"edit_btn", want_edit}, {"test_btn", want_test}};
  for (const auto& m : menus) {
    const QList<Item> got = items_of(popup_of(studio, m.key));
    // Has to stop here on a mismatch, because the loop indexes both lists by the size of the
    // first.
    ASSERT_EQ(got.size(), m.want.size()) << m.key;
    for (int i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, m.want[i].text) << m.key << " " << i;
      EXPECT_EQ(got[i].id, m.want[i].id) << m.key << " " << i;
      EXPECT_EQ(got[i].accel, m.want[i].accel) << m.key << " " << i;
    }
  }

  // Add Element: the eight shapes at 100..107, then the components; no 202.
  QToolButton* add_element = nullptr;
  // This button is found by its caption, so changing the text makes the search come back empty.
  for (QToolButton* b : studio->layout->tool_bar_container->findChildren<QToolButton*>())
    if (b->text() == "Add Element") add_element = b;
  ASSERT_NE(add_element, nullptr);
  QStringList texts;
  QList<int> ids;
  for (const Item& i : items_of(add_element->menu())) {
    texts << i.text;
    ids << i.id;
  }
  EXPECT_EQ(texts, (QStringList{"Cube", "Sphere", "Cylinder", "Wedge", "Torus", "SpawnBlock", "SeatBlock", "Sculpture",
                                "-", "Script", "Model", "Light", "Sound", "TextLabel", "ClickDetector",
                                "TouchDetector", "Decal", "PhysicsMove", "Weld", "Value"}));
  // Matched with the texts by position: TouchDetector is 211 although it stands between 206 and
  // 207. The order in the popup and the order of the ids are independent.
  EXPECT_EQ(ids, (QList<int>{100, 101, 102, 103, 104, 105, 106, 107, -1, 200, 201, 203, 204, 205, 206, 211, 207, 208,
                             209, 210}));
  // These three ids do not occur in the popup above, so their values are checked on their own.
  EXPECT_EQ(EditorUIBuilder::AE_UNION, 220);
  EXPECT_EQ(EditorUIBuilder::AE_NEGATE, 221);
  EXPECT_EQ(EditorUIBuilder::AE_SEPARATE, 222);

  // The File menu offers the recent submenu, rebuilt as it opens.
  QMenu* fp = popup_of(studio, "file_btn");
  // Emitted by hand, so the rebuild runs without showing the popup.
  Q_EMIT fp->aboutToShow();
  auto* recent = static_cast<EditorMenu*>(studio->menu_manager.object())->_recent_menu.data();
  ASSERT_EQ(recent->actions().size(), 1);
  EXPECT_EQ(recent->actions()[0]->text(), "(no recent projects)");
  EXPECT_FALSE(recent->actions()[0]->isEnabled());
  // Entries by file name, shown literally, their position as the id.
  static_cast<EditorMenu*>(studio->menu_manager.object())->_recent_projects = {"/w/R&D.zvproj", "/w/castle.zvproj"};
  // The second opening has to replace the placeholder, not add to it: two entries, not three. Qt
  // reads a single & in menu text as a mnemonic mark, so the one in the file name is doubled.
  // castle.zvproj stands at index 1 and gets id 1.
  Q_EMIT fp->aboutToShow();
  const QList<Item> entries = items_of(recent);
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].text, "R&&D.zvproj");
  EXPECT_EQ(entries[1].text, "castle.zvproj");
  EXPECT_EQ(entries[1].id, 1);
}

TEST_F(MenuBarAlone, AccountButtonFollowsTheSignIn) {
  // Has no controller and no create_menus() call behind it, so there is no button yet; the update
  // must cope with that.
  EditorMenu unbuilt({});
  unbuilt.update_account_button(true, "bob");  // before the build: nothing to update

  EditorUIBuilder* studio = build();
  auto* menu = static_cast<EditorMenu*>(studio->menu_manager.object());
  EXPECT_FALSE(menu->_account_popup->actions().first()->isEnabled());  // not signed in yet
  const struct {
    bool logged;
    const char* name;
    // Blanks around the name are cut, and a name of blanks alone falls back to "Account". While
    // signed out the name is ignored, so bob still gives "Sign in".
    const char* label;
  } cases[] = {{true, "   ", "Account ▾"},
               {false, "bob", "Sign in ▾"},
               {true, " bob ", "bob ▾"},
               {true, "R&D", "R&&D ▾"}};  // shown literally, not as a mnemonic
  for (const auto& c : cases) {
    studio->_on_studio_account_changed(c.logged, QString::fromUtf8(c.name));
    EXPECT_EQ(menu->_account_btn->text(), QString::fromUtf8(c.label)) << c.name;
    EXPECT_EQ(menu->_account_popup->actions().first()->isEnabled(), c.logged) << c.name;
  }

  // "Log Out" reaches the Studio window; the submenu's own id 0 does not.
  FakeStudioWindow window;
  studio->studio_ui = &window;
  // A disabled QAction ignores trigger(). The last case above left the account signed in, which
  // keeps the popup's first entry enabled.
  action_with_id(menu->_account_popup, 0)->trigger();
  EXPECT_EQ(window.logouts, 1);
  // Qt passes a submenu's triggered signal on to the parent menu, where this 0 could be taken for
  // the log-out entry. The count staying at 1 shows that the two are told apart.
  action_with_id(menu->_account_studio_menu, 0)->trigger();
  EXPECT_EQ(window.logouts, 1);
  // The window lives on this test's stack while the controller lives until TearDown, so the
  // pointer is taken back here. It also sets up the next call, which must do nothing without a
  // window.
  studio->studio_ui = nullptr;
  menu->_on_account_popup_id(0);  // no window: nothing
  EXPECT_TRUE(action_with_id(menu->_account_studio_menu, 3)->text().startsWith("Open "));
}

TEST_F(MenuBarAlone, WithoutAHubAddingChangesNothing) {
  zvtest::ConsoleCapture console;
  EditorUIBuilder* studio = build();
  // The history is shared by the whole program and may hold steps from elsewhere; it is cleared so
  // that the zero below speaks for this click alone.
  UndoHistory::clear();
  meta_widget<QAbstractButton>(studio, "add_cube_btn")->click();
  EXPECT_TRUE(console.has("🧊 Add block pressed: Cube parent="));
  EXPECT_TRUE(console.has("❌ Connector not found for add_block!"));
  EXPECT_EQ(UndoHistory::step_count(), 0);
  EXPECT_FALSE(UndoHistory::has_pending());
}

TEST_F(MenuBarAlone, ControlsReachTheTransformBarOnlyFromThePerson) {
  EditorUIBuilder* studio = build();
  CountingTransformBar bar;
  studio->transform_bar.set(&bar);

  auto* move = meta_widget<QAbstractButton>(studio, "move_btn");
  move->click();
  EXPECT_EQ(bar.move, 1);
  // setChecked() emits toggled but not clicked. Only a click may reach the handler, or the bar
  // would set off a tool whenever it corrects a button's state.
  move->setChecked(false);  // as the bar keeps one tool on: no handler
  EXPECT_EQ(bar.move, 1);

  // Typed text reaches the handler; a rewrite from code does not; the fields keep their lengths.
  auto* grid = meta_widget<QLineEdit>(studio, "snap_value");
  grid->clear();
  type_into(grid, "1234567");
  // The seventh character does not fit, so neither the field nor the last reported change contains
  // it.
  EXPECT_EQ(grid->text(), "123456");
  EXPECT_EQ(bar.grid_changes.last(), "123456");
  // Remembered because setText() changes the text without counting as an edit by the person, so
  // the number of reports must stay the same.
  const int changes = bar.grid_changes.size();
  grid->setText("25");
  EXPECT_EQ(bar.grid_changes.size(), changes);

  studio->rot_snap_value->clear();
  type_into(studio->rot_snap_value, "12345");
  EXPECT_EQ(studio->rot_snap_value->text(), "1234");
  // Counts key events, not accepted characters: the fifth key still reaches the handler although
  // the field keeps only four.
  EXPECT_EQ(bar.rot_keys, 5);
  // Taken off before bar goes out of scope, since the controller outlives it.
  studio->transform_bar.reset();
}

TEST_F(MenuBarAlone, MovingOntoAnotherBarButtonSwitchesTheOpenMenu) {
  EditorUIBuilder* studio = build();
  auto* file = meta_widget<MenuBarButton>(studio, "file_btn");
  auto* edit = meta_widget<MenuBarButton>(studio, "edit_btn");
  file->open_popup();
  QApplication::processEvents();
  ASSERT_TRUE(file->is_popup_open());

  const QPoint over_edit = edit->mapToGlobal(edit->rect().center());
  // Sent to the File popup and not to the Edit button, because an open Qt popup receives the mouse
  // even beyond its own area. The local point is outside the popup, and the global one is what
  // lies over Edit.
  QMouseEvent move(QEvent::MouseMove, file->get_popup()->mapFromGlobal(over_edit), over_edit, Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(file->get_popup(), &move);
  QApplication::processEvents();
  EXPECT_FALSE(file->is_popup_open());
  EXPECT_TRUE(edit->is_popup_open());
  // Closed again so that no open popup keeps hold of the mouse after the test.
  edit->get_popup()->hide();
}

TEST_F(MenuBarAlone, IconsLoadByNameAndAMissingOneLeavesTextOnly) {
  EditorUIBuilder* studio = build();
  for (const char* name : {"add", "open", "save", "undo", "redo", "play", "remove", "folder", "select", "move_icon",
                           "resize", "rotate", "group", "ungroup", "union", "negate", "separate", "assetbox",
                           "script", "model", "light", "sound", "textlabel", "clickdetector", "decal", "physicsmove",
                           "weld", "value", "cube", "sphere", "cylinder", "wedge", "torus", "spawnblock", "seatblock",
                           "sculpture"})
    EXPECT_FALSE(studio->_load_icon(name).isNull()) << name;

  // A name without an icon gives a null icon. The menu item and the tool button made from it below
  // must still come out with their text.
  EXPECT_TRUE(studio->_load_icon("no_such_icon").isNull());
  QMenu popup;
  studio->_add_menu_item(&popup, "no_such_icon", "Plain", 4);
  ASSERT_EQ(popup.actions().size(), 1);
  EXPECT_TRUE(popup.actions()[0]->icon().isNull());
  EXPECT_EQ(popup.actions()[0]->text(), "Plain");
  // The button is not placed in the ribbon, so the test owns it and deletes it.
  std::unique_ptr<QAbstractButton> b(studio->_create_tool_button("Bare", "no_such_icon"));
  EXPECT_TRUE(b->icon().isNull());
  EXPECT_EQ(b->text(), "Bare");
  // Popup icons never draw larger than 20 pixels.
  studio->_add_menu_item(&popup, "cube", "Cube", 5);
  // Asks for 64 px to show that the limit lies in the icon itself and not in the size the menu
  // happens to request.
  EXPECT_LE(popup.actions()[1]->icon().actualSize(QSize(64, 64)).width(), 20);
}

TEST_F(MenuBarAlone, TooltipLookJoinsTheWindowsOwnStyle) {
  // Set before the build, so the startsWith check shows that the window's own rules stay in front
  // and the tooltip rules are added behind them.
  window->setStyleSheet("QLabel { color: red; }");
  zvtest::ConsoleCapture console;
  build()->_apply_tooltip_theme();
  EXPECT_TRUE(console.has("💬 Tooltip theme applied (square, opaque)"));
  EXPECT_TRUE(window->styleSheet().startsWith("QLabel { color: red; }"));
  EXPECT_TRUE(window->styleSheet().contains("QToolTip"));
  EXPECT_TRUE(window->styleSheet().contains("border-radius: 0px"));
}

TEST_F(MenuBarAlone, NothingIsBuiltWithoutControllerOrLayout) {
  EditorMenu orphan({});
  // Called with no controller at all; the button staying null shows that nothing was built.
  orphan.create_menus();
  orphan.apply_tooltip_theme();
  EXPECT_EQ(orphan._account_btn, nullptr);

  EditorUIBuilder bare;  // never entered the tree: no layout
  bare._create_menus();
  // No control has been registered under a key, yet the menu manager itself exists, so code that
  // asks for it gets an object even before a layout does.
  EXPECT_TRUE(bare.meta().isEmpty());
  EXPECT_NE(bare.menu_manager.get(), nullptr);
}
