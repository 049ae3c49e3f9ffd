/*
 * Drives the whole Studio with key events and checks where they end up: in a text field, a menu
 * shortcut, the hotkeys or the camera. Each test first opens a project written to a temporary
 * home, then gives keyboard focus to a widget or to nothing, since focus decides the route, and
 * then sends keys through the Studio's input entry. Fakes set in place of the real hotkeys or
 * camera record what reaches them. The second test keeps the real hotkeys, so its keys end in real
 * turns and undo steps.
 */
#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/scene/mesh_node.h"
#include "world/block_record.h"
#include "studio/editor_ui_builder.h"
#include "studio/input_router.h"
#include "studio/studio_fixture.h"
#include "studio/shell/key_focus.h"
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

// Records the keys that get through. Its answer stays false, so a key reported as handled while
// this is set was not claimed by the fake's return value.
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

// The studio pointer is null until open_with has run, and the helpers below use it unchecked, so
// each test opens first and asserts it.
class InputRouting : public StudioTest {
protected:
  EditorUIBuilder* open_with(const QVariantList& blocks, const QVariantList& entities = {}) {
    const QString path = zvtest::temp_home() + QStringLiteral("/input.zvproj");
    // EXPECT rather than ASSERT, because a gtest ASSERT needs a function returning void.
    EXPECT_TRUE(engine::write_file_atomic(path, engine::Json::write(QVariantMap{{"blocks", blocks}, {"entities", entities}})));
    studio = open(true, {path});
    zvtest::pump_frames(2);
    return studio;
  }
  bool key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent e(type, code, mods);
    // The wrapper points at an event on this stack frame, so it is good only for the length of the
    // call.
    engine::InputEvent ev{&e};
    studio->input(ev);
    return ev.handled;
  }
  void focus(QWidget* w) { give_focus(window.get(), w); }
  GameMain* gm() { return studio->_get_game_main(); }
  // The id must name a loaded block; the lookup is used without a null check.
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
  // keys_go_to_text is a hook that can be empty, so it is checked before it is called.
  ASSERT_TRUE(fly && fly->keys_go_to_text);
  focus(line);
  EXPECT_TRUE(fly->keys_go_to_text());
  // With the text line focused, Ctrl+Z is left unhandled, so the field can use it for its own
  // undo.
  EXPECT_FALSE(key(Qt::Key_Z, Qt::ControlModifier));
  focus(other);
  EXPECT_FALSE(fly->keys_go_to_text());

  // The Studio's own menus keep their shortcuts; other Ctrl keys reach the hotkeys.
  auto overridden = [&](int k) {
    QKeyEvent e(QEvent::ShortcutOverride, k, Qt::ControlModifier);
    // Qt creates events already accepted; without this the result would be true even if nobody
    // claimed the key.
    e.ignore();
    QApplication::sendEvent(other, &e);
    return e.isAccepted();
  };
  QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
  ASSERT_NE(studio->input_router()->menu_action_for(&save), nullptr);
  EXPECT_EQ(studio->input_router()->menu_action_for(&save)->text(), "Save Project");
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

// The turns and the framing run on SelectionKeys (selection_keys_test); here
// the keys reach them through the Studio's hotkeys, hub and model commands.
TEST_F(InputRouting, CtrlRAndFReachTheSelectionThroughTheHotkeys) {
  open_with({cube("a", 0.0), cube("b", 2.0), cube("c", 8.0)});
  ASSERT_TRUE(studio && studio->is_built() && gm() && studio->hotkeys.get());
  studio->camera_controller.set(&camera);
  // The history is shared and static; clearing it lets the count of 1 below mean the turn alone.
  UndoHistory::clear();
  studio->connector_ref->select_block_ids({"a", "b"}, false);
  focus(nullptr);

  EXPECT_TRUE(key(Qt::Key_R, Qt::ControlModifier));
  // The pair turns about its common centre (1, 0.5, 0). Block a sits at offset (-1, 0, 0), which a
  // quarter turn about Y takes to (0, 0, 1), hence (1, 0.5, 1). Block c is not selected and must
  // stay.
  const auto near = [](const engine::vec3& p, const engine::vec3& q) { return glm::length(p - q) < 1e-4f; };
  EXPECT_TRUE(near(pos("a"), engine::vec3(1.0f, 0.5f, 1.0f))) << pos("a").x << " " << pos("a").z;
  EXPECT_TRUE(near(pos("c"), engine::vec3(8.0f, 0.5f, 0.0f)));
  EXPECT_EQ(UndoHistory::step_count(), 1);
  EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_TRUE(near(pos("a"), engine::vec3(0.0f, 0.5f, 0.0f)));

  // F frames what the hub selected, by the blocks' real boxes; with Shift or Ctrl it does nothing.
  studio->connector_ref->select_block("a", false);
  EXPECT_TRUE(key(Qt::Key_F));
  ASSERT_EQ(camera.focus.size(), 1);
  EXPECT_LT(glm::length(camera.focus[0].first - engine::vec3(0.0f, 0.5f, 0.0f)), 1e-4f);
  // A unit cube has a diagonal of sqrt(3), so the distance is 1.732 * 1.2 + 2, about 4.08.
  EXPECT_NEAR(camera.focus[0].second, std::sqrt(3.0) * 1.2 + 2.0, 1e-3);
  key(Qt::Key_F, Qt::ShiftModifier);
  key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(camera.focus.size(), 1);
  studio->connector_ref->clear_selection();
  // With nothing selected F still counts as handled, but no framing follows.
  EXPECT_TRUE(key(Qt::Key_F));
  EXPECT_EQ(camera.focus.size(), 1);
}

}  // namespace
