// Sky benchmark (run under Xvfb: Mesa llvmpipe).
// (a) Frame time of the default world at 1280x720 under the sky at 12 h and
//     at 0 h against the same frame over a plain colour background (target
//     ratio <= 1.3); for information, the sky without its light maps.
// (b) CPU cost of re-blending an environment in place against building a new
//     one; the day cycle may ask for it 20 times a second (target < 0.05 ms).
// (c) For information: the first frame after a rebuild, which compiles the
//     new sky material, and a frame that makes the sky's light maps again.
// (d) 20,000 blocks at 1280x720 under the noon and dusk skies: frame time with
//     the sky's light maps (ambient and reflections) against the same frame
//     without them (target ratio <= 1.3); for information, the frame in which
//     the maps are made again.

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

// The same environment without the sky's light for surfaces.
EnvironmentPtr without_sky_light(const EnvironmentPtr& sky_env) {
  auto env = std::make_shared<Environment>(*sky_env);
  env->reflected_light_source = Environment::ReflectionSource::Disabled;
  env->ambient_sky_contribution = 0.0f;
  return env;
}

// A field of 20,000 blocks of three shapes, mostly plastic, some metal and smooth.
QVariantList block_field() {
  static const char* const SHAPES[] = {"Cube", "Wedge", "Cylinder"};
  static const char* const LOOKS[] = {"Plastic", "Plastic", "Metal", "SmoothPlastic", "Wood"};
  static const char* const COLOURS[] = {"#D03030", "#30A050", "#3060D0", "#E0E0E0", "#E0C040"};
  QVariantList out;
  for (int i = 0; i < 20000; ++i) {
    const int x = i % 142, z = i / 142;
    out.append(QVariantMap{{"Id", QStringLiteral("f%1").arg(i)}, {"Type", SHAPES[i % 3]},
                           {"Material", LOOKS[(i / 3) % 5]}, {"Color", COLOURS[(i / 7) % 5]},
                           {"X", 200.0 + x * 1.5}, {"Y", 0.5 + (i % 11) * 0.1}, {"Z", z * 1.5},
                           {"SizeX", 1.0}, {"SizeY", 1.0 + (i % 4) * 0.5}, {"SizeZ", 1.0}});
  }
  return out;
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
    const EnvironmentPtr sky_only = without_sky_light(sky_env);
    for (int i = 0; i < 2; ++i) {  // compile and warm all three
      for (const EnvironmentPtr& e : {sky_env, plain, sky_only}) {
        env_node->set_environment(e);
        frame_ms(r, rs, gl, fbo.handle());
      }
    }
    std::vector<double> with_sky, without, unlit;
    for (int i = 0; i < frames; ++i) {
      env_node->set_environment(sky_env);
      with_sky.push_back(frame_ms(r, rs, gl, fbo.handle()));
      env_node->set_environment(plain);
      without.push_back(frame_ms(r, rs, gl, fbo.handle()));
      env_node->set_environment(sky_only);
      unlit.push_back(frame_ms(r, rs, gl, fbo.handle()));
    }
    const double a = median(with_sky), b = median(without);
    std::printf("[PERF] sky_bench default world 1280x720 at %02dh: sky_ms=%.2f plain_ms=%.2f ratio=%.3f (target <= 1.3); "
                "the sky without its light maps: %.2f ms (information)\n",
                int(hour), a, b, a / b, median(unlit));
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
    // The same sky asking for its light maps again: what making them costs a frame.
    std::vector<double> remade, plain_frames;
    for (int i = 0; i < 5; ++i) {
      ++env_node->environment()->sky->radiance_revision;
      remade.push_back(frame_ms(r, rs, gl, fbo.handle()));
      plain_frames.push_back(frame_ms(r, rs, gl, fbo.handle()));
    }
    std::printf("[PERF] sky_bench frame remaking the sky's light maps: remade_ms=%.2f next_ms=%.2f maps_ms=%.2f (information)\n",
                median(remade), median(plain_frames), median(remade) - median(plain_frames));
  }

  // --- (d) the sky's light maps on a large world
  {
    auto* field = new World3D();
    tree.root()->add_child(field);
    auto* field_env = new WorldEnvironment();
    field->add_child(field_env);
    auto* field_sun = new DirectionalLight(QStringLiteral("Sun"));
    field->add_child(field_sun);
    Atmosphere::configure_sun(field_sun);
    WorldBuilder::build_world_from_data(field, block_field());
    auto* field_cam = new Camera3D();
    field->add_child(field_cam);
    field_cam->set_fov(70.0f);
    field_cam->set_far(1000.0f);
    field_cam->set_position(vec3(306.0f, 18.0f, -14.0f));
    field_cam->look_at(vec3(306.0f, 0.0f, 60.0f));
    field_cam->make_current();
    RenderScene* frs = field->render_scene();
    for (double hour : {12.0, 18.0}) {
      show_hour(field_sun, field_env, hour);
      const EnvironmentPtr lit = field_env->environment();
      const EnvironmentPtr unlit = without_sky_light(lit);
      for (int i = 0; i < 2; ++i) {
        field_env->set_environment(lit);
        frame_ms(r, frs, gl, fbo.handle());
        field_env->set_environment(unlit);
        frame_ms(r, frs, gl, fbo.handle());
      }
      std::vector<double> with_maps, without_maps, remade;
      for (int i = 0; i < frames; ++i) {
        field_env->set_environment(lit);
        with_maps.push_back(frame_ms(r, frs, gl, fbo.handle()));
        field_env->set_environment(unlit);
        without_maps.push_back(frame_ms(r, frs, gl, fbo.handle()));
      }
      for (int i = 0; i < 3; ++i) {
        field_env->set_environment(lit);
        ++lit->sky->radiance_revision;
        remade.push_back(frame_ms(r, frs, gl, fbo.handle()));
      }
      const double a = median(with_maps), b = median(without_maps);
      std::printf("[PERF] sky_bench 20000 blocks 1280x720 at %02dh: sky_light_ms=%.2f without_ms=%.2f ratio=%.3f (target <= 1.3); "
                  "frame remaking the maps: %.2f ms (information)\n",
                  int(hour), a, b, a / b, median(remade));
    }
    delete field;
  }

  r.release();
  delete world;
  off.ctx.doneCurrent();
  return 0;
}
