#include "engine/scene/shader_material.h"
#include "sky_view.h"
#include "support/console_capture.h"
#include "support/test_util.h"
#include "world/atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

ShaderMaterial* sky_of(SkyView& v) {
  return static_cast<ShaderMaterial*>(v.env_node->environment()->sky->material.get());
}

void set(SkyView& v, const char* name, const QVariant& value) { sky_of(v)->set_shader_parameter(QString::fromLatin1(name), value); }

vec3 elevated(float azimuth_deg, float elevation_deg) {
  const float a = glm::radians(azimuth_deg), e = glm::radians(elevation_deg);
  return vec3(std::cos(e) * std::sin(a), std::sin(e), -std::cos(e) * std::cos(a));
}

// Pixels whose three channels all exceed the level.
int near_white(const QImage& img, int level, int y_max) {
  int n = 0;
  for (int y = 0; y < std::min(y_max, img.height()); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QColor q = img.pixelColor(x, y);
      n += (q.red() > level && q.green() > level && q.blue() > level) ? 1 : 0;
    }
  }
  return n;
}

// Mean luminance step between pixels two apart: near 0 on a smooth gradient.
double roughness(const QImage& img, const vec2& at, int half) {
  auto lum = [&](int x, int y) {
    const QColor q = img.pixelColor(x, y);
    return 0.299 * q.red() + 0.587 * q.green() + 0.114 * q.blue();
  };
  double sum = 0;
  int n = 0;
  for (int y = int(at.y) - half; y < int(at.y) + half; ++y) {
    for (int x = int(at.x) - half; x < int(at.x) + half; ++x) {
      sum += std::abs(lum(x + 2, y) - lum(x, y)) + std::abs(lum(x, y + 2) - lum(x, y));
      n += 2;
    }
  }
  return sum / n;
}

}  // namespace

// The zenith shows sky_top exactly: the shader compiles, takes its colours
// as display values and returns linear light.
TEST(SkyShaderRender, ZenithShowsSkyTop) {
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  zvtest::ConsoleCapture console;
  SkyView v(320, 240);
  v.show_hour(12.0);
  set(v, "clouds_on", false);
  set(v, "sun_on", false);
  const Color top(0.8f, 0.3f, 0.1f);
  set(v, "sky_top", QVariant::fromValue(top));
  v.look(vec3(0, 1, 0));
  const QImage img = v.grab();
  ASSERT_FALSE(img.isNull());
  EXPECT_FALSE(console.has(QStringLiteral("does not compile"))) << console.lines.join('\n').toStdString();
  const Rgb got = mean_rgb(img, vec2(160, 120), 2);
  const Rgb want = shown_colour(srgb_to_linear(top));
  EXPECT_NEAR(got.r, want.r, 3.0);
  EXPECT_NEAR(got.g, want.g, 3.0);
  EXPECT_NEAR(got.b, want.b, 3.0);
}

// With the default colours the sky mirrors about the horizon; the haze band
// lies on the horizon and is gone by 9 degrees.
TEST(SkyShaderRender, NoonSkyIsSymmetricAboutTheHorizon) {
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  SkyView v(640, 640);
  v.show_hour(12.0);
  set(v, "clouds_on", false);
  // Away from the sun (at noon it stands high in the south-east of -z).
  const vec3 away = -Atmosphere::sun_direction_of(v.sun);
  const float az = glm::degrees(std::atan2(away.x, -away.z));
  v.look(elevated(az, 0.0f));
  const QImage img = v.grab();
  for (float deg : {5.0f, 2.0f, 12.0f}) {
    const Rgb up = mean_rgb(img, v.pixel_of(elevated(az, deg)), 1);
    const Rgb down = mean_rgb(img, v.pixel_of(elevated(az, -deg)), 1);
    EXPECT_NEAR(up.r, down.r, 1.0) << deg;
    EXPECT_NEAR(up.g, down.g, 1.0) << deg;
    EXPECT_NEAR(up.b, down.b, 1.0) << deg;
  }
  // The haze lies on the horizon only: a red haze reddens the band, not 12 degrees up.
  set(v, "haze_color", QVariant::fromValue(Color(1.0f, 0.0f, 0.0f)));
  set(v, "haze_strength", 0.5);
  const QImage red = v.grab();
  const vec2 horizon = v.pixel_of(elevated(az, 0.5f));
  const vec2 high = v.pixel_of(elevated(az, 12.0f));
  EXPECT_LT(mean_rgb(red, horizon, 1).b, mean_rgb(img, horizon, 1).b - 15.0);
  EXPECT_NEAR(mean_rgb(red, high, 1).r, mean_rgb(img, high, 1).r, 1.0);
  EXPECT_NEAR(mean_rgb(red, high, 1).b, mean_rgb(img, high, 1).b, 1.0);
}

