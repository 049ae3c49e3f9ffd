/*
 * Renders the sun's depth map, one atlas tile per cascade, with a depth-only framebuffer. Drawing
 * clears the whole atlas once, then goes through the opaque batches for each cascade and draws the
 * instance list made for it. The tile layout has to match the rectangles that the cascades hand
 * out for lookups. On return the atlas framebuffer and the last tile's viewport are still set, so
 * the next pass must set its own.
 */
#include "engine/render/shadow_pass.h"

#include "engine/render/gl_shaders.h"
#include "engine/render/gpu_resources.h"
#include "engine/render/instance_batches.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine {

bool ShadowPass::init(QOpenGLExtraFunctions* gl) {
  _gl = gl;
  // A failed build returns before any texture or framebuffer is made.
  if (!_prog.build(gl, gl_shaders::MESH_VERT, gl_shaders::SHADOW_FRAG, "shadow")) return false;
  const int size = ShadowCascades::ATLAS_SIZE;
  gl->glGenTextures(1, &_atlas);
  gl->glBindTexture(GL_TEXTURE_2D, _atlas);
  gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Lookups return the result of a depth comparison, not the depth itself, and linear filtering
  // can then blend neighbouring results.
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  gl->glGenFramebuffers(1, &_fbo);
  gl->glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _atlas, 0);
  // There is no colour attachment, so colour drawing and reading are both turned off.
  gl->glDrawBuffers(0, nullptr);
  gl->glReadBuffer(GL_NONE);
  gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void ShadowPass::release() {
  _prog.release();
  // Without a context no texture or framebuffer was made, so there is nothing to delete.
  if (!_gl) return;
  if (_atlas) _gl->glDeleteTextures(1, &_atlas);
  if (_fbo) _gl->glDeleteFramebuffers(1, &_fbo);
  _atlas = 0;
  _fbo = 0;
}

void ShadowPass::draw(const ShadowCascades& shadows, const mat4& camera_view, InstanceBatches& batches, GpuResources& res,
                      int& draw_calls) {
  // Leaves the GL state untouched when shadows are off.
  if (!shadows.on) return;
  const int size = ShadowCascades::ATLAS_SIZE;
  _gl->glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  _gl->glViewport(0, 0, size, size);
  // The depth clear below obeys this mask, so it must be on first; a pass that left it off would
  // keep old depths in the atlas.
  _gl->glDepthMask(GL_TRUE);
  _gl->glEnable(GL_DEPTH_TEST);
  _gl->glDepthFunc(GL_LESS);
  _gl->glClear(GL_DEPTH_BUFFER_BIT);
  // Both sides of a surface cast, so open or single-sided meshes still give a shadow.
  _gl->glDisable(GL_CULL_FACE);
  _gl->glDisable(GL_BLEND);
  _prog.use();
  _gl->glUniform1f(_prog.uniform("u_normal_offset"), 0.0f);
  // This is the camera's view, not the light's; the light's matrix goes into u_view_proj for each
  // cascade.
  _gl->glUniformMatrix4fv(_prog.uniform("u_view"), 1, GL_FALSE, glm::value_ptr(camera_view));
  _gl->glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths away from the light, more so on steep slopes, which reduces
  // self-shadowing.
  _gl->glPolygonOffset(1.5f, 2.0f);
  const int tile = size / 2;
  for (int c = 0; c < shadows.count; ++c) {
    // Cascade 3 lands at (1024, 1024), the same quarter as its rect of (0.5, 0.5, 0.5, 0.5).
    _gl->glViewport((c % 2) * tile, (c / 2) * tile, tile, tile);
    _gl->glUniformMatrix4fv(_prog.uniform("u_view_proj"), 1, GL_FALSE, glm::value_ptr(shadows.matrix[c]));
    for (int bi : batches.opaque_order()) {
      Batch& b = batches.batches()[size_t(bi)];
      // Lists from index 1 on hold the casters of each cascade, so cascade 0 reads list 1.
      const InstanceList& l = b.lists[1 + c];
      if (l.count == 0) continue;
      const GpuResources::Surface* s = res.surface(b.mesh, b.surface);
      // Lines, points and other modes cast no shadow.
      if (!s || s->mode != GL_TRIANGLES) continue;
      _gl->glBindVertexArray(s->vao);
      res.bind_instances(l.buffer, 0);
      res.draw(*s, l.count);
      ++draw_calls;
    }
  }
  _gl->glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace engine
