/*
 * Reads a material's settings once into a plain value; the depth question is then answered from
 * that value alone, without going back to the material.
 */
#include "engine/render/surface_look.h"

#include "engine/render/frame_lighting.h"

namespace engine {

SurfaceLook SurfaceLook::of(const StandardMaterial* m) {
  // Made on the first call and shared by later ones, so null materials don't create a new default
  // each time.
  static const std::shared_ptr<StandardMaterial> fallback = StandardMaterial::create();
  if (!m) m = fallback.get();
  SurfaceLook l;
  l.albedo_texture = m->albedo_texture();
  l.filter = m->texture_filter();
  l.cull = m->cull_mode();
  l.depth_draw = m->depth_draw_mode();
  l.vertex_color = m->vertex_color_use_as_albedo();
  l.transparent = m->is_transparent();
  l.unshaded = m->shading_mode() == StandardMaterial::ShadingMode::Unshaded;
  l.specular_on = m->specular_mode() != StandardMaterial::SpecularMode::Disabled;
  l.no_depth_test = m->no_depth_test();
  l.triplanar = m->uv1_triplanar();
  l.world_triplanar = m->uv1_world_triplanar();
  l.roughness = m->roughness();
  l.metallic = m->metallic();
  l.specular = m->specular();
  l.sharpness = m->uv1_triplanar_sharpness();
  l.emission = m->emission_enabled() ? srgb_to_linear(m->emission()) * m->emission_energy() : vec3(0.0f);
  l.uv_offset = m->uv1_offset();
  l.render_priority = m->render_priority();
  return l;
}

bool SurfaceLook::writes_depth() const {
  using D = StandardMaterial::DepthDrawMode;
  // A transparent surface under OpaqueOnly writes no depth; under Always it does, unless the depth
  // test is off: OpenGL writes no depth while the test is disabled.
  const bool write = depth_draw == D::Always || (depth_draw == D::OpaqueOnly && !transparent);
  return write && !no_depth_test;
}

}  // namespace engine
