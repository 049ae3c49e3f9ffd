#pragma once

// Screenshots of a 3D world in GL tests.

#include "engine/math/math.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"
#include "support/test_util.h"

#include <QApplication>
#include <QImage>

namespace zvtest {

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
