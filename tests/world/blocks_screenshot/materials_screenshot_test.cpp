/*
 * Draws one cube per entry of Materials::LIST in a real OpenGL view, grabs the picture and
 * compares small pixel patches taken from the middle of each cube's front face. Each patch is
 * reduced to a mean colour and a luminance spread, so materials can differ by tint or by texture.
 * The patches must stand out from the background and from one another, and a few materials must
 * also meet limits of their own. The scene has to be built, shown and pumped before the grab, and
 * the camera told the picture's size before positions are projected.
 */
#include "engine/math/color_text.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "support/test_util.h"
#include "support/world_shot.h"
#include "world/block_shapes.h"
#include "world/materials.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace engine;

namespace {

struct Patch {
  double r = 0, g = 0, b = 0;  // mean, 0..255
  double spread = 0;          // standard deviation of the luminance
};

// Reads a square of (2 * half + 1) pixels a side around c, cut down to whole pixels: half = 12
// takes 25 x 25 = 625 samples. The square must lie inside the image, since nothing here clips it.
Patch measure(const QImage& img, const vec2& c, int half) {
  Patch p;
  double sum_l = 0, sum_l2 = 0;
  int n = 0;
  for (int y = int(c.y) - half; y <= int(c.y) + half; ++y) {
    for (int x = int(c.x) - half; x <= int(c.x) + half; ++x) {
      const QColor q = img.pixelColor(x, y);
      p.r += q.red();
      p.g += q.green();
      p.b += q.blue();
      const double l = 0.299 * q.red() + 0.587 * q.green() + 0.114 * q.blue();
      sum_l += l;
      sum_l2 += l * l;
      ++n;
    }
  }
  p.r /= n;
  p.g /= n;
  p.b /= n;
  // Standard deviation as the root of the mean square less the squared mean. On a flat patch
  // rounding can push that difference slightly below zero, and the max keeps sqrt from returning
  // NaN.
  p.spread = std::sqrt(std::max(0.0, sum_l2 / n - (sum_l / n) * (sum_l / n)));
  return p;
}

// The spread counts double, so two materials with the same mean colour still differ by their
// grain: equal means with spreads 2 and 4 are 4 apart, above the 3 asked for below.
double distance(const Patch& a, const Patch& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + 2.0 * std::abs(a.spread - b.spread);
}

}  // namespace

// One block of each material, same colour, under a plain sun.
TEST(MaterialsScreenshot, TwelveMaterialsLookDifferent) {
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  auto* world = new World3D();
  zvtest::tree().root()->add_child(world);

  auto* sun = new DirectionalLight("Sun");
  world->add_child(sun);
  sun->look_at(vec3(-0.4f, -1.0f, -0.7f));
  zvtest::add_plain_environment(world, Color(0.02f, 0.02f, 0.05f), Color(1, 1, 1), 0.3f);

  const Color tint = engine::ColorText::parse("#C8A064");
  QList<MeshNode*> blocks;
  for (int i = 0; i < Materials::LIST.size(); ++i) {
    const QString name = Materials::LIST[i];
    auto m = StandardMaterial::create();
    // A glass block is as clear as its transparency; give it some, as users do.
    const float alpha = name == QLatin1String("Glass") ? 0.4f : 1.0f;
    m->set_albedo_color(tint.with_alpha(alpha));
    if (alpha < 1.0f) m->set_transparency(StandardMaterial::Transparency::Alpha);
    const vec3 size(1.2f, 1.2f, 1.2f);
    Materials::apply(m, name, size);
    auto* b = new MeshNode(name);
    b->set_mesh(BlockShapes::create_mesh("Cube"));
    b->set_surface_override_material(0, m);
    b->set_scale(size);
    // Four to a row, from the top left; i / 4 is a whole-number division. Block 5 lands at x = 1 *
    // 2 - 3 = -1 and y = 1.6 - 1.6 = 0.
    b->set_position(vec3(float(i % 4) * 2.0f - 3.0f, 1.6f - float(i / 4) * 1.6f, 0.0f));
    world->add_child(b);
    blocks << b;
  }
  auto* cam = new Camera3D();
  world->add_child(cam);
  cam->set_position(vec3(0, 0, 9));
  cam->look_at(vec3(0, 0, 0));
  cam->make_current();

  Viewport3D view;
  view.set_scene(world->render_scene());
  view.set_camera(cam);
  view.resize(640, 480);
  view.show();
  QApplication::processEvents();
  zvtest::pump_frames(2);
  const QImage img = view.grab_image();
  ASSERT_FALSE(img.isNull());
  // The projection must work in the picture's own pixels, which need not be the 640 x 480 asked
  // for, or the patches would be read from the wrong places.
  cam->set_viewport_size(vec2(float(img.width()), float(img.height())));

  QList<Patch> patches;
  for (MeshNode* b : blocks) {
    // Half the 1.2 size towards the camera gives the centre of the front face.
    const vec2 at = cam->unproject_position(b->position() + vec3(0, 0, 0.6f));
    patches << measure(img, at, 12);
  }
  const Patch sky = measure(img, vec2(8, 8), 4);
  for (int i = 0; i < patches.size(); ++i) {
    EXPECT_GT(distance(patches[i], sky), 20.0) << Materials::LIST[i].toStdString() << " is not drawn";
    // Starting at i + 1 compares each pair once and no block with itself.
    for (int j = i + 1; j < patches.size(); ++j)
      EXPECT_GT(distance(patches[i], patches[j]), 3.0)
          << Materials::LIST[i].toStdString() << " looks like " << Materials::LIST[j].toStdString();
  }
  const int plastic = Materials::LIST.indexOf("Plastic"), smooth = Materials::LIST.indexOf("Smooth");
  const int neon = Materials::LIST.indexOf("Neon"), bricks = Materials::LIST.indexOf("Bricks");
  const int glass = Materials::LIST.indexOf("Glass");
  auto lum = [](const Patch& p) { return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b; };
  // Neon shines by emission; glass lets the dark background through; bricks
  // show their joints; a smooth block has no texture at all.
  EXPECT_GT(lum(patches[neon]), lum(patches[plastic]) + 30.0);
  EXPECT_LT(lum(patches[glass]), lum(patches[smooth]) - 20.0);
  EXPECT_GT(patches[bricks].spread, 8.0);
  EXPECT_LT(patches[smooth].spread, 3.0);

  // ZV_KEEP_SHOTS=<folder> keeps the picture for a look.
  if (qEnvironmentVariableIsSet("ZV_KEEP_SHOTS")) img.save(qEnvironmentVariable("ZV_KEEP_SHOTS") + "/materials.png");
  world->queue_free();
  zvtest::pump_frames(1);
}
