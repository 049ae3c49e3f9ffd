#pragma once

#include "engine/math/math.h"

#include <QString>
#include <memory>

class QOpenGLExtraFunctions;

namespace engine {

class RenderScene;
struct CameraRecord;

// Draws a RenderScene with OpenGL 3.3 core into the bound framebuffer:
// a cascaded shadow map for the sun, opaque instanced batches (one per mesh
// surface and material look), the sky, sorted transparency and an overlay
// pass without depth test. It reads the scene's records only. All GL calls
// happen with the caller's context current. One renderer per context.
class GLRenderer {
public:
  struct Stats {
    int draw_calls = 0;
    int objects = 0;     // instances and labels drawn in the main pass
    int culled = 0;      // instances left out by the frustum or visibility range
    int batches = 0;     // live instanced batches
    int lights = 0;      // omni and spot lights in view
    int sky_programs = 0;  // programs held for shader-material skies
    int sky_map_updates = 0;  // times the sky's light maps were made
    double prepare_ms = 0.0;  // CPU time of the last prepare()
  };

  GLRenderer();
  ~GLRenderer();
  GLRenderer(const GLRenderer&) = delete;
  GLRenderer& operator=(const GLRenderer&) = delete;

  // Compiles the built-in shaders. False (and one console line) when the
  // context cannot run them.
  bool initialize(QOpenGLExtraFunctions* gl);
  bool is_initialized() const;
  // Frees every GL object (the context must be current).
  void release();

  // CPU side of a frame: syncs the scene, culls, batches and uploads instance
  // data and light lists. Draws through the scene's current camera when
  // camera is null.
  void prepare(RenderScene* scene, const CameraRecord* camera, int width, int height);
  // GL side: draws what prepare() gathered into framebuffer fbo.
  void draw(unsigned fbo);
  void render(RenderScene* scene, const CameraRecord* camera, unsigned fbo, int width, int height) {
    prepare(scene, camera, width, height);
    draw(fbo);
  }

  const Stats& stats() const;
  QString adapter_name() const;
  // The sky's TIME: seconds of drawing, at most a tenth of one between two frames.
  double time() const;

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace engine
