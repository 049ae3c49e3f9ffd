#pragma once

#include "engine/scene/material.h"

#include <QVariantMap>

namespace engine {

// A material whose look is GLSL code of its own. Used for the sky: the code
// (GLSL 3.30, fragment stage) declares its uniforms and defines
//
//   vec3 sky(vec3 dir)   // dir: unit view direction in world space, y up
//
// returning linear light. The renderer provides `uniform float TIME;`
// (seconds since the viewport started) and the helpers
// `vec3 srgb_to_linear(vec3)` and `vec3 linear_to_srgb(vec3)`.
//
// Parameters set here reach uniforms of the same name: bool → bool/int,
// integers → int, reals → float, glm::vec3/engine::Color/[x,y,z] lists → vec3,
// vec2/vec4 likewise. Uniforms never set keep the defaults written in the code
// (GLSL uniform initialisers).
class ShaderMaterial : public Material {
public:
  ShaderMaterial() = default;
  explicit ShaderMaterial(const QString& code) : _code(code) {}
  static std::shared_ptr<ShaderMaterial> create(const QString& code = QString()) {
    return std::make_shared<ShaderMaterial>(code);
  }
  Kind kind() const override { return Kind::Shader; }

  const QString& code() const { return _code; }
  void set_code(const QString& code);

  void set_shader_parameter(const QString& name, const QVariant& value);
  QVariant get_shader_parameter(const QString& name) const { return _params.value(name); }
  bool has_shader_parameter(const QString& name) const { return _params.contains(name); }
  const QVariantMap& shader_parameters() const { return _params; }
  // Changes with the code only (the renderer recompiles then).
  quint64 code_revision() const { return _code_rev; }

private:
  QString _code;
  QVariantMap _params;
  quint64 _code_rev = 1;
};

using ShaderMaterialPtr = std::shared_ptr<ShaderMaterial>;

}  // namespace engine
