/*
 * Runs a frame in two halves that share their state through Impl. prepare syncs the scene,
 * resolves lighting and view, batches and sorts the instances and uploads their data. draw then
 * renders shadows, sky maps, opaque batches, the sky and the sorted draws from what the last
 * prepare left. Both halves make GL calls, so both need the context current.
 */
#include "engine/render/gl_renderer.h"

#include "engine/core/console.h"
#include "engine/render/draw_order.h"
#include "engine/render/frame_state.h"
#include "engine/render/gpu_resources.h"
#include "engine/render/instance_batches.h"
#include "engine/render/label_pass.h"
#include "engine/render/light_textures.h"
#include "engine/render/mesh_pass.h"
#include "engine/render/overlay_pass.h"
#include "engine/render/shadow_pass.h"
#include "engine/render/sky_probe.h"
#include "engine/render/sky_pass.h"
#include "engine/scene/environment.h"
#include "engine/scene/render_scene.h"

#include <QElapsedTimer>
#include <QOpenGLExtraFunctions>
#include <algorithm>

namespace engine {

struct GLRenderer::Impl {
  QOpenGLExtraFunctions* gl = nullptr;
  bool ok = false;
  QElapsedTimer clock;
  Stats stats;
  QString adapter;
  quint64 frame = 0;
  // The sky's clock: it runs while frames follow each other and stands while
  // the view is not drawn, so a view drawn only on change shows no jump.
  double sky_time = 0.0;
  qint64 last_draw_ms = -1;

  GpuResources res;
  MeshPass mesh;
  ShadowPass shadow;
  SkyPass sky;
  SkyProbe sky_probe;
  OverlayPass overlay;
  LightTextures light_textures;

  FrameState f;
  InstanceBatches batches;
  LabelPass labels;
  DrawOrder order;
  EnvironmentPtr env;  // held while the frame is drawn

