#include "studio/viewport/gizmo_tool.h"

#include "engine/input/input_filter.h"
#include "studio/viewport/connector.h"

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
