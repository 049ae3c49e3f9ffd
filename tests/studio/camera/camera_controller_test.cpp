/*
 * Feeds mouse, wheel and key state straight into a CameraController and checks where its camera
 * ends up. Mouse events go through input(), while held keys, the key lock and the focus flight
 * advance only in process(), which run() calls in fixed steps so that the results do not depend on
 * real time. The keys come from the test's own HeldInput and not from the keyboard. Positions are
 * in metres and angles in radians.
 */
#include "studio/viewport/camera_controller.h"

#include "engine/input/held_input.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

// Bypasses Qt's own delivery, so no window or focus is needed to reach the controller.
void send(engine::Node& node, QEvent& e) {
  engine::InputEvent event{&e};
  node.input(event);
}

// The local position is left empty and only the global one is filled in. A delta of 120 is one
// notch of a common wheel.
void wheel(engine::Node& node, const QPointF& global, int delta) {
  QWheelEvent e(QPointF(), global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                false);
  send(node, e);
}

// The first button is the one that changed and held is the state after the event, so a move passes
// NoButton and a release passes nothing held.
void mouse(engine::Node& node, QEvent::Type type, const QPointF& global, Qt::MouseButton button,
           Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(), global, button, held, Qt::NoModifier);
  send(node, e);
}

// A drag from one point to another with a button held, in one motion.
void drag(engine::Node& node, Qt::MouseButton button, const QPointF& from, const QPointF& to) {
  mouse(node, QEvent::MouseButtonPress, from, button, button);
  // One move carries the whole distance, so the expected values follow from a single delta.
  mouse(node, QEvent::MouseMove, to, Qt::NoButton, button);
  mouse(node, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

void run(engine::Node& node, double seconds, double dt = 1.0 / 60.0) {
  // The small margin keeps rounding in the sum from adding a step: one second at 1/60 is 60 steps,
  // not 61.
  for (double t = 0.0; t + 1e-9 < seconds; t += dt) node.process(dt);
}

class CameraControllerTest : public ::testing::Test {
protected:
  void SetUp() override {
    camera = std::make_unique<engine::Camera3D>();
    controller = std::make_unique<CameraController>();
    // The controller gets a plain pointer. The camera is declared before it, so the controller is
    // destroyed first.
    controller->init(camera.get());
    controller->held = &held;
  }
  void hold(std::initializer_list<int> keys) {
    held.clear();
    for (int k : keys) held.press_key(k);
  }
  // The camera looks along its negative Z axis.
  engine::vec3 forward() const { return -glm::normalize(camera->global_transform().basis[2]); }
  engine::HeldInput held;
  std::unique_ptr<engine::Camera3D> camera;
  std::unique_ptr<CameraController> controller;
};

void expect_vec(const engine::vec3& got, const engine::vec3& want, double tol = 1e-3) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

TEST_F(CameraControllerTest, HeldKeysFlyAtTheirSpeedsFromTheKeyboardState) {
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    double seconds;
    engine::vec3 moved;
  };
  // Plain flight is 5 m/s along each axis and Shift lowers it to 1.5 m/s, so two seconds give 3 m.
  // With Ctrl held the camera stays put.
  const std::initializer_list<Case> cases{
      // Not normalised: 5 x sqrt(2), about 7.07 m.
      {"W+D one second", {Qt::Key_W, Qt::Key_D}, 1.0, {5.0f, 0.0f, -5.0f}},
      {"Shift+W two seconds", {Qt::Key_Shift, Qt::Key_W}, 2.0, {0.0f, 0.0f, -3.0f}},
      {"Ctrl+W", {Qt::Key_Control, Qt::Key_W}, 1.0, {0.0f, 0.0f, 0.0f}},
      {"W+S cancel", {Qt::Key_W, Qt::Key_S}, 1.0, {0.0f, 0.0f, 0.0f}},
      {"A and Q", {Qt::Key_A, Qt::Key_Q}, 1.0, {-5.0f, -5.0f, 0.0f}},
      {"E", {Qt::Key_E}, 0.5, {0.0f, 2.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera->set_position(engine::vec3(0.0f));
    hold(c.keys);
    run(*controller, c.seconds);
    // The tolerance is less than one frame of flight, which is 0.083 m at full speed and 0.025 m
    // with Shift, so a step too many or too few fails.
    expect_vec(camera->position(), c.moved, 0.02);
  }

  // W follows the pitch: flying, not walking.
  camera->set_position(engine::vec3(0.0f));
  // Pitched down by 0.5, five metres forward become about 2.40 m down and 4.39 m ahead.
  camera->set_rotation(engine::vec3(-0.5f, 0.0f, 0.0f));
  hold({Qt::Key_W});
  run(*controller, 1.0);
  expect_vec(camera->position(), 5.0f * engine::vec3(0.0f, -std::sin(0.5f), -std::cos(0.5f)), 0.02);
}

TEST_F(CameraControllerTest, ALongerLockIsNotCutByAShorterOne) {
  controller->lock_wasd(0.45);
  // If the later call simply replaced the lock, the keys would work again after 0.1 s and the
  // first check would fail.
  controller->lock_wasd(0.1);
  hold({Qt::Key_W});
  // This takes 27 steps of 1/60, which is the full 0.45 s, and the keys must still be dead in the
  // last of them.
  run(*controller, 0.44);
  EXPECT_EQ(camera->position(), engine::vec3(0.0f));
  run(*controller, 0.2);
  EXPECT_LT(camera->position().z, -0.5f);
  // The remaining time stops at exactly zero and does not run below it.
  EXPECT_DOUBLE_EQ(controller->_wasd_lock, 0.0);
}

TEST_F(CameraControllerTest, WheelStepsAlongTheViewAndPanningScalesWithTheDistanceFromTheOrigin) {
  camera->set_position(engine::vec3(0.0f, 5.0f, 8.0f));
  camera->set_rotation(engine::vec3(-0.3f, 0.0f, 0.0f));
  const engine::vec3 start = camera->position();
  // Each notch is 3 m along the view, so five give 15 m and one back leaves 12 m.
  for (int i = 0; i < 5; ++i) wheel(*controller, QPointF(10, 10), 120);
  expect_vec(camera->position(), start + forward() * 15.0f);
  wheel(*controller, QPointF(10, 10), -120);
  expect_vec(camera->position(), start + forward() * 12.0f);

  camera->set_rotation(engine::vec3(0.0f));
  // At 10 m the drag moves the camera 2 m. At 0.5 m the factor is held at 1 and the move is 0.2 m,
  // so panning does not die out near the origin.
  for (float distance : {10.0f, 0.5f}) {
    SCOPED_TRACE(distance);
    camera->set_position(engine::vec3(0.0f, 0.0f, distance));
    drag(*controller, Qt::MiddleButton, QPointF(200, 200), QPointF(300, 200));
    // To the camera's left: 100 px x distance factor (at least 1) x 0.002.
    expect_vec(camera->position(), engine::vec3(-0.2f * std::max(distance, 1.0f), 0.0f, distance));
  }
  // Dragging down moves the camera up.
  camera->set_position(engine::vec3(0.0f, 0.0f, 0.5f));
  // The same scale upwards: 50 px x 1 x 0.002 is 0.1 m.
  drag(*controller, Qt::MiddleButton, QPointF(200, 200), QPointF(200, 250));
  expect_vec(camera->position(), engine::vec3(0.0f, 0.1f, 0.5f));
}

TEST_F(CameraControllerTest, RightDragLooksAboutTheVerticalThenTheCamerasOwnAxis) {
  // A pixel turns the view by 0.002, so 100 px give 0.2.
  drag(*controller, Qt::RightButton, QPointF(200, 200), QPointF(300, 200));
  EXPECT_NEAR(camera->rotation().y, -0.2, 1e-4);  // turned to the right
  EXPECT_NEAR(camera->rotation().x, 0.0, 1e-4);
  drag(*controller, Qt::RightButton, QPointF(300, 200), QPointF(300, 300));
  EXPECT_NEAR(camera->rotation().x, -0.2, 1e-4);  // pitched down, still turned
  EXPECT_NEAR(camera->rotation().y, -0.2, 1e-4);
  // Pitching about the world's X axis after the turn would leave some roll. Zero here shows that
  // the camera's own axis was used.
  EXPECT_NEAR(camera->rotation().z, 0.0, 1e-4);
  // Motion without a button does nothing; neither does the wheel with no step.
  const engine::Transform3D before = camera->global_transform();
  mouse(*controller, QEvent::MouseMove, QPointF(500, 500), Qt::NoButton, Qt::NoButton);
  wheel(*controller, QPointF(500, 500), 0);
  EXPECT_EQ(camera->global_transform(), before);
}

TEST_F(CameraControllerTest, FocusFlightEasesOntoTheTargetAndIgnoresTheKeys) {
  // Rolled a little: the flight ends upright, looking at the target.
  camera->set_rotation(engine::vec3(0.0f, 0.0f, 0.3f));
  // The flight stops 6 m short of the target, at z = -14. It lasts 0.7 s, so each run of 0.35 s
  // covers half of the time.
  controller->focus_on_target(engine::vec3(0.0f, 0.0f, -20.0f), 6.0);
  hold({Qt::Key_W, Qt::Key_D});
  run(*controller, 0.35, 0.35 / 10);
  // The smooth step of one half is one half.
  expect_vec(camera->position(), engine::vec3(0.0f, 0.0f, -7.0f));
  EXPECT_TRUE(controller->_focusing);
  run(*controller, 0.35, 0.35 / 10);
  EXPECT_FALSE(controller->_focusing);
  expect_vec(camera->position(), engine::vec3(0.0f, 0.0f, -14.0f));
  expect_vec(forward(), engine::vec3(0.0f, 0.0f, -1.0f));
  expect_vec(camera->global_transform().basis[1], engine::vec3(0.0f, 1.0f, 0.0f));
  // Free again: the keys fly.
  run(*controller, 0.1);
  // The flight no longer holds the keys back: 0.1 s of W adds about 0.5 m.
  EXPECT_LT(camera->position().z, -14.2f);

  // A distance of zero keeps the orientation it started with.
  held.clear();
  // At distance zero the camera ends on the target itself, where there is no direction left to
  // look in.
  controller->focus_on_target(engine::vec3(1.0f, 2.0f, 3.0f), 0.0);
  const engine::quat start = camera->quaternion();
  run(*controller, 0.8);
  expect_vec(camera->position(), engine::vec3(1.0f, 2.0f, 3.0f));
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(camera->quaternion(), start)), 1.0, 1e-4);
}

TEST_F(CameraControllerTest, WithoutACameraNothingHappens) {
  // No init() call, so this controller has no camera. The calls at the end have no checks of their
  // own; getting through them is the test.
  CameraController lone;
  lone.held = &held;
  hold({Qt::Key_W});
  lone.focus_on_target(engine::vec3(0.0f, 0.0f, -5.0f));
  EXPECT_FALSE(lone._focusing);
  run(lone, 0.5);
  wheel(lone, QPointF(1, 1), 120);
  drag(lone, Qt::RightButton, QPointF(0, 0), QPointF(50, 0));
}

TEST_F(CameraControllerTest, OnlyTheInterfaceAroundTheViewsBlocksTheMouse) {
  QWidget window;
  window.resize(800, 500);
  // The layout nests the cases: a label on the main view, a panel beside it, and inside that panel
  // a second view with its own label. The corner below the panel is bare window.
  auto* view = new engine::Viewport3D(&window);
  view->setGeometry(0, 0, 500, 500);
  auto* hud = new QWidget(view);
  hud->setGeometry(10, 10, 100, 30);
  auto* panel = new QWidget(&window);
  panel->setGeometry(500, 0, 300, 300);
  auto* preview = new engine::Viewport3D(panel);
  preview->setGeometry(0, 0, 100, 100);
  auto* preview_label = new QWidget(preview);
  preview_label->setGeometry(0, 0, 20, 20);
  window.show();
  // Lets Qt show the window before global positions are taken from it.
  QApplication::processEvents();
  controller->viewport_control = view;

  struct Case {
    QPoint local;
    bool over_interface;
  };
  // Anything inside a 3D view leaves the mouse free, even when that view sits in a panel, as at
  // (510,10) and (550,50). Only the panel's own surface blocks; the bare window at (700,400) does
  // not.
  for (const Case& c : {Case{{250, 250}, false}, Case{{20, 20}, false}, Case{{700, 200}, true},
                        Case{{510, 10}, false}, Case{{550, 50}, false}, Case{{700, 400}, false}}) {
    EXPECT_EQ(controller->is_over_interface(QPointF(window.mapToGlobal(c.local))), c.over_interface)
        << c.local.x() << "," << c.local.y();
  }
  // The wheel over the panel leaves the camera alone.
  const engine::vec3 start = camera->position();
  // Five notches would move the camera 15 m if they got through.
  for (int i = 0; i < 5; ++i) wheel(*controller, QPointF(window.mapToGlobal(QPoint(700, 200))), 120);
  EXPECT_EQ(camera->position(), start);
  // The counter-check: the same wheel over the view does move the camera, so it was the place that
  // blocked it.
  wheel(*controller, QPointF(window.mapToGlobal(QPoint(250, 250))), 120);
  EXPECT_NE(camera->position(), start);
}
