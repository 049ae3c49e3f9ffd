#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/scene/mesh_node.h"
#include "world/block_record.h"
#include "studio/editor_ui_builder.h"
#include "studio/studio_fixture.h"
#include "studio/viewport/camera_controller.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct FakeKeys : QObject, HotkeysDelegate {
  QStringList seen;
  bool answer = false;
  int cleared = 0;
  bool handle_key(QKeyEvent* e) override {
    seen << QString::number(e->key());
    return answer;
  }
  void clear_held() override { ++cleared; }
};

struct FakeCamera : QObject, CameraControllerDelegate {
  QList<double> locks;
  QList<std::pair<engine::vec3, double>> focus;
  void lock_wasd(double seconds) override { locks << seconds; }
  void focus_on_target(const engine::vec3& target, double distance) override { focus.append({target, distance}); }
};

// A viewport interaction that says where the pointer is and writes each call.
struct FakeView : QObject, ViewportInteractionDelegate {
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

QVariantMap cube(const QString& id, double x, const QString& parent = QString()) {
  return {{"Id", id}, {"Name", id}, {"Type", "Cube"}, {"X", x}, {"Y", 0.5}, {"Z", 0.0},
          {"Anchored", true}, {"CanCollide", true}, {"ParentId", parent}};
}

class InputRouting : public StudioTest {
protected:
  EditorUIBuilder* open_with(const QVariantList& blocks, const QVariantList& entities = {}) {
    const QString path = zvtest::temp_home() + QStringLiteral("/input.zvproj");
    EXPECT_TRUE(engine::write_file_atomic(path, engine::Json::write(QVariantMap{{"blocks", blocks}, {"entities", entities}})));
    studio = open(true, {path});
    zvtest::pump_frames(2);
    return studio;
  }
  // The Studio with fake hotkeys, camera and viewport interaction.
  void use_fakes() {
    studio->hotkeys.set(&keys);
    studio->camera_controller.set(&camera);
    studio->viewport_interaction.set(&view);
  }
  bool key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent e(type, code, mods);
    engine::InputEvent ev{&e};
    studio->input(ev);
    return ev.handled;
  }
  void focus(QWidget* w) {
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    if (!w) {
      if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
      return;
    }
    w->setFocus();
    ASSERT_TRUE(zvtest::pump_until([w] { return w->hasFocus(); }, 30));
  }
  // The middle of the 3D view on screen.
  QPoint view_centre() {
    QWidget* v = studio->viewport_container;
    return v->mapToGlobal(v->rect().center());
  }
  void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, const QPoint& global) {
    const QPointF in_window = window->mapFromGlobal(QPointF(global));
    QMouseEvent e(type, in_window, in_window, QPointF(global), button, held, Qt::NoModifier);
    engine::InputEvent ev{&e};
    studio->input(ev);
  }
  GameMain* gm() { return studio->_get_game_main(); }
  engine::vec3 pos(const QString& id) { return gm()->get_block_by_id(id)->global_position(); }

  EditorUIBuilder* studio = nullptr;
  FakeKeys keys;
  FakeCamera camera;
  FakeView view;
};

TEST_F(InputRouting, KeysReachTheHotkeysUnlessAFieldIsTypedIn) {
  open_with({cube("a", 0.0)});
  ASSERT_TRUE(studio && studio->is_built());
  use_fakes();
  auto* line = new QLineEdit(window.get());
  auto* text = new QPlainTextEdit(window.get());
  auto* spin = new QSpinBox(window.get());
  for (QWidget* w : {static_cast<QWidget*>(line), static_cast<QWidget*>(text), static_cast<QWidget*>(spin)}) w->show();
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
    camera.locks.clear();
    const QString where = c.focused ? c.focused->metaObject()->className() : QStringLiteral("nothing");
    EXPECT_EQ(key(c.key, c.mods), c.handled) << where.toStdString() << " " << c.key;
    EXPECT_EQ(!keys.seen.isEmpty(), c.seen) << where.toStdString() << " " << c.key;
    // Compared as vectors: Qt hands a null pointer to memcmp for two empty lists.
    const std::vector<double> locks(camera.locks.begin(), camera.locks.end());
    EXPECT_EQ(locks, c.locked ? std::vector<double>{0.45} : std::vector<double>{}) << where.toStdString() << " " << c.key;
  }

  // Releases and repeats reach the hotkeys too; Ctrl ones are taken.
  focus(nullptr);
  keys.seen.clear();
  keys.answer = false;
  EXPECT_TRUE(key(Qt::Key_Z, C, QEvent::KeyRelease));
  EXPECT_FALSE(key(Qt::Key_F, N, QEvent::KeyRelease));
  EXPECT_EQ(keys.seen.size(), 2);

  // Without hotkeys keys only pass, Ctrl ones still taken.
  studio->hotkeys.reset();
  EXPECT_TRUE(key(Qt::Key_Z, C));
  EXPECT_FALSE(key(Qt::Key_Delete));

  // A guest who may only look: nothing is taken, nothing reaches the hotkeys.
  studio->hotkeys.set(&keys);
  studio->team_view_only = true;
  keys.seen.clear();
  keys.answer = true;
  camera.locks.clear();
  EXPECT_FALSE(key(Qt::Key_Escape));
  EXPECT_FALSE(key(Qt::Key_Delete));
  EXPECT_FALSE(key(Qt::Key_Z, C));
  EXPECT_TRUE(keys.seen.isEmpty());
  EXPECT_TRUE(camera.locks.isEmpty());
}

