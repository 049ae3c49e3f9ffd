/*
 * Renders a small project to an image and compares the brightness of two floor points to prove
 * that a spot light's facing reaches the final picture. Data goes in through the model's project
 * loader, becomes nodes under a root inside a 3D world, and is drawn through a camera placed to
 * the side. The root must be in the world and the model initialised with it before the blocks are
 * loaded, because the component nodes are created under it.
 */
#include "editor_model/game_main.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "support/console_capture.h"
#include "support/pixels.h"
#include "support/test_util.h"
#include "support/world_shot.h"

#include <gtest/gtest.h>

using namespace engine;
using zvtest::luminance;
using zvtest::mean_rgb;

// A project loaded into the world model under a plain root: a dark floor and
// a block with a spot light shining out of its front face, a label and a
// decal. The floor is lit in front of the block and stays dark behind it.
TEST(LitWorldScreenshot, ASpotOnTheFrontFaceLightsTheFloorInFrontOfIt) {
  // Without a usable OpenGL context nothing can be drawn, so the test is skipped instead of
  // failing.
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  auto* world = new World3D();
  zvtest::tree().root()->add_child(world);
  zvtest::add_plain_environment(world, Color(0.02f, 0.02f, 0.03f), Color(1, 1, 1), 0.05f);
  auto* root = new Node3D("WorldRoot");
  world->add_child(root);
  auto* gm = new GameMain();
  root->add_child(gm);
  gm->init(root, nullptr, nullptr, nullptr);

  zvtest::ConsoleCapture console;
  // The floor is 0.2 high and centred at y = -0.1, so its top lies at y = 0, just below the
  // sampled points at 0.01.
  const QVariantList blocks = {
      QVariantMap{{"Id", "floor"}, {"Type", "Cube"}, {"Color", "#303030"}, {"X", 0}, {"Y", -0.1}, {"Z", 0},
                  {"SizeX", 20}, {"SizeY", 0.2}, {"SizeZ", 20}},
      QVariantMap{{"Id", "lamp"}, {"Type", "Cube"}, {"Color", "#404040"}, {"X", 0}, {"Y", 1}, {"Z", 0}},
  };
  // The angle of 89 gives a half cone of 44.5 degrees. From the lamp's centre at height 1, the
  // floor at z = -3 is about 18 degrees below the beam axis, well inside the cone.
  const QVariantList entities = {
      QVariantMap{{"Id", "L"}, {"Type", "Light"}, {"ParentId", "lamp"}, {"LightType", "Spot"}, {"Facing", "Front"},
                  {"Brightness", 6.0}, {"Range", 12.0}, {"Angle", 89.0}, {"Color", "#FFFFFF"}},
      QVariantMap{{"Id", "T"}, {"Type", "TextLabel"}, {"ParentId", "lamp"}, {"Text", "LAMP"}, {"Face", "Top"}},
      QVariantMap{{"Id", "D"}, {"Type", "Decal"}, {"ParentId", "lamp"}, {"Face", "Back"}},
  };
  gm->load_blocks_from_data(QVariantMap{{"blocks", blocks}, {"entities", entities}});
  // Loading the whole project must sync the light once, not once per loading step.
  EXPECT_EQ(console.count("[LIGHT] Spot"), 1);
  ASSERT_NE(gm->get_entity_node("T"), nullptr);
  ASSERT_NE(gm->get_entity_node("D"), nullptr);

  auto* cam = new Camera3D();
  world->add_child(cam);
  // The camera is at z = 0, so the points at z = -3 and z = 3 are equally far from it and differ
  // just in how they are lit.
  cam->set_position(vec3(7.0f, 6.0f, 0.0f));
  cam->look_at(vec3(0.0f, 0.0f, 0.0f));
  cam->make_current();

  const QImage shot = zvtest::shoot_world(world, cam);
  ASSERT_FALSE(shot.isNull());
  if (qEnvironmentVariableIsSet("ZV_KEEP_SHOTS")) shot.save(qEnvironmentVariable("ZV_KEEP_SHOTS") + "/lit_world.png");

  // Projects a floor point to its pixel and averages a small patch, so that a single noisy pixel
  // does not decide the result.
  auto floor_at = [&](float z) { return luminance(mean_rgb(shot, cam->unproject_position(vec3(0.0f, 0.01f, z)), 4)); };
  const float front = floor_at(-3.0f), behind = floor_at(3.0f);
  EXPECT_GT(front, behind + 40.0f) << "front " << front << " behind " << behind;
  // An upper limit on the dark side also catches a picture that is bright all over.
  EXPECT_LT(behind, 40.0f);

  // The free is deferred, so a frame is pumped to clear the world out of the shared tree before
  // the next test.
  world->queue_free();
  zvtest::pump_frames(1);
}
