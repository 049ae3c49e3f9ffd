#pragma once

#include "engine/render/frame_lighting.h"
#include "engine/render/gl_program.h"

#include <QOpenGLExtraFunctions>
#include <functional>

namespace engine {

class SkyPass;

// The sky's light for surfaces: the sky drawn into a cube map, a radiance
// cube whose levels are blurred for rising roughness, and a small irradiance
// cube for the diffuse ambient light. Made again only when a new sky comes or
// its radiance revision moves, never per frame.
class SkyProbe {
public:
  static constexpr int LEVELS = 5;  // radiance levels, roughness 0, 0.25 .. 1
  static constexpr int IRRADIANCE_SIZE = 8;
  static constexpr int IRRADIANCE_SOURCE = 8;  // side of the mip level it sums

  void init(QOpenGLExtraFunctions* gl);
  void release();
  // Makes the maps again when the frame's sky asks for it (the current draw
  // framebuffer and viewport are left changed). True when the maps serve the frame.
  bool update(const FrameLighting& l, SkyPass& sky, float time);
  bool ready() const { return _ready; }
  // Binds the radiance and irradiance cubes to the two texture units.
  void bind(int radiance_unit, int irradiance_unit) const;
  // The highest radiance level (roughness 1).
  float max_level() const { return float(LEVELS - 1); }
  // How many times the maps have been made (for tests and benchmarks).
  int updates() const { return _updates; }

private:
  bool make(const FrameLighting& l, SkyPass& sky, float time);
  void allocate(int size);
  void draw_faces(GLuint texture, int level, int side, GLProgram* prog, const std::function<bool(int)>& per_face);

  QOpenGLExtraFunctions* _gl = nullptr;
  GLuint _fbo = 0, _copy_fbo = 0, _vao = 0;
  GLuint _env = 0, _radiance = 0, _irradiance = 0;
  GLProgram _prefilter, _irradiance_prog;
  bool _programs_failed = false;
  int _size = 0;
  quint64 _sky_id = 0, _revision = 0;
  bool _ready = false;
  int _updates = 0;
};

}  // namespace engine
