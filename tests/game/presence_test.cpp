/*
 * Checks what the running game reports about itself: presence calls, the frame-rate label and the
 * notice line. The presence tests replace set_playing with a recorder, open a scene and count or
 * read what was recorded, while the rest look at the scene's nodes directly. Time is counted in
 * pumped frames, 60 to the second, with a few extra frames where a limit must be passed.
 */
#include "game/fps_label.h"
#include "game_fixture.h"
#include "shell/settings.h"

namespace {
struct PresenceCall {
  QString title;
  QString mode;
  int players;
};
}  // namespace

class GamePresenceTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // Installed before a test opens its scene, because the first call already arrives during
    // open().
    set_playing = [this](const QString& t, const QString& m, int p) { calls.push_back({t, m, p}); };
  }
  std::vector<PresenceCall> calls;
};

// In client mode presence goes out at once and every 5 seconds.
TEST_F(GamePresenceTest, RefreshedAtOnceAndEveryFiveSeconds) {
  play_file(write_world("p.json", QVariantMap{{"blocks", QVariantList()}}));
  session->current_game_name = QStringLiteral("Obby Tower");
  GameRoot* r = open();
  ASSERT_TRUE(r);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].title, QStringLiteral("Obby Tower"));
  EXPECT_EQ(calls[0].mode, QStringLiteral("offline"));
  EXPECT_EQ(calls[0].players, -1);
  zvtest::pump_frames(int(GameRoot::PRESENCE_INTERVAL * 60) + 2);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(GamePresenceTest, ModeAndPlayersFollowTheConnection) {
  play_file(write_world("p.json", QVariantMap{{"blocks", QVariantList()}}), QStringLiteral("join"));
  GameRoot* r = open();
  ASSERT_TRUE(r);
  // Still connecting to a host.
  EXPECT_EQ(r->presence_values().mode, QStringLiteral("join"));
  // -1 stands for no player count; once is_online is set the count is 1, although the mode stays
  // "join".
  EXPECT_EQ(r->presence_values().players, -1);
  r->is_online = true;
  EXPECT_EQ(r->presence_values().mode, QStringLiteral("join"));
  EXPECT_EQ(r->presence_values().players, 1);
  session->mode = QStringLiteral("offline");
  r->is_online = false;
  EXPECT_EQ(r->presence_values().mode, QStringLiteral("offline"));
}

TEST_F(GamePresenceTest, NoPresenceOutsideClientMode) {
  GameRoot* r = open();
  ASSERT_TRUE(r);
  // No play_file() here, so client mode is off, and even a direct refresh must record nothing.
  r->refresh_presence();
  zvtest::pump_frames(int(GameRoot::PRESENCE_INTERVAL * 60) + 2);
  EXPECT_TRUE(calls.empty());
}

// The frame-rate label only outside client mode and when the setting is on; blank at first.
TEST_F(GameSceneTest, FrameRateLabelFollowsModeAndSetting) {
  Settings::set_fps_counter(true);
  GameRoot* r = open();
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->fps_label());
  EXPECT_EQ(r->fps_label()->name(), QString::fromLatin1(FpsLabel::NODE_NAME));
  zvtest::pump_frames(3);
  EXPECT_TRUE(r->fps_label()->text().isEmpty());

  play_file(write_world("p.json", QVariantMap{{"blocks", QVariantList()}}));
  // The setting is still on here, so client mode alone hides the label; the last check turns both
  // around.
  EXPECT_FALSE(open()->fps_label());
  Settings::set_fps_counter(false);
  session->client_mode = false;
  EXPECT_FALSE(open()->fps_label());
}

// The notice line empties 4 s after the latest notice.
TEST_F(GameSceneTest, NoticeLineEmptiesAfterTheLatestNotice) {
  Hud* hud = open()->hud();
  ASSERT_TRUE(hud);
  hud->show_notice(QStringLiteral("first"));
  zvtest::pump_frames(180);
  hud->show_notice(QStringLiteral("second"));
  // 200 frames after the second notice are 380 after the first, past the first one's 240, so the
  // older notice must not empty the line. Another 45 make 245, just over 4 seconds.
  zvtest::pump_frames(200);
  EXPECT_EQ(hud->notice(), QStringLiteral("second"));
  zvtest::pump_frames(45);
  EXPECT_TRUE(hud->notice().isEmpty());
}
