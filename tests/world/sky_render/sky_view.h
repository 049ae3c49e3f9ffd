#pragma once

// A small world seen through a real GL viewport: an environment node, a sun
// named "Sun" and a camera, for the sky tests.

#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"

#include <QImage>

struct SkyView {
  SkyView(int width, int height);
  ~SkyView();
  SkyView(const SkyView&) = delete;
  SkyView& operator=(const SkyView&) = delete;

  // Turns the sun as the game scene does for the hour and sets the
  // environment from that hour's night blend (built anew when rebuild).
  void show_hour(double hour);
  // Camera at its place, looking along the direction.
  void look(const engine::vec3& dir);
  QImage grab();
  // The pixel where a direction from the camera lands.
  engine::vec2 pixel_of(const engine::vec3& dir) const;

  engine::World3D* world = nullptr;
  engine::WorldEnvironment* env_node = nullptr;
  engine::DirectionalLight* sun = nullptr;
  engine::Camera3D* cam = nullptr;
  engine::Viewport3D view;
};

struct Rgb {
  double r = 0, g = 0, b = 0;
  double lum() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

// Mean colour of the square of half size `half` around a pixel.
Rgb mean_rgb(const QImage& img, const engine::vec2& at, int half);
// A colour made from the sky shader's (or a display) colour as the sky pass
// shows it: linear light, ACES with exposure 1 and white 1, back to display.
Rgb shown_colour(const engine::vec3& linear_light);
engine::vec3 srgb_to_linear(const engine::Color& c);
