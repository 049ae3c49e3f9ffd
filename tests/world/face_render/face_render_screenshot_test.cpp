#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "support/pixels.h"
#include "support/world_shot.h"
#include "world/assets/asset_fixture.h"
#include "world/decal_node.h"
#include "world/text_label_node.h"
#include "world/world_builder.h"

#include <QPainter>

using namespace engine;
using zvtest::mean_rgb;

namespace {

class FaceRenderScreenshot : public zvtest::AssetFixture {};

// A square picture, green above and red below, so that its proportions and
// its upright stand show in the shot.
QByteArray two_band_png() {
  QImage img(64, 64, QImage::Format_RGBA8888);
  img.fill(QColor(220, 30, 30));
  QPainter(&img).fillRect(0, 0, 64, 32, QColor(30, 200, 40));
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out;
}

}  // namespace

// A 4 × 2 × 1 sign block as the game builds it, a cached picture on its front
// and "OPEN" fitted to its top.
TEST_F(FaceRenderScreenshot, PictureOnTheFrontAndTextOnTheTop) {
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  put("321.png", two_band_png());

  auto* world = new World3D();
  zvtest::tree().root()->add_child(world);
  auto* sun = new DirectionalLight("Sun");
  world->add_child(sun);
  sun->look_at(vec3(-0.3f, -1.0f, -0.6f));
  zvtest::add_plain_environment(world, Color(0.55f, 0.72f, 0.92f), Color(1, 1, 1), 0.3f);

  MeshNode* sign = WorldBuilder::build_block(world, {{"Id", "b1"}, {"Type", "Cube"}, {"Color", "#3050A0"},
                                                     {"X", 0}, {"Y", 1}, {"Z", 0},
                                                     {"SizeX", 4}, {"SizeY", 2}, {"SizeZ", 1}, {"Anchored", true}});
  ASSERT_TRUE(sign);
  auto* decal = new DecalNode("Decal_d1");
  decal->place_on_block(sign);
  decal->apply(QVariantMap{{"Id", "d1"}, {"Type", "Decal"}, {"AssetId", "astid:321"}, {"Stretch", false}});
  ASSERT_TRUE(decal->is_image_loaded());
  auto* text = new TextLabelNode("TextLabel_t1");
  text->place_on_block(sign);
  text->apply(QVariantMap{{"Id", "t1"}, {"Type", "TextLabel"}, {"Text", "OPEN"}, {"AutoScale", true}});

  auto* cam = new Camera3D();
  world->add_child(cam);
  cam->set_position(vec3(0.0f, 3.6f, 3.4f));
  cam->look_at(vec3(0.0f, 1.2f, 0.0f));
  cam->make_current();

  const QImage shot = zvtest::shoot_world(world, cam);
  ASSERT_FALSE(shot.isNull());
  if (qEnvironmentVariableIsSet("ZV_KEEP_SHOTS")) shot.save(qEnvironmentVariable("ZV_KEEP_SHOTS") + "/face_components.png");

  auto at = [&](const vec3& p, int half = 3) { return mean_rgb(shot, cam->unproject_position(p), half); };
  // The picture keeps its square shape in the middle of the 4 × 2 front, upright.
  const float front = 0.5f + 0.01f;
  const vec3 green = at(vec3(0.0f, 1.5f, front)), red = at(vec3(0.0f, 0.5f, front));
  EXPECT_GT(green.y, green.x + 80.0f) << "top of the picture";
  EXPECT_GT(red.x, red.y + 80.0f) << "bottom of the picture";
  for (float x : {-1.6f, 1.6f}) {
    const vec3 beside = at(vec3(x, 1.0f, front));
    EXPECT_GT(beside.z, beside.x + 30.0f) << "block colour beside the picture at x " << x;
  }

  // The text lies inside the top face: bright glyphs along its middle, the
  // plain block at the face's far ends.
  const vec2 a = cam->unproject_position(vec3(-1.9f, 2.02f, 0.0f));
  const vec2 b = cam->unproject_position(vec3(1.9f, 2.02f, 0.0f));
  int bright = 0;
  for (int x = int(a.x); x <= int(b.x); ++x) {
    for (int dy = -6; dy <= 6; ++dy) {
      const QColor q = shot.pixelColor(x, int(a.y) + dy);
      if (q.red() > 220 && q.green() > 220 && q.blue() > 220) ++bright;
    }
  }
  EXPECT_GT(bright, 100);
  const EditorBox box = *text->get_editor_box();
  EXPECT_LE(box.size.x, 4.0f * 0.98f + 1e-3f);
  EXPECT_LE(box.size.y, 1.0f * 0.95f + 1e-3f);
  // Read from the front: the text's top points away from the viewer.
  EXPECT_LT(box.transform.basis[1].z, -0.99f);
  for (const vec3& end : {vec3(-1.97f, 2.01f, 0.0f), vec3(1.97f, 2.01f, 0.0f)}) {
    const vec3 c = at(end, 1);
    EXPECT_LT(zvtest::luminance(c), 200.0f) << "text past the face's end";
  }

  world->queue_free();
  zvtest::pump_frames(1);
}
