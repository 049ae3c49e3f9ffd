// Other players' avatars: their colours, how they follow reported states, what
// they show and when they hide.

#include "avatar_fixture.h"
#include "client/client_session.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"
#include "game/remote_player.h"
#include "world/world_builder.h"

namespace {
// One step of a 60 Hz game loop. The speed figures below rest on it: a target that moves 0.1 per
// step covers 6 units in a second.
constexpr double FRAME = 1.0 / 60.0;
}

// Adds a world of its own to the avatar fixture, so that a remote player can be stepped by hand
// with physics_process and read back after each step.
class RemotePlayerTest : public AvatarTest {
protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the world is created and given up
    // while the base is still in force.
    AvatarTest::SetUp();
    world = new engine::World3D(QStringLiteral("RemoteWorld"));
    zvtest::tree().root()->add_child(world);
  }
  void TearDown() override {
    world->queue_free();
    AvatarTest::TearDown();
  }
  // Gives the player its id, look and session before it enters the tree, so all three are in place
  // by the time add_child runs. The session field is read at the call: a test that wants one has
  // to assign it first.
  RemotePlayer* remote(int id = 3, const engine::vec3& at = engine::vec3(0.0f), const QVariantMap& look = {}) {
    auto* r = new RemotePlayer();
    r->setup(id, QStringLiteral("Ann"), at, look);
    r->set_session(session);
    world->add_child(r);
    return r;
  }
  engine::World3D* world = nullptr;
  // Not owned, and null unless a test points it at its own session. Such a test puts it back to
  // null before that session ends.
  ClientSession* session = nullptr;
};

// The sign of the id does not count: -1 shares the colour of 1 and -6 that of 0. A bare -1 % 6 is
// -1 in C++, which would fit no entry of a table. Likewise 11 leaves 5.
TEST_F(RemotePlayerTest, PeerColoursByIdModuloSix) {
  const struct {
    int id;
    engine::Color c;
  } cases[] = {{0, {0.35f, 0.6f, 1.0f}},  {6, {0.35f, 0.6f, 1.0f}},  {-6, {0.35f, 0.6f, 1.0f}}, {1, {1.0f, 0.55f, 0.2f}},
               {-1, {1.0f, 0.55f, 0.2f}}, {5, {0.65f, 0.4f, 0.95f}}, {11, {0.65f, 0.4f, 0.95f}}, {2, {0.35f, 0.9f, 0.45f}}};
  for (const auto& c : cases) {
    const engine::Color got = RemotePlayer::peer_color(c.id);
    EXPECT_EQ(got.r, c.c.r) << c.id;
    EXPECT_EQ(got.g, c.c.g) << c.id;
    EXPECT_EQ(got.b, c.c.b) << c.id;
  }
}

TEST_F(RemotePlayerTest, EntersWithAvatarTagAndBubbleWhereItWasAnnounced) {
  RemotePlayer* r = remote(7, engine::vec3(1, 2, 3), {{"shirt", "#ff0000"}});
  EXPECT_EQ(r->name(), "RemotePlayer_7");
  EXPECT_TRUE(r->is_in_group("zv_players"));
  EXPECT_EQ(r->position(), engine::vec3(1, 2, 3));
  // Target and position start out equal, so the first frame has no distance to glide over.
  EXPECT_EQ(r->target_position(), engine::vec3(1, 2, 3));
  ASSERT_TRUE(r->rig());
  EXPECT_FALSE(r->rig()->part_nodes().isEmpty());
  EXPECT_FALSE(r->fallback_box());
  EXPECT_EQ(albedo(r->rig(), "torso").to_hex(), engine::Color::from_hex_or("#ff0000", {}).to_hex()) << "the look is worn";
  EXPECT_EQ(r->last_appearance().value("shirt").toString(), "#ff0000");
  engine::Label3D* tag = r->name_tag();
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->text(), "Ann");
  EXPECT_EQ(tag->font_size(), 64);
  EXPECT_FLOAT_EQ(tag->pixel_size(), 0.006f);
  EXPECT_EQ(tag->outline_size(), 12);
  EXPECT_FLOAT_EQ(tag->outline_modulate().a, 0.85f);
  EXPECT_TRUE(tag->no_depth_test());
  EXPECT_EQ(tag->billboard(), engine::Label3D::Billboard::Enabled);
  // The height comes from the rig's own top, so the tag moves up and down with the model in use.
  EXPECT_NEAR(tag->position().y, r->rig()->top_from_center() + 0.45, 1e-5);
  ASSERT_TRUE(r->chat_bubble());
  r->show_chat("hi");
  EXPECT_TRUE(r->chat_bubble()->is_visible());
}

