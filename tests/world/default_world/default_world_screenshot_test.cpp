/*
 * Renders the default world twice, with the sun and without it, and compares the colours at two
 * places. Blocks are read from JSON and built, the first spawn pad among them is found, and the
 * camera is aimed at it. The same two screen points are measured in both pictures, so the camera
 * must not move between them.
 */
#include "engine/core/resources.h"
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
#include "world/spawn_block.h"
#include "world/world_builder.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

using namespace engine;

using zvtest::mean_rgb;

// The shipped world, built as the game builds it, seen from above the spawn
// pad: the pad and the grass around it are lit by the sun.
TEST(DefaultWorldScreenshot, SpawnAreaIsLitBySun) {
  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  auto* world = new World3D();
  zvtest::tree().root()->add_child(world);
  auto* sun = new DirectionalLight("Sun");
  world->add_child(sun);
  // The light points mostly downwards and leans towards -x and -z.
  sun->look_at(vec3(-0.35f, -1.0f, -0.5f));
  sun->set_energy(1.2f);
  zvtest::add_plain_environment(world, Color(0.55f, 0.72f, 0.92f), Color(0.8f, 0.85f, 1.0f), 0.25f);

  const QList<MeshNode*> made =
      WorldBuilder::build_world_from_data(world, WorldBuilder::read_blocks_from_json(Resources::path(WorldBuilder::DEFAULT_WORLD_PATH)));
  // A list of MeshNode pointers does not convert to a list of Node pointers, so it is copied over.
  QList<Node*> nodes;
  for (MeshNode* m : made) nodes << m;
  MeshNode* pad = SpawnBlock::find_first_spawn(nodes);
  ASSERT_TRUE(pad);

  auto* cam = new Camera3D();
  world->add_child(cam);
  // The position comes first, since look_at turns the camera from where it stands.
  cam->set_position(pad->global_position() + vec3(0.0f, 9.0f, 13.0f));
  cam->look_at(pad->global_position());
  cam->make_current();

  Viewport3D view;
  view.set_scene(world->render_scene());
  view.set_camera(cam);
  view.resize(800, 500);
  view.show();
  QApplication::processEvents();
  zvtest::pump_frames(2);
  const QImage lit = view.grab_image();
  ASSERT_FALSE(lit.isNull());
  // The image's own size is used, so that the points below are pixels of the image even where
  // display scaling makes it differ from the widget.
  cam->set_viewport_size(vec2(float(lit.width()), float(lit.height())));
  // For looking at by hand: the variable names the folder that receives the picture.
  if (qEnvironmentVariableIsSet("ZV_KEEP_SHOTS")) lit.save(qEnvironmentVariable("ZV_KEEP_SHOTS") + "/default_world.png");

  // A corner of the pad (clear of its icon) and the grass in front of the plaza.
  const vec2 pad_at = cam->unproject_position(pad->global_position() + vec3(1.6f, 0.05f, 1.6f));
  const vec2 grass_at = cam->unproject_position(vec3(0.0f, 0.0f, 9.5f));
  const vec3 pad_lit = mean_rgb(lit, pad_at, 4);
  const vec3 grass_lit = mean_rgb(lit, grass_at, 6);
  EXPECT_GT(zvtest::luminance(pad_lit), 150.0f);
  // The components are red, green and blue in x, y and z, so green must lead each of the others by
  // 10.
  EXPECT_GT(grass_lit.y, grass_lit.x + 10.0f) << "grass is not green";
  EXPECT_GT(grass_lit.y, grass_lit.z + 10.0f) << "grass is not green";

  // Without the sun the same places are clearly darker.
  sun->hide();
  zvtest::pump_frames(2);
  const QImage dark = view.grab_image();
  // Comparing with the lit picture shows that the brightness comes from the sun and not from the
  // environment, which stays on. A pad at 160 would have to drop below 120.
  EXPECT_GT(zvtest::luminance(pad_lit), zvtest::luminance(mean_rgb(dark, pad_at, 4)) + 40.0f);
  EXPECT_GT(zvtest::luminance(grass_lit), zvtest::luminance(mean_rgb(dark, grass_at, 6)) + 20.0f);

  world->queue_free();
  zvtest::pump_frames(1);
}
