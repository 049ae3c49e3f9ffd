/*
 * Tests where new blocks and models are placed: under a fixed or hovered view point, ahead of the
 * camera when the view ray meets nothing, or at the origin when there is no camera. The camera
 * tests aim at a small world with one tower, add a block or ask for a position, and compare the
 * result and the console text. Placed blocks have x and z on a 0.5 m grid, while y is the height
 * of the surface plus half the block's height.
 */
#include "studio/commands/commands_fixture.h"

#include <cmath>

namespace {

using engine::vec2;
using engine::vec3;

bool near(const vec3& a, const vec3& b) { return engine::is_equal_approx(a, b); }

// The ray through this point runs along the camera's axis, so a camera looking straight down
// spawns at its own x and z, rounded to the grid.
const QPointF VIEW_CENTRE(400.0, 300.0);

class SpawnTest : public CommandsTest {
protected:
  void SetUp() override {
    CommandsTest::SetUp();
    // A 2 m high tower at the origin; the ground's top lies at 0 within 10 m of it.
    load({cube("tower", 0, 1, 0, QString(), 2.0)}, {model("M")});
  }
  void look_down_from(const vec3& at) {
    engine::Camera3D* camera = add_camera(at, at + vec3(0, -1, 0));
    // Looking straight down is parallel to a Y up vector, which leaves the turn about the view
    // axis open. Setting the rotation outright fixes it, with -Z towards the top of the view and
    // -X towards the left.
    camera->set_rotation(vec3(float(-M_PI / 2.0), 0.0f, 0.0f));
  }
};

TEST_F(SpawnTest, SpawnPositionsUnderTheMouse) {
  struct Case {
    const char* what;
    vec3 camera;
    vec3 target;  // none (0 length from camera): looking straight down
    QString shape;
    vec3 spawned;
    const char* line;
  };
  // The 4 m ahead are measured level, not along the tilted ray: in the first case z is 100.1 - 4 =
  // 96.1, which rounds to 96.0, whereas 4 m along the ray would end at 96.39 and round to 96.5.
  // Height is not rounded: on the tower's side it is 1.3 + 0.5 = 1.8.
  const Case cases[] = {
      {"sky with nothing below: 4 m ahead, x and z to 0.5 m, on height 0", vec3(100.3f, 5, 100.1f),
       vec3(100.3f, 9, 90.1f), "Cube", vec3(100.5f, 0.5f, 96.0f), "(no hit under cursor): floor_y=0"},
      {"sky over the ground: the down ray finds it", vec3(0.2f, 5, 6.0f), vec3(0.2f, 9, -4.0f), "Cube",
       vec3(0.0f, 0.5f, 2.0f), "(no hit under cursor)"},
      {"a tower's side at 1.3: on that height, the normal unused", vec3(0, 1.3f, 10), vec3(0, 1.3f, 0), "Cube",
       vec3(0.0f, 1.8f, 1.0f), "fixed_point=true"},
      {"a spawn pad on the ground stands at half its thickness", vec3(3.2f, 10, 3.3f), vec3(3.2f, 10, 3.3f),
       "SpawnBlock", vec3(3.0f, 0.05f, 3.5f), "🎯 spawn SpawnBlock half=0.05"},
      {"the ground below the mouse", vec3(-2.2f, 10, 2.2f), vec3(-2.2f, 10, 2.2f), "Cube", vec3(-2.0f, 0.5f, 2.0f),
       "on Connector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.camera == c.target) look_down_from(c.camera);
    else add_camera(c.camera, c.target);
    hub->set_spawn_screen_point(VIEW_CENTRE);
    zvtest::ConsoleCapture console;
    engine::MeshNode* made = hub->add_block(c.shape);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(near(made->position(), c.spawned)) << made->position().x << " " << made->position().y << " "
                                                   << made->position().z;
    EXPECT_TRUE(console.has(QString::fromUtf8(c.line))) << console.lines.join("\n").toStdString();
    EXPECT_EQ(console.count("🎯 spawn " + c.shape), 1);
    // Every add forgets the fixed point.
    EXPECT_FALSE(hub->_spawn_screen_point.has_value());
    // Taking the block away again keeps it from being hit by the ray of a later case.
    hub->remove_block(block_lookup::block_id(made));
  }
}

TEST_F(SpawnTest, AddBlockSaysWhatItAddsPutsItUnderTheParentAndSelectsIt) {
  look_down_from(vec3(5, 10, 5));
  zvtest::ConsoleCapture console;
  engine::MeshNode* made = hub->add_block("Wedge", "M");
  ASSERT_NE(made, nullptr);
  const QString id = block_lookup::block_id(made);
  EXPECT_TRUE(console.has("🧊 Adding block: Wedge parent=M"));
  EXPECT_EQ(rec(id).parent(), "M");
  EXPECT_EQ(rec(id).type, "Wedge");
  EXPECT_EQ(hub->get_selected_id(), id);
  EXPECT_EQ(counting.rebuilds, 1);
  // The first block went under M and is selected now, yet a block added without a parent does not
  // inherit either.
  EXPECT_EQ(hub->add_block("Cube")->get_meta(BlockKeys::PARENT_ID).toString(), "");
}

TEST_F(SpawnTest, WithoutCameraABlockStandsAtTheOrigin) {
  engine::MeshNode* made = hub->add_block("Cube");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(near(made->position(), vec3(0.0f, 0.5f, 0.0f)));
  EXPECT_TRUE(near(hub->_spawn_position("SpawnBlock"), vec3(0.0f, 0.05f, 0.0f)));
  // A half height passed in replaces the shape's own 0.5 and is not added to it, so y is 2.0.
  EXPECT_TRUE(near(hub->_spawn_position("Cube", 2.0), vec3(0.0f, 2.0f, 0.0f)));
}

TEST_F(SpawnTest, ModelsLandUnderTheLastHoveredPointAndTheFixedPointStays) {
  look_down_from(vec3(6, 10, 6));
  const QPointF fixed(1.0, 1.0);
  hub->set_spawn_screen_point(fixed);
  hub->_last_viewport_mouse = VIEW_CENTRE;
  EXPECT_TRUE(near(hub->get_model_spawn_position(1.5), vec3(6.0f, 1.5f, 6.0f)));
  // A negative height above the ground is raised to 0, so a model is not sunk below the surface.
  EXPECT_TRUE(near(hub->get_model_spawn_position(-3.0), vec3(6.0f, 0.0f, 6.0f)));
  ASSERT_TRUE(hub->_spawn_screen_point.has_value());
  EXPECT_EQ(*hub->_spawn_screen_point, fixed);
  // With no hovered point the fixed point is the one used: a corner of the view.
  hub->_last_viewport_mouse.reset();
  const vec3 corner = hub->get_model_spawn_position(0.0);
  EXPECT_LT(corner.x, 6.0f);
  EXPECT_LT(corner.z, 6.0f);
}

TEST(SpawnMath, ViewPointsAndGridRounding) {
  struct Point {
    vec2 container_point, container_size, expect;
  };
  // Points scale from container to view, so 200 of 400 becomes 400 of 800. The results are held
  // between one view size before the start and twice the size: -2000 scales to -4000 and stops at
  // -800, 5000 scales to 10000 and stops at 1600. An empty container cannot be divided by, so its
  // point is returned as it came.
  const vec2 view(800, 600);
  for (const Point& p : {Point{{200, 150}, {400, 300}, {400, 300}}, Point{{-2000, 50}, {400, 300}, {-800, 100}},
                         Point{{5000, 5000}, {400, 300}, {1600, 1200}}, Point{{30, 40}, {0, 0}, {30, 40}}}) {
    const vec2 got = Connector::_spawn_view_point(p.container_point, p.container_size, view);
    EXPECT_FLOAT_EQ(got.x, p.expect.x);
    EXPECT_FLOAT_EQ(got.y, p.expect.y);
  }
  // Halfway values go up, not away from zero: 0.25 becomes 0.5 but -0.25 becomes 0.
  for (auto [in, out] : {std::pair{0.25f, 0.5f}, {-0.25f, 0.0f}, {0.74f, 0.5f}, {0.75f, 1.0f}, {-1.3f, -1.5f}}) {
    EXPECT_FLOAT_EQ(Connector::_round_to_spawn_grid(in), out) << in;
  }
}

}  // namespace
