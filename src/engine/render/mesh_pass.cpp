/*
 * Draws lit mesh surfaces with a shader variant chosen for the frame and the surface. begin()
 * stores the frame and binds the shared textures; apply() and apply_label() then pick a program
 * through use() and set the surface's uniforms and GL state. use() builds variants on demand and
 * sends the frame's uniforms once per program per frame. draw_opaque() runs the camera's opaque
 * batches through apply(), so begin() must come first.
 */
#include "engine/render/mesh_pass.h"

#include "engine/render/gl_shaders.h"
#include "engine/render/gpu_resources.h"
#include "engine/render/instance_batches.h"
#include "engine/render/label_pass.h"
#include "engine/render/light_textures.h"
#include "engine/render/sky_probe.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine {

// The program must already be in use, since glUniform calls write to the current program.
void set_tone_and_fog(GLProgram& p, const FrameLighting& l) {
  QOpenGLExtraFunctions* gl = p.gl();
  gl->glUniform1i(p.uniform("u_tonemap"), l.tonemap);
  gl->glUniform1f(p.uniform("u_exposure"), l.exposure);
  gl->glUniform1f(p.uniform("u_white"), l.white);
  gl->glUniform1i(p.uniform("u_fog_on"), l.fog_on);
  gl->glUniform1i(p.uniform("u_fog_mode"), l.fog_mode);
  gl->glUniform3fv(p.uniform("u_fog_color"), 1, glm::value_ptr(l.fog_color));
  gl->glUniform1f(p.uniform("u_fog_density"), l.fog_density);
  gl->glUniform1f(p.uniform("u_fog_begin"), l.fog_begin);
  gl->glUniform1f(p.uniform("u_fog_end"), l.fog_end);
}

namespace {
// The arguments follow the index order of _variants. A new switch needs a define here, a dimension
// there, and a place in both init() and use().
QByteArray fragment_source(bool shadows, int albedo, bool vertex_color, bool lights, bool sky_light) {
  const QByteArray defines = QByteArray("#define ZV_SHADOWS ") + (shadows ? "1" : "0") + "\n#define ZV_ALBEDO " +
                             QByteArray::number(albedo) + "\n#define ZV_VERTEX_COLOR " + (vertex_color ? "1" : "0") +
                             "\n#define ZV_LIGHTS " + (lights ? "1" : "0") + "\n#define ZV_SKY_LIGHT " +
                             (sky_light ? "1" : "0") + "\n";
  return defines + gl_shaders::COMMON + gl_shaders::MESH_FRAG;
}
}  // namespace

bool MeshPass::init(QOpenGLExtraFunctions* gl) {
  _gl = gl;
  // The program with every feature: when it builds, the others do too.
  Variant& full = _variants[1][Triplanar][1][1][1];
  // The failure is kept in the slot as well, so use() doesn't try this variant again.
  full.failed = !full.prog.build(gl, gl_shaders::MESH_VERT, fragment_source(true, Triplanar, true, true, true), "mesh");
  return !full.failed;
}

void MeshPass::release() {
  for (auto& by_albedo : _variants) {
    for (auto& by_colour : by_albedo) {
      for (auto& by_lights : by_colour) {
        for (auto& by_sky : by_lights) {
          for (Variant& v : by_sky) {
            v.prog.release();
            // Clears the failed flag and frame number along with the program, so a later use()
            // starts from a fresh slot.
            v = Variant();
          }
        }
      }
    }
  }
  _current = nullptr;
}

