/*
 * Feeds the player keys, wheel notches, mouse buttons, pointer moves and touch drags, then steps
 * frames and reads back the camera, zoom target, angles and pointer capture. Zoom targets change
 * at once but the camera needs frames to follow, so distance and visibility are checked only after
 * enough of them. Tests about angles or free distance spawn a flying player high up, away from
 * floor and walls. Camera settings are shared by the whole process and are put back after each
 * test.
 */
#include "engine/scene/camera3d.h"
#include "player_fixture.h"
#include "shell/settings.h"

#include <QKeyEvent>

using engine::vec2;
using engine::vec3;

class CameraTest : public PlayerTest {
protected:
  // The settings are static and outlive the fixture, so a test that changes sensitivity or
  // inversion would otherwise alter the next one.
  void TearDown() override {
    Settings::set_camera_sensitivity(1.0);
    Settings::set_camera_invert_x(false);
    Settings::set_camera_invert_y(false);
    PlayerTest::TearDown();
  }
  // The camera's distance from the orbit pivot once it has settled.
  static float settled_distance(Player* p) {
    frames(120);
    // The pivot is computed after the frames have run, because the player may have moved during
    // them.
    const vec3 pivot = p->global_position() + vec3(0.0f, float(*p->view().eye_base), 0.0f);
    return glm::length(p->camera()->global_position() - pivot);
  }
};

TEST_F(CameraTest, TheCameraIsCurrentBesideTheBody) {
  floor();
  Player* p = spawn();
  engine::Camera3D* cam = p->camera();
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->name(), QStringLiteral("PlayerCamera"));
  // The camera hangs under the world and not under the player, so freeing the player's node does
  // not by itself take the camera along.
  EXPECT_EQ(cam->parent_node(), world);
  EXPECT_TRUE(cam->is_current());
  EXPECT_FLOAT_EQ(cam->fov(), 75.0f);
  // Freed with its player.
  QPointer<engine::Camera3D> gone = cam;
  p->queue_free();
  frames(2);
  EXPECT_FALSE(gone);
}

TEST_F(CameraTest, WheelNotchesAndVMoveBetweenOrbitAndFirstPerson) {
  floor();
  Player* p = spawn();
  // The zoom starts at 4.2 and a notch takes off 0.8. From 1.0 the next step would give 0.2, but
  // the target stops at 0.6, which is first person.
  for (const double want : {3.4, 2.6, 1.8, 1.0, 0.6}) {
    wheel(p, 1);
    EXPECT_NEAR(p->zoom_target(), want, 1e-9);
  }
  frames(60);
  EXPECT_TRUE(p->view().is_first_person());
  wheel(p, -1);
  EXPECT_NEAR(p->zoom_target(), 1.4, 1e-9);
  wheel(p, 1);
  key(p, Qt::Key_V);
  // V goes back to 4.2, not to the 1.4 it last orbited at.
  EXPECT_NEAR(p->zoom_target(), 4.2, 1e-9);
  key(p, Qt::Key_V);
  EXPECT_NEAR(p->zoom_target(), 0.6, 1e-9);
  // Auto-repeat does not toggle again.
  key(p, Qt::Key_V, true);
  EXPECT_NEAR(p->zoom_target(), 0.6, 1e-9);
  // Twenty notches out from 0.6 would reach 16.6; the target stops at 12.
  for (int i = 0; i < 20; ++i) wheel(p, -1);
  EXPECT_NEAR(p->zoom_target(), 12.0, 1e-9);
}

TEST_F(CameraTest, FirstPersonSitsAtTheEyesAndHidesTheRig) {
  floor();
  Player* p = spawn(vec3(0.0f, 0.8f, 0.0f), true);
  frames(5);
  EXPECT_TRUE(rig->is_visible());
  key(p, Qt::Key_V);
  frames(1);
  // The zoom has not arrived yet: the avatar stays.
  EXPECT_TRUE(rig->is_visible());
  frames(60);
  EXPECT_FALSE(rig->is_visible());
  const vec3 eye = p->global_position() + vec3(0.0f, float(rig->eye), 0.0f);
  EXPECT_NEAR(glm::length(p->camera()->global_position() - eye), 0.0f, 1e-4f);
}

