#include "studio/viewport/gizmo_tool.h"

#include "editor_model/game_main.h"
#include "engine/input/input_filter.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/connector.h"

#include <QMouseEvent>

GizmoTool::~GizmoTool() { _close_undo_step(); }

void GizmoTool::init(Connector* hub, engine::Camera3D* view_camera) {
  _hub = hub;
  camera = view_camera;
}

std::optional<QPointF> GizmoTool::_mouse() const {
  if (mouse_source) return mouse_source();
  return _hub ? _hub->viewport_mouse_position() : std::nullopt;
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
  if (static_cast<QMouseEvent*>(event.event)->button() != Qt::LeftButton) return std::nullopt;
  return type;
}

std::optional<GizmoTool::PickSetup> GizmoTool::_pick_setup(const QPointF& mouse) const {
  if (!camera || !_hub) return std::nullopt;
  engine::PhysicsWorld* world = engine::PhysicsWorld::find(_hub);
  const std::optional<gizmo::Ray> ray = gizmo::mouse_ray(*camera, mouse);
  if (!world || !ray) return std::nullopt;
  return PickSetup{world, *ray};
}

void GizmoTool::_open_undo_step(const QString& name) { _undo_step_open = _hub && _hub->edits().open_step(name); }

void GizmoTool::_close_undo_step() {
  const bool close = _undo_step_open;
  _undo_step_open = false;
  if (close && _hub) _hub->edits().close_step();
}

void GizmoTool::_keep(const QList<engine::MeshNode*>& blocks) const {
  QList<engine::MeshNode*> live;
  for (engine::MeshNode* b : blocks) {
    if (gizmo::is_live(b)) live.append(b);
  }
  if (_hub && !live.isEmpty()) _hub->edits().keep_transforms(live);
}

namespace {

QList<engine::MeshNode*> blocks_of(Connector* hub, const QStringList& ids) {
  QList<engine::MeshNode*> blocks;
  GameMain* model = hub ? hub->get_game_main() : nullptr;
  if (!model) return blocks;
  for (const QString& id : ids) {
    if (engine::MeshNode* b = model->get_block_by_id(id)) blocks.append(b);
  }
  return blocks;
}

}  // namespace

void GizmoTool::_save_members(const QStringList& ids) const {
  if (_hub) _keep(blocks_of(_hub, ids));
}

void GizmoTool::_tell_moving(const QList<engine::MeshNode*>& blocks) const {
  QList<engine::MeshNode*> live;
  for (engine::MeshNode* b : blocks) {
    if (gizmo::is_live(b)) live.append(b);
  }
  if (_hub && !live.isEmpty()) _hub->edits().tell_moving(live);
}

void GizmoTool::_tell_members_moving(const QStringList& ids) const {
  if (_hub) _tell_moving(blocks_of(_hub, ids));
}