  bool init(QOpenGLExtraFunctions* fn) {
    gl = fn;
    clock.start();
    const char* r = reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER));
    const char* v = reinterpret_cast<const char*>(gl->glGetString(GL_VENDOR));
    adapter = QString::fromLatin1(r ? r : "unknown");
    if (v) adapter = QString::fromLatin1(v) + QStringLiteral(" ") + adapter;
    if (!mesh.init(gl) || !shadow.init(gl)) return false;
    res.init(gl);
    sky.init(gl);
    sky_probe.init(gl);
    overlay.init(gl);
    light_textures.init(gl);
    // Attribute 3 is the vertex colour in MESH_VERT. A mesh that leaves its array disabled reads
    // this constant, so it multiplies by white.
    gl->glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
    return true;
  }

  void release_all() {
    if (!gl) return;
    // The instance buffers are freed through res, so this comes before res itself is released.
    for (Batch& b : batches.batches()) {
      for (InstanceList& l : b.lists) res.free_buffer(l);
    }
    batches.clear();
    res.free_buffer(order.list());
    res.release();
    mesh.release();
    shadow.release();
    sky.release();
    sky_probe.release();
    light_textures.release();
    ok = false;
  }

  void prepare(RenderScene* scene, const CameraRecord* camera, int w, int h) {
    QElapsedTimer t;
    t.start();
    ++frame;
    stats.draw_calls = 0;
    stats.objects = 0;
    stats.culled = 0;
    order.clear();
    labels.draws().clear();
    f.have_camera = false;
    // Set before the early returns, so draw still has a valid viewport to clear when there is no
    // scene or camera.
    f.view.width = std::max(w, 1);
    f.view.height = std::max(h, 1);
    if (!ok || !scene) return;
    scene->sync();
    if (!camera) camera = scene->current_camera_record();
    env = scene->environment();
    // Comes before the camera check, because draw takes its clear colour from the lighting even
    // without a camera.
    const LightRecord* sun = f.lighting.setup(env.get(), scene->light_records());
    if (!camera) {
      stats.prepare_ms = double(t.nsecsElapsed()) / 1e6;
      return;
    }
    f.have_camera = true;
    f.view = FrameView::from_camera(*camera, w, h);
    f.shadows.setup(sun, f.view);

    const auto& records = scene->mesh_records();
    batches.update(scene->id(), records, f.view, f.shadows);
    for (Batch& b : batches.batches()) {
      if (!b.alive) continue;
      const int lists = batches.lists_in_use(b);
      for (int li = 0; li < lists; ++li) res.upload(b.lists[li]);
    }
    stats.culled = batches.stats().culled;
    stats.batches = batches.stats().batches;
    stats.objects = batches.stats().objects;

    // Surfaces and labels go into the same draw list so they can interleave by depth. Sorting has
    // to wait for both, and the upload for the packed result.
    batches.collect_sorted(records, f.view, order.draws());
    labels.prepare(scene->label_records(), f.view, order.draws());
    for (LabelDraw& d : labels.draws()) d.texture = res.label_texture(d.owner, *d.image, d.image_revision, frame);
    order.sort_and_pack(batches.batches(), labels.instances());
    stats.objects += int(order.draws().size());
    res.upload(order.list());

    f.lights.build(scene->light_records(), f.view);
    stats.lights = f.lights.count();
    light_textures.upload(f.lights);
    // Every 120th frame, about two seconds at 60 frames a second, so the sweep costs little per
    // frame.
    if ((frame % 120) == 0) {
      res.collect_garbage(frame);
      sky.collect_garbage();
    }
    stats.prepare_ms = double(t.nsecsElapsed()) / 1e6;
  }

  void draw(GLuint fbo) {
    if (!ok) return;
    gl->glFrontFace(GL_CW);
    if (f.have_camera) shadow.draw(f.shadows, f.view.view, batches, res, stats.draw_calls);
    if (f.have_camera) {
      const qint64 now = clock.elapsed();
      // One step counts at most 0.1 s: a 16 ms gap adds 0.016, a 3 s pause adds 0.1. The first
      // draw only sets the mark.
      if (last_draw_ms >= 0) sky_time += std::min(double(now - last_draw_ms) / 1000.0, 0.1);
      last_draw_ms = now;
    }
    const bool sky_maps = f.have_camera && sky_probe.update(f.lighting, sky, float(sky_time));
    stats.sky_map_updates = sky_probe.updates();
    // The shadow and sky map passes render to targets of their own, so the caller's framebuffer
    // and viewport are set after them.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl->glViewport(0, 0, f.view.width, f.view.height);
    // glClear obeys the colour and depth masks; one left off by an earlier pass would keep old
    // pixels.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const vec3& clear = f.lighting.clear_color;
    gl->glClearColor(clear.r, clear.g, clear.b, 1.0f);
    gl->glDepthMask(GL_TRUE);
    gl->glClearDepthf(1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!f.have_camera) return;
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    // Straight alpha; the frame keeps alpha 1 so compositing over the window stays opaque.
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);

    const SkyProbe* sky_light = sky_maps ? &sky_probe : nullptr;
    mesh.begin(f, shadow.atlas(), light_textures, sky_light);
    mesh.draw_opaque(batches, res, stats.draw_calls);
    // The sky sits at the far plane. Drawn after the opaque surfaces, it can be rejected where
    // they cover it, and drawn before the blended ones, it is there for them to blend over.
    sky.draw(f, float(sky_time), stats.draw_calls);
    stats.sky_programs = sky.shader_programs();
    if (!order.draws().empty()) {
      // The sky pass uses its own program, so the mesh state is set up again for the sorted draws.
      mesh.begin(f, shadow.atlas(), light_textures, sky_light);
      overlay.draw(order, batches, labels, mesh, res, stats.draw_calls);
    }
    // Puts back GL's default winding, culling and blending for other code that uses this context.
    gl->glBindVertexArray(0);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_CULL_FACE);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_TRUE);
    gl->glFrontFace(GL_CCW);
    gl->glUseProgram(0);
  }
};

GLRenderer::GLRenderer() : d(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
GLRenderer::~GLRenderer() = default;

bool GLRenderer::initialize(QOpenGLExtraFunctions* gl) {
  // A second call after success does nothing; after a failure or release() it starts over.
  if (d->ok) return true;
  d->ok = d->init(gl);
  if (!d->ok) print_error(QStringLiteral("Renderer: the OpenGL 3.3 shaders cannot run here; nothing will be drawn"));
  return d->ok;
}

bool GLRenderer::is_initialized() const { return d->ok; }

void GLRenderer::release() { d->release_all(); }

void GLRenderer::prepare(RenderScene* scene, const CameraRecord* camera, int width, int height) {
  d->prepare(scene, camera, width, height);
}

void GLRenderer::draw(unsigned fbo) { d->draw(fbo); }

const GLRenderer::Stats& GLRenderer::stats() const { return d->stats; }

QString GLRenderer::adapter_name() const { return d->adapter; }

double GLRenderer::time() const { return d->sky_time; }

}  // namespace engine
