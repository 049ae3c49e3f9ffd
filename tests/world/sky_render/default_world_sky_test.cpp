#include "engine/core/resources.h"
#include "engine/scene/mesh_node.h"
#include "sky_view.h"
#include "support/test_util.h"
#include "world/atmosphere.h"
#include "world/spawn_block.h"
#include "world/world_builder.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct SkyPixels {
  Rgb mean;
  int near_white = 0;  // all channels above 200
  int largest_white_run = 0;  // longest horizontal run of near-white pixels
};

// The rows above a given one: the part of the picture that shows sky only.
SkyPixels sky_above(const QImage& img, int rows) {
  SkyPixels s;
  int n = 0;
  for (int y = 0; y < rows; ++y) {
    int run = 0;
    for (int x = 0; x < img.width(); ++x) {
      const QColor q = img.pixelColor(x, y);
      s.mean.r += q.red();
      s.mean.g += q.green();
      s.mean.b += q.blue();
      ++n;
      const bool white = q.red() > 200 && q.green() > 200 && q.blue() > 200;
      s.near_white += white ? 1 : 0;
      run = white ? run + 1 : 0;
      s.largest_white_run = std::max(s.largest_white_run, run);
    }
  }
  s.mean.r /= n, s.mean.g /= n, s.mean.b /= n;
  return s;
}

double mean_lum(const QImage& img) {
  double sum = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QColor q = img.pixelColor(x, y);
      sum += 0.299 * q.red() + 0.587 * q.green() + 0.114 * q.blue();
    }
  }
  return sum / (double(img.width()) * img.height());
}

}  // namespace

// The shipped world under the sky at noon and at midnight, as a host shows
// it: the sun turned for the hour, the environment from its night blend.
TEST(DefaultWorldSky, NoonAndMidnight) {
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  SkyView v(960, 540);
  const QList<MeshNode*> made = WorldBuilder::build_world_from_data(
      v.world, WorldBuilder::read_blocks_from_json(Resources::path(WorldBuilder::DEFAULT_WORLD_PATH)));
  QList<Node*> nodes;
  for (MeshNode* m : made) nodes << m;
  MeshNode* pad = SpawnBlock::find_first_spawn(nodes);
  ASSERT_TRUE(pad);
  v.cam->set_fov(70.0f);
  v.cam->set_position(pad->global_position() + vec3(0.0f, 3.0f, 12.0f));
  v.look(vec3(0.0f, 0.12f, -1.0f));

  v.show_hour(12.0);
  const QImage noon = v.grab();
  ASSERT_FALSE(noon.isNull());
  v.show_hour(0.0);
  const QImage midnight = v.grab();
  if (qEnvironmentVariableIsSet("ZV_KEEP_SHOTS")) {
    noon.save(qEnvironmentVariable("ZV_KEEP_SHOTS") + "/sky_noon.png");
    midnight.save(qEnvironmentVariable("ZV_KEEP_SHOTS") + "/sky_midnight.png");
  }

  // The top sixth of the picture is sky, well above the horizon.
  const int rows = noon.height() / 6;
  const SkyPixels day = sky_above(noon, rows);
  const SkyPixels night = sky_above(midnight, rows);
  EXPECT_GT(day.mean.lum(), 140.0);
  EXPECT_GT(day.mean.b, day.mean.r + 40.0) << "the upper sky is not blue";
  EXPECT_GT(day.mean.b, day.mean.g);

  EXPECT_LT(mean_lum(midnight), 0.4 * mean_lum(noon));
  EXPECT_LT(night.mean.lum(), 0.3 * day.mean.lum());
  // A few stars, and no sun disc: no bright patch wider than a star.
  EXPECT_GE(night.near_white, 2);
  EXPECT_LT(night.near_white, noon.width() * rows / 200);
  EXPECT_LE(night.largest_white_run, 6);
}