TEST_F(CameraTest, WallsPullTheCameraIn) {
  const struct {
    float wall;
    float want;
  } cases[] = {{2.0f, 1.75f}, {0.5f, 0.6f}};
  // The camera stays 0.25 in front of the wall's face: 2.0 gives 1.75. At 0.5 that would leave
  // 0.25, so the minimum of 0.6 applies.
  for (const auto& c : cases) {
    floor();
    Player* p = spawn();
    frames(1);
    const float pivot_z = p->global_position().z;
    // A wall behind the avatar, its face c.wall from the pivot.
    engine::MeshNode* wall = block("wall", vec3(0.0f, 2.0f, pivot_z + c.wall + 0.25f), vec3(8.0f, 8.0f, 0.5f));
    EXPECT_NEAR(settled_distance(p), c.want, 0.01f) << c.wall;
    wall->queue_free();
    frames(1);
    // Coming back to 4.2 shows that the wall shortened only the actual distance and left the zoom
    // target alone.
    EXPECT_NEAR(settled_distance(p), 4.2f, 0.01f) << c.wall << " back out";
    p->queue_free();
    frames(1);
  }
}

TEST_F(CameraTest, OrbitingToTheFrontMovesTheCameraFarther) {
  Player* p = spawn(vec3(0.0f, 50.0f, 0.0f));
  p->flying = true;
  // pi radians of orbit at the orbit sensitivity.
  p->add_touch_look(vec2(float(-3.14159 / PlayerView::ORBIT_SENS), 0.0f));
  // 7.56 is 1.8 times the usual 4.2.
  EXPECT_NEAR(settled_distance(p), 7.56f, 0.01f);
}

TEST_F(CameraTest, LookFollowsSettingsAndStopsAtThePitchLimits) {
  Player* p = spawn(vec3(0.0f, 50.0f, 0.0f));
  p->flying = true;
  // Moving up looks up, moving right turns right (the orbit yaw falls).
  p->add_touch_look(vec2(100.0f, -100.0f));
  frames(1);
  EXPECT_NEAR(p->look_pitch(), 100 * PlayerView::ORBIT_SENS, 1e-9);
  EXPECT_NEAR(p->view().orbit_yaw, -100 * PlayerView::ORBIT_SENS, 1e-9);
  Settings::set_camera_sensitivity(2.0);
  Settings::set_camera_invert_y(true);
  p->add_touch_look(vec2(0.0f, -100.0f));
  frames(1);
  // The same 100 pixels up now count 200 at sensitivity 2, and inverted they look down: 100 - 200
  // leaves -100 steps of pitch.
  EXPECT_NEAR(p->look_pitch(), 100 * PlayerView::ORBIT_SENS - 200 * PlayerView::ORBIT_SENS, 1e-9);

  const struct {
    const char* name;
    bool lock;
    bool first_person;
    double limit;
  } cases[] = {{"orbit", false, false, 1.2}, {"lock", true, false, 1.4}, {"first person", false, true, 1.4}};
  for (const auto& c : cases) {
    p->set_lock_mode(c.lock);
    // V toggles, so it is pressed only when the view differs from what the case wants.
    if (c.first_person != p->view().target_is_first_person()) key(p, Qt::Key_V);
    frames(60);
    // Y is still inverted from above, so a positive drag looks up and meets the upper limit first.
    p->add_touch_look(vec2(0.0f, 1e5f));
    frames(1);
    EXPECT_NEAR(p->look_pitch(), c.limit, 1e-9) << c.name;
    p->add_touch_look(vec2(0.0f, -1e5f));
    frames(1);
    EXPECT_NEAR(p->look_pitch(), -c.limit, 1e-9) << c.name;
  }
}

