/*
 * Moves the camera from three sources: mouse events in input, held keys in process, and a timed
 * flight started by focus_on_target. The mouse acts at once on the camera's transform, while
 * process runs per frame and lets the flight go before the key lock, and the lock before the keys.
 * A flight writes the transform from its stored end points, so it overrides mouse changes made
 * meanwhile. Without a camera none of them moves anything.
 */
#include "studio/viewport/camera_controller.h"

#include "engine/input/held_input.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

namespace {

// The camera looks along its negative z axis, the third column of the basis.
engine::vec3 forward_of(const engine::mat3& basis) { return -basis[2]; }

engine::mat3 turn_about(const engine::vec3& axis, double angle) {
  return engine::quat_to_basis(glm::angleAxis(float(angle), axis));
}

}  // namespace

CameraController::CameraController() : engine::Node(QStringLiteral("CameraController")) {
  set_process(true);
  set_process_input(true);
}

// The longer lock wins: asking for 0.2 seconds while 0.5 remain leaves 0.5.
void CameraController::lock_wasd(double seconds) { _wasd_lock = std::max(_wasd_lock, seconds); }

void CameraController::focus_on_target(const engine::vec3& target, double distance) {
  if (!camera) return;
  const engine::Transform3D start = camera->global_transform();
  engine::vec3 dir = forward_of(start.basis);
  if (glm::length(dir) < 0.001f) dir = engine::vec3(0.0f, 0.0f, 1.0f);
  dir = glm::normalize(dir);
  _focus_from_pos = start.origin;
  _focus_from_rot = glm::normalize(engine::basis_to_quat(start.basis));
  // Backs off from the target along the present view direction. Looking along -z at a target in
  // the origin from distance 10, the camera ends at (0, 0, 10).
  _focus_to_pos = target - dir * float(distance);
  // With the end point on the target there is no direction to look along, so the present rotation
  // is kept.
  _focus_to_rot = glm::distance(_focus_to_pos, target) < 0.001f
                      ? _focus_from_rot
                      : engine::basis_to_quat(engine::basis_looking_at(target - _focus_to_pos));
  _focus_t = 0.0;
  _focusing = true;
}

bool CameraController::is_over_interface(const QPointF& global_pos) const {
  QWidget* window = viewport_control ? viewport_control->window() : nullptr;
  if (!window) return false;
  QWidget* under = window->childAt(window->mapFromGlobal(global_pos.toPoint()));
  if (!under) return false;
  // The viewport control and what lies inside it count as the 3D view, as does a widget within any
  // Viewport3D, found by the climb below.
  if (viewport_control && (under == viewport_control || viewport_control->isAncestorOf(under))) return false;
  for (QWidget* w = under; w; w = w->parentWidget()) {
    if (qobject_cast<engine::Viewport3D*>(w)) return false;
  }
  return true;
}

