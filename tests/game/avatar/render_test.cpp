#include "avatar_fixture.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/world3d.h"

#include <QApplication>
#include <memory>

// Drawn, the face looks out of the avatar's front (its owner's -Z) and the
// shirt picture sits on the chest.
TEST_F(AvatarTest, FaceAndShirtAreDrawnOnTheFront) {
  auto* world = new engine::World3D();
  scene->add_child(world);
  auto* sun = new engine::DirectionalLight("Sun");
  world->add_child(sun);
  sun->look_at(engine::vec3(0.3f, -1.0f, 0.5f));
  auto* r = new AvatarRig();
  world->add_child(r);
  r->build_from_blocks(PlayerModel::built_in_model());
  r->apply_appearance("#d0b76b", "#8fd06b", "happy_smiley", {}, "heart");
  auto* cam = new engine::Camera3D();
  world->add_child(cam);
  cam->set_position(engine::vec3(0.0f, 0.2f, -1.6f));
  cam->look_at(engine::vec3(0.0f, 0.2f, 0.0f));
  cam->make_current();

  auto view = std::make_unique<engine::Viewport3D>();
  view->set_scene(world->render_scene());
  view->resize(240, 240);
  view->show();
  QApplication::processEvents();
  ASSERT_TRUE(view->has_gl()) << "no GL context";
  const QImage img = view->grab_image().convertToFormat(QImage::Format_RGB32);
  if (qEnvironmentVariableIsSet("ZV_SAVE_FRAMES")) img.save(QStringLiteral("/tmp/zv_avatar_front.png"));

  // Dark ink somewhere on the face, red from the heart on the chest.
  auto count = [&](const engine::vec3& lo, const engine::vec3& hi, auto pred) {
    const engine::vec2 a = cam->unproject_position(lo), b = cam->unproject_position(hi);
    int n = 0;
    for (int y = int(std::min(a.y, b.y)); y <= int(std::max(a.y, b.y)); ++y)
      for (int x = int(std::min(a.x, b.x)); x <= int(std::max(a.x, b.x)); ++x) n += pred(img.pixelColor(x, y)) ? 1 : 0;
    return n;
  };
  const int ink = count(engine::vec3(-0.1f, 0.28f, -0.1f), engine::vec3(0.1f, 0.47f, -0.1f),
                        [](const QColor& c) { return c.red() + c.green() + c.blue() < 120; });
  const int heart = count(engine::vec3(-0.1f, -0.1f, -0.1f), engine::vec3(0.1f, 0.1f, -0.1f),
                          [](const QColor& c) { return c.red() > 150 && c.green() < 90; });
  EXPECT_GT(ink, 10);
  EXPECT_GT(heart, 50);
  view.reset();
}