TEST_F(CameraTest, LockModeTurnsTheBodyToTheViewAndCapturesThePointer) {
  Player* p = spawn(vec3(0.0f, 50.0f, 0.0f));
  p->flying = true;
  p->add_touch_look(vec2(-400.0f, 0.0f));
  frames(1);
  const double view_yaw = p->view().view_yaw();
  key(p, Qt::Key_L);
  EXPECT_TRUE(p->lock_mode());
  EXPECT_TRUE(p->pointer()->is_captured());
  // Locking hands the orbit's yaw to the body and sets the orbit to 0, so the view itself does not
  // jump.
  EXPECT_NEAR(p->yaw(), view_yaw, 1e-6);
  EXPECT_NEAR(p->view().orbit_yaw, 0.0, 1e-9);
  EXPECT_TRUE(console.has(QStringLiteral("🎥 Camera lock mode: ON")));
  // Captured, pointer motion turns the body.
  move_pointer(p, QPointF(100, 100));
  EXPECT_TRUE(move_pointer(p, QPointF(150, 100)));
  EXPECT_NEAR(p->body_yaw(), view_yaw - 50 * PlayerView::MOUSE_SENS, 1e-9);
  key(p, Qt::Key_L, true);
  EXPECT_TRUE(p->lock_mode()) << "auto-repeat";
  // Gives up the pointer but leaves lock mode on, which is why the next left click can capture it
  // again.
  p->release_mouse();
  EXPECT_FALSE(p->pointer()->is_captured());
  // In lock mode a left click takes the pointer back.
  EXPECT_TRUE(button(p, Qt::LeftButton, true));
  EXPECT_TRUE(p->pointer()->is_captured());
  key(p, Qt::Key_L);
  EXPECT_FALSE(p->lock_mode());
  EXPECT_FALSE(p->pointer()->is_captured());
  // Outside lock mode the right button holds the pointer; the left one is left to clicks.
  EXPECT_FALSE(button(p, Qt::LeftButton, true));
  EXPECT_FALSE(p->pointer()->is_captured());
  EXPECT_FALSE(move_pointer(p, QPointF(180, 100)));
  // The press goes on to the click detectors too; its release is theirs
  // unless the pointer was dragged more than a few pixels.
  EXPECT_FALSE(button(p, Qt::RightButton, true));
  EXPECT_TRUE(p->pointer()->is_captured());
  EXPECT_FALSE(button(p, Qt::RightButton, false)) << "a click";
  EXPECT_FALSE(p->pointer()->is_captured());
  button(p, Qt::RightButton, true);
  // From (180, 100) this is 2 pixels across and 1 down, still a click. The later move to x = 240
  // covers 58 and counts as a drag, so its release returns true.
  move_pointer(p, QPointF(182, 101));
  EXPECT_FALSE(button(p, Qt::RightButton, false)) << "moved less than the slop";
  button(p, Qt::RightButton, true);
  move_pointer(p, QPointF(240, 100));
  EXPECT_TRUE(button(p, Qt::RightButton, false)) << "a drag turned the camera";
  EXPECT_FALSE(p->pointer()->is_captured());
}

TEST_F(CameraTest, NothingChangesTheViewWhileInputIsDisabled) {
  floor();
  Player* p = spawn();
  p->set_input_enabled(false);
  wheel(p, 1);
  key(p, Qt::Key_V);
  key(p, Qt::Key_L);
  button(p, Qt::RightButton, true);
  move_pointer(p, QPointF(10, 10));
  // The first move only sets a starting point; this one, 290 pixels each way, would turn the view
  // if the right button had taken hold.
  move_pointer(p, QPointF(300, 300));
  EXPECT_NEAR(p->zoom_target(), 4.2, 1e-9);
  EXPECT_FALSE(p->lock_mode());
  EXPECT_FALSE(p->pointer()->is_captured());
  EXPECT_NEAR(p->look_pitch(), 0.0, 1e-9);
}
