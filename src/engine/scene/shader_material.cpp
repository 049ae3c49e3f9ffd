/*
 * New code bumps the code revision as well as signalling a change, while a new parameter value
 * only signals, so it forces no recompile.
 */
#include "engine/scene/shader_material.h"

namespace engine {

void ShaderMaterial::set_code(const QString& code) {
  if (_code == code) return;
  _code = code;
  ++_code_rev;
  changed();
}

void ShaderMaterial::set_shader_parameter(const QString& name, const QVariant& value) {
  auto it = _params.find(name);
  if (it != _params.end() && it.value() == value) return;
  _params.insert(name, value);
  changed();
}

}  // namespace engine