// Returns the program for this surface, made current and with its frame uniforms set, or null if
// it can't be built. Needs the _frame that begin() stores.
GLProgram* MeshPass::use(Albedo albedo, bool vertex_color) {
  // Without omni or spot lights in the frame, no pixel reads the tile list.
  const bool lights = _frame->lights.count() > 0;
  const bool sky = _sky != nullptr;
  // With shadows on, plain UV texturing, no vertex colour, no local lights and no sky, this is
  // _variants[1][UvTexture][0][0][0].
  Variant& v = _variants[_frame->shadows.on ? 1 : 0][albedo][vertex_color ? 1 : 0][lights ? 1 : 0][sky ? 1 : 0];
  // A failed build is remembered, so a broken variant costs one compile and not one per surface.
  if (!v.prog.ok() && !v.failed) {
    v.failed = !v.prog.build(_gl, gl_shaders::MESH_VERT,
                             fragment_source(_frame->shadows.on, albedo, vertex_color, lights, sky), "mesh");
  }
  if (v.failed) return nullptr;
  if (_current != &v.prog) {
    v.prog.use();
    _current = &v.prog;
  }
  // Uniform values belong to a program and survive switching away from it, so once per frame is
  // enough. It must follow the switch above, because the uniforms go to the current program.
  if (v.frame != _frame_no) {
    v.frame = _frame_no;
    set_frame_uniforms(v.prog);
  }
  return &v.prog;
}

void MeshPass::begin(const FrameState& f, GLuint shadow_map, const LightTextures& lights, const SkyProbe* sky) {
  // Only the address is kept: the frame state must outlive the draws that follow.
  _frame = &f;
  // From here on a non-null _sky means that the probe is ready and the frame wants its light;
  // use() and set_frame_uniforms() test nothing else.
  _sky = sky && sky->ready() && f.lighting.sky_light ? sky : nullptr;
  ++_frame_no;
  // Other code may have changed the GL program since the last frame, so the first use() has to
  // bind again.
  _current = nullptr;
  _gl->glActiveTexture(GL_TEXTURE1);
  _gl->glBindTexture(GL_TEXTURE_2D, shadow_map);
  lights.bind();
  if (_sky) _sky->bind(5, 6);
}

void MeshPass::set_frame_uniforms(GLProgram& p) {
  const FrameState& f = *_frame;
  const FrameLighting& l = f.lighting;
  const ShadowCascades& s = f.shadows;
  _gl->glUniformMatrix4fv(p.uniform("u_view_proj"), 1, GL_FALSE, glm::value_ptr(f.view.view_proj));
  _gl->glUniformMatrix4fv(p.uniform("u_view"), 1, GL_FALSE, glm::value_ptr(f.view.view));
  _gl->glUniform1f(p.uniform("u_normal_offset"), 0.0f);
  _gl->glUniform3fv(p.uniform("u_cam_pos"), 1, glm::value_ptr(f.view.position));
  _gl->glUniform3fv(p.uniform("u_ambient"), 1, glm::value_ptr(l.ambient));
  set_tone_and_fog(p, l);
  _gl->glUniform1i(p.uniform("u_dir_count"), l.dir_count);
  // The arrays are sent from their first element as dir_count consecutive entries; with no
  // directional light there is nothing to send.
  if (l.dir_count > 0) {
    _gl->glUniform3fv(p.uniform("u_dir_dir"), l.dir_count, glm::value_ptr(l.dir_to_light[0]));
    _gl->glUniform3fv(p.uniform("u_dir_color"), l.dir_count, glm::value_ptr(l.dir_color[0]));
    _gl->glUniform1fv(p.uniform("u_dir_spec"), l.dir_count, l.dir_specular);
  }
  _gl->glUniform1i(p.uniform("u_shadow_on"), s.on);
  // These numbers must match the units bound in begin() and LightTextures::bind(). GL refuses to
  // draw when active samplers of different types share a unit, so each has its own.
  _gl->glUniform1i(p.uniform("u_albedo_tex"), 0);
  _gl->glUniform1i(p.uniform("u_shadow_map"), 1);
  _gl->glUniform1i(p.uniform("u_light_data"), 2);
  _gl->glUniform1i(p.uniform("u_tile_data"), 3);
  _gl->glUniform1i(p.uniform("u_light_index"), 4);
  if (_sky) {
    _gl->glUniform1i(p.uniform("u_sky_radiance"), 5);
    _gl->glUniform1i(p.uniform("u_sky_irradiance"), 6);
    _gl->glUniform1f(p.uniform("u_sky_levels"), _sky->max_level());
    _gl->glUniform1f(p.uniform("u_sky_share"), l.sky_ambient_share);
    _gl->glUniform1f(p.uniform("u_sky_energy"), l.sky_ambient_energy);
  }
  if (s.on) {
    _gl->glUniformMatrix4fv(p.uniform("u_shadow_mat"), s.count, GL_FALSE, glm::value_ptr(s.matrix[0]));
    _gl->glUniform4fv(p.uniform("u_shadow_rect"), s.count, glm::value_ptr(s.rect[0]));
    _gl->glUniform4f(p.uniform("u_splits"), s.splits[0], s.splits[1], s.splits[2], s.splits[3]);
    _gl->glUniform1i(p.uniform("u_cascades"), s.count);
    _gl->glUniform1f(p.uniform("u_shadow_opacity"), s.opacity);
    _gl->glUniform1f(p.uniform("u_shadow_blur"), s.blur);
    _gl->glUniform1fv(p.uniform("u_shadow_bias"), s.count, s.bias);
    _gl->glUniform1fv(p.uniform("u_shadow_normal"), s.count, s.normal_bias);
    _gl->glUniform1f(p.uniform("u_shadow_max"), s.max_distance);
    // The size of one atlas texel in texture coordinates.
    const float texel = 1.0f / float(ShadowCascades::ATLAS_SIZE);
    _gl->glUniform2f(p.uniform("u_shadow_texel"), texel, texel);
  }
  // The shader needs the same tile size, grid and row width that TileLightList::build() used, or
  // it would look up the wrong tile's lights.
  _gl->glUniform1i(p.uniform("u_tile_size"), TileLightList::TILE);
  _gl->glUniform1i(p.uniform("u_tiles_x"), f.lights.tiles_x());
  _gl->glUniform1i(p.uniform("u_tiles_y"), f.lights.tiles_y());
  _gl->glUniform1i(p.uniform("u_index_width"), TileLightList::INDEX_WIDTH);
}

