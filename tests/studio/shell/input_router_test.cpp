#include "studio/input_router.h"

#include "studio/hotkeys_delegate.h"
#include "studio/shell/key_focus.h"
#include "studio/viewport/viewport_interaction_delegate.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct FakeKeys : HotkeysDelegate {
  QStringList seen;
  bool answer = false;
  bool handle_key(QKeyEvent* e) override {
    seen << QString::number(e->key());
    return answer;
  }
};

// A viewport interaction that says where the pointer is and writes each call.
struct FakeView : ViewportInteractionDelegate {
  bool over = true, dragging = false, marquee = false;
  QStringList calls;
  bool is_over_viewport() override { return over; }
  bool is_dragging() override { return dragging; }
  bool is_marquee_active() override { return marquee; }
  void handle_viewport_press(QMouseEvent*) override { calls << "press"; }
  void handle_viewport_release(QMouseEvent*) override { calls << "release"; }
  void update_drag(QMouseEvent*) override { calls << "drag"; }
  void update_marquee(QMouseEvent*) override { calls << "marquee"; }
  void show_viewport_context_menu(QMouseEvent*) override { calls << "menu"; }
};

// A small window with a "3D view" in it and the router over it, with fake
// hotkeys and viewport interaction; the keyboard focus is real.
class InputRouterTest : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(400, 300);
    view = new QWidget(window.get());
    view->setGeometry(0, 0, 300, 300);
    window->show();
    InputRouter::Services s;
    s.window = [this] { return window.get(); };
    s.view = [this] { return view; };
    s.hotkeys = [this]() -> HotkeysDelegate* { return with_keys ? &keys : nullptr; };
    s.interaction = [this]() -> ViewportInteractionDelegate* { return &fake_view; };
    s.view_only = [this] { return view_only; };
    s.lock_camera = [this] { ++locks; };
    s.release_text_focus = [] {
      if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    };
    router = std::make_unique<InputRouter>(std::move(s));
  }
  void TearDown() override {
    router.reset();
    window.reset();
  }
  template <class W>
  W* add() {
    auto* w = new W(window.get());
    w->move(310, 10);
    w->show();
    return w;
  }
  bool key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent e(type, code, mods);
    engine::InputEvent ev{&e};
    router->route(ev);
    return ev.handled;
  }
  void focus(QWidget* w) { give_focus(window.get(), w); }
  QPoint view_centre() const { return view->mapToGlobal(view->rect().center()); }
  void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, const QPoint& global) {
    const QPointF in_window = window->mapFromGlobal(QPointF(global));
    QMouseEvent e(type, in_window, in_window, QPointF(global), button, held, Qt::NoModifier);
    engine::InputEvent ev{&e};
    router->route(ev);
  }
  // Whether the router's filter accepts the override, keeping menus' accelerators off the key.
  static bool overridden(QWidget* w, Qt::KeyboardModifiers mods, int k = Qt::Key_R) {
    QKeyEvent e(QEvent::ShortcutOverride, k, mods);
    e.ignore();
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
  }

  std::unique_ptr<QWidget> window;
  QWidget* view = nullptr;
  FakeKeys keys;
  FakeView fake_view;
  bool with_keys = true, view_only = false;
  int locks = 0;
  std::unique_ptr<InputRouter> router;
};

}  // namespace

TEST_F(InputRouterTest, KeysReachTheHotkeysUnlessAFieldIsTypedIn) {
  auto* line = add<QLineEdit>();
  auto* text = add<QPlainTextEdit>();
  auto* spin = add<QSpinBox>();
  QWidget* spin_field = spin->findChild<QLineEdit*>();
  ASSERT_TRUE(spin_field);

  const Qt::KeyboardModifiers C = Qt::ControlModifier, N = Qt::NoModifier;
  struct Case {
    QWidget* focused;
    int key;
    Qt::KeyboardModifiers mods;
    bool answer;
    bool handled, seen, locked;
  };
  const Case cases[] = {
      // Ctrl combinations are always taken outside fields and lock the camera.
      {nullptr, Qt::Key_Z, C, false, true, true, true},
      {nullptr, Qt::Key_S, C, false, true, true, true},
      {nullptr, Qt::Key_W, N, false, false, true, false},
      {nullptr, Qt::Key_Backspace, N, true, true, true, false},
      {line, Qt::Key_C, C, true, false, false, false},
      {line, Qt::Key_Delete, N, true, false, false, false},
      {text, Qt::Key_Z, C, true, false, false, false},
      // A spin box's number field is not text input, but keeps its erase keys.
      {spin_field, Qt::Key_Z, C, false, true, true, true},
      {spin_field, Qt::Key_F, N, true, true, true, false},
      {spin_field, Qt::Key_Delete, N, true, false, false, false},
      {spin_field, Qt::Key_Backspace, N, true, false, false, false},
  };
  for (const Case& c : cases) {
    focus(c.focused);
    keys.seen.clear();
    keys.answer = c.answer;
    locks = 0;
    const std::string where = c.focused ? c.focused->metaObject()->className() : "nothing";
    EXPECT_EQ(key(c.key, c.mods), c.handled) << where << " " << c.key;
    EXPECT_EQ(!keys.seen.isEmpty(), c.seen) << where << " " << c.key;
    EXPECT_EQ(locks, c.locked ? 1 : 0) << where << " " << c.key;
  }

  // Releases and repeats reach the hotkeys too; Ctrl ones are taken.
  focus(nullptr);
  keys.seen.clear();
  keys.answer = false;
  EXPECT_TRUE(key(Qt::Key_Z, C, QEvent::KeyRelease));
  EXPECT_FALSE(key(Qt::Key_F, N, QEvent::KeyRelease));
  EXPECT_EQ(keys.seen.size(), 2);

  // Without hotkeys keys only pass, Ctrl ones still taken.
  with_keys = false;
  EXPECT_TRUE(key(Qt::Key_Z, C));
  EXPECT_FALSE(key(Qt::Key_Delete));

  // A guest who may only look: nothing is taken, nothing reaches the hotkeys.
  with_keys = true;
  view_only = true;
  keys.seen.clear();
  keys.answer = true;
  locks = 0;
  EXPECT_FALSE(key(Qt::Key_Escape));
  EXPECT_FALSE(key(Qt::Key_Delete));
  EXPECT_FALSE(key(Qt::Key_Z, C));
  EXPECT_TRUE(keys.seen.isEmpty());
  EXPECT_EQ(locks, 0);
}

