/*
 * Holds the settings of a surface material, copies them and condenses them into a key for batching
 * draws. Setters share one macro that signals a change only when the value differs. A new field
 * needs its own line in duplicate(), and one in batch_key() too unless batches carry it per
 * instance.
 */
#include "engine/scene/standard_material.h"

#include <cstring>

namespace engine {

// The field is assigned before changed() runs, so whatever that triggers reads the new value.
// Textures compare by pointer: setting the same texture again does nothing, even if its image was
// replaced meanwhile.
#define ZV_SETTER(fn, field, type)    \
  void StandardMaterial::fn(type v) { \
    if (field == v) return;           \
    field = v;                        \
    changed();                        \
  }

ZV_SETTER(set_albedo_color, _albedo, const Color&)
ZV_SETTER(set_albedo_texture, _albedo_tex, const TexturePtr&)
ZV_SETTER(set_vertex_color_use_as_albedo, _vertex_color, bool)
ZV_SETTER(set_transparency, _transparency, Transparency)
ZV_SETTER(set_cull_mode, _cull, CullMode)
ZV_SETTER(set_shading_mode, _shading, ShadingMode)
ZV_SETTER(set_specular_mode, _specular_mode, SpecularMode)
ZV_SETTER(set_depth_draw_mode, _depth_draw, DepthDrawMode)
ZV_SETTER(set_no_depth_test, _no_depth_test, bool)
ZV_SETTER(set_roughness, _roughness, float)
ZV_SETTER(set_metallic, _metallic, float)
ZV_SETTER(set_specular, _specular, float)
ZV_SETTER(set_emission_enabled, _emission_on, bool)
ZV_SETTER(set_emission, _emission, const Color&)
ZV_SETTER(set_emission_energy, _emission_energy, float)
ZV_SETTER(set_uv1_triplanar, _triplanar, bool)
ZV_SETTER(set_uv1_world_triplanar, _world_triplanar, bool)
ZV_SETTER(set_uv1_triplanar_sharpness, _sharpness, float)
ZV_SETTER(set_uv1_scale, _uv_scale, const vec3&)
ZV_SETTER(set_uv1_offset, _uv_offset, const vec3&)
ZV_SETTER(set_texture_filter, _filter, TextureFilter)

#undef ZV_SETTER

std::shared_ptr<StandardMaterial> StandardMaterial::duplicate() const {
  auto m = std::make_shared<StandardMaterial>();
  m->_albedo = _albedo;
  // The texture is shared with the copy, not cloned, so a later set_image() on it shows in both
  // materials.
  m->_albedo_tex = _albedo_tex;
  m->_vertex_color = _vertex_color;
  m->_transparency = _transparency;
  m->_cull = _cull;
  m->_shading = _shading;
  m->_specular_mode = _specular_mode;
  m->_depth_draw = _depth_draw;
  m->_no_depth_test = _no_depth_test;
  m->_roughness = _roughness;
  m->_metallic = _metallic;
  m->_specular = _specular;
  m->_emission_on = _emission_on;
  m->_emission = _emission;
  m->_emission_energy = _emission_energy;
  m->_triplanar = _triplanar;
  m->_world_triplanar = _world_triplanar;
  m->_sharpness = _sharpness;
  m->_uv_scale = _uv_scale;
  m->_uv_offset = _uv_offset;
  m->_filter = _filter;
  m->set_render_priority(render_priority());
  for (auto it = meta().begin(); it != meta().end(); ++it) m->set_meta(it.key(), it.value());
  return m;
}

namespace {
// FNV-1a over the raw bytes of each field.
struct Fnv {
  quint64 h = 1469598103934665603ull;
  // Hashes the object's bytes in memory, so T must have no padding, whose content is undefined.
  // Order counts too: the same values added in another order give another hash.
  template <class T> void add(const T& v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (unsigned char c : b) {
      h ^= c;
      h *= 1099511628211ull;
    }
  }
};
}  // namespace

quint64 StandardMaterial::batch_key() const {
  Fnv f;
  // Texture ids start at 1, so 0 can only mean no texture.
  f.add(quint64(_albedo_tex ? _albedo_tex->id() : 0));
  f.add(_vertex_color);
  f.add(int(_transparency));
  f.add(int(_cull));
  f.add(int(_shading));
  f.add(int(_specular_mode));
  f.add(int(_depth_draw));
  f.add(_no_depth_test);
  f.add(_roughness);
  f.add(_metallic);
  f.add(_specular);
  f.add(_emission_on);
  // Emission colour and energy count only while emission is on, so two materials with it off still
  // share a key when their unused colours differ.
  if (_emission_on) {
    f.add(_emission.r);
    f.add(_emission.g);
    f.add(_emission.b);
    f.add(_emission_energy);
  }
  f.add(_triplanar);
  f.add(_world_triplanar);
  f.add(_sharpness);
  f.add(_uv_offset);
  f.add(int(_filter));
  f.add(render_priority());
  return f.h;
}

}  // namespace engine
