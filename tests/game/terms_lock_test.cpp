/*
 * Checks what may hand the player its controls in a game scene: the terms gate, the menu and the
 * developer console all compete for one input flag. The tests first write the general section of
 * the settings through settings_file(), then open a scene, since the scene decides on the gate
 * while it opens. They then drive the HUD and read the flag back with player_moves(). A last test
 * compares the HUD of a plain scene with that of a scene playing a session world.
 */
#include "client/chat_feed.h"
#include "client/console_overlay.h"
#include "engine/core/config_file.h"
#include "game/terms_gate.h"
#include "game_fixture.h"
#include "shell/settings.h"

#include <QKeyEvent>

namespace {

// The settings file as a start of the program finds it; none at all for an empty list.
void settings_file(const QVariantMap& general) {
  // Removing the old file is what makes an empty map mean a first start; otherwise the settings of
  // the previous case would still be on disk.
  QFile::remove(Settings::settings_path());
  if (!general.isEmpty()) {
    engine::ConfigFile cfg;
    for (auto it = general.begin(); it != general.end(); ++it) cfg.set_value(QStringLiteral("general"), it.key(), it.value());
    // A failed assertion here leaves this helper only. The calling test runs on, without the
    // unload below.
    ASSERT_TRUE(cfg.save(Settings::settings_path()));
  }
  Settings::unload();
}

void press_escape() {
  QKeyEvent k(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  zvtest::tree().push_input(&k);
}

class TermsLockTest : public GameSceneTest {
protected:
  void TearDown() override {
    GameSceneTest::TearDown();
    // Runs after the base class has torn down, so an acceptance written by one test does not open
    // the gate for the next.
    settings_file({});
  }
  // This is also false when there is no player at all, so tests that rely on a false result assert
  // the player first.
  bool player_moves(GameRoot* r) const { return r->player && r->player->input_enabled; }
};

TEST_F(TermsLockTest, TheGateShowsUntilTheCurrentTermsWereAccepted) {
  struct Case {
    QVariantMap general;
    bool gate;
  };
  // The flag and the version have to agree. Accepted without a version, or with version 0, still
  // shows the gate, and so does version 1 with the flag false.
  const std::vector<Case> cases = {
      {{}, true},
      {{{"terms_accepted", true}}, true},
      {{{"terms_accepted", true}, {"terms_version", 0}}, true},
      {{{"terms_accepted", false}, {"terms_version", 1}}, true},
      {{{"terms_accepted", true}, {"terms_version", 1}}, false},
  };
  for (const Case& c : cases) {
    settings_file(c.general);
    GameRoot* r = open();
    ASSERT_TRUE(r);
    const QString what = QString::fromUtf8(engine::Json::write(c.general));
    EXPECT_EQ(bool(r->terms_gate()), c.gate) << what.toStdString();
    EXPECT_EQ(r->find_child(QString::fromLatin1(TermsGate::NODE_NAME), false) != nullptr, c.gate) << what.toStdString();
    EXPECT_EQ(player_moves(r), !c.gate) << what.toStdString();
  }
}

// Neither the menu, nor an overlay's unblock, nor a new player walks past the
// gate; accepting gives the controls to the player present then.
TEST_F(TermsLockTest, OnlyAcceptingGivesThePlayerItsControls) {
  settings_file({});
  GameRoot* r = open();
  ASSERT_TRUE(r && r->player && r->terms_gate());
  Hud* hud = r->hud();
  ASSERT_TRUE(hud);
  EXPECT_FALSE(player_moves(r));

  press_escape();
  EXPECT_TRUE(hud->is_menu_open());
  press_escape();
  EXPECT_FALSE(hud->is_menu_open());
  EXPECT_FALSE(player_moves(r)) << "closing the menu walked past the gate";

  hud->dev_console()->open();
  hud->dev_console()->close();
  hud->block_player_input(false);
  EXPECT_FALSE(player_moves(r)) << "an overlay's unblock walked past the gate";

  // A QPointer turns null when its object is deleted, so a new player that happens to reuse the
  // old address is not mistaken for the first one.
  QPointer<Player> first = r->player.data();
  r->request_respawn();
  zvtest::pump_frames(2);
  ASSERT_TRUE(r->player);
  EXPECT_NE(r->player.data(), first.data());
  EXPECT_FALSE(player_moves(r)) << "a player spawned meanwhile was not locked";

  // Consent is toggled before accept(). The controls return within that call, while the gate
  // itself is gone one frame later, which the cleared QPointer shows.
  QPointer<TermsGate> gate = r->terms_gate();
  gate->toggle_consent();
  gate->accept();
  EXPECT_TRUE(player_moves(r));
  zvtest::pump_frames(1);
  EXPECT_FALSE(gate);
  EXPECT_FALSE(r->terms_gate());

  // Reading the file afresh shows that the acceptance reached the disk, with the version that the
  // table of the first test lets through.
  engine::ConfigFile cfg;
  ASSERT_EQ(cfg.load(Settings::settings_path()), engine::ConfigFile::LoadResult::Ok);
  EXPECT_EQ(cfg.get_value(QStringLiteral("general"), QStringLiteral("terms_accepted")), QVariant(true));
  EXPECT_EQ(cfg.get_value(QStringLiteral("general"), QStringLiteral("terms_version")).toInt(), 1);

  // Past the gate, the menu holds the player and gives it back as before.
  press_escape();
  EXPECT_FALSE(player_moves(r));
  press_escape();
  EXPECT_TRUE(player_moves(r));
}

// With the gate accepted the menu alone decides; a player spawned while the
// menu is open starts held.
TEST_F(TermsLockTest, TheMenuHoldsThePlayerAndItsSuccessor) {
  settings_file({{"terms_accepted", true}, {"terms_version", 1}});
  GameRoot* r = open();
  ASSERT_TRUE(r && r->player);
  EXPECT_TRUE(player_moves(r));
  r->hud()->toggle_menu(true);
  EXPECT_FALSE(player_moves(r));
  r->request_respawn();
  zvtest::pump_frames(2);
  EXPECT_FALSE(player_moves(r));
  // The menu was opened over the old player, yet closing it has to release the successor.
  r->hud()->toggle_menu(false);
  EXPECT_TRUE(player_moves(r));
}

TEST_F(TermsLockTest, TheFacesAndTheChatFollowTheMode) {
  settings_file({{"terms_accepted", true}, {"terms_version", 1}});
  GameRoot* r = open();
  ASSERT_TRUE(r && r->hud());
  EXPECT_FALSE(r->hud()->client_mode());
  EXPECT_FALSE(r->chat_service());
  EXPECT_FALSE(r->hud()->chat_panel());
  EXPECT_FALSE(r->hud()->game_menu());
  ASSERT_TRUE(r->hud()->dev_console());
  EXPECT_TRUE(r->roster().isEmpty());

  // The same checks with a session world: r now points to the newly opened scene, and the chat,
  // player list and game menu exist.
  play_file(write_world("one.json", QVariantMap{{"blocks", QVariantList{block("b", 0, -1, 0)}}}));
  r = open();
  ASSERT_TRUE(r && r->hud());
  EXPECT_TRUE(r->hud()->client_mode());
  ASSERT_TRUE(r->chat_service());
  EXPECT_EQ(r->chat_service()->name(), QStringLiteral("ClientChat"));
  EXPECT_EQ(r->chat_service()->parent_node(), r);
  ASSERT_TRUE(r->hud()->chat_panel());
  ASSERT_TRUE(r->hud()->players_panel());
  ASSERT_TRUE(r->hud()->game_menu());
  // The menu and then the console lie over the chat and the player list.
  const int n = r->hud()->child_count();
  EXPECT_EQ(r->hud()->child(n - 2), r->hud()->game_menu());
  EXPECT_EQ(r->hud()->child(n - 1), r->hud()->dev_console());
}

}  // namespace
