#pragma once

#include "engine/scene/material.h"
#include "engine/scene/shader_material.h"

#include <QString>

// The program's own sky: a colour gradient, a haze band at the horizon, sun
// and moon discs, stars and a cloud layer, as GLSL for a sky ShaderMaterial.
// Colour parameters are display (sRGB) values; the code makes them linear.
class SkyShader {
public:
  static const QString& code();
  // A new material of its own running this code, with the code's defaults.
  static engine::ShaderMaterialPtr create_material();
  // Whether the material is a shader material running this code.
  static bool is_sky_shader(const engine::Material* material);
};