// The sun disc is near white where the sun stands and absent once sun_on is off.
TEST(SkyShaderRender, SunDisc) {
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  SkyView v(320, 320);
  v.show_hour(9.0);
  set(v, "clouds_on", false);
  const vec3 to_sun = Atmosphere::sun_direction_of(v.sun);
  v.look(to_sun);
  const QImage img = v.grab();
  const Rgb disc = mean_rgb(img, vec2(160, 160), 2);
  EXPECT_GT(disc.r, 245.0);
  EXPECT_GT(disc.g, 240.0);
  EXPECT_GT(disc.b, 225.0);
  set(v, "sun_on", false);
  const QImage none = v.grab();
  EXPECT_LT(mean_rgb(none, vec2(160, 160), 2).lum(), disc.lum() - 40.0);
}

// At midnight: stars above the horizon only, and a moon with a relief.
TEST(SkyShaderRender, NightStarsAndMoon) {
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  SkyView v(800, 600);
  v.show_hour(0.0);
  set(v, "clouds_on", false);
  v.look(elevated(30.0f, 35.0f));
  const QImage up = v.grab();
  const int stars = near_white(up, 200, up.height());
  EXPECT_GT(stars, 3);
  EXPECT_LT(stars, up.width() * up.height() / 200) << "a few stars, not a white sky";
  // None below the horizon.
  v.look(elevated(30.0f, -35.0f));
  EXPECT_EQ(near_white(v.grab(), 200, up.height()), 0);

  // The moon stands opposite the sun: a bright disc with seas and craters.
  v.show_hour(0.0);
  set(v, "clouds_on", false);
  set(v, "stars_on", false);
  const vec3 moon = -Atmosphere::sun_direction_of(v.sun);
  ASSERT_GT(moon.y, 0.9f);
  v.cam->set_fov(8.0f);
  v.look(moon);
  const QImage disc = v.grab();
  const Rgb centre = mean_rgb(disc, vec2(400, 300), 30);
  const Rgb sky = mean_rgb(disc, vec2(20, 20), 5);
  EXPECT_GT(centre.lum(), sky.lum() + 80.0);
  // Seas and craters make the disc rougher than the sky beside it.
  EXPECT_GT(roughness(disc, vec2(400, 300), 60), 3.0 * roughness(disc, vec2(20, 20), 10) + 0.2)
      << roughness(disc, vec2(400, 300), 60) << " " << roughness(disc, vec2(20, 20), 10);
}

// Clouds whiten the day sky above; with clouds_on off it stays blue.
TEST(SkyShaderRender, CloudLayer) {
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  SkyView v(400, 400);
  v.show_hour(12.0);
  set(v, "sun_on", false);
  set(v, "cloud_amount", 1.0);
  v.cam->set_fov(90.0f);
  v.look(elevated(0.0f, 45.0f));
  const QImage cloudy = v.grab();
  set(v, "clouds_on", false);
  const QImage clear = v.grab();
  auto whitish = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        const QColor q = img.pixelColor(x, y);
        n += (q.red() > 215 && q.blue() - q.red() < 35) ? 1 : 0;
      }
    }
    return n;
  };
  EXPECT_GT(whitish(cloudy), cloudy.width() * cloudy.height() / 10);
  EXPECT_EQ(whitish(clear), 0);
  EXPECT_GT(roughness(cloudy, vec2(200, 200), 190), 2.0 * roughness(clear, vec2(200, 200), 190));
}
