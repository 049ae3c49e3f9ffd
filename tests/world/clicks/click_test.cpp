/*
 * Checks how mouse presses, releases and pointer moves reach click detectors standing on blocks.
 * The fixture builds a small world with physics, a camera and a dispatcher, and replaces two of
 * the dispatcher's hooks, so a test sets the pointer through one member and reads cursor changes
 * from another. Presses are pushed through the scene tree as Qt events, while hovering is run by
 * calling the dispatcher directly.
 */
#include "engine/physics/area.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "support/test_util.h"
#include "world/click_detector_node.h"
#include "world/click_dispatcher.h"
#include "world/world_builder.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

using engine::MeshNode;
using engine::vec2;
using engine::vec3;

namespace {

// A camera at the origin looking down -z; detectors sit on blocks in front of it.
class ClickTest : public ::testing::Test {
protected:
  // Physics is attached before the world enters the tree. The hooks capture the fixture, which
  // holds because TearDown frees the world, and the dispatcher with it, while the fixture still
  // exists.
  void SetUp() override {
    world = new engine::Node3D(QStringLiteral("World"));
    engine::PhysicsWorld::attach(world);
    zvtest::tree().root()->add_child(world);
    camera = new engine::Camera3D();
    world->add_child(camera);
    dispatcher = new ClickDispatcher();
    world->add_child(dispatcher);
    dispatcher->camera = camera;
    dispatcher->mouse_position = [this] { return mouse; };
    dispatcher->set_cursor = [this](bool hand) { cursor.append(hand); };
  }
  void TearDown() override {
    world->queue_free();
    // queue_free only marks the world, so one frame has to run before it is really gone.
    zvtest::pump_frames(1);
  }
  MeshNode* wall(float z) {
    return WorldBuilder::build_block(world, {{"Id", "wall"}, {"Type", "Cube"}, {"Z", z}, {"SizeX", 20}, {"SizeY", 20}});
  }
  // The entity is applied before the node joins its block, so the detector enters the tree with
  // its settings in place. Registering uses the same id as parent_block_id.
  ClickDetectorNode* detector(const QString& id, float z, const QVariantMap& entity = {}) {
    MeshNode* b = WorldBuilder::build_block(world, {{"Id", id}, {"Type", "Cube"}, {"Z", z}});
    auto* d = new ClickDetectorNode();
    d->parent_block_id = id;
    d->apply(entity);
    b->add_child(d);
    dispatcher->register_detector(id, d);
    return d;
  }
  // Sends a full click. The release names no held buttons, because Qt reports the state after the
  // event.
  void press(Qt::MouseButton button, const vec2& at) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at.x, at.y), QPointF(at.x, at.y), button, button, Qt::NoModifier);
    zvtest::tree().push_input(&e);
    QMouseEvent r(QEvent::MouseButtonRelease, QPointF(at.x, at.y), QPointF(at.x, at.y), button, Qt::NoButton,
                  Qt::NoModifier);
    zvtest::tree().push_input(&r);
  }
  vec2 centre() const { return camera->viewport_size() * 0.5f; }

  engine::Node3D* world = nullptr;
  engine::Camera3D* camera = nullptr;
  ClickDispatcher* dispatcher = nullptr;
  std::optional<vec2> mouse;
  QList<bool> cursor;
};

}  // namespace

