#pragma once

#include "engine/math/math.h"

// What the Studio controller asks of the 3D view's fly camera.
class CameraControllerDelegate {
public:
  virtual ~CameraControllerDelegate() = default;

  // Keeps the movement keys from moving the camera for that long.
  virtual void lock_wasd(double seconds) {}
  virtual void focus_on_target(const engine::vec3& target, double distance = 6.0) {}
};