TEST_F(InputRouting, AFieldCountsAsTextUnlessASpinBoxLiesWithinSixLevelsAboveIt) {
  open_with({});
  ASSERT_TRUE(studio && studio->is_built());
  // The field's parent and five ancestors above it are looked at.
  for (const auto& [depth, is_text] : {std::pair{1, false}, {6, false}, {7, true}}) {
    auto* spin = new QSpinBox(window.get());
    QWidget* parent = spin;
    for (int i = 1; i < depth; ++i) parent = new QWidget(parent);
    auto* field = new QLineEdit(parent);
    spin->show();
    field->show();
    focus(field);
    EXPECT_EQ(studio->_is_text_input_focused(), is_text) << depth;
    delete spin;
  }
  focus(nullptr);
  EXPECT_FALSE(studio->_is_text_input_focused());
}

TEST_F(InputRouting, KeysTypedIntoAnyFieldNeverFlyTheCamera) {
  open_with({});
  ASSERT_TRUE(studio && studio->is_built());
  auto* line = new QLineEdit(window.get());
  auto* text = new QPlainTextEdit(window.get());
  auto* spin = new QSpinBox(window.get());
  auto* plain = new QWidget(window.get());
  plain->setFocusPolicy(Qt::StrongFocus);
  QWidget dialog;
  auto* dialog_button = new QWidget(&dialog);
  dialog_button->setFocusPolicy(Qt::StrongFocus);
  for (QWidget* w : {static_cast<QWidget*>(line), static_cast<QWidget*>(text), static_cast<QWidget*>(spin), plain}) w->show();
  dialog.show();
  const std::pair<QWidget*, bool> cases[] = {{nullptr, false},
                                             {plain, false},
                                             {line, true},
                                             {text, true},
                                             {spin->findChild<QLineEdit*>(), true}};
  for (const auto& [w, typing] : cases) {
    focus(w);
    EXPECT_EQ(studio->_keys_go_to_text(), typing) << (w ? w->metaObject()->className() : "nothing");
  }
  // A dialog of its own holds the keys.
  dialog.activateWindow();
  QApplication::setActiveWindow(&dialog);
  dialog_button->setFocus();
  ASSERT_TRUE(zvtest::pump_until([&] { return dialog_button->hasFocus(); }, 30));
  EXPECT_TRUE(studio->_keys_go_to_text());
  // The fly camera asks the same question before it moves.
  auto* fly = dynamic_cast<CameraController*>(studio->camera_controller.get());
  ASSERT_NE(fly, nullptr);
  ASSERT_TRUE(fly->keys_go_to_text);
  focus(line);
  EXPECT_TRUE(fly->keys_go_to_text());
  focus(nullptr);
}

TEST_F(InputRouting, CtrlAcceleratorsActOnlyWhileATextFieldHasTheFocus) {
  open_with({});
  ASSERT_TRUE(studio && studio->is_built());
  auto* line = new QLineEdit(window.get());
  auto* other = new QSpinBox(window.get());
  line->show();
  other->show();
  // An accepted override keeps the menus' accelerators from taking the key.
  auto overridden = [](QWidget* w, Qt::KeyboardModifiers mods, int k = Qt::Key_R) {
    QKeyEvent e(QEvent::ShortcutOverride, k, mods);
    e.ignore();
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
  };
  focus(other);
  EXPECT_TRUE(overridden(other, Qt::ControlModifier));
  focus(line);
  EXPECT_FALSE(overridden(line, Qt::ControlModifier));
  focus(other);
  studio->team_view_only = true;
  EXPECT_FALSE(overridden(other, Qt::ControlModifier));
  studio->team_view_only = false;
}

