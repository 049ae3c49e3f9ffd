/*
 * Flies a camera from held keys on each process step and turns it from mouse events. init must
 * come first, since both paths do nothing without a camera, and flying also needs the held-key
 * source to be set. The two share only the camera: turning changes its basis, and the next step
 * flies along that new basis.
 */
#include "studio/viewport/editor_camera.h"

#include "engine/input/held_input.h"
#include "engine/scene/camera3d.h"

#include <QMouseEvent>

EditorCamera::EditorCamera() : engine::Node(QStringLiteral("EditorCamera")) {
  set_process(true);
  set_process_input(true);
}

void EditorCamera::init(engine::Node3D* sub_view) {
  viewport = sub_view;
  auto* cam = new engine::Camera3D(QStringLiteral("Camera3D"));
  cam->set_position(START_POSITION);
  cam->set_rotation(START_ROTATION);
  if (sub_view) sub_view->add_child(cam);
  else add_child(cam);
  cam->make_current();
  camera = cam;
}

// The camera looks along its negative Z, so W subtracts basis[2]. Directions are summed without
// normalising: W with D moves at about 7.07 m/s, not 5, while W with S cancels out and returns
// early.
void EditorCamera::process(double delta) {
  if (!camera || !held) return;
  const engine::mat3& basis = camera->basis();
  engine::vec3 sum(0.0f);
  if (held->is_key_pressed(Qt::Key_W)) sum -= basis[2];
  if (held->is_key_pressed(Qt::Key_S)) sum += basis[2];
  if (held->is_key_pressed(Qt::Key_A)) sum -= basis[0];
  if (held->is_key_pressed(Qt::Key_D)) sum += basis[0];
  if (held->is_key_pressed(Qt::Key_Q)) sum += engine::vec3(0.0f, -1.0f, 0.0f);
  if (held->is_key_pressed(Qt::Key_E)) sum += engine::vec3(0.0f, 1.0f, 0.0f);
  if (sum == engine::vec3(0.0f)) return;
  camera->set_position(camera->position() + sum * float(FLY_SPEED * delta));
}

void EditorCamera::input(engine::InputEvent& event) {
  const auto* mouse = dynamic_cast<const QMouseEvent*>(event.event);
  if (!mouse) return;
  const QPointF global = mouse->globalPosition();
  const QPointF motion = _last_mouse ? global - *_last_mouse : QPointF();
  // Stored for every mouse event, with or without the button, so a drag starts from the latest
  // position and does not jump.
  _last_mouse = global;
  if (!camera || mouse->type() != QEvent::MouseMove || !mouse->buttons().testFlag(Qt::RightButton)) return;
  // About the parent's vertical axis, then about the camera's own X axis.
  engine::mat3 basis = camera->basis();
  // Multiplying on the left turns about the parent's Y axis, and on the right, below, about the
  // camera's own X axis; this order keeps the horizon level. Moving 100 pixels to the right turns
  // by -0.2 radians.
  basis = engine::quat_to_basis(glm::angleAxis(float(-motion.x() * TURN_PER_PIXEL), engine::vec3(0, 1, 0))) * basis;
  basis = basis * engine::quat_to_basis(glm::angleAxis(float(-motion.y() * TURN_PER_PIXEL), engine::vec3(1, 0, 0)));
  camera->set_basis(basis);
}
