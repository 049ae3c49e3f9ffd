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
  GameMain* gm() { return studio->_get_game_main(); }
  engine::vec3 pos(const QString& id) { return gm()->get_block_by_id(id)->global_position(); }

  EditorUIBuilder* studio = nullptr;
  FakeKeys keys;
  FakeCamera camera;
};

// The routing itself runs on InputRouter over a small window
// (input_router_test); here the root's part: its window, its menus, its
// hotkeys and the fly camera asking the router.
TEST_F(InputRouting, TheRootRoutesItsWindowsInputThroughTheRouter) {
  open_with({cube("a", 0.0)});
  ASSERT_TRUE(studio && studio->is_built() && studio->input_router());
  auto* line = new QLineEdit(window.get());
  auto* other = new QWidget(window.get());
  other->setFocusPolicy(Qt::StrongFocus);
  line->show();
  other->show();

  // The fly camera asks the router before it moves.
  auto* fly = dynamic_cast<CameraController*>(studio->camera_controller.get());
  ASSERT_TRUE(fly && fly->keys_go_to_text);
  focus(line);
  EXPECT_TRUE(fly->keys_go_to_text());
  EXPECT_FALSE(key(Qt::Key_Z, Qt::ControlModifier));
  focus(other);
  EXPECT_FALSE(fly->keys_go_to_text());

  // The Studio's own menus keep their shortcuts; other Ctrl keys reach the hotkeys.
  auto overridden = [&](int k) {
    QKeyEvent e(QEvent::ShortcutOverride, k, Qt::ControlModifier);
    e.ignore();
    QApplication::sendEvent(other, &e);
    return e.isAccepted();
  };
  QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
  ASSERT_NE(studio->_menu_action_for(&save), nullptr);
  EXPECT_EQ(studio->_menu_action_for(&save)->text(), "Save Project");
  EXPECT_FALSE(overridden(Qt::Key_S));
  EXPECT_TRUE(overridden(Qt::Key_R));
  studio->hotkeys.set(&keys);
  EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_EQ(keys.seen, QStringList{QString::number(Qt::Key_Z)});

  // The guest flag of the root reaches the routing.
  studio->team_view_only = true;
  EXPECT_FALSE(key(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_FALSE(overridden(Qt::Key_R));
  studio->team_view_only = false;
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
