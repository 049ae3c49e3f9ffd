/*
 * Gives the gizmo tools their common input reading, pick preparation and link to the edits door. A
 * drag opens a step, reports its blocks while they move, keeps their final transforms and closes
 * the step; _undo_step_open carries the state between opening and closing. The door and model are
 * fetched through _host on each call, so where one is missing the call simply does nothing.
 */
#include "studio/viewport/gizmo_tool.h"

#include "editor_model/game_main.h"
#include "engine/input/input_filter.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "studio/edit/edits.h"

#include <QMouseEvent>

// Members are destroyed after this body runs, so _host can still be asked for the door here.
GizmoTool::~GizmoTool() { _close_undo_step(); }

void GizmoTool::init(std::unique_ptr<GizmoToolHost> host, engine::Camera3D* view_camera) {
  _host = std::move(host);
  camera = view_camera;
}

std::optional<QPointF> GizmoTool::_mouse() const {
  // A source that is set has the final word: when it returns none, the host is not asked.
  if (mouse_source) return mouse_source();
  return _host ? _host->mouse_position() : std::nullopt;
}

bool GizmoTool::_key(Qt::Key key) const {
  if (key_held) return key_held(key);
  engine::InputFilter* f = engine::InputFilter::instance();
  return f && f->is_key_pressed(key);
}

bool GizmoTool::_left_button_held() const {
  if (left_held) return left_held();
  engine::InputFilter* f = engine::InputFilter::instance();
  return f && f->is_mouse_button_pressed(Qt::LeftButton);
}

std::optional<QEvent::Type> GizmoTool::_left_button_event(const engine::InputEvent& event) const {
  if (!event.event || !camera) return std::nullopt;
  const QEvent::Type type = event.event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return std::nullopt;
  // The cast relies on the type check above, which lets only button presses and releases through.
  if (static_cast<QMouseEvent*>(event.event)->button() != Qt::LeftButton) return std::nullopt;
  return type;
}

std::optional<GizmoTool::PickSetup> GizmoTool::_pick_setup(const QPointF& mouse) const {
  if (!camera || !_host) return std::nullopt;
  engine::PhysicsWorld* world = _host->physics_world();
  const std::optional<gizmo::Ray> ray = gizmo::mouse_ray(*camera, mouse);
  if (!world || !ray) return std::nullopt;
  return PickSetup{world, *ray};
}

engine::Node* GizmoTool::_handle_parent() const { return _host ? _host->handle_parent() : nullptr; }

namespace {

Edits* door_of(const GizmoToolHost* host) { return host ? host->edits() : nullptr; }

// Ids without a block are dropped; the rest keep the order of ids, repeats included.
QList<engine::MeshNode*> blocks_of(const GizmoToolHost* host, const QStringList& ids) {
  QList<engine::MeshNode*> blocks;
  GameMain* model = host ? host->game_main() : nullptr;
  if (!model) return blocks;
  for (const QString& id : ids) {
    if (engine::MeshNode* b = model->get_block_by_id(id)) blocks.append(b);
  }
  return blocks;
}

// Drops null blocks and those queued for deletion. The pointers must not dangle, since is_live
// reads through them.
QList<engine::MeshNode*> live_only(const QList<engine::MeshNode*>& blocks) {
  QList<engine::MeshNode*> live;
  for (engine::MeshNode* b : blocks) {
    if (gizmo::is_live(b)) live.append(b);
  }
  return live;
}

}  // namespace

void GizmoTool::_open_undo_step(const QString& name) {
  Edits* door = door_of(_host.get());
  // When the door is missing or refuses, the flag stays false and the later close leaves the door
  // alone.
  _undo_step_open = door && door->open_step(name);
}

void GizmoTool::_close_undo_step() {
  if (!_undo_step_open) return;
  // Cleared before the door is called, so a second close, such as the destructor's after a
  // finished drag, does nothing.
  _undo_step_open = false;
  if (Edits* door = door_of(_host.get())) door->close_step();
}

void GizmoTool::_keep(const QList<engine::MeshNode*>& blocks) const {
  const QList<engine::MeshNode*> live = live_only(blocks);
  // The door is not called at all when no live block remains.
  if (Edits* door = door_of(_host.get()); door && !live.isEmpty()) door->keep_transforms(live);
}

void GizmoTool::_save_members(const QStringList& ids) const {
  if (_host) _keep(blocks_of(_host.get(), ids));
}

void GizmoTool::_tell_moving(const QList<engine::MeshNode*>& blocks) const {
  const QList<engine::MeshNode*> live = live_only(blocks);
  if (Edits* door = door_of(_host.get()); door && !live.isEmpty()) door->tell_moving(live);
}

void GizmoTool::_tell_members_moving(const QStringList& ids) const {
  if (_host) _tell_moving(blocks_of(_host.get(), ids));
}
