/*
 * Turns pointer motion and zoom steps into a camera pose. Input changes only the angles and
 * zoom_target; update then eases cam_zoom toward that target once per frame and picks the
 * first-person or orbit pose from the eased value. In orbit, a probe along the view direction
 * shortens the distance in front of walls.
 */
#include "game/player_view.h"

#include <algorithm>
#include <cmath>

using engine::vec3;

namespace {
constexpr double PI = 3.14159265358979323846;

double approach(double from, double to, double step) {
  if (from < to) return std::min(from + step, to);
  return std::max(from - step, to);
}
}  // namespace

double PlayerView::wrap_angle(double a) {
  // fmod keeps the sign of its input, hence the correction below. For 3.5 the shifted 6.642 leaves
  // 0.358, which returns as -2.783.
  a = std::fmod(a + PI, 2.0 * PI);
  if (a < 0.0) a += 2.0 * PI;
  return a - PI;
}

double PlayerView::eye_height_from(std::optional<double> rig_eye_height) {
  return rig_eye_height && *rig_eye_height > EYE_HEIGHT_MIN ? *rig_eye_height : EYE_HEIGHT_DEFAULT;
}

void PlayerView::zoom_by(double amount) { zoom_target = std::clamp(zoom_target + amount, ZOOM_FIRST_PERSON, ZOOM_MAX); }

// Goes by the target, not the eased zoom, so a second press in mid-zoom turns it round at once.
void PlayerView::toggle_first_person() { zoom_target = target_is_first_person() ? ZOOM_DEFAULT : ZOOM_FIRST_PERSON; }

void PlayerView::look(const engine::vec2& motion, double sensitivity, bool invert_x, bool invert_y) {
  // Without inversion, moving right turns right and moving up looks up.
  const double sx = invert_x ? 1.0 : -1.0;
  const double sy = invert_y ? 1.0 : -1.0;
  if (lock_mode || is_first_person()) {
    body_yaw += sx * motion.x * MOUSE_SENS * sensitivity;
    // With no orbit left, the camera looks exactly along body_yaw.
    orbit_yaw = 0.0;
    look_pitch = std::clamp(look_pitch + sy * motion.y * MOUSE_SENS * sensitivity, -PITCH_LIMIT_LOOK, PITCH_LIMIT_LOOK);
  } else {
    orbit_yaw = wrap_angle(orbit_yaw + sx * motion.x * ORBIT_SENS * sensitivity);
    look_pitch = std::clamp(look_pitch + sy * motion.y * ORBIT_SENS * sensitivity, -PITCH_LIMIT_ORBIT, PITCH_LIMIT_ORBIT);
  }
}

vec3 PlayerView::start_position(const vec3& body_position) const {
  return body_position + vec3(0.0f, float(THIRD_PERSON_HEIGHT), float(cam_zoom));
}

engine::Transform3D PlayerView::_pose(const vec3& at) const {
  return engine::Transform3D(engine::basis_from_euler_yxz(vec3(float(look_pitch), float(view_yaw()), 0.0f)), at);
}

engine::Transform3D PlayerView::update(double delta, const vec3& body_position, double eye_height, const WallProbe& probe) {
  // The exponential makes the easing independent of frame rate; at 60 frames per second about 21%
  // of the gap closes each frame.
  cam_zoom += (zoom_target - cam_zoom) * (1.0 - std::exp(-ZOOM_ANIM_RATE * delta));
  if (std::abs(zoom_target - cam_zoom) <= ZOOM_SNAP) cam_zoom = zoom_target;
  // Later eye height changes don't shift the orbit pivot; first person uses the current height.
  if (!eye_base) eye_base = eye_height;
  const vec3 pivot = body_position + vec3(0.0f, float(*eye_base), 0.0f);

  if (is_first_person()) return _pose(body_position + vec3(0.0f, float(eye_height), 0.0f));

  // Behind the view, and below the pivot when looking up.
  const engine::mat3 turn = engine::basis_from_euler_yxz(vec3(0.0f, float(view_yaw()), 0.0f));
  const vec3 dir = turn * vec3(0.0f, float(-std::sin(look_pitch)), float(std::cos(look_pitch)));

  double free_dist = cam_zoom;
  if (probe) {
    // A hit at 3.0 gives 2.75, and one at 0.5 is held at 0.6. First person has already returned,
    // so cam_zoom is above 0.601 and the clamp's limits stay in order.
    if (const std::optional<double> hit = probe(pivot, dir, cam_zoom))
      free_dist = std::clamp(*hit - CAMERA_MARGIN, CAM_MIN_DIST, cam_zoom);
  }
  const double wanted = std::min(free_dist, cam_zoom);
  // Moves in at 30 units per second but out at only 6, so the camera leaves a wall quickly and
  // drifts back gently.
  cam_dist = approach(cam_dist, wanted, delta * (wanted < cam_dist ? CAM_IN_SPEED : CAM_OUT_SPEED));

  // Farther out when the camera has orbited round to the avatar's front.
  const double front = 1.0 + ORBIT_ZOOM * (1.0 - std::cos(orbit_yaw)) / 2.0;
  // The factor is 1.0 right behind the avatar and 1.8 at an orbit of pi.
  return _pose(pivot + dir * float(cam_dist * front));
}