bool MeshPass::apply(const SurfaceLook& m, GpuResources& res) {
  // The lookup comes first because its result picks the variant: without a texture, even a
  // triplanar look takes NoTexture.
  const GLuint tex = res.texture(m.albedo_texture, m.filter);
  GLProgram* prog = use(tex == 0 ? NoTexture : m.triplanar ? Triplanar : UvTexture, m.vertex_color);
  // Leaves before any surface state is touched; the caller must skip the draw.
  if (!prog) return false;
  GLProgram& p = *prog;
  _gl->glUniform1i(p.uniform("u_unshaded"), m.unshaded);
  _gl->glUniform1f(p.uniform("u_roughness"), m.roughness);
  _gl->glUniform1f(p.uniform("u_metallic"), m.metallic);
  _gl->glUniform1f(p.uniform("u_specular"), m.specular);
  _gl->glUniform1i(p.uniform("u_spec_on"), m.specular_on);
  _gl->glUniform3fv(p.uniform("u_emission"), 1, glm::value_ptr(m.emission));
  _gl->glActiveTexture(GL_TEXTURE0);
  _gl->glBindTexture(GL_TEXTURE_2D, tex);
  _gl->glUniform1i(p.uniform("u_use_tex"), tex != 0);
  // 0 is off, 1 is triplanar without the world flag, 2 is triplanar with it.
  _gl->glUniform1i(p.uniform("u_triplanar"), m.triplanar ? (m.world_triplanar ? 2 : 1) : 0);
  _gl->glUniform1f(p.uniform("u_sharpness"), m.sharpness);
  _gl->glUniform3fv(p.uniform("u_uv_offset"), 1, glm::value_ptr(m.uv_offset));
  _gl->glUniform1i(p.uniform("u_vertex_color"), m.vertex_color);
  _gl->glUniform1f(p.uniform("u_alpha_scale"), 1.0f);
  _gl->glUniform1i(p.uniform("u_double_sided"), m.cull == StandardMaterial::CullMode::Disabled);
  // Culling, blending and depth state are each set in both directions, because the previous
  // surface's settings would otherwise carry over. The blend function itself is not set here.
  switch (m.cull) {
    case StandardMaterial::CullMode::Back:
      _gl->glEnable(GL_CULL_FACE);
      _gl->glCullFace(GL_BACK);
      break;
    case StandardMaterial::CullMode::Front:
      _gl->glEnable(GL_CULL_FACE);
      _gl->glCullFace(GL_FRONT);
      break;
    case StandardMaterial::CullMode::Disabled: _gl->glDisable(GL_CULL_FACE); break;
  }
  if (m.transparent) _gl->glEnable(GL_BLEND);
  else _gl->glDisable(GL_BLEND);
  if (m.no_depth_test) _gl->glDisable(GL_DEPTH_TEST);
  else _gl->glEnable(GL_DEPTH_TEST);
  _gl->glDepthMask(m.writes_depth() ? GL_TRUE : GL_FALSE);
  return true;
}

