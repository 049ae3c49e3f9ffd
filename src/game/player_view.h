#pragma once

// The local player's view: zoom, pitch, the yaw of the body's target and of
// the camera's orbit around it, lock mode, and where the camera goes in each
// physics frame (orbiting behind the avatar, kept out of walls, or first person
// at the eyes).

#include "engine/math/math.h"

#include <functional>
#include <optional>

class PlayerView {
public:
  static constexpr double MOUSE_SENS = 0.0009;
  static constexpr double ORBIT_SENS = 0.0012;
  static constexpr double THIRD_PERSON_HEIGHT = 1.9;
  static constexpr double ZOOM_DEFAULT = 4.2;
  static constexpr double ZOOM_FIRST_PERSON = 0.6;
  static constexpr double FIRST_PERSON_AT = 0.601;
  static constexpr double ZOOM_MAX = 12.0;
  static constexpr double ZOOM_STEP = 0.8;
  static constexpr double ZOOM_ANIM_RATE = 14.0;
  static constexpr double ZOOM_SNAP = 0.005;
  static constexpr double ORBIT_ZOOM = 0.8;
  static constexpr double CAMERA_MARGIN = 0.25;
  static constexpr double CAM_MIN_DIST = 0.6;
  static constexpr double CAM_IN_SPEED = 30.0;
  static constexpr double CAM_OUT_SPEED = 6.0;
  static constexpr double FOV = 75.0;
  static constexpr double PITCH_LIMIT_LOOK = 1.4;
  static constexpr double PITCH_LIMIT_ORBIT = 1.2;
  static constexpr double EYE_HEIGHT_DEFAULT = 1.55;
  static constexpr double EYE_HEIGHT_MIN = 0.1;

  double cam_zoom = ZOOM_DEFAULT;
  double zoom_target = ZOOM_DEFAULT;
  // Radians; positive looks up.
  double look_pitch = 0.0;
  // The yaw the body turns toward, and the camera's yaw around it in [-pi, pi).
  double body_yaw = 0.0;
  double orbit_yaw = 0.0;
  bool lock_mode = false;
  // The smoothed orbit distance.
  double cam_dist = ZOOM_DEFAULT;
  // The orbit pivot's height, fixed at the first update.
  std::optional<double> eye_base;

  double view_yaw() const { return body_yaw + orbit_yaw; }
  bool is_first_person() const { return cam_zoom <= FIRST_PERSON_AT; }
  bool target_is_first_person() const { return zoom_target <= FIRST_PERSON_AT; }

  void zoom_by(double amount);
  // V: to first person, or back to the default distance from it.
  void toggle_first_person();
  // Pointer or touch motion in pixels; sensitivity and inversion as the user set them.
  void look(const engine::vec2& motion, double sensitivity, bool invert_x, bool invert_y);

  // Distance along a ray to the first world block, if any.
  using WallProbe = std::function<std::optional<double>(const engine::vec3& from, const engine::vec3& dir, double length)>;
  // One physics frame: advances the zoom and gives the camera's pose for a body
  // at body_position whose eyes are eye_height above it.
  engine::Transform3D update(double delta, const engine::vec3& body_position, double eye_height, const WallProbe& probe);

  // Where a camera starts before its first update.
  engine::vec3 start_position(const engine::vec3& body_position) const;

  // Radians into [-pi, pi).
  static double wrap_angle(double a);
  // The eye height from a rig's measure (none or too low: the default).
  static double eye_height_from(std::optional<double> rig_eye_height);

private:
  engine::Transform3D _pose(const engine::vec3& at) const;
};
