/*
 * Derives a frame's matrices and frustum from a camera record.
 */
#include "engine/render/frame_view.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

FrameView FrameView::from_camera(const CameraRecord& camera, int width, int height) {
  FrameView v;
  // At least one pixel each way, so aspect() cannot divide by zero.
  v.width = std::max(width, 1);
  v.height = std::max(height, 1);
  // Drops any scale in the camera's transform, so depth_of measures world units.
  v.basis = orthonormalized(camera.transform.basis);
  v.position = camera.transform.origin;
  v.forward = -v.basis[2];
  v.near = camera.near;
  v.far = camera.far;
  v.fov = camera.fov;
  v.view = Transform3D(v.basis, v.position).affine_inverse().to_mat4();
  v.proj = glm::perspective(glm::radians(v.fov), v.aspect(), v.near, v.far);
  v.view_proj = v.proj * v.view;
  v.frustum = Frustum::from_matrix(v.view_proj);
  return v;
}

}  // namespace engine