// Shares the UvTexture variant with meshes, whose uniform values persist in the program.
// Roughness, emission, UV offset and the rest are therefore written out even where they are zero.
// ld.texture must be filled in before this call.
bool MeshPass::apply_label(const LabelDraw& ld, bool overlay) {
  GLProgram* prog = use(UvTexture, false);
  if (!prog) return false;
  GLProgram& p = *prog;
  _gl->glUniform1i(p.uniform("u_unshaded"), !ld.shaded);
  _gl->glUniform1f(p.uniform("u_roughness"), 1.0f);
  _gl->glUniform1f(p.uniform("u_metallic"), 0.0f);
  _gl->glUniform1f(p.uniform("u_specular"), 0.0f);
  _gl->glUniform1i(p.uniform("u_spec_on"), 0);
  _gl->glUniform3f(p.uniform("u_emission"), 0, 0, 0);
  _gl->glActiveTexture(GL_TEXTURE0);
  _gl->glBindTexture(GL_TEXTURE_2D, ld.texture);
  _gl->glUniform1i(p.uniform("u_use_tex"), 1);
  _gl->glUniform1i(p.uniform("u_triplanar"), 0);
  _gl->glUniform3f(p.uniform("u_uv_offset"), 0, 0, 0);
  _gl->glUniform1i(p.uniform("u_vertex_color"), 0);
  _gl->glUniform1f(p.uniform("u_alpha_scale"), 1.0f);
  _gl->glUniform1i(p.uniform("u_double_sided"), ld.double_sided);
  if (ld.double_sided) {
    _gl->glDisable(GL_CULL_FACE);
  } else {
    _gl->glEnable(GL_CULL_FACE);
    _gl->glCullFace(GL_BACK);
  }
  _gl->glEnable(GL_BLEND);
  if (overlay) _gl->glDisable(GL_DEPTH_TEST);
  else _gl->glEnable(GL_DEPTH_TEST);
  // Labels test depth unless they are overlays but don't write it, so the clear parts of a quad
  // can't hide what is drawn later. The mask stays off until something sets it again, and it also
  // affects depth clears.
  _gl->glDepthMask(GL_FALSE);
  return true;
}

// Adds to draw_calls without resetting it. Expects the camera lists to be compacted and their
// instance buffers uploaded.
void MeshPass::draw_opaque(InstanceBatches& batches, GpuResources& res, int& draw_calls) {
  for (int bi : batches.opaque_order()) {
    Batch& b = batches.batches()[size_t(bi)];
    const InstanceList& l = b.lists[0];
    // Skips batches with nothing in view before any surface lookup or state change.
    if (l.count == 0) continue;
    const GpuResources::Surface* s = res.surface(b.mesh, b.surface);
    if (!s || !apply(b.look, res)) continue;
    // The vertex array is bound before the instance buffer because GL records attribute sources in
    // whichever vertex array is current.
    _gl->glBindVertexArray(s->vao);
    res.bind_instances(l.buffer, 0);
    res.draw(*s, l.count);
    ++draw_calls;
  }
}

}  // namespace engine