// The model named "Player" is in the world before remote() is called, because the failure line and
// the box are expected as soon as that call returns. Its only block is a wheel, from which no rig
// comes about.
TEST_F(RemotePlayerTest, AModelThatBuildsNoRigGivesTheFallbackBox) {
  auto* model = new engine::Node3D(QStringLiteral("Player"));
  world->add_child(model);
  WorldBuilder::build_block(model, {{"Id", "w"}, {"Name", "Wheel"}, {"Type", "Cube"}});
  RemotePlayer* r = remote(2);
  EXPECT_TRUE(console.has("RemotePlayer: rig build failed, using fallback box"));
  engine::MeshNode* box = r->fallback_box();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->get_aabb().size, engine::vec3(0.6f, 1.8f, 0.6f));
  // Half of the 1.8 height, so the box stands with its bottom on the player's origin.
  EXPECT_EQ(box->position(), engine::vec3(0, 0.9f, 0));
  const auto m = material(box);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->albedo_color().to_hex(), engine::Color(0.3f, 0.6f, 1.0f).to_hex());
  EXPECT_NEAR(r->name_tag()->position().y, 0.6 + 0.45, 1e-5) << "the empty rig's own measure";
  model->queue_free();
}

TEST_F(RemotePlayerTest, SmoothingIsCappedAndTheSpeedIsDerivedWhenNotReported) {
  RemotePlayer* r = remote();
  r->set_full_state(engine::vec3(10, 0, 0), 0.0, true, false, 0.0);
  r->physics_process(1.0);
  EXPECT_NEAR(r->position().x, 3.5f, 1e-4) << "a long frame covers 0.35 of the way";

  // 0.1 per frame of 1/60 s is 6 per second: full speed; 0.05 half of it.
  const struct {
    float step;
    double speed;
  } cases[] = {{0.1f, 1.0}, {0.05f, 0.5}, {0.0f, 0.0}};
  for (const auto& c : cases) {
    engine::vec3 target = r->target_position();
    // Sixty frames give the eased speed time to settle. At no more than 8 per second, the way from
    // 0 to 1 alone takes 7.5 frames.
    for (int i = 0; i < 60; ++i) {
      target.x += c.step;
      r->set_full_state(target, 0.0, true, false, 0.0);
      r->physics_process(FRAME);
    }
    EXPECT_NEAR(r->anim_speed(), c.speed, 0.02) << c.step;
  }
  // A reported speed wins, and the change is at most 8 per second.
  r->set_full_state(r->target_position(), 0.0, true, false, 0.0, 1.0);
  // The standstill case has to be the last of the loop above: it leaves the speed at 0, so one
  // frame can lift it to 8/60, about 0.133, although 1.0 is reported.
  r->physics_process(FRAME);
  EXPECT_NEAR(r->anim_speed(), 8.0 * FRAME, 1e-6);

  // Airborne shows only after about 1/16 s.
  r->set_full_state(r->target_position(), 0.0, false, false, 0.0, 0.0);
  // The counts fit a value that falls from 1 by 8 per second: three frames leave 1 - 24/60 = 0.6,
  // the fourth leaves about 0.47.
  r->physics_process(FRAME);
  r->physics_process(FRAME);
  r->physics_process(FRAME);
  EXPECT_GT(r->grounded_time(), 0.5);
  r->physics_process(FRAME);
  EXPECT_LT(r->grounded_time(), 0.5);
}