void CameraController::input(engine::InputEvent& event) {
  QEvent* e = event.event;
  if (!e) return;
  const auto* pointer = dynamic_cast<const QSinglePointEvent*>(e);
  if (!pointer) return;
  const QPointF global = pointer->globalPosition();
  // The first event has no earlier position and gives no motion. The position is stored before the
  // interface test returns, so a drag coming back from a panel does not jump by the whole way
  // between.
  const QPointF motion = _last_mouse ? global - *_last_mouse : QPointF();
  if (e->type() != QEvent::Wheel) _last_mouse = global;
  if (!camera || is_over_interface(global)) return;

  engine::Transform3D t = camera->global_transform();
  if (e->type() == QEvent::Wheel) {
    const int steps = static_cast<const QWheelEvent*>(e)->angleDelta().y();
    if (steps == 0) return;
    const engine::vec3 forward = glm::normalize(forward_of(t.basis));
    // The sign alone counts: a wheel event moves one step however large its delta is.
    t.origin += forward * float(steps > 0 ? WHEEL_STEP : -WHEEL_STEP);
    camera->set_global_transform(t);
    return;
  }
  if (e->type() != QEvent::MouseMove) return;
  const Qt::MouseButtons buttons = static_cast<const QMouseEvent*>(e)->buttons();
  if (buttons.testFlag(Qt::MiddleButton)) {
    // The pan grows with the distance from the world's origin.
    const float d = std::max(glm::length(t.origin), 1.0f);
    const engine::vec3 right = glm::normalize(t.basis[0]);
    const engine::vec3 up = glm::normalize(t.basis[1]);
    t.origin += (-right * float(motion.x()) + up * float(motion.y())) * d * float(PAN_PER_PIXEL);
    camera->set_global_transform(t);
  } else if (buttons.testFlag(Qt::RightButton)) {
    // The turn multiplied from the left is about the world's up axis, the tilt from the right
    // about the camera's own x axis. This order keeps the horizon from rolling.
    t.basis = turn_about(engine::vec3(0.0f, 1.0f, 0.0f), -motion.x() * LOOK_PER_PIXEL) * t.basis;
    t.basis = t.basis * turn_about(engine::vec3(1.0f, 0.0f, 0.0f), -motion.y() * LOOK_PER_PIXEL);
    camera->set_global_transform(t);
  }
}

void CameraController::process(double delta) {
  if (!camera) return;
  if (_focusing) {
    // Progress runs from 0 to 1 over FOCUS_DURATION; at 1 or beyond the exact end values are set,
    // so a long frame cannot overshoot.
    _focus_t += delta / FOCUS_DURATION;
    engine::Transform3D t = camera->global_transform();
    if (_focus_t >= 1.0) {
      _focusing = false;
      t.origin = _focus_to_pos;
      t.basis = engine::quat_to_basis(_focus_to_rot);
    } else {
      // Eases in and out: a quarter of the time gives 0.0625 * 2.5, about 0.16 of the way, and
      // half the time gives half.
      const float e = float(_focus_t * _focus_t * (3.0 - 2.0 * _focus_t));
      t.origin = glm::mix(_focus_from_pos, _focus_to_pos, e);
      t.basis = engine::quat_to_basis(glm::slerp(_focus_from_rot, _focus_to_rot, e));
    }
    camera->set_global_transform(t);
    return;
  }
  if (_wasd_lock > 0.0) {
    // Counts down outside a flight only, because the flight returns earlier; a lock set during one
    // still has its full time afterwards.
    _wasd_lock = std::max(0.0, _wasd_lock - delta);
    return;
  }
  // With Control held the letters belong to shortcuts, so Ctrl+S does not also fly backwards.
  if (!held || held->is_key_pressed(Qt::Key_Control)) return;
  if (keys_go_to_text && keys_go_to_text()) return;
  const engine::mat3 basis = camera->global_transform().basis;
  const engine::vec3 x = glm::normalize(basis[0]);
  const engine::vec3 z = glm::normalize(basis[2]);
  engine::vec3 sum(0.0f);
  if (held->is_key_pressed(Qt::Key_W)) sum -= z;
  if (held->is_key_pressed(Qt::Key_S)) sum += z;
  if (held->is_key_pressed(Qt::Key_A)) sum -= x;
  if (held->is_key_pressed(Qt::Key_D)) sum += x;
  if (held->is_key_pressed(Qt::Key_Q)) sum += engine::vec3(0.0f, -1.0f, 0.0f);
  if (held->is_key_pressed(Qt::Key_E)) sum += engine::vec3(0.0f, 1.0f, 0.0f);
  // Opposite keys cancel out and leave the camera untouched.
  if (sum == engine::vec3(0.0f)) return;
  const double speed = held->is_key_pressed(Qt::Key_Shift) ? FLY_SPEED * SLOW_FACTOR : FLY_SPEED;
  // Scaled by the frame time, so the speed does not depend on the frame rate. The sum keeps its
  // length: W with D moves about 1.41 times as fast as W alone.
  camera->set_global_position(camera->global_position() + sum * float(speed * delta));
}
