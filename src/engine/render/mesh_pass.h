#pragma once

#include "engine/render/frame_state.h"
#include "engine/render/gl_program.h"
#include "engine/render/surface_look.h"

#include <QOpenGLExtraFunctions>

namespace engine {

class GpuResources;
class InstanceBatches;
class LightTextures;
class SkyProbe;
struct LabelDraw;

// Tone mapping and fog uniforms, which the mesh and sky programs share.
void set_tone_and_fog(GLProgram& p, const FrameLighting& l);

// The forward-shaded mesh programs: frame uniforms, the GL state of a surface
// look or a label, and the opaque batches drawn with them. There is one
// program per feature set a surface can need (albedo texture and how it is
// mapped, sun shadows, vertex colours), built when first used; each gets the
// frame's uniforms when it is first used in a frame.
class MeshPass {
public:
  bool init(QOpenGLExtraFunctions* gl);
  void release();

  // Takes the frame (it must outlive the frame's draws) and the shadow map
  // (unit 1), light textures (units 2..4) and, when ready, the sky's maps
  // (units 5 and 6) to bind.
  void begin(const FrameState& f, GLuint shadow_map, const LightTextures& lights, const SkyProbe* sky = nullptr);
  // False when the program for it cannot be built (nothing is to be drawn then).
  bool apply(const SurfaceLook& look, GpuResources& res);
  bool apply_label(const LabelDraw& label, bool overlay);
  void draw_opaque(InstanceBatches& batches, GpuResources& res, int& draw_calls);

private:
  enum Albedo { NoTexture, UvTexture, Triplanar };
  struct Variant {
    GLProgram prog;
    bool failed = false;
    quint64 frame = 0;  // the frame whose uniforms it holds
  };
  // Null when the variant does not build.
  GLProgram* use(Albedo albedo, bool vertex_color);
  void set_frame_uniforms(GLProgram& p);

  QOpenGLExtraFunctions* _gl = nullptr;
  Variant _variants[2][3][2][2][2];  // [shadows][albedo][vertex colour][omni and spot lights][sky light]
  GLProgram* _current = nullptr;
  const FrameState* _frame = nullptr;
  const SkyProbe* _sky = nullptr;  // null: the frame has no sky maps
  quint64 _frame_no = 0;
};

}  // namespace engine
