#include "editor_model/game_main.h"
#include "engine/core/json.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "support/pixels.h"
#include "support/test_util.h"
#include "support/world_shot.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace engine;
using zvtest::luminance;
using zvtest::mean_rgb;

namespace {

QVariantMap read_json(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return Json::parse(f.readAll()).value.toMap();
}

}  // namespace

// The Studio's world with a model beside the camera's line of sight: the
// mannequin stands 6 m ahead of the camera on the ground, its face on the
// front of its head; the model goes to a model file and an object export
// that read back as the world model made them.
TEST(MannequinScreenshot, TheFigureStandsBeforeTheCameraWithItsFace) {
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  auto* world = new World3D();
  zvtest::tree().root()->add_child(world);
  zvtest::add_plain_environment(world, Color(0.55f, 0.7f, 0.9f), Color(1, 1, 1), 1.0f);
  auto* hub = new Node3D("Hub");
  world->add_child(hub);
  auto* cam = new Camera3D();
  world->add_child(cam);
  // Level, at head height: the figure's group lands at (0.5, 0, 0).
  cam->set_position(vec3(0.5f, 1.0f, 6.0f));
  cam->make_current();
  auto* gm = new GameMain();
  hub->add_child(gm);
  gm->init(hub, cam, nullptr, nullptr);

  gm->load_blocks_from_data(QVariantMap{
      {"blocks",
       QVariantList{QVariantMap{{"Id", "ground"}, {"Color", "#3A6B35"}, {"X", 0}, {"Y", -0.1}, {"Z", 0}, {"SizeX", 20}, {"SizeY", 0.2}, {"SizeZ", 20}},
                    QVariantMap{{"Id", "crate"}, {"ParentId", "M"}, {"Color", "#C07030"}, {"X", -1.5}, {"Y", 0.5}, {"Z", 0}},
                    QVariantMap{{"Id", "lid"}, {"ParentId", "crate"}, {"Color", "#804010"}, {"X", -1.5}, {"Y", 1.1}, {"Z", 0},
                                {"SizeY", 0.2}}}},
      {"entities", QVariantList{QVariantMap{{"Id", "M"}, {"Type", "Model"}, {"Name", "Crate"}, {"ParentId", ""}, {"PrimaryPart", "crate"}}}},
  });
  gm->add_script("Open", "lid", "print('open')");
  ASSERT_TRUE(gm->toggle_mannequin());
  const vec3 group = gm->mannequin_root->global_position();
  EXPECT_NEAR(group.x, 0.5f, 1e-5f);
  EXPECT_NEAR(group.y, 0.0f, 1e-5f);
  EXPECT_NEAR(group.z, 0.0f, 1e-5f);

  const QImage shot = zvtest::shoot_world(world, cam);
  ASSERT_FALSE(shot.isNull());
  const QString keep = qEnvironmentVariable("ZV_KEEP_SHOTS");
  if (!keep.isEmpty()) shot.save(keep + "/mannequin.png");

  const glm::dvec3 head = glm::dvec3(group) + gm->_mannequin_parts.value("Head");
  const glm::dvec3 torso = glm::dvec3(group) + gm->_mannequin_parts.value("Torso");
  const vec3 torso_rgb = mean_rgb(shot, cam->unproject_position(vec3(torso)), 3);
  EXPECT_GT(torso_rgb.y, torso_rgb.x + 30.0f) << "torso " << torso_rgb.x << "," << torso_rgb.y << "," << torso_rgb.z;
  // The face's dark features lie on the head's light front.
  const vec2 c = cam->unproject_position(vec3(head) + vec3(0.0f, 0.0f, 0.08f));
  const vec2 edge = cam->unproject_position(vec3(head) + vec3(0.12f, 0.12f, 0.08f));
  const int half = int(std::abs(edge.x - c.x));
  float darkest = 255.0f, lightest = 0.0f;
  for (int y = int(c.y) - half; y <= int(c.y) + half; ++y) {
    for (int x = int(c.x) - half; x <= int(c.x) + half; ++x) {
      const float l = luminance(mean_rgb(shot, vec2(float(x), float(y)), 0));
      darkest = std::min(darkest, l);
      lightest = std::max(lightest, l);
    }
  }
  EXPECT_LT(darkest, 50.0f);
  EXPECT_GT(lightest, 120.0f);
  // Beside the figure: the sky.
  const vec3 sky = mean_rgb(shot, cam->unproject_position(vec3(head) + vec3(1.2f, 0.6f, 0.0f)), 3);
  EXPECT_GT(sky.z, 180.0f);

  const QString dir = keep.isEmpty() ? QDir(zvtest::temp_home()).filePath("exports") : keep;
  QDir().mkpath(dir);
  ASSERT_TRUE(gm->export_entity_model("M", dir + "/crate.zvmodel"));
  ASSERT_TRUE(gm->export_object_json("crate", dir + "/crate.json"));
  QVariantMap tree = gm->_serialize_entity("M");
  EXPECT_EQ(read_json(dir + "/crate.zvmodel"), ModelFiles::wrap_model(tree));
  EXPECT_EQ(read_json(dir + "/crate.json"), gm->build_object_json_data("crate"));
  // Display only: the figure is no part of what is saved.
  EXPECT_EQ(gm->get_all_blocks_data().size(), 3);

  world->queue_free();
  zvtest::pump_frames(1);
}
