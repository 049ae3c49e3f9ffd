/*
 * Renders the default world in a real window and judges the picture by the mean colour of two
 * small patches, so it needs a working OpenGL context and is skipped without one. The scene is
 * reached through the scene tree under its registered name, gets two frames to build, and is then
 * grabbed as an image. The player's camera translates a place in the world into a pixel of that
 * image.
 */
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/ui/windows.h"
#include "game/game_root.h"
#include "game/game_scene.h"
#include "shell/bootstrap.h"
#include "support/pixels.h"
#include "support/test_util.h"
#include "world/spawn_block.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <gtest/gtest.h>

using engine::vec2;
using engine::vec3;

using zvtest::mean_rgb;

// The game scene in the main window plays the default world at 8 o'clock:
// a blue sky above, the spawn pad lit by the sun in the middle.
TEST(GameView, DefaultWorldUnderTheMorningSky) {
  if (!engine::Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  QMainWindow window;
  window.resize(960, 600);
  engine::ui::Windows::set_main_window(&window);
  window.show();
  engine::SceneTree& tree = zvtest::tree();
  tree.register_scene(QString::fromLatin1(Bootstrap::GAME_SCENE), [] { return GameScene::create(GameServices()); });
  // An empty scene to switch to at the end, so that the game can be taken down while its window
  // still exists.
  tree.register_scene(QStringLiteral("test/blank"), [] { return new engine::Node(); });
  tree.change_scene(QString::fromLatin1(Bootstrap::GAME_SCENE));
  zvtest::pump_frames(2);
  QApplication::processEvents();

  auto* root = qobject_cast<GameRoot*>(tree.current_scene());
  ASSERT_TRUE(root);
  engine::Viewport3D* view = root->view();
  ASSERT_TRUE(view);
  EXPECT_EQ(window.centralWidget(), view);
  const QImage shot = view->grab_image();
  ASSERT_FALSE(shot.isNull());
  if (qEnvironmentVariableIsSet("ZV_KEEP_SHOTS")) shot.save(qEnvironmentVariable("ZV_KEEP_SHOTS") + "/game_view.png");

  // The patch lies 6 px below the top edge at mid-width. Comparing blue with red tests the hue and
  // leaves the exact shade open.
  const vec3 sky = mean_rgb(shot, vec2(shot.width() * 0.5f, 6.0f), 4);
  EXPECT_GT(sky.z, sky.x + 30.0f) << "the top of the view is not sky blue";
  QList<engine::Node*> blocks(root->world_root()->children().begin(), root->world_root()->children().end());
  engine::MeshNode* pad = SpawnBlock::find_first_spawn(blocks);
  ASSERT_TRUE(pad);
  ASSERT_TRUE(root->player);
  engine::Camera3D* cam = root->player->camera();
  // The camera has to work in the size of the grabbed image, or the projected point would miss the
  // pad in shot.
  cam->set_viewport_size(vec2(float(shot.width()), float(shot.height())));
  // The pad's far corner, clear of its icon.
  const vec3 lit = mean_rgb(shot, cam->unproject_position(pad->global_position() + vec3(1.6f, 0.0f, -1.6f)), 4);
  EXPECT_GT(zvtest::luminance(lit), 150.0f);

  tree.change_scene(QStringLiteral("test/blank"));
  zvtest::pump_frames(1);
  // The window is a local of this test, so the global pointer to it is cleared before it goes.
  engine::ui::Windows::set_main_window(nullptr);
}
