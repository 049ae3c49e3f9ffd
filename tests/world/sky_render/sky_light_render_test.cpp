#include "engine/render/gl_renderer.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/shader_material.h"
#include "sky_view.h"
#include "support/test_util.h"
#include "world/atmosphere.h"
#include "world/world_builder.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

QVariantMap block(const QString& id, const QString& type, const vec3& pos, const vec3& size, const QString& material,
                  const QString& color) {
  return {{"Id", id},         {"Type", type},         {"X", pos.x},           {"Y", pos.y},
          {"Z", pos.z},       {"SizeX", size.x},      {"SizeY", size.y},      {"SizeZ", size.z},
          {"Material", material}, {"Color", color},   {"Anchored", true}};
}

// Mean colour of the pixels of a rectangle.
Rgb mean_of(const QImage& img, int x0, int y0, int x1, int y1) {
  Rgb sum;
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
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

// The ball's pixels that mirror the sky well above the horizon: the upper
// part of its disc (the sun's highlight left out).
Rgb upper_mirror(const QImage& img, const SkyView& v) {
  const vec2 c = v.cam->unproject_position(vec3(0.0f));
  const float radius = glm::distance(c, v.cam->unproject_position(vec3(0.0f, 0.98f, 0.0f)));
  Rgb sum;
  int n = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const float dx = (float(x) - c.x) / radius, up = (c.y - float(y)) / radius;
      if (dx * dx + up * up > 0.9f * 0.9f || up < 0.4f) continue;
      const QColor q = img.pixelColor(x, y);
      if (q.red() > 235 && q.green() > 235 && q.blue() > 235) continue;
      sum.r += q.red();
      sum.g += q.green();
      sum.b += q.blue();
      ++n;
    }
  }
  EXPECT_GT(n, 200) << "the ball is not where the camera looks";
  if (n) sum.r /= n, sum.g /= n, sum.b /= n;
  return sum;
}

void keep(const QImage& img, const QString& name) {
  if (qEnvironmentVariableIsSet("ZV_KEEP_SHOTS")) img.save(qEnvironmentVariable("ZV_KEEP_SHOTS") + "/" + name);
}

class SkyLightRender : public ::testing::Test {
protected:
  void SetUp() override {
    if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
    v = std::make_unique<SkyView>(320, 320);
  }
  void TearDown() override { v.reset(); }
  std::unique_ptr<SkyView> v;
};

}  // namespace

// A chrome ball seen level: its upper half mirrors the sky above, so it takes
// the sky's top colour at noon, at dusk and under a project's own colours.
TEST_F(SkyLightRender, MetalSphereReflectsTheSkyAbove) {
  WorldBuilder::build_block(v->world, block("ball", "Sphere", vec3(0.0f), vec3(2.0f), "Metal", "#FFFFFF"));
  v->cam->set_fov(40.0f);
  v->cam->set_position(vec3(0.0f, 0.0f, 6.0f));
  v->look(vec3(0.0f, 0.0f, -1.0f));

  struct Case {
    const char* name;
    double hour;
    bool red_top;  // a project's sky colour laid over the top of the sky
  };
  Rgb noon_upper;
  for (const Case& c : {Case{"noon", 12.0, false}, Case{"dusk", 18.0, false}, Case{"red noon", 12.0, true}}) {
    SCOPED_TRACE(c.name);
    v->show_hour(c.hour);
    const EnvironmentPtr env = v->env_node->environment();
    if (c.red_top) {
      auto* m = static_cast<ShaderMaterial*>(env->sky->material.get());
      m->set_shader_parameter("sky_top", QVariant::fromValue(Color(0.9f, 0.1f, 0.1f)));
      m->set_shader_parameter("ground_bottom", QVariant::fromValue(Color(0.9f, 0.1f, 0.1f)));
    }
    const QImage img = v->grab();
    ASSERT_FALSE(img.isNull());
    keep(img, QStringLiteral("metal_sphere_%1.png").arg(QString::fromLatin1(c.name).replace(' ', '_')));
    const Rgb upper = upper_mirror(img, *v);
    const Color top =
        static_cast<ShaderMaterial*>(env->sky->material.get())->get_shader_parameter("sky_top").value<Color>();
    if (c.red_top) {
      EXPECT_GT(upper.r, upper.g + 30.0) << "the red top of the sky does not show on the ball";
      EXPECT_GT(upper.r, upper.b + 15.0);
    } else {
      // Blue leads as in the sky's top colour, well beyond the grey a flat ambient gives.
      ASSERT_GT(top.b, top.r);
      EXPECT_GT(upper.b, upper.r + 40.0);
      EXPECT_GT(upper.b, upper.g);
    }
    if (c.hour == 12.0 && !c.red_top) noon_upper = upper;
    if (c.hour == 18.0) {
      EXPECT_LT(upper.lum(), noon_upper.lum()) << "dusk mirrors a darker sky";
    }
  }
}

