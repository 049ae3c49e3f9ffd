/*
 * Draws a sky with a single triangle that has no vertex data, either behind the scene or into a
 * cube face for the light probe. Both paths pick a program by the kind of material, make it
 * current, set the uniforms of their own mode and then share the remaining ones. Programs for
 * shader materials are cached by material id and hold only a weak reference, so the cache does not
 * keep a material alive. Entries whose material has gone are dropped when the sky changes or on
 * request.
 */
#include "engine/render/sky_pass.h"

#include "engine/render/gl_shaders.h"
#include "engine/render/mesh_pass.h"
#include "engine/scene/procedural_sky_material.h"
#include "engine/scene/shader_material.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine {

namespace {
// The sky code sits between head and main, so it can use what comes before it and main can call
// it.
QByteArray sky_fragment(const QByteArray& sky_code) {
  return QByteArray(gl_shaders::COMMON) + gl_shaders::SKY_FRAG_HEAD + sky_code + gl_shaders::SKY_FRAG_MAIN;
}
}  // namespace

void SkyPass::init(QOpenGLExtraFunctions* gl) {
  _gl = gl;
  _procedural.build(gl, gl_shaders::SKY_VERT, sky_fragment(gl_shaders::PROCEDURAL_SKY), "sky");
  // A core profile context refuses to draw without a bound vertex array, even when no attributes
  // are read.
  gl->glGenVertexArrays(1, &_empty_vao);
}

void SkyPass::release() {
  for (auto& [id, p] : _shaders) p.prog.release();
  _shaders.clear();
  _last_sky = 0;
  _procedural.release();
  if (_gl && _empty_vao) _gl->glDeleteVertexArrays(1, &_empty_vao);
  _empty_vao = 0;
}

GLProgram* SkyPass::program_for(const MaterialPtr& m) {
  if (m->kind() == Material::Kind::ProceduralSky) return _procedural.ok() ? &_procedural : nullptr;
  if (m->kind() != Material::Kind::Shader) return nullptr;
  const auto& sm = static_cast<const ShaderMaterial&>(*m);
  // Adds an empty entry on first use; the revision test below then decides whether to build.
  ShaderProgram& p = _shaders[sm.id()];
  p.src = m;
  // The revision is stored before the build, so broken code is compiled once and not again in each
  // frame. A new revision clears the failure if it builds.
  if (p.code_rev != sm.code_revision()) {
    p.code_rev = sm.code_revision();
    p.failed = !p.prog.build(_gl, gl_shaders::SKY_VERT, sky_fragment(sm.code().toUtf8()), "sky");
  }
  return p.failed ? nullptr : &p.prog;
}

// The program must already be in use, because these uniform calls act on the current one.
void SkyPass::set_sky_uniforms(GLProgram& p, const Material& mat, const FrameLighting& l, float time) {
  _gl->glUniform1f(p.uniform("u_fog_sky"), l.fog_sky);
  _gl->glUniform1f(p.uniform("TIME"), time);
  set_tone_and_fog(p, l);
  if (mat.kind() == Material::Kind::Shader) {
    const QVariantMap& params = static_cast<const ShaderMaterial&>(mat).shader_parameters();
    for (auto it = params.begin(); it != params.end(); ++it) p.set_parameter(it.key(), it.value());
  } else {
    // The cast holds because program_for gives no program for kinds other than shader and
    // procedural.
    const auto& m = static_cast<const ProceduralSkyMaterial&>(mat);
    auto c3 = [&](const char* n, const Color& c) { _gl->glUniform3f(p.uniform(n), c.r, c.g, c.b); };
    c3("sky_top_color", m.sky_top_color());
    c3("sky_horizon_color", m.sky_horizon_color());
    c3("ground_bottom_color", m.ground_bottom_color());
    c3("ground_horizon_color", m.ground_horizon_color());
    _gl->glUniform1f(p.uniform("sky_curve"), m.sky_curve());
    _gl->glUniform1f(p.uniform("ground_curve"), m.ground_curve());
    _gl->glUniform1f(p.uniform("sun_angle_max"), m.sun_angle_max());
    _gl->glUniform1f(p.uniform("sun_curve"), m.sun_curve());
    _gl->glUniform1f(p.uniform("sun_on"), l.sun_present ? 1.0f : 0.0f);
    _gl->glUniform3fv(p.uniform("sun_dir"), 1, glm::value_ptr(l.sun_to_light));
    _gl->glUniform3fv(p.uniform("sun_color"), 1, glm::value_ptr(l.sun_color));
  }
}

