// Touch controls driven by synthetic fingers against a stand-in player and HUD.

#include "client/overlay_host.h"
#include "engine/scene/node3d.h"
#include "game/local_player.h"
#include "game/mobile_controls.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The expected rectangles are written relative to this window size, so a change here shifts the
// look area's 512 px edge, which is 40 % of 1280.
constexpr int W = 1280;
constexpr int H = 720;

// Records what the controls send to a player. The single flag offered answers for every operation,
// so one switch turns the whole player deaf to touch.
class TouchPlayer : public engine::Node3D, public LocalPlayer {
public:
  TouchPlayer() : engine::Node3D(QStringLiteral("Player")) {}
  bool offered = true;
  engine::vec2 move{0.0f};
  // Counts calls and not changes, so that a zero move which was sent can be told from no move at
  // all.
  int moves = 0;
  bool sprint = false, jump = false, down = false;
  engine::vec2 look{0.0f};
  QList<double> zooms;
  // Counts calls whatever their argument, to show that a player is locked once and not again in
  // later frames.
  int locks = 0;

  bool offers_touch_move() const override { return offered; }
  void set_touch_move(const engine::vec2& v) override {
    move = v;
    ++moves;
  }
  void set_touch_sprint(bool on) override { sprint = on; }
  bool offers_touch_jump() const override { return offered; }
  void set_touch_jump(bool p) override { jump = p; }
  bool offers_touch_down() const override { return offered; }
  void set_touch_down(bool p) override { down = p; }
  bool offers_touch_look() const override { return offered; }
  // Turns add up, so the expected values of look are totals since the player was made.
  void add_touch_look(const engine::vec2& r) override { look += r; }
  bool offers_zoom() const override { return offered; }
  void zoom_by(double a) override { zooms << a; }
  bool offers_lock_mode() const override { return offered; }
  void set_lock_mode(bool) override { ++locks; }
};

// Of all its answers only menu varies; the controls read it in step() to decide whether to hide.
class FakeHud : public engine::Node, public OverlayHost {
public:
  FakeHud() : engine::Node(QStringLiteral("HUD")) {}
  bool menu = false;
  void block_player_input(bool) override {}
  bool is_menu_open() const override { return menu; }
  void respawn_player() override {}
  ChatOverlay* chat_overlay() const override { return nullptr; }
  QWidget* overlay_widget() const override { return nullptr; }
};

// Puts the controls over a small scene of HUD, world and player. The closing step() of SetUp is
// where the player is adopted, so a test begins with one lock already counted. Members are
// destroyed in reverse order: the scene goes first, then the controls, and last the window they
// were given.
class MobileControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(W, H);
    controls = std::make_unique<MobileControls>(true, &window);
    controls->layout(QSize(W, H));
    scene = std::make_unique<engine::Node>(QStringLiteral("Game"));
    hud = new FakeHud();
    scene->add_child(hud);
    auto* world = new engine::Node3D(QStringLiteral("World"));
    scene->add_child(world);
    player = new TouchPlayer();
    world->add_child(player);  // found at any depth
    controls->step(1.0 / 60.0, scene.get());
  }

  QWidget window;
  std::unique_ptr<MobileControls> controls;
  std::unique_ptr<engine::Node> scene;
  FakeHud* hud = nullptr;
  TouchPlayer* player = nullptr;
};

// The tolerance is needed because expected values are rounded: the corner case yields -0.663 and
// is written as -0.66.
bool near(float a, float b) { return std::abs(a - b) < 0.01f; }

}  // namespace

