/*
 * Builds a small scene under the shared test tree, poses sun and sky for an hour and reads the
 * rendered picture back. show_hour installs an environment built for that hour, so shader
 * parameters set on the sky before it must be set again. The free functions average grabbed pixels
 * and predict the display value of a linear colour.
 */
#include "sky_view.h"

#include "support/test_util.h"
#include "world/atmosphere.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

using namespace engine;

SkyView::SkyView(int width, int height) {
  world = new World3D();
  zvtest::tree().root()->add_child(world);
  env_node = new WorldEnvironment();
  world->add_child(env_node);
  sun = new DirectionalLight(QStringLiteral("Sun"));
  world->add_child(sun);
  Atmosphere::configure_sun(sun);
  cam = new Camera3D();
  world->add_child(cam);
  cam->set_fov(60.0f);
  cam->set_far(2000.0f);
  cam->make_current();
  view.set_scene(world->render_scene());
  view.set_camera(cam);
  view.resize(width, height);
  view.show();
  QApplication::processEvents();
}

SkyView::~SkyView() {
  // Freeing is only queued here; pumping one frame lets it happen before the next test builds its
  // own world.
  world->queue_free();
  zvtest::pump_frames(1);
}

void SkyView::show_hour(double h) {
  const vec3 pose = Atmosphere::sun_rotation_for_hour(h);
  sun->set_rotation(pose);
  sun->set_energy(float(Atmosphere::sun_energy_for_hour(h)));
  // The negated pitch is compared in degrees: a pitch of 0.1 rad gives -5.7 and keeps shadows, 0.2
  // rad gives -11.5 and drops them.
  sun->set_shadow_enabled(Atmosphere::shadows_on() && -glm::degrees(pose.x) > -8.0f);
  const double k = Atmosphere::night_blend(h);
  env_node->set_environment(Atmosphere::build_environment_blend(k));
  Atmosphere::apply_sun_to_sky(env_node->environment()->sky->material, sun, k);
}

void SkyView::look(const vec3& dir) {
  const vec3 d = glm::normalize(dir);
  // Within about 8 degrees of the vertical the usual up vector is nearly parallel to the view,
  // which leaves look_at no stable sideways axis, so -Z takes over.
  const vec3 up = std::abs(d.y) > 0.99f ? vec3(0, 0, -1) : vec3(0, 1, 0);
  cam->look_at(cam->global_position() + d, up);
}

QImage SkyView::grab() {
  zvtest::pump_frames(1);
  const QImage img = view.grab_image();
  // pixel_of projects with this size, so call it after a grab to get coordinates that match the
  // image.
  cam->set_viewport_size(vec2(float(img.width()), float(img.height())));
  return img;
}

vec2 SkyView::pixel_of(const vec3& dir) const {
  return cam->unproject_position(cam->global_position() + glm::normalize(dir) * 100.0f);
}

Rgb mean_rgb(const QImage& img, const vec2& at, int half) {
  Rgb sum;
  int n = 0;
  // Both ends are included: half 2 averages 5 x 5 pixels. Those outside the image are skipped, and
  // if none remain the result is black.
  for (int y = int(at.y) - half; y <= int(at.y) + half; ++y) {
    for (int x = int(at.x) - half; x <= int(at.x) + half; ++x) {
      if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
      const QColor q = img.pixelColor(x, y);
      sum.r += q.red();
      sum.g += q.green();
      sum.b += q.blue();
      ++n;
    }
  }
  if (n) sum.r /= n, sum.g /= n, sum.b /= n;
  return sum;
}

vec3 srgb_to_linear(const Color& c) {
  auto f = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return vec3(f(c.r), f(c.g), f(c.b));
}

Rgb shown_colour(const vec3& x) {
  // Dividing by aces(1.0), about 0.804, makes linear 1.0 come out as exactly 255.
  auto aces = [](double v) { return std::clamp((v * (2.51 * v + 0.03)) / (v * (2.43 * v + 0.59) + 0.14), 0.0, 1.0); };
  auto to_srgb = [](double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; };
  auto chan = [&](double v) { return 255.0 * to_srgb(std::clamp(aces(v) / aces(1.0), 0.0, 1.0)); };
  return Rgb{chan(x.x), chan(x.y), chan(x.z)};
}