// Reach is judged after the nearest detector is chosen. In the last case the near block at 60 is
// beyond the default reach and the far one at 70 is within its 100, yet nothing is returned.
TEST_F(ClickTest, TheNearestAreaDecidesAndWallsDoNotHideIt) {
  struct Case {
    const char* what;
    float near_z;
    float far_z;
    float wall_z;  // 0: none
    const char* expected;
  };
  const Case cases[] = {
      {"in reach", -10, -80, 0, "near"},
      {"behind a solid wall", -10, -80, -5, "near"},
      {"out of reach hides one behind it that is in reach", -60, -70, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh world, or the blocks of the case before would still stand in the
    // ray's way.
    TearDown();
    SetUp();
    if (c.wall_z != 0) wall(c.wall_z);
    detector("near", c.near_z);
    detector("far", c.far_z, {{"MaxDistance", 100}});
    ClickDetectorNode* hit = dispatcher->detector_at(centre());
    EXPECT_EQ(hit ? hit->parent_block_id : QString(), QString::fromLatin1(c.expected));
  }
}

TEST_F(ClickTest, PressesBecomeClicksOnlyForEnabledButtons) {
  ClickDetectorNode* d = detector("b", -10, {{"RightClick", false}});
  int left = 0, right = 0, wheel = 0;
  QObject::connect(d, &ClickDetectorNode::clicked, [&] { ++left; });
  QObject::connect(d, &ClickDetectorNode::right_clicked, [&] { ++right; });
  QObject::connect(d, &ClickDetectorNode::wheel_clicked, [&] { ++wheel; });
  press(Qt::LeftButton, centre());
  press(Qt::RightButton, centre());
  press(Qt::MiddleButton, centre());
  press(Qt::BackButton, centre());
  // Turning the wheel by one notch is not a wheel click; that one comes from the middle button.
  QWheelEvent turn(QPointF(centre().x, centre().y), QPointF(centre().x, centre().y), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  zvtest::tree().push_input(&turn);
  press(Qt::LeftButton, vec2(5, 5));  // beside the block
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(wheel, 0);

  // Keys left out go back to their defaults: RightClick was off and is on again, so right reaches
  // 1 while left stays at its earlier 1.
  d->apply({{"WheelClick", true}, {"LeftClick", false}});
  press(Qt::LeftButton, centre());
  press(Qt::RightButton, centre());
  press(Qt::MiddleButton, centre());
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(wheel, 1);
}

// The right button also turns the camera, so its click comes with the release
// of a press that was under the detector (the player takes a drag's release).
TEST_F(ClickTest, ARightClickIsAPressUnderTheDetectorAndItsRelease) {
  ClickDetectorNode* d = detector("b", -10);
  int right = 0;
  QObject::connect(d, &ClickDetectorNode::right_clicked, [&] { ++right; });
  const auto send = [](QEvent::Type type, const vec2& at) {
    QMouseEvent e(type, QPointF(at.x, at.y), QPointF(at.x, at.y), Qt::RightButton,
                  type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
    zvtest::tree().push_input(&e);
  };
  send(QEvent::MouseButtonPress, centre());
  EXPECT_EQ(right, 0) << "not on the press";
  send(QEvent::MouseButtonRelease, centre());
  EXPECT_EQ(right, 1);
  // The first release used up the press, so a second one finds nothing to complete.
  send(QEvent::MouseButtonRelease, centre());
  EXPECT_EQ(right, 1) << "a release without its press";
  send(QEvent::MouseButtonPress, vec2(5, 5));
  send(QEvent::MouseButtonRelease, centre());
  EXPECT_EQ(right, 1) << "pressed beside the block";
}

TEST_F(ClickTest, WithoutDetectorOrCameraNoRayIsCast) {
  mouse = centre();
  dispatcher->update_hover();
  press(Qt::LeftButton, centre());
  // With no detector registered there is nothing to find, so neither hovering nor pressing costs a
  // ray.
  EXPECT_EQ(dispatcher->rays_cast(), 0);
  detector("b", -10);
  dispatcher->camera = nullptr;
  dispatcher->update_hover();
  press(Qt::LeftButton, centre());
  EXPECT_EQ(dispatcher->rays_cast(), 0);
  EXPECT_TRUE(cursor.isEmpty());
}

TEST_F(ClickTest, HoverShowsTheHandOverADetectorAndSkipsWhileNothingMoves) {
  ClickDetectorNode* d = detector("b", -10);
  mouse = centre();
  dispatcher->update_hover();
  EXPECT_TRUE(dispatcher->hand_shown());
  const int rays = dispatcher->rays_cast();
  // Pointer and camera are as they were, so the earlier answer stands and the ray count must not
  // rise.
  dispatcher->update_hover();
  EXPECT_EQ(dispatcher->rays_cast(), rays);
  mouse = vec2(5, 5);
  dispatcher->update_hover();
  EXPECT_FALSE(dispatcher->hand_shown());
  // A turn of the camera alone tests again.
  mouse = centre();
  dispatcher->update_hover();
  // 1.5 radians is about 86 degrees, which takes the block out from under an unmoved pointer.
  camera->set_rotation(vec3(0, 1.5f, 0));
  dispatcher->update_hover();
  EXPECT_FALSE(dispatcher->hand_shown());
  // The hook is called on changes only, so the repeated hover above left no entry of its own.
  EXPECT_EQ(cursor, (QList<bool>{true, false, true, false}));
  // A detector with every button off wants no hand.
  camera->set_rotation(vec3(0));
  d->apply({{"LeftClick", false}, {"RightClick", false}});
  mouse = centre() + vec2(1, 0);
  dispatcher->update_hover();
  EXPECT_FALSE(dispatcher->hand_shown());
}

TEST_F(ClickTest, DetectorAreaBuildsBeforeTheTreeAndFollowsEditorMode) {
  // Never added to the tree, so the area has to exist from the start or from apply, not from
  // entering a scene.
  ClickDetectorNode d;
  d.apply({{"LeftClick", false}, {"MaxDistance", 12.5}});
  engine::Area* area = d.click_area();
  ASSERT_TRUE(area);
  EXPECT_EQ(area->name(), "ClickArea");
  EXPECT_EQ(area->collision_layer(), 256u);
  EXPECT_EQ(area->collision_mask(), 0u);
  EXPECT_TRUE(area->is_ray_pickable());
  EXPECT_EQ(d.click_shape_size(), vec3(1));
  EXPECT_FALSE(d.left_enabled);
  EXPECT_TRUE(d.right_enabled);
  EXPECT_FALSE(d.wheel_enabled);
  EXPECT_DOUBLE_EQ(d.max_distance, 12.5);
  // Sizes are taken without their sign, so a negative extent still gives a usable box.
  d.set_click_shape_size(vec3(-2, 3, -0.5f));
  EXPECT_EQ(d.click_shape_size(), vec3(2, 3, 0.5f));
  // Applying an entity sets the size anew, and without a block around the detector that is the
  // unit size.
  d.apply({});
  EXPECT_EQ(d.click_shape_size(), vec3(1));
  d.set_editor_mode(true);
  EXPECT_FALSE(area->is_ray_pickable() || area->is_monitoring() || area->is_monitorable());
  d.set_editor_mode(false);
  EXPECT_TRUE(area->is_ray_pickable() && area->is_monitoring() && area->is_monitorable());
  // Switching modes only changes flags on the one area, so a pointer kept to it stays valid.
  EXPECT_EQ(d.click_area(), area);
}

TEST_F(ClickTest, AnEditorModeDetectorIsNotPicked) {
  ClickDetectorNode* d = detector("b", -10);
  d->set_editor_mode(true);
  EXPECT_EQ(dispatcher->detector_at(centre()), nullptr);
}
