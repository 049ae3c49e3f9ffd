/*
 * Drives an EditorCamera by hand, with no window and no running frame loop. Synthetic mouse moves
 * go in through input() and fixed frames through process(), and the results are read from the
 * child camera that init() makes. Key state comes from a HeldInput that the caller owns and hands
 * over by pointer. Until init() has run, frames and events must leave the node without a camera or
 * children.
 */
#include "studio/viewport/editor_camera.h"

#include "engine/input/held_input.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"

#include <QMouseEvent>
#include <gtest/gtest.h>
#include <cmath>

namespace {

void move_mouse(engine::Node& node, const QPointF& global, Qt::MouseButtons held) {
  QMouseEvent e(QEvent::MouseMove, QPointF(), global, Qt::NoButton, held, Qt::NoModifier);
  engine::InputEvent event{&e};
  node.input(event);
}

// Rounding guards the frame count: a product just under 30 would otherwise be cut to 29 frames.
// 0.5 s gives 30.
void run(engine::Node& node, double seconds) {
  for (int i = 0; i < int(std::lround(seconds * 60.0)); ++i) node.process(1.0 / 60.0);
}

}  // namespace

TEST(EditorCamera, InitMakesACurrentCameraInTheSubView) {
  engine::World3D view;
  EditorCamera fly;
  fly.init(&view);
  ASSERT_NE(fly.camera, nullptr);
  EXPECT_EQ(fly.camera->parent_node(), &view);
  EXPECT_EQ(fly.camera->position(), engine::vec3(0.0f, 5.0f, 0.0f));
  EXPECT_NEAR(fly.camera->rotation().x, -0.4f, 1e-6);
  EXPECT_EQ(fly.viewport, &view);
}

TEST(EditorCamera, HeldKeysFlyAlongTheViewUnnormalised) {
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    engine::vec3 per_second;
  };
  // Looking 0.4 rad down: W and S follow the pitch.
  const engine::vec3 ahead(0.0f, -std::sin(0.4f), -std::cos(0.4f));
  for (const Case& c : {Case{"W+D", {Qt::Key_W, Qt::Key_D}, ahead + engine::vec3(1, 0, 0)},
                        Case{"W+S", {Qt::Key_W, Qt::Key_S}, engine::vec3(0.0f)},
                        Case{"W", {Qt::Key_W}, ahead}, Case{"Q+E+A", {Qt::Key_Q, Qt::Key_E, Qt::Key_A}, {-1, 0, 0}}}) {
    SCOPED_TRACE(c.name);
    engine::HeldInput held;
    for (int k : c.keys) held.press_key(k);
    EditorCamera fly;
    fly.held = &held;
    fly.init(nullptr);
    run(fly, 1.0);
    const engine::vec3 moved = fly.camera->position() - EditorCamera::START_POSITION;
    // The speed is 5 units per second for a single key. W+D should end about (5, -1.95, -4.61)
    // away, a path of 7.07 rather than 5, since the summed directions are not scaled back to
    // length 1.
    const engine::vec3 want = c.per_second * 5.0f;
    EXPECT_NEAR(glm::distance(moved, want), 0.0, 0.01);
  }
}

TEST(EditorCamera, RightDragTurnsItAndOtherMotionDoesNot) {
  EditorCamera fly;
  fly.init(nullptr);
  // Clears the starting pitch so that the angles below come from the drags alone.
  fly.camera->set_rotation(engine::vec3(0.0f));
  move_mouse(fly, QPointF(100, 100), Qt::NoButton);
  move_mouse(fly, QPointF(200, 100), Qt::RightButton);
  EXPECT_NEAR(fly.camera->rotation().y, -0.2, 1e-4);
  // Motion without the button turns nothing but still moves the reference point. The last drag
  // therefore counts 50 pixels from y 300, which at 0.002 rad per pixel is -0.1; counted from y
  // 100 it would be -0.5.
  move_mouse(fly, QPointF(400, 300), Qt::NoButton);
  EXPECT_NEAR(fly.camera->rotation().y, -0.2, 1e-4);
  EXPECT_NEAR(fly.camera->rotation().x, 0.0, 1e-4);
  move_mouse(fly, QPointF(400, 350), Qt::RightButton);
  EXPECT_NEAR(fly.camera->rotation().x, -0.1, 1e-4);
}

TEST(EditorCamera, BeforeInitFramesAndEventsChangeNothing) {
  engine::HeldInput held;
  held.press_key(Qt::Key_W);
  EditorCamera fly;
  fly.held = &held;
  run(fly, 0.5);
  move_mouse(fly, QPointF(0, 0), Qt::RightButton);
  move_mouse(fly, QPointF(50, 0), Qt::RightButton);
  EXPECT_EQ(fly.camera, nullptr);
  EXPECT_TRUE(fly.children().empty());
}
