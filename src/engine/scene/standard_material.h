#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/material.h"
#include "engine/scene/texture.h"

namespace engine {

// The physically based surface material of blocks, decals and avatar parts.
// Defaults: white, opaque, back faces culled, lit per pixel, roughness 1,
// metallic 0, specular 0.5, linear filtering with mipmaps.
class StandardMaterial : public Material {
public:
  enum class Transparency { Disabled, Alpha };
  enum class CullMode { Back, Front, Disabled };
  enum class ShadingMode { PerPixel, Unshaded };
  enum class SpecularMode { SchlickGGX, Disabled };
  enum class DepthDrawMode { OpaqueOnly, Always, Disabled };
  enum class TextureFilter { Nearest, Linear, NearestMipmap, LinearMipmap, NearestMipmapAnisotropic, LinearMipmapAnisotropic };

  StandardMaterial() = default;
  static std::shared_ptr<StandardMaterial> create() { return std::make_shared<StandardMaterial>(); }
  Kind kind() const override { return Kind::Standard; }
  // A new material with the same settings and metadata.
  std::shared_ptr<StandardMaterial> duplicate() const;

  const Color& albedo_color() const { return _albedo; }
  void set_albedo_color(const Color& c);
  const TexturePtr& albedo_texture() const { return _albedo_tex; }
  void set_albedo_texture(const TexturePtr& t);
  bool vertex_color_use_as_albedo() const { return _vertex_color; }
  void set_vertex_color_use_as_albedo(bool on);

  Transparency transparency() const { return _transparency; }
  void set_transparency(Transparency t);
  CullMode cull_mode() const { return _cull; }
  void set_cull_mode(CullMode m);
  ShadingMode shading_mode() const { return _shading; }
  void set_shading_mode(ShadingMode m);
  SpecularMode specular_mode() const { return _specular_mode; }
  void set_specular_mode(SpecularMode m);
  DepthDrawMode depth_draw_mode() const { return _depth_draw; }
  void set_depth_draw_mode(DepthDrawMode m);
  bool no_depth_test() const { return _no_depth_test; }
  void set_no_depth_test(bool on);

  float roughness() const { return _roughness; }
  void set_roughness(float v);
  float metallic() const { return _metallic; }
  void set_metallic(float v);
  float specular() const { return _specular; }
  void set_specular(float v);

  bool emission_enabled() const { return _emission_on; }
  void set_emission_enabled(bool on);
  const Color& emission() const { return _emission; }
  void set_emission(const Color& c);
  float emission_energy() const { return _emission_energy; }
  void set_emission_energy(float e);

  // UV mapping: uv × scale + offset, or triplanar projection (object space
  // unless world triplanar is on) along the three axes, blended by sharpness.
  bool uv1_triplanar() const { return _triplanar; }
  void set_uv1_triplanar(bool on);
  bool uv1_world_triplanar() const { return _world_triplanar; }
  void set_uv1_world_triplanar(bool on);
  float uv1_triplanar_sharpness() const { return _sharpness; }
  void set_uv1_triplanar_sharpness(float s);
  const vec3& uv1_scale() const { return _uv_scale; }
  void set_uv1_scale(const vec3& s);
  const vec3& uv1_offset() const { return _uv_offset; }
  void set_uv1_offset(const vec3& o);

  TextureFilter texture_filter() const { return _filter; }
  void set_texture_filter(TextureFilter f);

  // Whether the renderer draws it in the blended pass.
  bool is_transparent() const { return _transparency == Transparency::Alpha; }

  // Hash of every setting that forces a separate draw call: all but the albedo
  // colour and the UV scale, which instanced batches carry per instance.
  quint64 batch_key() const;

private:
  Color _albedo{1, 1, 1, 1};
  TexturePtr _albedo_tex;
  bool _vertex_color = false;
  Transparency _transparency = Transparency::Disabled;
  CullMode _cull = CullMode::Back;
  ShadingMode _shading = ShadingMode::PerPixel;
  SpecularMode _specular_mode = SpecularMode::SchlickGGX;
  DepthDrawMode _depth_draw = DepthDrawMode::OpaqueOnly;
  bool _no_depth_test = false;
  float _roughness = 1.0f;
  float _metallic = 0.0f;
  float _specular = 0.5f;
  bool _emission_on = false;
  Color _emission{0, 0, 0, 1};
  float _emission_energy = 1.0f;
  bool _triplanar = false;
  bool _world_triplanar = false;
  float _sharpness = 1.0f;
  vec3 _uv_scale{1.0f};
  vec3 _uv_offset{0.0f};
  TextureFilter _filter = TextureFilter::LinearMipmap;
};

using StandardMaterialPtr = std::shared_ptr<StandardMaterial>;

}  // namespace engine
