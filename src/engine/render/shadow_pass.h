#pragma once

#include "engine/render/gl_program.h"
#include "engine/render/shadow_cascades.h"

#include <QOpenGLExtraFunctions>

namespace engine {

class GpuResources;
class InstanceBatches;

// Draws the casters each cascade sees into its quarter of the depth atlas.
class ShadowPass {
public:
  bool init(QOpenGLExtraFunctions* gl);
  void release();
  GLuint atlas() const { return _atlas; }
  void draw(const ShadowCascades& shadows, const mat4& camera_view, InstanceBatches& batches, GpuResources& res,
            int& draw_calls);

private:
  QOpenGLExtraFunctions* _gl = nullptr;
  GLProgram _prog;
  GLuint _fbo = 0, _atlas = 0;
};

}  // namespace engine
