/*
 * Keeps a camera's lens settings and converts between world points and viewport pixels. While in a
 * tree the camera holds a slot in its RenderScene; changes mark that slot dirty, and
 * write_render_record hands over the values. The pixel conversions use the size last given to
 * set_viewport_size, so it must match the widget the pixels come from.
 */
#include "engine/scene/camera3d.h"

#include "engine/scene/render_scene.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Camera3D::Camera3D(const QString& name) : Node3D(name) {}

Camera3D::~Camera3D() {
  if (_scene) _scene->remove_camera(this, _slot);
}

void Camera3D::_set(float& field, float value) {
  if (field == value) return;
  field = value;
  _render_changed();
}

void Camera3D::set_fov(float degrees) { _set(_fov, degrees); }

void Camera3D::set_near(float d) { _set(_near, d); }

void Camera3D::set_far(float d) { _set(_far, d); }

void Camera3D::_render_changed() {
  if (_scene && _slot >= 0) _scene->mark_camera_dirty(_slot);
}

void Camera3D::write_render_record(CameraRecord& r) const {
  r.transform = global_transform();
  r.fov = _fov;
  r.near = _near;
  r.far = _far;
}

bool Camera3D::is_current() const {
  if (_scene) return _scene->current_camera() == this;
  return _want_current;
}

void Camera3D::make_current() { set_current(true); }

void Camera3D::set_current(bool on) {
  _want_current = on;
  if (!_scene) return;
  if (on) {
    _scene->set_current_camera(this);
  } else if (_scene->current_camera() == this) {
    _scene->set_current_camera(nullptr);
  }
}

void Camera3D::set_viewport_size(const vec2& size) {
  // At least one pixel each way, since the ray methods divide by both sides; a collapsed 0 × 0
  // widget counts as 1 × 1.
  _viewport = glm::max(size, vec2(1.0f));
  _has_viewport = true;
}

mat4 Camera3D::projection_matrix() const {
  const float aspect = _viewport.x / std::max(_viewport.y, 1.0f);
  return glm::perspective(deg_to_rad(_fov), aspect, _near, _far);
}

mat4 Camera3D::view_matrix() const { return global_transform().affine_inverse().to_mat4(); }

vec2 Camera3D::unproject_position(const vec3& world) const {
  const vec4 clip = projection_matrix() * view_matrix() * vec4(world, 1.0f);
  // Keeps the division finite for points in the camera's plane. Points behind have a negative w
  // and still give a pixel, a mirrored one, so ask is_position_behind first.
  const float w = std::abs(clip.w) < 1e-9f ? 1e-9f : clip.w;
  const vec2 ndc = vec2(clip) / w;
  return vec2((ndc.x * 0.5f + 0.5f) * _viewport.x, (0.5f - ndc.y * 0.5f) * _viewport.y);
}

bool Camera3D::is_position_behind(const vec3& world) const {
  const Transform3D& g = global_transform();
  const vec3 fwd = -glm::normalize(g.basis[2]);
  return glm::dot(world - g.origin, fwd) < _near;
}

vec3 Camera3D::project_ray_normal(const vec2& screen) const {
  const Transform3D& g = global_transform();
  const float ty = std::tan(deg_to_rad(_fov) * 0.5f);
  const float aspect = _viewport.x / std::max(_viewport.y, 1.0f);
  const float nx = (screen.x / _viewport.x) * 2.0f - 1.0f;
  const float ny = 1.0f - (screen.y / _viewport.y) * 2.0f;
  // A point on the plane one unit ahead. With 1280 × 720 and 75 degrees, pixel (1280, 360) gives
  // nx 1, ny 0 and so about (1.364, 0, -1).
  const vec3 local(nx * ty * aspect, ny * ty, -1.0f);
  const mat3 rot = orthonormalized(g.basis);
  return glm::normalize(rot * local);
}

vec3 Camera3D::project_ray_origin(const vec2& screen) const {
  const Transform3D& g = global_transform();
  const vec3 dir = project_ray_normal(screen);
  const vec3 fwd = -glm::normalize(g.basis[2]);
  const float along = glm::dot(dir, fwd);
  // Dividing by the cosine puts the point on the flat near plane, not on a sphere: 60 degrees off
  // axis, near 0.05 becomes 0.1 along the ray.
  return g.origin + dir * (_near / std::max(along, 1e-6f));
}

vec3 Camera3D::project_position(const vec2& screen, float depth) const {
  const Transform3D& g = global_transform();
  const vec3 dir = project_ray_normal(screen);
  const vec3 fwd = -glm::normalize(g.basis[2]);
  const float along = glm::dot(dir, fwd);
  return g.origin + dir * (depth / std::max(along, 1e-6f));
}

void Camera3D::enter_tree() {
  Node3D::enter_tree();
  _scene = RenderScene::of(this);
  if (_scene) {
    _slot = _scene->add_camera(this);
    if (_want_current) _scene->set_current_camera(this);
  }
}

void Camera3D::exit_tree() {
  if (_scene) {
    // Read before remove_camera. The wish survives only if this camera asked for it and is still
    // current, so one replaced meanwhile does not take over again on re-entry.
    _want_current = _scene->current_camera() == this && _want_current;
    _scene->remove_camera(this, _slot);
  }
  _scene = nullptr;
  _slot = -1;
  Node3D::exit_tree();
}

}  // namespace engine