TEST(MobileControlsStart, EnabledOnlyByTheProgramsOwnFlag) {
  struct Case {
    QStringList args;
    bool wanted;
  };
  // The flag has to match as a whole argument, so a form with a value attached does not count.
  const Case cases[] = {
      {{QStringLiteral("--client"), QStringLiteral("--touch-controls")}, true},
      {{QStringLiteral("--client")}, false},
      {{QStringLiteral("--touch-controls=1")}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MobileControls::wanted(c.args), c.wanted) << c.args.join(QLatin1Char(' ')).toStdString();

  QWidget window;
  // Switched off, the controls build no HUD and refuse a finger at a point where the enabled ones
  // take it.
  MobileControls off(false, &window);
  EXPECT_FALSE(off.hud());
  EXPECT_FALSE(off.finger_down(0, QPointF(30, H - 20)));
}

TEST_F(MobileControlsTest, LayoutPlacesTheElements) {
  EXPECT_TRUE(controls->is_shown());
  EXPECT_EQ(player->locks, 1);
  // At rest the joystick keeps 18 px to the left and to the bottom: its top is at 720 - 218 = 502,
  // and 502 + 200 = 702.
  EXPECT_EQ(controls->joystick()->geometry(), QRect(18, H - 218, 200, 200));
  EXPECT_EQ(controls->knob()->size(), QSize(86, 86));
  EXPECT_EQ(controls->look_area()->geometry(), QRect(512, 0, W - 512, H - 240));
  EXPECT_EQ(controls->jump_button()->geometry(), QRect(W - 114, H - 114, 90, 90));
  // Both buttons end 24 px from the right edge. This one ends at H - 128, which leaves 14 px to
  // the jump button's top at H - 114.
  EXPECT_EQ(controls->down_button()->geometry(), QRect(W - 98, H - 202, 74, 74));
  // Without a focus policy a tap on the button does not take the keyboard focus from another
  // widget.
  EXPECT_EQ(controls->jump_button()->focusPolicy(), Qt::NoFocus);
}

TEST_F(MobileControlsTest, JoystickClampsItsBaseAndDrivesTheMove) {
  struct Case {
    const char* name;
    QPointF at;
    QPointF base;
    engine::vec2 value;
    bool sprint;
  };
  // The base centres on the finger but stays 8 px inside the window. For the corner, (30, 700)
  // would put it at (-70, 600), clamped to (8, 512). Its centre is then (108, 612), the offset
  // (-78, 88) is 117.6 px long, and scaling it to length 1 gives (-0.66, 0.75). Near the top the
  // centre is (300, 108), so 28 px upward over a radius of 100 give -0.28, too little for a
  // sprint.
  const Case cases[] = {
      {"bottom-left corner", QPointF(30, H - 20), QPointF(8, H - 208), engine::vec2(-0.66f, 0.75f), true},
      {"open ground", QPointF(300, 400), QPointF(200, 300), engine::vec2(0.0f), false},
      {"near the top", QPointF(300, 80), QPointF(200, 8), engine::vec2(0.0f, -0.28f), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(controls->finger_down(1, c.at));
    EXPECT_EQ(controls->base_position(), c.base);
    EXPECT_TRUE(controls->base_shown());
    EXPECT_TRUE(near(player->move.x, c.value.x) && near(player->move.y, c.value.y))
        << player->move.x << " " << player->move.y;
    // The small excess allows for float rounding when a long offset is cut to length 1.
    EXPECT_LE(glm::length(player->move), 1.0001f);
    EXPECT_EQ(player->sprint, c.sprint);
    // Lifting the finger frees the joystick for the next case, which uses the same finger number.
    EXPECT_TRUE(controls->finger_up(1));
    EXPECT_EQ(player->move, engine::vec2(0.0f));
    EXPECT_FALSE(controls->base_shown());
  }

  ASSERT_TRUE(controls->finger_down(1, QPointF(300, 400)));
  EXPECT_FALSE(controls->finger_down(2, QPointF(100, 400)));  // a second finger in the joystick zone
  EXPECT_FALSE(controls->finger_down(3, QPointF(100, 40)));   // above the joystick zone
  // The finger is 300 px right of the base centre, three times the radius, so the value is cut to
  // 1.
  EXPECT_TRUE(controls->finger_moved(1, QPointF(600, 400), QPointF(300, 0)));
  EXPECT_EQ(player->move, engine::vec2(1.0f, 0.0f));
  EXPECT_TRUE(player->sprint);
  // The knob glides toward its target, 57 px right of the resting place.
  EXPECT_EQ(controls->knob_target(), QPointF(57 + 57, 57));
  // A step of 0.02 s covers 36 % of the way, to 57 + 20.52 = 77.52. The long step after it lands
  // exactly on the target and does not overshoot.
  controls->step(0.02, scene.get());
  EXPECT_NEAR(controls->knob_position().x(), 57 + 57 * 0.36, 0.01);
  controls->step(1.0, scene.get());
  EXPECT_EQ(controls->knob_position(), controls->knob_target());

  // A new window size puts the base back at rest and the value to zero.
  controls->layout(QSize(1000, 600));
  EXPECT_EQ(controls->base_position(), QPointF(18, 600 - 218));
  EXPECT_EQ(player->move, engine::vec2(0.0f));
}

TEST_F(MobileControlsTest, LookFingersTurnAndPinch) {
  EXPECT_FALSE(controls->finger_down(5, QPointF(W - 50, H - 50)));  // the button corner
  ASSERT_TRUE(controls->finger_down(1, QPointF(800, 300)));
  EXPECT_TRUE(controls->finger_moved(1, QPointF(810, 296), QPointF(10, -4)));
  // Movement is scaled by 1.15: 10 px give 11.5 and -4 px give -4.6.
  EXPECT_TRUE(near(player->look.x, 11.5f) && near(player->look.y, -4.6f));

  ASSERT_TRUE(controls->finger_down(2, QPointF(910, 296)));  // 100 px apart
  EXPECT_TRUE(controls->pinching());
  EXPECT_FALSE(controls->finger_down(3, QPointF(900, 200)));  // a third look finger
  // The distance grows from 100 to 150 px, and a growing distance gives a negative zoom: -50 *
  // 0.012 = -0.6.
  EXPECT_TRUE(controls->finger_moved(2, QPointF(960, 296), QPointF(50, 0)));  // spreading
  ASSERT_EQ(player->zooms.size(), 1);
  EXPECT_NEAR(player->zooms[0], -50 * 0.012, 1e-9);
  // The first finger moves toward the second, from 150 to 125 px apart, which zooms by +0.3.
  // Either finger of the pair can drive the pinch.
  EXPECT_TRUE(controls->finger_moved(1, QPointF(835, 296), QPointF(25, 0)));  // closing in
  EXPECT_NEAR(player->zooms[1], 25 * 0.012, 1e-9);
  EXPECT_TRUE(near(player->look.x, 11.5f));  // no turning while pinching

  // The first finger lifts: the second looks on from where it is.
  EXPECT_TRUE(controls->finger_up(1));
  EXPECT_EQ(controls->first_look_finger(), 2);
  EXPECT_FALSE(controls->second_look_finger());
  EXPECT_TRUE(controls->finger_moved(2, QPointF(970, 296), QPointF(10, 0)));
  // Turning resumes on top of the earlier total: 11.5 + 10 * 1.15 = 23.
  EXPECT_TRUE(near(player->look.x, 23.0f));
  EXPECT_EQ(player->zooms.size(), 2);

  // Two fingers on one point: the first movement only measures.
  EXPECT_TRUE(controls->finger_down(4, QPointF(970, 296)));
  EXPECT_TRUE(controls->finger_moved(4, QPointF(1000, 296), QPointF(30, 0)));
  EXPECT_EQ(player->zooms.size(), 2);
  EXPECT_TRUE(controls->finger_moved(4, QPointF(1010, 296), QPointF(10, 0)));
  EXPECT_EQ(player->zooms.size(), 3);
  EXPECT_FALSE(controls->finger_up(9));
}

TEST_F(MobileControlsTest, AnOpenMenuHidesAndReleasesEveryFrame) {
  ASSERT_TRUE(controls->finger_down(1, QPointF(30, H - 20)));
  controls->jump_button()->pressed();
  EXPECT_TRUE(player->jump);
  player->down = true;
  hud->menu = true;
  for (int frame = 0; frame < 2; ++frame) {
    // The values are set straight on the player in each pass, so finding them cleared shows that
    // the release is sent in every hidden frame and not just when the menu opens.
    player->sprint = player->jump = player->down = true;
    player->move = engine::vec2(1.0f);
    controls->step(1.0 / 60.0, scene.get());
    EXPECT_FALSE(controls->is_shown());
    EXPECT_EQ(player->move, engine::vec2(0.0f));
    EXPECT_FALSE(player->sprint || player->jump || player->down);
  }
  // Hiding also dropped the joystick's hold on finger 1, so its movement is refused although it
  // was never lifted.
  EXPECT_FALSE(controls->finger_moved(1, QPointF(60, H - 20), QPointF(30, 0)));
  hud->menu = false;
  controls->step(1.0 / 60.0, scene.get());
  EXPECT_TRUE(controls->is_shown());
  // The finger held across the menu does nothing until placed again.
  EXPECT_FALSE(controls->finger_moved(1, QPointF(90, H - 20), QPointF(30, 0)));
  EXPECT_EQ(player->locks, 1);  // once per player
}

TEST_F(MobileControlsTest, WithoutAPlayerTouchesPassAndANewPlayerIsLockedOnce) {
  struct Case {
    const char* name;
    bool offered;
  };
  for (const Case& c : {Case{"a player offering nothing", false}, Case{"a new player", true}}) {
    SCOPED_TRACE(c.name);
    // The player is deleted behind the controls' back, and the next step() has to notice this
    // before any touch is passed on.
    delete player;
    controls->step(1.0 / 60.0, scene.get());
    EXPECT_FALSE(controls->is_shown());
    EXPECT_FALSE(controls->finger_down(1, QPointF(800, 300)));
    player = new TouchPlayer();
    // Set before step(), because adoption happens there and asks at that point what the player
    // offers.
    player->offered = c.offered;
    scene->add_child(player);
    controls->step(1.0 / 60.0, scene.get());
    EXPECT_TRUE(controls->is_shown());
    EXPECT_EQ(player->locks, c.offered ? 1 : 0);
    // Operations not offered are skipped; an adopted player starts from a zero move.
    EXPECT_EQ(player->moves, c.offered ? 1 : 0);
    // The finger is taken even when the player offers nothing. Only the forwarding is left out, so
    // the count stays 0 there and rises from 1 to 2 for the other player.
    EXPECT_TRUE(controls->finger_down(1, QPointF(30, H - 20)));
    EXPECT_EQ(player->moves, c.offered ? 2 : 0);
    controls->finger_up(1);
  }
  controls->step(1.0 / 60.0, nullptr);
  EXPECT_FALSE(controls->is_shown());
}
