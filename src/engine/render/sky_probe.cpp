/*
 * Turns the current sky into cube maps that light surfaces. An update first compares the sky's id,
 * revision and size with those of the last attempt, and returns the earlier result when they
 * match. Otherwise it builds the filter programs if needed, reallocates the cubes on a size change
 * and renders in a fixed order: sky faces, their mip chain, the radiance levels, then the
 * irradiance. Each later step reads the environment cube made by the first ones, so the order
 * cannot change.
 */
#include "engine/render/sky_probe.h"

#include "engine/render/gl_shaders.h"
#include "engine/render/sky_pass.h"

#include <glm/gtc/type_ptr.hpp>
#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The direction of a face's texel at (x, y) in -1..1 is forward + x * right +
// y * up, in the order and orientation GL gives cube faces.
struct Face {
  vec3 forward, right, up;
};
// The rows run +x, -x, +y, -y, +z, -z, because the index is added to
// GL_TEXTURE_CUBE_MAP_POSITIVE_X to choose the face.
constexpr Face FACES[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
};

// Rounds down: 256 gives 8, 100 gives 6, and 1 or less gives 0.
int log2_int(int v) {
  int n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

}  // namespace

void SkyProbe::init(QOpenGLExtraFunctions* gl) {
  _gl = gl;
  gl->glGenFramebuffers(1, &_fbo);
  gl->glGenFramebuffers(1, &_copy_fbo);
  gl->glGenVertexArrays(1, &_vao);
  // Blurred levels would show their face edges otherwise.
  gl->glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
}

void SkyProbe::release() {
  if (!_gl) return;
  for (GLuint* t : {&_env, &_radiance, &_irradiance}) {
    if (*t) _gl->glDeleteTextures(1, t);
    *t = 0;
  }
  if (_fbo) _gl->glDeleteFramebuffers(1, &_fbo);
  if (_copy_fbo) _gl->glDeleteFramebuffers(1, &_copy_fbo);
  _copy_fbo = 0;
  if (_vao) _gl->glDeleteVertexArrays(1, &_vao);
  _fbo = _vao = 0;
  _prefilter.release();
  _irradiance_prog.release();
  // Clearing this and the sky's key lets a later init and update start afresh, with another try at
  // the programs.
  _programs_failed = false;
  _size = 0;
  _sky_id = _revision = 0;
  _ready = false;
}

void SkyProbe::allocate(int size) {
  for (GLuint* t : {&_env, &_radiance, &_irradiance}) {
    if (*t) _gl->glDeleteTextures(1, t);
    *t = 0;
  }
  _size = size;
  // Makes a half-float cube with the given number of levels, each half the side of the one before
  // and never below 1.
  auto cube = [&](int side, int levels) {
    GLuint t = 0;
    _gl->glGenTextures(1, &t);
    _gl->glBindTexture(GL_TEXTURE_CUBE_MAP, t);
    for (int lv = 0; lv < levels; ++lv) {
      const int s = std::max(side >> lv, 1);
      for (int f = 0; f < 6; ++f)
        _gl->glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, lv, GL_RGBA16F, s, s, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    }
    // A mipmapped filter is used only where there are further levels to read.
    _gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    _gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    _gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    _gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    _gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    _gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
    // GL would otherwise expect a chain down to 1x1, and a cube with fewer levels would count as
    // incomplete.
    _gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, levels - 1);
    return t;
  };
  // The environment needs the full chain for the blurred reads: a side of 256 gives 9 levels.
  _env = cube(size, log2_int(size) + 1);
  _radiance = cube(size, LEVELS);
  _irradiance = cube(IRRADIANCE_SIZE, 1);
}

// Attaches each face in turn to the bound framebuffer and lets the callback draw it. A given
// program must be in use already, since its face vectors are set here. The callback returning
// false stops the remaining faces.
void SkyProbe::draw_faces(GLuint texture, int level, int side, GLProgram* prog,
                          const std::function<bool(int)>& per_face) {
  _gl->glViewport(0, 0, side, side);
  for (int f = 0; f < 6; ++f) {
    _gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, texture, level);
    if (prog) {
      _gl->glUniform3fv(prog->uniform("u_face_fwd"), 1, glm::value_ptr(FACES[f].forward));
      _gl->glUniform3fv(prog->uniform("u_face_right"), 1, glm::value_ptr(FACES[f].right));
      _gl->glUniform3fv(prog->uniform("u_face_up"), 1, glm::value_ptr(FACES[f].up));
    }
    if (!per_face(f)) return;
  }
}

