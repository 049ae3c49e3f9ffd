/*
 * Draws small scenes through a real GL viewport and judges them by counting pixels. Each test
 * builds a world with a sun, a subject and a current camera, hands its render scene to a viewport,
 * shows it, lets Qt process the paint events and grabs the frame. World points are then projected
 * through the same camera to find the pixels to look at, so the camera must not move after the
 * grab. Without a GL context the tests fail instead of being skipped, and setting ZV_SAVE_FRAMES
 * also writes the frames under /tmp.
 */
#include "avatar_fixture.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/world3d.h"
#include "engine/geometry/primitives.h"
#include "game/chat_bubble.h"

#include <QApplication>
#include <memory>

// Drawn, the face looks out of the avatar's front (its owner's -Z) and the
// shirt picture sits on the chest.
TEST_F(AvatarTest, FaceAndShirtAreDrawnOnTheFront) {
  auto* world = new engine::World3D();
  scene->add_child(world);
  auto* sun = new engine::DirectionalLight("Sun");
  world->add_child(sun);
  // The light is aimed down and toward +Z, so it falls on the surfaces that face -Z, which are the
  // ones the camera sees.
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
    // The corners are sorted on each axis after projection: image rows grow downward while world y
    // grows upward, and seen from -Z the x axis runs the other way too. Both corners have to land
    // inside the image.
    const engine::vec2 a = cam->unproject_position(lo), b = cam->unproject_position(hi);
    int n = 0;
    for (int y = int(std::min(a.y, b.y)); y <= int(std::max(a.y, b.y)); ++y)
      for (int x = int(std::min(a.x, b.x)); x <= int(std::max(a.x, b.x)); ++x) n += pred(img.pixelColor(x, y)) ? 1 : 0;
    return n;
  };
  // The box spans the middle of the face. A pixel counts as ink when its three channels add up to
  // less than 120 of 765, which the yellowish skin stays well above.
  const int ink = count(engine::vec3(-0.1f, 0.28f, -0.1f), engine::vec3(0.1f, 0.47f, -0.1f),
                        [](const QColor& c) { return c.red() + c.green() + c.blue() < 120; });
  const int heart = count(engine::vec3(-0.1f, -0.1f, -0.1f), engine::vec3(0.1f, 0.1f, -0.1f),
                          [](const QColor& c) { return c.red() > 150 && c.green() < 90; });
  EXPECT_GT(ink, 10);
  EXPECT_GT(heart, 50);
  // The viewport is let go while the world whose scene it draws still exists.
  view.reset();
}

// Drawn, the plate and its white text show over the avatar's head, also
// through a block between the bubble and the camera.
TEST_F(AvatarTest, ChatBubbleIsDrawnThroughBlocks) {
  auto* world = new engine::World3D();
  scene->add_child(world);
  auto* sun = new engine::DirectionalLight("Sun");
  world->add_child(sun);
  sun->look_at(engine::vec3(0.3f, -1.0f, 0.5f));
  auto* owner = new engine::Node3D(QStringLiteral("Owner"));
  world->add_child(owner);
  // With the owner turned by 2.5 rad, a plate that turned along with it would not fill the upright
  // rectangle measured below. It has to face the camera by itself.
  owner->set_rotation(engine::vec3(0.0f, 2.5f, 0.0f));
  auto* bubble = new ChatBubble();
  owner->add_child(bubble);
  bubble->setup(0.2);
  auto* wall = new engine::MeshNode(QStringLiteral("Wall"));
  wall->set_mesh(engine::Primitives::box(engine::vec3(8.0f, 8.0f, 0.2f)));
  auto wall_material = engine::StandardMaterial::create();
  wall_material->set_albedo_color(engine::Color(0.9f, 0.3f, 0.1f));
  wall->set_material_override(wall_material);
  // Between the camera at z = -3 and the bubble at z = 0, so an ordinary depth test would hide the
  // bubble.
  wall->set_position(engine::vec3(0.0f, 0.5f, -1.0f));
  world->add_child(wall);
  auto* cam = new engine::Camera3D();
  world->add_child(cam);
  cam->set_position(engine::vec3(0.0f, 0.5f, -3.0f));
  cam->look_at(engine::vec3(0.0f, 0.5f, 0.0f));
  cam->make_current();

  bubble->say(QStringLiteral("hello there"));
  zvtest::pump_frames(2);
  auto view = std::make_unique<engine::Viewport3D>();
  view->set_scene(world->render_scene());
  view->resize(320, 240);
  view->show();
  QApplication::processEvents();
  ASSERT_TRUE(view->has_gl()) << "no GL context";
  const QImage img = view->grab_image().convertToFormat(QImage::Format_RGB32);
  if (qEnvironmentVariableIsSet("ZV_SAVE_FRAMES")) img.save(QStringLiteral("/tmp/zv_chat_bubble.png"));

  // Within the plate: mostly its dark green, some white text; beside it the wall.
  const engine::vec3 centre = bubble->global_position() + engine::vec3(0.0f, bubble->plate_size().y / 2.0f, 0.0f);
  // Taking 0.03 off each side keeps the plate's border and the wall behind it out of the count.
  const engine::vec2 half(bubble->plate_size().x / 2.0f - 0.03f, bubble->plate_size().y / 2.0f - 0.03f);
  const engine::vec2 a = cam->unproject_position(centre - engine::vec3(half.x, half.y, 0.0f));
  const engine::vec2 b = cam->unproject_position(centre + engine::vec3(half.x, half.y, 0.0f));
  int dark = 0, white = 0, total = 0;
  for (int y = int(std::min(a.y, b.y)); y <= int(std::max(a.y, b.y)); ++y) {
    for (int x = int(std::min(a.x, b.x)); x <= int(std::max(a.x, b.x)); ++x) {
      const QColor c = img.pixelColor(x, y);
      ++total;
      dark += c.red() < 50 && c.green() < 60 && c.blue() < 50 ? 1 : 0;
      white += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
    }
  }
  // A projected area of a few pixels would make the shares below meaningless.
  ASSERT_GT(total, 200);
  EXPECT_GT(dark, total / 2);
  EXPECT_GT(white, 20);
  // Halfway down, near the left edge and clear of the plate. Finding the wall's orange here proves
  // that the wall was drawn and that the bubble shows in spite of it.
  const QColor beside = img.pixelColor(10, 120);
  EXPECT_GT(beside.red(), 150);
  EXPECT_LT(beside.blue(), 80);
  view.reset();
}