TEST_F(RemotePlayerTest, TurnsTheShortWayAndSitsOnItsSeat) {
  RemotePlayer* r = remote();
  r->set_full_state(engine::vec3(0.0f), 3.0, true, false, 0.0);
  r->physics_process(FRAME);
  EXPECT_EQ(r->yaw(), 0.0) << "standing on its target it does not turn";
  // The target lies far off because the yaw follows only while the player still has way to go.
  r->set_full_state(engine::vec3(0, 0, 100), 3.0, true, false, 0.0);
  for (int i = 0; i < 120; ++i) r->physics_process(FRAME);
  const double turned = r->yaw();
  EXPECT_NEAR(turned, 3.0, 0.01);
  r->set_full_state(engine::vec3(0, 0, 200), -3.0, true, false, 0.0);
  r->physics_process(FRAME);
  // Over pi the turn is 2 * pi - 6, about 0.28, and raises the yaw. Back through 0 it would be 6
  // and lower it.
  EXPECT_GT(r->yaw(), turned) << "from +3 to -3 across pi, not back through 0";

  engine::MeshNode* seat = WorldBuilder::build_block(world, {{"Id", "s"}, {"Type", "SeatBlock"}, {"X", 5}, {"Y", 1}, {"Z", 0}, {"RotY", 1.5707963}});
  // The reported point is the origin and the reported yaw 0, while the seat stands at x = 5 turned
  // by a quarter. Place and yaw can therefore match only if they are taken from the seat node.
  r->set_full_state(engine::vec3(0.0f), 0.0, true, true, 0.0, 0.0, "s", engine::vec3(0, 0.5f, 0));
  r->set_seat_node(seat);
  r->physics_process(FRAME);
  const engine::vec3 seated = seat->global_transform().xform(engine::vec3(0, 0.5f, 0));
  EXPECT_NEAR(glm::distance(r->global_position(), seated), 0.0f, 1e-4) << "the offset in the seat's own frame";
  EXPECT_NEAR(r->yaw(), 1.5707963, 1e-3);
  EXPECT_TRUE(r->rig()->is_sitting());
  EXPECT_EQ(r->get_seat_id(), "s");
  // A seat id naming no block: toward the reported point, still in the sitting pose.
  r->set_seat_node(nullptr);
  r->set_full_state(engine::vec3(0, 0, 0), 0.0, true, true, 0.0, 0.0, "gone");
  r->physics_process(FRAME);
  EXPECT_LT(r->global_position().x, 5.0f);
  EXPECT_TRUE(r->rig()->is_sitting());
}

TEST_F(RemotePlayerTest, BeyondTheDrawDistanceAvatarAndTagHide) {
  auto* cam = new engine::Camera3D();
  world->add_child(cam);
  cam->make_current();
  RemotePlayer* r = remote(3, engine::vec3(150.1f, 0, 0));
  const struct {
    float x;
    bool shown;
  } cases[] = {{150.1f, false}, {149.9f, true}, {0.0f, true}, {-151.0f, false}};
  for (const auto& c : cases) {
    // Position and target are set to the same point, so smoothing cannot carry the player over the
    // limit of 150 before the check.
    r->set_position(engine::vec3(c.x, 0, 0));
    r->set_full_state(engine::vec3(c.x, 0, 0), 0.0, true, false, 0.0);
    r->physics_process(FRAME);
    EXPECT_EQ(r->rig()->is_visible(), c.shown) << c.x;
    EXPECT_EQ(r->name_tag()->is_visible(), c.shown) << c.x;
  }
}

TEST_F(RemotePlayerTest, ACosmeticThatArrivesLaterIsWornWithoutANewState) {
  ClientSession s;
  session = &s;
  RemotePlayer* r = remote(3, engine::vec3(0.0f), {{"shirt", "#00ff00"}});
  // Painting the torso black makes the next step visible: the shirt is already green from the
  // start, so a look that was not put on again would pass unnoticed.
  r->rig()->set_part_color("torso", "#000000");
  // The look holds no "u_hat", yet the shirt is expected back: the signal puts the whole look on
  // again, whichever asset it names.
  Q_EMIT s.custom_asset_ready("u_hat");
  EXPECT_EQ(albedo(r->rig(), "torso").to_hex(), engine::Color::from_hex_or("#00ff00", {}).to_hex());
  // The player holds a pointer to the local session, so it is freed, and a frame run to carry that
  // out, before the session leaves scope.
  r->queue_free();
  zvtest::pump_frames(1);
  session = nullptr;
}