TEST_F(InputRouterTest, WhatCountsAsTyping) {
  // A field counts as text unless a spin box lies within its parent and five ancestors above it.
  for (const auto& [depth, is_text] : {std::pair{1, false}, {6, false}, {7, true}}) {
    auto* spin = add<QSpinBox>();
    QWidget* parent = spin;
    for (int i = 1; i < depth; ++i) parent = new QWidget(parent);
    auto* field = new QLineEdit(parent);
    field->show();
    focus(field);
    EXPECT_EQ(router->is_text_input_focused(), is_text) << depth;
    delete spin;
  }
  focus(nullptr);
  EXPECT_FALSE(router->is_text_input_focused());

  // Keys typed into any field, a number field included, never fly the camera.
  auto* line = add<QLineEdit>();
  auto* text = add<QPlainTextEdit>();
  auto* spin = add<QSpinBox>();
  auto* plain = add<QWidget>();
  plain->setFocusPolicy(Qt::StrongFocus);
  const std::pair<QWidget*, bool> cases[] = {
      {nullptr, false}, {plain, false}, {line, true}, {text, true}, {spin->findChild<QLineEdit*>(), true}};
  for (const auto& [w, typing] : cases) {
    focus(w);
    EXPECT_EQ(router->keys_go_to_text(), typing) << (w ? w->metaObject()->className() : "nothing");
  }
  // A dialog of its own holds the keys.
  QWidget dialog;
  auto* dialog_button = new QWidget(&dialog);
  dialog_button->setFocusPolicy(Qt::StrongFocus);
  dialog.show();
  dialog.activateWindow();
  QApplication::setActiveWindow(&dialog);
  dialog_button->setFocus();
  ASSERT_TRUE(zvtest::pump_until([&] { return dialog_button->hasFocus(); }, 30));
  EXPECT_TRUE(router->keys_go_to_text());
  focus(nullptr);
}

TEST_F(InputRouterTest, CtrlKeysBypassTheAcceleratorsOutsideTextFieldsButTheMenusOwnShortcutsAct) {
  router->watch_shortcut_overrides();
  // The menus' commands, as the menu bar makes them, and one that belongs to a panel only.
  struct Item {
    const char* text;
    QKeySequence keys;
  };
  const Item items[] = {{"Save Project", QKeySequence("Ctrl+S")}, {"Save Project As...", QKeySequence("Ctrl+Shift+S")},
                        {"Undo", QKeySequence("Ctrl+Z")}, {"Run", QKeySequence("Ctrl+D")}};
  for (const Item& it : items) {
    auto* a = new QAction(QString::fromLatin1(it.text), window.get());
    a->setShortcut(it.keys);
    if (QLatin1String(it.text) == QLatin1String("Run")) a->setShortcutContext(Qt::WidgetShortcut);
    window->addAction(a);
  }
  auto* disabled = new QAction("Redo", window.get());
  disabled->setShortcut(QKeySequence("Ctrl+Y"));
  disabled->setEnabled(false);
  window->addAction(disabled);

  auto* other = add<QWidget>();
  other->setFocusPolicy(Qt::StrongFocus);
  auto* line = add<QLineEdit>();
  auto* spin = add<QSpinBox>();
  focus(other);
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString action;  // "" for a key the routing takes
  };
  const Qt::KeyboardModifiers C = Qt::ControlModifier, CS = Qt::ControlModifier | Qt::ShiftModifier;
  const Case cases[] = {{Qt::Key_S, C, "Save Project"}, {Qt::Key_S, CS, "Save Project As..."},
                        {Qt::Key_Z, C, "Undo"},         {Qt::Key_Y, C, ""},
                        {Qt::Key_D, C, ""},             {Qt::Key_R, C, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(QKeyCombination(c.mods, Qt::Key(c.key))).toString().toStdString());
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
    QAction* a = router->menu_action_for(&press);
    EXPECT_EQ(a ? a->text() : QString(), c.action);
    locks = 0;
    // Not overridden: the shortcut map gives the key to the menu command, and the camera stops.
    EXPECT_EQ(overridden(other, c.mods, c.key), c.action.isEmpty());
    // (An override nobody accepts travels up to the window, so the stop may come more than once.)
    EXPECT_EQ(locks > 0, !c.action.isEmpty());
  }

  // In a text field the accelerators act, in a number field they do not; a
  // plain key is never overridden.
  focus(line);
  EXPECT_FALSE(overridden(line, Qt::ControlModifier));
  focus(spin);
  EXPECT_TRUE(overridden(spin, Qt::ControlModifier));
  focus(other);
  EXPECT_FALSE(overridden(other, Qt::NoModifier));
  // Other windows keep their accelerators.
  QWidget elsewhere;
  auto* field = new QSpinBox(&elsewhere);
  elsewhere.show();
  EXPECT_FALSE(overridden(field, Qt::ControlModifier));
  // A guest who may only look keeps them too.
  view_only = true;
  EXPECT_FALSE(overridden(other, Qt::ControlModifier));
}

