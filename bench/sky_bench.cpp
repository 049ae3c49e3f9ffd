// Sky benchmark (run under Xvfb: Mesa llvmpipe).
// (a) Frame time of the default world at 1280x720 under the sky at 12 h and
//     at 0 h against the same frame over a plain colour background (target
//     ratio <= 1.3).
// (b) CPU cost of re-blending an environment in place against building a new
//     one; the day cycle may ask for it 20 times a second (target < 0.05 ms).
// (c) For information: the first frame after a rebuild, which compiles the
//     new sky material.

#include "engine/core/resources.h"
#include "engine/core/scene_tree.h"
#include "engine/render/gl_renderer.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "world/atmosphere.h"
#include "world/spawn_block.h"
#include "world/world_builder.h"
#include "support/offscreen_gl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace engine;

namespace {

constexpr int W = 1280, H = 720;

// The host's steps for an hour: sun turned, energy, environment, discs.
void show_hour(DirectionalLight* sun, WorldEnvironment* env_node, double h) {
  const vec3 pose = Atmosphere::sun_rotation_for_hour(h);
  sun->set_rotation(pose);
  sun->set_energy(float(Atmosphere::sun_energy_for_hour(h)));
  sun->set_shadow_enabled(Atmosphere::shadows_on() && -glm::degrees(pose.x) > -8.0f);
  const double k = Atmosphere::night_blend(h);
  env_node->set_environment(Atmosphere::build_environment_blend(k));
  Atmosphere::apply_sun_to_sky(env_node->environment()->sky->material, sun, k);
}

// The same environment with a plain colour in place of the sky.
EnvironmentPtr plain_copy(const EnvironmentPtr& sky_env) {
  auto env = std::make_shared<Environment>(*sky_env);
  env->background_mode = Environment::Background::Color;
  env->background_color = Atmosphere::SKY_HORIZON;
  env->sky.reset();
  return env;
}

// Draws through the scene's current camera.
double frame_ms(GLRenderer& r, RenderScene* rs, QOpenGLExtraFunctions* gl, GLuint fbo) {
  QElapsedTimer t;
  t.start();
  r.render(rs, nullptr, fbo, W, H);
  gl->glFinish();
  return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  OffscreenGL off;
  if (!off.make(W, H)) {
    std::printf("sky_bench: no OpenGL 3.3 context (run under xvfb-run); skipped\n");
    return 0;
  }
  QOpenGLExtraFunctions* gl = off.gl;
  QOpenGLFramebufferObject& fbo = *off.fbo;
  const int frames = argc > 1 ? std::max(3, atoi(argv[1])) : 12;

  SceneTree tree;
  tree.set_headless(true);
  auto* world = new World3D();
  tree.root()->add_child(world);
  auto* env_node = new WorldEnvironment();
  world->add_child(env_node);
  auto* sun = new DirectionalLight(QStringLiteral("Sun"));
  world->add_child(sun);
  Atmosphere::configure_sun(sun);
  const QList<MeshNode*> made = WorldBuilder::build_world_from_data(
      world, WorldBuilder::read_blocks_from_json(Resources::path(WorldBuilder::DEFAULT_WORLD_PATH)));
  QList<Node*> nodes;
  for (MeshNode* m : made) nodes << m;
  MeshNode* pad = SpawnBlock::find_first_spawn(nodes);
  auto* cam = new Camera3D();
  world->add_child(cam);
  cam->set_fov(70.0f);
  cam->set_far(1000.0f);
  const vec3 at = pad ? pad->global_position() : vec3(0.0f);
  cam->set_position(at + vec3(0.0f, 3.0f, 12.0f));
  cam->look_at(cam->global_position() + vec3(0.0f, 0.12f, -1.0f));
  cam->make_current();

  GLRenderer r;
  if (!r.initialize(gl)) return 1;
  RenderScene* rs = world->render_scene();

  // --- (a) sky against a plain background, alternating frames
  for (double hour : {12.0, 0.0}) {
    show_hour(sun, env_node, hour);
    const EnvironmentPtr sky_env = env_node->environment();
    const EnvironmentPtr plain = plain_copy(sky_env);
    for (int i = 0; i < 2; ++i) {  // compile and warm both
      env_node->set_environment(sky_env);
      frame_ms(r, rs, gl, fbo.handle());
      env_node->set_environment(plain);
      frame_ms(r, rs, gl, fbo.handle());
    }
    std::vector<double> with_sky, without;
    for (int i = 0; i < frames; ++i) {
      env_node->set_environment(sky_env);
      with_sky.push_back(frame_ms(r, rs, gl, fbo.handle()));
      env_node->set_environment(plain);
      without.push_back(frame_ms(r, rs, gl, fbo.handle()));
    }
    const double a = median(with_sky), b = median(without);
    std::printf("[PERF] sky_bench default world 1280x720 at %02dh: sky_ms=%.2f plain_ms=%.2f ratio=%.3f (target <= 1.3)\n",
                int(hour), a, b, a / b);
  }

  // --- (b) re-blend in place against a new build
  {
    const EnvironmentPtr env = Atmosphere::build_environment();
    constexpr int N = 20000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < N; ++i) Atmosphere::apply_environment_blend(env, double(i % 100) / 99.0);
    const double apply_ms = t.nsecsElapsed() / 1e6 / N;
    t.restart();
    for (int i = 0; i < N; ++i) {
      const EnvironmentPtr e = Atmosphere::build_environment_blend(double(i % 100) / 99.0);
      if (!e) return 1;
    }
    const double build_ms = t.nsecsElapsed() / 1e6 / N;
    std::printf("[PERF] sky_bench apply_environment_blend_ms=%.5f (target < 0.05, ratio %.3f) build_environment_blend_ms=%.5f apply/build=%.3f\n",
                apply_ms, apply_ms / 0.05, build_ms, apply_ms / build_ms);
  }

  // --- (c) the frame after a rebuild compiles the new material's program
  {
    std::vector<double> rebuilt, steady;
    for (int i = 0; i < 5; ++i) {
      show_hour(sun, env_node, 12.0 + 0.1 * i);
      rebuilt.push_back(frame_ms(r, rs, gl, fbo.handle()));
      steady.push_back(frame_ms(r, rs, gl, fbo.handle()));
    }
    std::printf("[PERF] sky_bench first frame of a rebuilt environment: rebuilt_ms=%.2f next_ms=%.2f (information)\n",
                median(rebuilt), median(steady));
  }

  r.release();
  delete world;
  off.ctx.doneCurrent();
  return 0;
}