void SkyPass::draw(const FrameState& f, float time, int& draw_calls) {
  const MaterialPtr& mat = f.lighting.sky;
  // Zero stands for no sky, so removing the sky also counts as a change and triggers the clean-up.
  const quint64 sky_id = mat ? mat->id() : 0;
  if (sky_id != _last_sky) {
    // A sky swapped out is often dropped with it.
    _last_sky = sky_id;
    collect_garbage();
  }
  if (!mat) return;
  GLProgram* p = program_for(mat);
  if (!p) return;
  p->use();
  // Uniform values persist in a program, and draw_capture sets this to 1 on the same one, so it
  // must be set back here.
  _gl->glUniform1i(p->uniform("u_capture"), 0);
  const mat4 inv = glm::inverse(f.view.view_proj);
  _gl->glUniformMatrix4fv(p->uniform("u_inv_view_proj"), 1, GL_FALSE, glm::value_ptr(inv));
  _gl->glUniform3fv(p->uniform("u_cam_pos"), 1, glm::value_ptr(f.view.position));
  set_sky_uniforms(*p, *mat, f.lighting, time);
  _gl->glDisable(GL_CULL_FACE);
  _gl->glDisable(GL_BLEND);
  _gl->glEnable(GL_DEPTH_TEST);
  // Less-or-equal lets fragments at exactly the cleared far depth pass, which GL_LESS would
  // reject.
  _gl->glDepthFunc(GL_LEQUAL);
  _gl->glDepthMask(GL_FALSE);
  _gl->glBindVertexArray(_empty_vao);
  _gl->glDrawArrays(GL_TRIANGLES, 0, 3);
  ++draw_calls;
  // Only the depth function is put back. Depth writes stay off, so a later pass that needs them
  // must turn them on.
  _gl->glDepthFunc(GL_LESS);
}

// Takes the view from the three face vectors instead of the camera. The caller binds the target
// and sets the viewport, and this draw is not added to the frame's count.
bool SkyPass::draw_capture(const FrameLighting& l, const vec3& forward, const vec3& right, const vec3& up, float time) {
  if (!l.sky) return false;
  GLProgram* p = program_for(l.sky);
  if (!p) return false;
  p->use();
  _gl->glUniform1i(p->uniform("u_capture"), 1);
  _gl->glUniform3fv(p->uniform("u_face_fwd"), 1, glm::value_ptr(forward));
  _gl->glUniform3fv(p->uniform("u_face_right"), 1, glm::value_ptr(right));
  _gl->glUniform3fv(p->uniform("u_face_up"), 1, glm::value_ptr(up));
  set_sky_uniforms(*p, *l.sky, l, time);
  _gl->glDisable(GL_CULL_FACE);
  _gl->glDisable(GL_BLEND);
  // The target is a cube face, so no scene depth may hide part of the sky.
  _gl->glDisable(GL_DEPTH_TEST);
  _gl->glDepthMask(GL_FALSE);
  _gl->glBindVertexArray(_empty_vao);
  _gl->glDrawArrays(GL_TRIANGLES, 0, 3);
  return true;
}

void SkyPass::collect_garbage() {
  for (auto it = _shaders.begin(); it != _shaders.end();) {
    if (it->second.src.expired()) {
      // The GL program is released before the entry that owns it is erased.
      it->second.prog.release();
      it = _shaders.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
