#pragma once

#include "engine/math/color.h"
#include "engine/scene/standard_material.h"

namespace engine {

// How a batch's surfaces are drawn: the settings of a standard material that
// split batches (everything but the albedo colour and the UV scale, which go
// per instance), taken when the batch is made. A batch keeps drawing with
// these even when the material it was made from changes; its members then
// move to the batch of the new settings.
struct SurfaceLook {
  TexturePtr albedo_texture;
  StandardMaterial::TextureFilter filter = StandardMaterial::TextureFilter::LinearMipmap;
  StandardMaterial::CullMode cull = StandardMaterial::CullMode::Back;
  StandardMaterial::DepthDrawMode depth_draw = StandardMaterial::DepthDrawMode::OpaqueOnly;
  bool vertex_color = false;
  bool transparent = false;
  bool unshaded = false;
  bool specular_on = true;
  bool no_depth_test = false;
  bool triplanar = false;
  bool world_triplanar = false;
  float roughness = 1.0f, metallic = 0.0f, specular = 0.5f, sharpness = 1.0f;
  vec3 emission{0.0f};  // linear, energy applied (0 when emission is off)
  vec3 uv_offset{0.0f};
  int render_priority = 0;

  // A null material draws as the default standard material.
  static SurfaceLook of(const StandardMaterial* m);
  bool writes_depth() const;
};

}  // namespace engine