TEST_F(InputRouting, TheMenusShortcutsActOutsideTextFieldsAsTheMenusShowThem) {
  open_with({});
  ASSERT_TRUE(studio && studio->is_built());
  auto* other = new QWidget(window.get());
  other->setFocusPolicy(Qt::StrongFocus);
  other->show();
  focus(other);
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString action;  // "" for a key the hotkeys take
  };
  const Qt::KeyboardModifiers C = Qt::ControlModifier, CS = Qt::ControlModifier | Qt::ShiftModifier;
  const Case cases[] = {{Qt::Key_S, C, "Save Project"},    {Qt::Key_S, CS, "Save Project As..."},
                        {Qt::Key_N, C, "New Project"},     {Qt::Key_O, C, "Open Project..."},
                        {Qt::Key_Z, C, "Undo"},            {Qt::Key_Y, C, "Redo"},
                        {Qt::Key_D, C, ""},                {Qt::Key_R, C, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(QKeyCombination(c.mods, Qt::Key(c.key))).toString().toStdString());
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
    QAction* a = studio->_menu_action_for(&press);
    EXPECT_EQ(a ? a->text() : QString(), c.action);
    QKeyEvent e(QEvent::ShortcutOverride, c.key, c.mods);
    e.ignore();
    QApplication::sendEvent(other, &e);
    // Not overridden: the shortcut map gives the key to the menu command.
    EXPECT_EQ(e.isAccepted(), c.action.isEmpty());
  }
}

TEST_F(InputRouting, RightClickOpensTheMenuOnlyWithoutADragAndLeftGoesToTheView) {
  open_with({cube("a", 0.0)});
  ASSERT_TRUE(studio && studio->is_built() && studio->viewport_container);
  use_fakes();
  const QPoint c = view_centre();
  const auto R = Qt::RightButton, L = Qt::LeftButton;

  // 3 px of wandering opens the menu, 5 px turns the camera instead.
  for (const auto& [dx, menu] : {std::pair{3, true}, {5, false}}) {
    view.calls.clear();
    mouse(QEvent::MouseButtonPress, R, R, c);
    mouse(QEvent::MouseMove, Qt::NoButton, R, c + QPoint(dx, 0));
    mouse(QEvent::MouseButtonRelease, R, Qt::NoButton, c + QPoint(dx, 0));
    EXPECT_EQ(view.calls, menu ? QStringList{"menu"} : QStringList{}) << dx;
    EXPECT_FALSE(studio->_rbm_dragged);
  }
  // A press outside the view and a release over it without motion.
  view.calls.clear();
  view.over = false;
  mouse(QEvent::MouseButtonPress, R, R, c);
  view.over = true;
  mouse(QEvent::MouseButtonRelease, R, Qt::NoButton, c);
  EXPECT_EQ(view.calls, QStringList{"menu"});

  // Left: a press on the view picks and first ends typing in a field; a
  // release anywhere ends; motion feeds a free drag, else a marquee.
  auto* line = new QLineEdit(window.get());
  line->show();
  focus(line);
  view.calls.clear();
  mouse(QEvent::MouseButtonPress, L, L, c);
  EXPECT_FALSE(line->hasFocus());
  mouse(QEvent::MouseMove, Qt::NoButton, L, c + QPoint(10, 0));
  view.marquee = true;
  mouse(QEvent::MouseMove, Qt::NoButton, L, c + QPoint(20, 0));
  view.dragging = true;
  mouse(QEvent::MouseMove, Qt::NoButton, L, c + QPoint(30, 0));
  view.over = false;
  mouse(QEvent::MouseButtonRelease, L, Qt::NoButton, c);
  mouse(QEvent::MouseButtonPress, L, L, c);
  EXPECT_EQ(view.calls, QStringList({"press", "marquee", "drag", "release"}));

  // A guest who may only look: no clicks, no menu.
  view.over = true;
  view.calls.clear();
  studio->team_view_only = true;
  mouse(QEvent::MouseButtonPress, L, L, c);
  mouse(QEvent::MouseButtonRelease, L, Qt::NoButton, c);
  mouse(QEvent::MouseButtonPress, R, R, c);
  mouse(QEvent::MouseButtonRelease, R, Qt::NoButton, c);
  EXPECT_TRUE(view.calls.isEmpty());
}

