/*
 * Clicks and hovers over a detector through a view shown on screen, with the dispatcher's own
 * pointer and cursor handling. The scene is built first and the view shown next; then the camera
 * takes the view's size and the dispatcher is given both. After that a press is pushed as a Qt
 * event, and the hover uses the real system pointer.
 */
#include "engine/core/scene_tree.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "support/test_util.h"
#include "world/click_detector_node.h"
#include "world/click_dispatcher.h"
#include "world/world_builder.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <gtest/gtest.h>

using engine::vec2;
using engine::vec3;

// A real window: a view of a world with a detector on a block. A mouse press
// at the block's screen point goes through the tree's input passes and clicks
// it; the pointer over the block shows the pointing hand, off it the arrow.
TEST(ClickView, PressAndHoverInAWindow) {
  if (!engine::Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  auto* world = new engine::World3D(QStringLiteral("World"));
  zvtest::tree().root()->add_child(world);
  auto* camera = new engine::Camera3D();
  world->add_child(camera);
  camera->make_current();
  engine::MeshNode* block = WorldBuilder::build_block(world, {{"Id", "button"}, {"Type", "Cube"}, {"Z", -6}});
  auto* detector = new ClickDetectorNode();
  detector->parent_block_id = "button";
  // An empty entity leaves the defaults, which have the left button on.
  detector->apply({});
  block->add_child(detector);
  auto* dispatcher = new ClickDispatcher();
  world->add_child(dispatcher);
  dispatcher->register_detector("button", detector);

  engine::Viewport3D view;
  view.resize(640, 480);
  view.set_scene(world->render_scene());
  view.show();
  QApplication::processEvents();
  // Grabbing a frame makes sure the view can really draw before anything depends on it.
  ASSERT_FALSE(view.grab_image().isNull());
  // The camera has to use the view's size, or the point projected below would not be a pixel of
  // this window. In a view of 640 x 480 a block straight ahead lands at (320, 240).
  camera->set_viewport_size(vec2(float(view.width()), float(view.height())));
  dispatcher->camera = camera;
  dispatcher->view = &view;

  int clicks = 0;
  QObject::connect(detector, &ClickDetectorNode::clicked, [&] { ++clicks; });
  const vec2 at = camera->unproject_position(block->global_position());
  const QPointF local(at.x, at.y);
  QMouseEvent press(QEvent::MouseButtonPress, local, view.mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  zvtest::tree().push_input(&press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, view.mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  zvtest::tree().push_input(&release);
  EXPECT_EQ(clicks, 1);

  QCursor::setPos(view.mapToGlobal(local.toPoint()));
  QApplication::processEvents();
  // The hover test is run by hand after the pointer has moved, so the result does not depend on
  // frame timing.
  dispatcher->update_hover();
  EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
  QCursor::setPos(view.mapToGlobal(QPoint(10, 10)));
  QApplication::processEvents();
  dispatcher->update_hover();
  EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);

  // The world, and the dispatcher holding a pointer to the view, go before the view leaves scope.
  world->queue_free();
  zvtest::pump_frames(1);
}