TEST_F(InputRouterTest, RightClickOpensTheMenuOnlyWithoutADragAndLeftGoesToTheView) {
  const QPoint c = view_centre();
  const auto R = Qt::RightButton, L = Qt::LeftButton;

  // 3 px of wandering opens the menu, 5 px turns the camera instead.
  for (const auto& [dx, menu] : {std::pair{3, true}, {5, false}}) {
    fake_view.calls.clear();
    mouse(QEvent::MouseButtonPress, R, R, c);
    mouse(QEvent::MouseMove, Qt::NoButton, R, c + QPoint(dx, 0));
    EXPECT_EQ(router->_rbm_dragged, !menu);
    mouse(QEvent::MouseButtonRelease, R, Qt::NoButton, c + QPoint(dx, 0));
    EXPECT_EQ(fake_view.calls, menu ? QStringList{"menu"} : QStringList{}) << dx;
    EXPECT_FALSE(router->_rbm_dragged);
  }
  // A press outside the view and a release over it without motion.
  fake_view.calls.clear();
  fake_view.over = false;
  mouse(QEvent::MouseButtonPress, R, R, c);
  fake_view.over = true;
  mouse(QEvent::MouseButtonRelease, R, Qt::NoButton, c);
  EXPECT_EQ(fake_view.calls, QStringList{"menu"});
  // A release outside the view, or over a panel lying on it, opens none.
  fake_view.calls.clear();
  mouse(QEvent::MouseButtonPress, R, R, c);
  mouse(QEvent::MouseButtonRelease, R, Qt::NoButton, window->mapToGlobal(QPoint(350, 150)));
  QWidget cover(window.get());
  cover.setGeometry(QRect(window->mapFromGlobal(c) - QPoint(20, 20), QSize(40, 40)));
  cover.show();
  mouse(QEvent::MouseButtonPress, R, R, c);
  mouse(QEvent::MouseButtonRelease, R, Qt::NoButton, c);
  mouse(QEvent::MouseButtonPress, L, L, c);
  EXPECT_TRUE(fake_view.calls.isEmpty());
  cover.hide();

  // Left: a press on the view picks and first ends typing in a field; a
  // release anywhere ends; motion feeds a free drag, else a marquee.
  auto* line = add<QLineEdit>();
  focus(line);
  fake_view.calls.clear();
  mouse(QEvent::MouseButtonPress, L, L, c);
  EXPECT_FALSE(line->hasFocus());
  mouse(QEvent::MouseMove, Qt::NoButton, L, c + QPoint(10, 0));
  fake_view.marquee = true;
  mouse(QEvent::MouseMove, Qt::NoButton, L, c + QPoint(20, 0));
  fake_view.dragging = true;
  mouse(QEvent::MouseMove, Qt::NoButton, L, c + QPoint(30, 0));
  fake_view.over = false;
  mouse(QEvent::MouseButtonRelease, L, Qt::NoButton, c);
  mouse(QEvent::MouseButtonPress, L, L, c);
  EXPECT_EQ(fake_view.calls, QStringList({"press", "marquee", "drag", "release"}));
  // The second press of a double click is a press.
  fake_view.over = true;
  fake_view.calls.clear();
  mouse(QEvent::MouseButtonDblClick, L, L, c);
  EXPECT_EQ(fake_view.calls, QStringList{"press"});

  // A guest who may only look: no clicks, no menu.
  fake_view.calls.clear();
  view_only = true;
  mouse(QEvent::MouseButtonPress, L, L, c);
  mouse(QEvent::MouseButtonRelease, L, Qt::NoButton, c);
  mouse(QEvent::MouseButtonPress, R, R, c);
  mouse(QEvent::MouseButtonRelease, R, Qt::NoButton, c);
  EXPECT_TRUE(fake_view.calls.isEmpty());
}