TEST_F(InputRouting, CtrlRTurnsTheSelectionAsOneGroupInOneUndoStep) {
  open_with({cube("a", 0.0), cube("b", 2.0), cube("c", 8.0)});
  ASSERT_TRUE(studio && studio->is_built() && gm() && studio->hotkeys.get());
  QStringList lines;
  const int listener = engine::Console::add_listener([&lines](const QString& l, engine::LogLevel) { lines << l; });
  UndoHistory::clear();
  studio->connector_ref->select_block_ids({"a", "b"}, false);
  focus(nullptr);

  EXPECT_TRUE(key(Qt::Key_R, Qt::ControlModifier));
  // About the centre of both boxes, (1, 0.5, 0): a quarter turn about Y.
  const auto near = [](const engine::vec3& p, const engine::vec3& q) { return glm::length(p - q) < 1e-4f; };
  EXPECT_TRUE(near(pos("a"), engine::vec3(1.0f, 0.5f, 1.0f))) << pos("a").x << " " << pos("a").z;
  EXPECT_TRUE(near(pos("b"), engine::vec3(1.0f, 0.5f, -1.0f)));
  EXPECT_TRUE(near(pos("c"), engine::vec3(8.0f, 0.5f, 0.0f)));
  // Written back to the records, so a later edit keeps the turn.
  const BlockRecord* rec = gm()->block_record(gm()->get_block_by_id("a"));
  ASSERT_TRUE(rec);
  EXPECT_NEAR(rec->x, 1.0, 1e-4);
  EXPECT_NEAR(rec->z, 1.0, 1e-4);
  EXPECT_NEAR(rec->rot_y.toDouble(), M_PI / 2.0, 1e-4);
  EXPECT_EQ(UndoHistory::step_count(), 1);
  const QString logged = QString::fromUtf8("[ZolLua] \xF0\x9F\x94\x84 Rotated selection by (0, 90, 0)\xC2\xB0");
  EXPECT_TRUE(lines.contains(logged)) << lines.join(QLatin1Char('\n')).toStdString();

  EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_TRUE(near(pos("a"), engine::vec3(0.0f, 0.5f, 0.0f)));

  // Nothing selected, or ids that name no block: no turn and no step.
  UndoHistory::clear();
  studio->connector_ref->clear_selection();
  EXPECT_TRUE(key(Qt::Key_R, Qt::ControlModifier));
  studio->_rotate_selection_by({"nope"}, 0.0, 90.0, 0.0);
  studio->_rotate_selection_by({}, 0.0, 90.0, 0.0);
  EXPECT_EQ(UndoHistory::step_count(), 0);
  EXPECT_FALSE(UndoHistory::has_pending());

  // Turns about X then Y: the second starts where the first ended.
  studio->_rotate_selection_by({"c"}, 90.0, 90.0, 0.0);
  const engine::mat3 want = engine::mat3(glm::rotate(glm::mat4(1.0f), float(M_PI / 2), engine::vec3(0, 1, 0))) *
                            engine::mat3(glm::rotate(glm::mat4(1.0f), float(M_PI / 2), engine::vec3(1, 0, 0)));
  const engine::mat3 got = engine::orthonormalized(gm()->get_block_by_id("c")->global_transform().basis);
  for (int i = 0; i < 3; ++i) EXPECT_LT(glm::length(got[i] - want[i]), 1e-4f) << i;
  EXPECT_EQ(UndoHistory::step_count(), 1);
  engine::Console::remove_listener(listener);
}

TEST_F(InputRouting, FFramesTheSelectionFromADistanceThatGrowsWithItsBox) {
  open_with({cube("a", 0.0), cube("m1", 10.0, "M"), cube("m2", 50.0, "M")},
            {QVariantMap{{"Id", "M"}, {"Name", "M"}, {"Type", "Model"}, {"ParentId", ""}}});
  ASSERT_TRUE(studio && studio->is_built() && gm());
  studio->camera_controller.set(&camera);
  focus(nullptr);
  Connector* hub = studio->connector_ref;

  hub->clear_selection();
  EXPECT_TRUE(key(Qt::Key_F));
  EXPECT_TRUE(camera.focus.isEmpty());

  hub->select_block("a", false);
  EXPECT_TRUE(key(Qt::Key_F));
  ASSERT_EQ(camera.focus.size(), 1);
  EXPECT_LT(glm::length(camera.focus[0].first - engine::vec3(0.0f, 0.5f, 0.0f)), 1e-4f);
  EXPECT_NEAR(camera.focus[0].second, std::sqrt(3.0) * 1.2 + 2.0, 1e-3);

  // A model id: its member blocks; far apart, the distance stops at 40 m.
  hub->clear_selection();
  hub->set_selected_id("M");
  studio->_focus_camera_on_selection();
  ASSERT_EQ(camera.focus.size(), 2);
  EXPECT_NEAR(camera.focus[1].first.x, 30.0f, 1e-4f);
  EXPECT_DOUBLE_EQ(camera.focus[1].second, 40.0);

  // F with Shift or Ctrl does nothing.
  hub->select_block("a", false);
  key(Qt::Key_F, Qt::ShiftModifier);
  key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(camera.focus.size(), 2);
}

}  // namespace
