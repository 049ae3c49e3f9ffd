#pragma once

#include "engine/math/math.h"
#include "engine/render/frustum.h"
#include "engine/scene/render_records.h"

namespace engine {

// The camera of one frame: where it stands, its matrices and view volume.
struct FrameView {
  int width = 1, height = 1;  // pixels of the target
  mat3 basis{1.0f};           // orthonormal
  vec3 position{0.0f};
  vec3 forward{0.0f, 0.0f, -1.0f};
  float fov = 75.0f;  // vertical, degrees
  float near = 0.05f, far = 4000.0f;
  mat4 view{1.0f}, proj{1.0f}, view_proj{1.0f};
  Frustum frustum;

  static FrameView from_camera(const CameraRecord& camera, int width, int height);
  float aspect() const { return float(width) / float(height); }
  // Distance along the view axis (what blended surfaces sort by).
  float depth_of(const vec3& p) const { return glm::dot(p - position, forward); }
};

}  // namespace engine
