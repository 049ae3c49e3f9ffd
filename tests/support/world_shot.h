#pragma once

// Screenshots of a 3D world in GL tests: a plain sky and ambient light,
// and the picture.

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "support/test_util.h"

#include <QApplication>
#include <QImage>

namespace zvtest {

// A one-colour background and a flat ambient light of that colour and energy.
inline void add_plain_environment(engine::World3D* world, const engine::Color& background,
                                  const engine::Color& ambient, float ambient_energy) {
  auto env = engine::Environment::create();
  env->background_mode = engine::Environment::Background::Color;
  env->background_color = background;
  env->ambient_source = engine::Environment::AmbientSource::Color;
  env->ambient_light_color = ambient;
  env->ambient_light_energy = ambient_energy;
  auto* env_node = new engine::WorldEnvironment();
  env_node->set_environment(env);
  world->add_child(env_node);
}

// The world through the camera in a shown view of that size, two frames in.
// The camera then measures the picture, so unproject_position gives its
// pixels; null when the view drew nothing.
inline QImage shoot_world(engine::World3D* world, engine::Camera3D* cam, int width = 800, int height = 600) {
  engine::Viewport3D view;
  view.set_scene(world->render_scene());
  view.set_camera(cam);
  view.resize(width, height);
  view.show();
  QApplication::processEvents();
  pump_frames(2);
  const QImage shot = view.grab_image();
  if (!shot.isNull()) cam->set_viewport_size(engine::vec2(float(shot.width()), float(shot.height())));
  return shot;
}

}  // namespace zvtest
