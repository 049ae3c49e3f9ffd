#pragma once

#include "engine/math/color.h"
#include "engine/scene/node3d.h"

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
  void set_color(const Color& c) { _color = c; }
  float energy() const { return _energy; }
  void set_energy(float e) { _energy = e; }
  float indirect_energy() const { return _indirect; }
  void set_indirect_energy(float e) { _indirect = e; }
  // Strength of the specular highlight (0 = none).
  float specular() const { return _specular; }
  void set_specular(float s) { _specular = s; }

  bool shadow_enabled() const { return _shadow; }
  void set_shadow_enabled(bool on) { _shadow = on; }
  float shadow_opacity() const { return _shadow_opacity; }
  void set_shadow_opacity(float o) { _shadow_opacity = o; }
  float shadow_bias() const { return _shadow_bias; }
  void set_shadow_bias(float b) { _shadow_bias = b; }
  float shadow_normal_bias() const { return _shadow_normal_bias; }
  void set_shadow_normal_bias(float b) { _shadow_normal_bias = b; }
  float shadow_blur() const { return _shadow_blur; }
  void set_shadow_blur(float b) { _shadow_blur = b; }

  // World direction the light shines along (its -Z axis).
  vec3 direction() const;

protected:
  explicit Light3D(const QString& name);
  void enter_tree() override;
  void exit_tree() override;

private:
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
};

}  // namespace engine
