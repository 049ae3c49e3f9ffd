#pragma once

#include "engine/scene/node3d.h"
#include "engine/scene/render_records.h"

#include <QPointer>

namespace engine {

class RenderScene;

// A perspective camera looking along its -Z axis. The field of view is
// vertical. Screen points are in pixels of the viewport that shows the scene,
// (0, 0) at the top left.
class Camera3D : public Node3D {
  Q_OBJECT
public:
  explicit Camera3D(const QString& name = QStringLiteral("Camera3D"));
  ~Camera3D() override;

  float fov() const { return _fov; }  // degrees
  void set_fov(float degrees);
  float near() const { return _near; }
  void set_near(float d);
  float far() const { return _far; }
  void set_far(float d);

  // The first camera of a scene becomes current by itself.
  bool is_current() const;
  void make_current();
  void set_current(bool on);
  void clear_current() { set_current(false); }

  // The viewport showing this camera reports its size; until then (headless)
  // it is 1280 × 720 and has_viewport() is false.
  vec2 viewport_size() const { return _viewport; }
  bool has_viewport() const { return _has_viewport; }
  void set_viewport_size(const vec2& size);

  mat4 projection_matrix() const;
  mat4 view_matrix() const;

  // World point → screen pixel.
  vec2 unproject_position(const vec3& world) const;
  bool is_position_behind(const vec3& world) const;
  // Ray through a screen pixel: origin on the near plane, unit direction.
  vec3 project_ray_origin(const vec2& screen) const;
  vec3 project_ray_normal(const vec2& screen) const;
  // The world point at that distance along the camera axis under a pixel.
  vec3 project_position(const vec2& screen, float depth) const;

  // What the renderer draws with (its RenderScene asks when synced).
  void write_render_record(CameraRecord& r) const;

Q_SIGNALS:
  void current_changed();

protected:
  void enter_tree() override;
  void exit_tree() override;
  void on_global_transform_changed() override { _render_changed(); }

private:
  void _render_changed();
  void _set(float& field, float value);

  float _fov = 75.0f;
  float _near = 0.05f;
  float _far = 4000.0f;
  vec2 _viewport{1280.0f, 720.0f};
  bool _has_viewport = false;
  bool _want_current = false;
  QPointer<RenderScene> _scene;
  int _slot = -1;
};

}  // namespace engine
