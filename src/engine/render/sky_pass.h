#pragma once

#include "engine/render/frame_state.h"
#include "engine/render/gl_program.h"

#include <QOpenGLExtraFunctions>
#include <memory>
#include <unordered_map>

namespace engine {

class Material;
using MaterialPtr = std::shared_ptr<Material>;

// Fills the background where nothing was drawn with the environment's sky:
// the gradient sky material, or a shader material's sky() compiled into a
// program of its own (again when its code changes; a broken one draws no sky).
class SkyPass {
public:
  void init(QOpenGLExtraFunctions* gl);
  void release();
  // `time`: seconds for the shader's TIME.
  void draw(const FrameState& f, float time, int& draw_calls);
  // Draws the sky's linear light (no tone mapping, no fog) over the bound
  // target, looking along `face` (forward + x * right + y * up for the
  // target's x and y from -1 to 1). False when the sky has no program.
  bool draw_capture(const FrameLighting& l, const vec3& forward, const vec3& right, const vec3& up, float time);
  // Frees the programs of shader materials nobody holds any more (also done
  // whenever the sky changes).
  void collect_garbage();
  // Programs held for shader materials.
  int shader_programs() const { return int(_shaders.size()); }

private:
  struct ShaderProgram {
    GLProgram prog;
    std::weak_ptr<const Material> src;
    quint64 code_rev = 0;
    bool failed = false;
  };
  GLProgram* program_for(const MaterialPtr& m);
  void set_sky_uniforms(GLProgram& p, const Material& mat, const FrameLighting& l, float time);

  QOpenGLExtraFunctions* _gl = nullptr;
  GLProgram _procedural;
  std::unordered_map<quint64, ShaderProgram> _shaders;  // by material id
  GLuint _empty_vao = 0;
  quint64 _last_sky = 0;  // material id
};

}  // namespace engine
