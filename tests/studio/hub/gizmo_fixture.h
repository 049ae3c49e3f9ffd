#pragma once

#include "editor_model/undo_history.h"
#include "engine/scene/camera3d.h"
#include "shell/units.h"
#include "studio/hub/selection_fixture.h"
#include "studio/viewport/snap_modes.h"

#include <QFile>
#include <QMouseEvent>

// A cube record of that size.
inline QVariantMap sized(const QString& id, double x, double y, double z, engine::vec3 size,
                         const QString& parent = QString()) {
  QVariantMap c = cube(id, x, y, z, parent);
  c["SizeX"] = size.x;
  c["SizeY"] = size.y;
  c["SizeZ"] = size.z;
  return c;
}

// The hub with its own tools, a camera 10 m in front of the origin looking
// down -Z, and a mouse, keys and left button that the test moves.
class GizmoDragTest : public HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    QFile::remove(SnapModes::settings_path());
    SnapModes::unload();
    Units::current = Units::Unit::CENTIMETERS;
    UndoHistory::clear();
    enter();
    zvtest::pump_frames(1);
    cam = new engine::Camera3D();
    world->add_child(cam);
    cam->set_position(engine::vec3(0.0f, 0.5f, 10.0f));
    hub->setup_camera(cam);
  }
  void TearDown() override {
    SnapModes::unload();
    UndoHistory::clear();
    Units::current = Units::Unit::CENTIMETERS;
    HubTest::TearDown();
  }
  // Feeds the tool this fixture's mouse, keys and button.
  void drive(GizmoTool* t) {
    tool_under_test = t;
    t->mouse_source = [this]() -> std::optional<QPointF> { return mouse; };
    t->key_held = [this](Qt::Key k) { return k == Qt::Key_Shift ? shift : k == Qt::Key_Control ? ctrl : false; };
    t->left_held = [this] { return left; };
  }
  void load(const QVariantList& blocks, const QVariantList& entities = {}) {
    ASSERT_TRUE(pm->load_project(write_project("gizmo.zvproj", {{"blocks", blocks}, {"entities", entities}})));
    zvtest::pump_frames(1);
  }
  QPointF px(const engine::vec3& world_point) const {
    const engine::vec2 p = cam->unproject_position(world_point);
    return QPointF(p.x, p.y);
  }
  engine::MeshNode* block(const QString& id) const { return hub->get_game_main()->get_block_by_id(id); }
  // A field of the world model's own record of the block ("x", "size_x").
  double record_field(const QString& id, const char* key) const {
    engine::MeshNode* node = block(id);
    const auto record = node ? hub->get_game_main()->get_block_metadata(node) : nullptr;
    return record ? record->value(QString::fromLatin1(key)).toDouble() : NAN;
  }
  void send(QEvent::Type type) {
    QMouseEvent e(type, mouse, mouse, mouse, Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    engine::InputEvent ev{&e};
    tool_under_test->handle_input(ev);
  }
  void press_at(const QPointF& p) {
    mouse = p;
    left = true;
    send(QEvent::MouseButtonPress);
  }
  void move_to(const QPointF& p, int frames = 1) {
    mouse = p;
    zvtest::pump_frames(frames);
  }
  // The button comes up: the event, then a frame.
  void release() {
    left = false;
    send(QEvent::MouseButtonRelease);
    zvtest::pump_frames(1);
  }
  // Presses at a world point and drags by a world offset that lies on the
  // camera's plane, in two steps.
  void drag_from(const engine::vec3& at, const engine::vec3& along, bool let_go = true) {
    press_at(px(at));
    move_to(px(at + along * 0.5f));
    move_to(px(at + along));
    if (let_go) release();
  }

  engine::Camera3D* cam = nullptr;
  GizmoTool* tool_under_test = nullptr;
  QPointF mouse{0, 0};
  bool shift = false, ctrl = false, left = false;
};
