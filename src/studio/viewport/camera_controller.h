#pragma once

#include "engine/core/node.h"
#include "engine/math/math.h"
#include "studio/viewport/camera_controller_delegate.h"

#include <QPointF>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

namespace engine {
class Camera3D;
class HeldInput;
}  // namespace engine

// Flies the camera of the Studio's 3D view: held W/A/S/D/Q/E, the wheel,
// panning with the middle button, looking with the right one, and an animated
// flight that frames a point. It only reads input and writes the camera's
// position and orientation.
class CameraController : public engine::Node, public CameraControllerDelegate {
  Q_OBJECT
public:
  static constexpr double FOCUS_DURATION = 0.7;
  static constexpr double FLY_SPEED = 5.0;        // m/s
  static constexpr double SLOW_FACTOR = 0.3;      // while Shift is held
  static constexpr double WHEEL_STEP = 3.0;       // m per wheel step
  static constexpr double PAN_PER_PIXEL = 0.002;  // times the distance factor
  static constexpr double LOOK_PER_PIXEL = 0.002; // radians
  static constexpr double DEFAULT_FOCUS_DISTANCE = 6.0;
  static constexpr double DEFAULT_LOCK = 0.35;

  CameraController();

  // Null: the controller does nothing.
  QPointer<engine::Camera3D> camera;
  // The control that shows the 3D view (may be null).
  QPointer<QWidget> viewport_control;
  // Where the held keys are read; without it the keys fly nothing.
  const engine::HeldInput* held = nullptr;
  // Whether the keys go to a text field now; they fly nothing then.
  std::function<bool()> keys_go_to_text;

  // Seconds left during which the keys do not fly the camera.
  double _wasd_lock = 0.0;
  bool _focusing = false;
  double _focus_t = 0.0;

  void init(engine::Camera3D* view_camera) { camera = view_camera; }
  // A shorter lock never cuts a longer one.
  void lock_wasd(double seconds = DEFAULT_LOCK) override;
  // Flies to look at the target from that distance along the current view
  // direction, in FOCUS_DURATION.
  void focus_on_target(const engine::vec3& target, double distance = DEFAULT_FOCUS_DISTANCE) override;

  // Whether a mouse at that screen point is over the interface rather than
  // over the 3D view (or a sub-view shown inside a control).
  bool is_over_interface(const QPointF& global_pos) const;

  void process(double delta) override;
  void input(engine::InputEvent& event) override;

private:
  engine::vec3 _focus_from_pos{0.0f};
  engine::vec3 _focus_to_pos{0.0f};
  engine::quat _focus_from_rot{1.0f, 0.0f, 0.0f, 0.0f};
  engine::quat _focus_to_rot{1.0f, 0.0f, 0.0f, 0.0f};
  // The mouse's last screen point, for the motion of the next event.
  std::optional<QPointF> _last_mouse;
};