// A face that sees no sun lives on the ambient light: a bright sky lights it
// more than the night does, and its tint follows the sky's.
TEST_F(SkyLightRender, ShadedFaceIsBrighterUnderABrightSky) {
  // At noon the sun stands overhead, so the faces turned to the camera get none of it.
  WorldBuilder::build_block(v->world, block("wall", "Cube", vec3(0.0f), vec3(3.0f, 3.0f, 1.0f), "Plastic", "#FFFFFF"));
  v->cam->set_fov(30.0f);
  v->cam->set_position(vec3(0.0f, 0.0f, 6.0f));
  v->look(vec3(0.0f, 0.0f, -1.0f));
  const int mid = 160;
  v->show_hour(12.0);
  const QImage noon = v->grab();
  keep(noon, "shaded_face_noon.png");
  v->show_hour(0.0);
  const QImage night = v->grab();
  keep(night, "shaded_face_night.png");
  // The same noon under a project's red sky.
  v->show_hour(12.0);
  auto* m = static_cast<ShaderMaterial*>(v->env_node->environment()->sky->material.get());
  for (const char* key : {"sky_top", "sky_horizon", "ground_horizon", "ground_bottom"})
    m->set_shader_parameter(key, QVariant::fromValue(Color(0.9f, 0.15f, 0.1f)));
  const QImage red = v->grab();
  keep(red, "shaded_face_red_sky.png");
  const Rgb day = mean_of(noon, mid - 30, mid - 30, mid + 30, mid + 30);
  const Rgb dark = mean_of(night, mid - 30, mid - 30, mid + 30, mid + 30);
  const Rgb reddish = mean_of(red, mid - 30, mid - 30, mid + 30, mid + 30);
  EXPECT_GT(day.lum(), dark.lum() + 40.0);
  EXPECT_GT(day.lum(), 60.0);
  EXPECT_GT(day.b, day.r) << "the day sky's light is bluish";
  EXPECT_GT(reddish.r - reddish.b, day.r - day.b + 25.0) << "the face does not take the sky's colour";
}

// The maps are made for a new sky and when the blend has moved enough to show,
// not on every frame nor on every small re-blend of the day cycle.
TEST_F(SkyLightRender, MapsAreMadeOnlyWhenTheSkyMovesVisibly) {
  WorldBuilder::build_block(v->world, block("ball", "Sphere", vec3(0.0f), vec3(2.0f), "Metal", "#FFFFFF"));
  v->cam->set_position(vec3(0.0f, 0.0f, 6.0f));
  v->look(vec3(0.0f, 0.0f, -1.0f));
  const EnvironmentPtr env = Atmosphere::build_environment_blend(0.3);
  v->env_node->set_environment(env);
  v->grab();
  GLRenderer* r = v->view.renderer();
  ASSERT_TRUE(r);
  const int first = r->stats().sky_map_updates;
  EXPECT_GE(first, 1);
  v->grab();
  EXPECT_EQ(r->stats().sky_map_updates, first) << "a frame without change made the maps again";
  Atmosphere::apply_environment_blend(env, 0.305);
  v->grab();
  EXPECT_EQ(r->stats().sky_map_updates, first) << "a move of 0.005 made the maps again";
  Atmosphere::apply_environment_blend(env, 0.311);
  v->grab();
  EXPECT_EQ(r->stats().sky_map_updates, first + 1);
  v->env_node->set_environment(Atmosphere::build_environment_blend(0.311));
  v->grab();
  EXPECT_EQ(r->stats().sky_map_updates, first + 2) << "a new sky keeps the old one's maps";
}
