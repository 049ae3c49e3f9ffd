#pragma once

#include "engine/math/color.h"
#include "engine/scene/node3d.h"
#include "engine/scene/render_records.h"

#include <QPointer>

namespace engine {

class RenderScene;

// Base of the lights. A light shines along its -Z axis.
class Light3D : public Node3D {
  Q_OBJECT
public:
  enum class Type { Directional, Omni, Spot };
  ~Light3D() override;
  virtual Type light_type() const = 0;

  const Color& color() const { return _color; }
  void set_color(const Color& c);
  float energy() const { return _energy; }
  void set_energy(float e);
  float indirect_energy() const { return _indirect; }
  void set_indirect_energy(float e);
  // Strength of the specular highlight (0 = none).
  float specular() const { return _specular; }
  void set_specular(float s);

  bool shadow_enabled() const { return _shadow; }
  void set_shadow_enabled(bool on);
  float shadow_opacity() const { return _shadow_opacity; }
  void set_shadow_opacity(float o);
  float shadow_bias() const { return _shadow_bias; }
  void set_shadow_bias(float b);
  float shadow_normal_bias() const { return _shadow_normal_bias; }
  void set_shadow_normal_bias(float b);
  float shadow_blur() const { return _shadow_blur; }
  void set_shadow_blur(float b);

  // World direction the light shines along (its -Z axis).
  vec3 direction() const;

  // What the renderer draws of this light (its RenderScene asks when synced);
  // each kind adds its own parameters.
  virtual void write_render_record(LightRecord& r) const;

protected:
  explicit Light3D(const QString& name);
  void enter_tree() override;
  void exit_tree() override;
  void on_global_transform_changed() override { render_changed(); }
  void on_visibility_changed() override { render_changed(); }
  // A parameter changed: the record is written again at the next sync.
  void render_changed();
  template <class T> void set_param(T& field, const T& value) {
    if (field == value) return;
    field = value;
    render_changed();
  }

private:
  void _unregister();

  Color _color{1, 1, 1, 1};
  float _energy = 1.0f;
  float _indirect = 1.0f;
  float _specular = 0.5f;
  bool _shadow = false;
  float _shadow_opacity = 1.0f;
  float _shadow_bias = 0.1f;
  float _shadow_normal_bias = 1.0f;
  float _shadow_blur = 1.0f;
  QPointer<RenderScene> _scene;
  int _slot = -1;
};

}  // namespace engine