bool SkyProbe::make(const FrameLighting& l, SkyPass& sky, float time) {
  _gl->glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  _gl->glDisable(GL_BLEND);
  _gl->glDisable(GL_DEPTH_TEST);
  _gl->glDisable(GL_CULL_FACE);
  _gl->glDepthMask(GL_FALSE);
  _gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // The sky itself, then its mip chain for the blurred reads below.
  bool drawn = true;
  // No program is passed, because draw_capture sets the face vectors on the sky's own program.
  draw_faces(_env, 0, _size, nullptr, [&](int f) {
    drawn = sky.draw_capture(l, FACES[f].forward, FACES[f].right, FACES[f].up, time);
    return drawn;
  });
  if (!drawn) return false;
  if (_gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  _gl->glActiveTexture(GL_TEXTURE0);
  // The environment stays on unit 0 for both filter programs, which read it through u_env.
  _gl->glBindTexture(GL_TEXTURE_CUBE_MAP, _env);
  _gl->glGenerateMipmap(GL_TEXTURE_CUBE_MAP);

  _gl->glBindVertexArray(_vao);
  _prefilter.use();
  _gl->glUniform1i(_prefilter.uniform("u_env"), 0);
  _gl->glUniform1f(_prefilter.uniform("u_env_size"), float(_size));
  // Level 0 is the sky itself, copied face by face.
  _gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _copy_fbo);
  // _fbo is still bound for reading from the bind at the top, and only the draw side was switched
  // to _copy_fbo. A blit needs both at once.
  for (int f = 0; f < 6; ++f) {
    _gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, _env, 0);
    _gl->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, _radiance, 0);
    _gl->glBlitFramebuffer(0, 0, _size, _size, 0, 0, _size, _size, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Puts both sides back on _fbo, so that draw_faces attaches to the framebuffer being drawn to.
  _gl->glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  for (int lv = 1; lv < LEVELS; ++lv) {
    // Levels 1 to 4 get roughness 0.25, 0.5, 0.75 and 1.
    _gl->glUniform1f(_prefilter.uniform("u_roughness"), float(lv) / float(LEVELS - 1));
    draw_faces(_radiance, lv, std::max(_size >> lv, 1), &_prefilter, [&](int) {
      _gl->glDrawArrays(GL_TRIANGLES, 0, 3);
      return true;
    });
  }

  // Picks the level whose side is IRRADIANCE_SOURCE: for 256 that is 8 - 3 = 5, and 256 >> 5 is 8.
  // A sky smaller than that is read at level 0 in its own size.
  const int src_level = std::max(log2_int(_size) - log2_int(IRRADIANCE_SOURCE), 0);
  _irradiance_prog.use();
  _gl->glUniform1i(_irradiance_prog.uniform("u_env"), 0);
  _gl->glUniform1f(_irradiance_prog.uniform("u_src_level"), float(src_level));
  _gl->glUniform1i(_irradiance_prog.uniform("u_src_size"), std::max(_size >> src_level, 1));
  draw_faces(_irradiance, 0, IRRADIANCE_SIZE, &_irradiance_prog, [&](int) {
    _gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    return true;
  });
  _gl->glBindVertexArray(0);
  return true;
}

bool SkyProbe::update(const FrameLighting& l, SkyPass& sky, float time) {
  // The maps and their key are left alone here, so turning the sky light back on with the same sky
  // costs no rebuild.
  if (!_gl || !l.sky_light || !l.sky) return false;
  const quint64 id = l.sky->id();
  // A failed attempt is remembered too, as _ready is then false.
  if (id == _sky_id && l.sky_revision == _revision && l.sky_size == _size) return _ready;
  // Filter programs that failed to build are not tried again until release.
  if (_programs_failed) return false;
  if (!_prefilter.ok() || !_irradiance_prog.ok()) {
    _programs_failed = !_prefilter.build(_gl, gl_shaders::SKY_VERT, gl_shaders::SKY_PREFILTER_FRAG, "sky radiance") ||
                       !_irradiance_prog.build(_gl, gl_shaders::SKY_VERT, gl_shaders::SKY_IRRADIANCE_FRAG, "sky irradiance");
    if (_programs_failed) return false;
  }
  // A sky whose program does not build is not tried again until it changes.
  _sky_id = id;
  _revision = l.sky_revision;
  // The cubes are reused while the size stays the same, and their contents are overwritten.
  if (_size != l.sky_size) allocate(l.sky_size);
  _ready = make(l, sky, time);
  // Counts only successful builds.
  if (_ready) ++_updates;
  return _ready;
}

void SkyProbe::bind(int radiance_unit, int irradiance_unit) const {
  _gl->glActiveTexture(GL_TEXTURE0 + radiance_unit);
  _gl->glBindTexture(GL_TEXTURE_CUBE_MAP, _radiance);
  _gl->glActiveTexture(GL_TEXTURE0 + irradiance_unit);
  _gl->glBindTexture(GL_TEXTURE_CUBE_MAP, _irradiance);
  // Leaves unit 0 active, so later texture binds do not replace these cubes' units by accident.
  _gl->glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine
