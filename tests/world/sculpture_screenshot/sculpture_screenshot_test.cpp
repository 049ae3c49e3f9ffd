#include "engine/core/json.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "support/pixels.h"
#include "support/test_util.h"
#include "support/world_shot.h"
#include "world/sculpture_mesh_cache.h"
#include "world/world_builder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace engine;

namespace {

QVariantMap operand(const char* op, const char* type, const vec3& at, float size, const char* color) {
  return {{"op", op},
          {"block", QVariantMap{{"type", type},
                                {"x", double(at.x)},
                                {"y", double(at.y)},
                                {"z", double(at.z)},
                                {"size_x", double(size)},
                                {"size_y", double(size)},
                                {"size_z", double(size)},
                                {"material", "Plastic"},
                                {"color", color},
                                {"transparency", 0.0}}}};
}

}  // namespace

// A world file with a cube of side 2 whose corner column a sphere carves away:
// the game shows the carved shape, leaves one cache file, and a second build
// of the same file takes it from there without a bake.
TEST(SculptureScreenshot, CarvedCubeFromAWorldFile) {
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  SculptureMeshCache::memory().clear();
  QDir(SculptureMeshCache::folder()).removeRecursively();
  const QVariantList ops{operand("union", "Cube", vec3(0), 2.0f, "#C8A064"),
                         operand("subtract", "Sphere", vec3(1, 1, 0), 3.0f, "#FF0000")};
  const QString path = zvtest::temp_home() + "/carved_world.json";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Json::write(QVariantMap{{"blocks", QVariantList{QVariantMap{{"Id", "carved"},
                                                                        {"Name", "Carved"},
                                                                        {"Type", "Sculpture"},
                                                                        {"Color", "#C8A064"},
                                                                        {"SculptureOps", ops}}}}}));
  }

  auto* world = new World3D();
  zvtest::tree().root()->add_child(world);
  auto* sun = new DirectionalLight("Sun");
  world->add_child(sun);
  sun->look_at(vec3(-0.3f, -0.6f, -1.0f));
  zvtest::add_plain_environment(world, Color(0.02f, 0.02f, 0.05f), Color(1, 1, 1), 0.4f);
  auto* cam = new Camera3D();
  world->add_child(cam);
  cam->set_position(vec3(0, 0, 6));
  cam->look_at(vec3(0, 0, 0));
  cam->make_current();

  auto* blocks = new Node3D("Blocks");
  world->add_child(blocks);
  MeshNode* s = WorldBuilder::build_world_from_data(blocks, WorldBuilder::read_blocks_from_json(path)).value(0);
  ASSERT_TRUE(s);
  // The bake runs on a worker (the operands are shown meanwhile): done once its mesh file is written.
  const auto cache_files = [] { return QDir(SculptureMeshCache::folder()).entryList({"v3_*.res"}, QDir::Files); };
  ASSERT_TRUE(zvtest::wait_until([&] { return !cache_files().isEmpty(); }, 30000)) << "never baked";
  zvtest::pump_frames(1);

  Viewport3D view;
  view.set_scene(world->render_scene());
  view.set_camera(cam);
  view.resize(480, 480);
  view.show();
  QApplication::processEvents();
  zvtest::pump_frames(2);
  const QImage shot = view.grab_image();
  ASSERT_FALSE(shot.isNull());
  if (qEnvironmentVariableIsSet("ZV_KEEP_SHOTS")) shot.save(qEnvironmentVariable("ZV_KEEP_SHOTS") + "/sculpture.png");
  cam->set_viewport_size(vec2(float(shot.width()), float(shot.height())));
  const vec3 sky = zvtest::mean_rgb(shot, vec2(8, 8), 4);
  // Beyond the placeholder's box, where only the carved cube reaches.
  const vec3 solid = zvtest::mean_rgb(shot, cam->unproject_position(vec3(-0.85f, -0.85f, 1.0f)), 3);
  // The corner the sphere took away.
  const vec3 hole = zvtest::mean_rgb(shot, cam->unproject_position(vec3(0.85f, 0.85f, 1.0f)), 3);
  EXPECT_GT(glm::length(solid - sky), 60.0f) << "the carved cube is not drawn";
  EXPECT_LT(glm::length(hole - sky), 20.0f) << "the corner is not carved away";
  EXPECT_GT(solid.x, solid.z + 30.0f) << "the cube's own colour, not the cutter's";

  const QStringList files = QDir(SculptureMeshCache::folder()).entryList({"v3_*.res"}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(QRegularExpression("^v3_[0-9a-f]{64}\\.res$").match(files[0]).hasMatch());

  // Again, as a later run would: only the file is there.
  WorldBuilder::clear_world(blocks);
  zvtest::pump_frames(1);
  SculptureMeshCache::memory().clear();
  MeshNode* again = WorldBuilder::build_world_from_data(blocks, WorldBuilder::read_blocks_from_json(path)).value(0);
  ASSERT_TRUE(again);
  const MeshPtr box = again->mesh();
  // A bake shows three frames on (the series' one, then its own two); a cache hit after the first.
  zvtest::pump_frames(2);
  EXPECT_NE(again->mesh(), box) << "not taken from the cache";
  EXPECT_EQ(QDir(SculptureMeshCache::folder()).entryList({"v3_*.res"}, QDir::Files), files);
  world->queue_free();
  zvtest::pump_frames(1);
}
