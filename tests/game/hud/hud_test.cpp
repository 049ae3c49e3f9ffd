/*
 * Drives the HUD by clicks, key events and tree time, and checks it against the recording fakes.
 * The HUD has two faces, chosen during setup from the root: in client mode a top bar with a game
 * menu, otherwise a pause panel with a form. The chat and list panels come later, when
 * attach_chat() calls the factories given to the HUD. Much of the checking is about who holds the
 * player's controls, read from the list of set_menu_open() calls, and about which open thing a key
 * closes first.
 */
#include "client/console_overlay.h"
#include "client/menu_overlay.h"
#include "game/hud.h"
#include "game/hud_pause_panel.h"
#include "game/hud_top_bar.h"
#include "hud_fakes.h"
#include "shell/network_manager.h"
#include "support/test_util.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The native scan code is passed separately so that a test can send a key known by its position
// alone, with an unknown key value.
QKeyEvent key_press(int key, bool repeat = false, quint32 scan = 0) {
  return QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, scan, 0, 0, QString(), repeat);
}

class HudTest : public ::testing::Test {
protected:
  void SetUp() override {
    host.resize(1280, 720);
    host.show();
  }
  // The pointer is guarded, so this is harmless when no HUD was made or it is already gone.
  void TearDown() override { delete hud.data(); }

  // A HUD over the host with recording chat and list overlays, set up for the face.
  Hud* make(bool client_mode, bool with_root = true) {
    Hud::Overlays overlays;
    // The factories note the panel they create. Until attach_chat() has run, chat and list are
    // null and must not be touched.
    overlays.chat_panel = [this] { return chat = new FakeChat(); };
    overlays.players_panel = [this] { return list = new FakeList(); };
    hud = new Hud(QString::fromLatin1(Hud::NODE_NAME), overlays);
    hud->set_host(&host);
    hud->set_transport(&transport);
    zvtest::tree().root()->add_child(hud);
    root.client = client_mode;
    hud->setup(with_root ? &root : nullptr);
    return hud;
  }

  // Sends a key through the early pass, input(), and tells whether the HUD took it. Despite the
  // name, it can send any key.
  bool escape(int key = Qt::Key_Escape, bool repeat = false, quint32 scan = 0) {
    QKeyEvent k = key_press(key, repeat, scan);
    engine::InputEvent ev{&k, false};
    hud->input(ev);
    return ev.handled;
  }
  // Sends a key through the later pass, unhandled_input(), which is meant for keys that nothing
  // else has taken.
  bool late_key(int key) {
    QKeyEvent k = key_press(key);
    engine::InputEvent ev{&k, false};
    hud->unhandled_input(ev);
    return ev.handled;
  }
  // Whether the latest call to the root asked to hold the player's controls; false when there has
  // been none.
  bool last_hold() const { return !root.menu_open.isEmpty() && root.menu_open.last(); }

  QWidget host;
  NetworkManager transport;
  FakeRoot root;
  QPointer<Hud> hud;
  FakeChat* chat = nullptr;
  FakeList* list = nullptr;
};

TEST(HudPausePanel, FieldRules) {
  struct PortCase {
    const char* text;
    int port;
  };
  // The port must be a whole number from 1 to 65535 once spaces are trimmed, otherwise 4242 is
  // used. Both ends are tried: 65535 is kept and 65536 falls back.
  for (const PortCase& c : {PortCase{"0", 4242}, PortCase{"70000", 4242}, PortCase{"abc", 4242}, PortCase{"", 4242},
                            PortCase{"65536", 4242}, PortCase{"-5", 4242}, PortCase{" 5000 ", 5000}, PortCase{"1", 1},
                            PortCase{"65535", 65535}}) {
    EXPECT_EQ(HudPausePanel::port_from(QString::fromLatin1(c.text)), c.port) << c.text;
  }
  // Text that is blank after trimming counts as missing, so the default name applies.
  EXPECT_EQ(HudPausePanel::nickname_from(QStringLiteral("   ")), QStringLiteral("Player"));
  EXPECT_EQ(HudPausePanel::nickname_from(QStringLiteral(" Ann ")), QStringLiteral("Ann"));
  EXPECT_EQ(HudPausePanel::address_from(QString()), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(HudPausePanel::address_from(QStringLiteral(" 10.0.0.2 ")), QStringLiteral("10.0.0.2"));
}

TEST_F(HudTest, OutsideTheAppThePausePanelStandsHidden) {
  // Set before the HUD is made, because the name field is filled from the transport during setup.
  transport.set_nick(QStringLiteral("Zed"));
  make(false);
  HudPausePanel* panel = hud->pause_panel();
  ASSERT_TRUE(panel);
  EXPECT_FALSE(hud->client_mode());
  EXPECT_FALSE(hud->top_bar());
  EXPECT_FALSE(hud->game_menu());
  // isHidden() looks at the widget's own state; isVisible() would also depend on its parents being
  // shown.
  EXPECT_TRUE(panel->isHidden());
  for (const char* text : {"Resume", "Load World (JSON)", "Host", "Join", "Back to Editor", "Respawn"}) {
    QPushButton* b = panel->button(QString::fromLatin1(text));
    ASSERT_TRUE(b) << text;
    EXPECT_GE(b->minimumHeight(), 32) << text;
  }
  EXPECT_EQ(panel->nick_field()->text(), QStringLiteral("Zed"));
  EXPECT_EQ(panel->nick_field()->maxLength(), 20);
  EXPECT_EQ(panel->address_field()->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(panel->port_field()->text(), QStringLiteral("4242"));
  EXPECT_EQ(panel->port_field()->maxLength(), 5);
  EXPECT_EQ(panel->status(), QStringLiteral("Offline"));
  hud->set_net_status(QStringLiteral("Online (host)"));
  EXPECT_EQ(panel->status(), QStringLiteral("Online (host)"));

  // The console exists in both faces and is registered with the scene.
  ASSERT_TRUE(hud->dev_console());
  EXPECT_EQ(hud->dev_console()->name(), QStringLiteral("DevConsole"));
  EXPECT_EQ(root.console, hud->dev_console());
  ASSERT_TRUE(hud->health_label());
  EXPECT_TRUE(hud->health_label()->isHidden());

  panel->button(QStringLiteral("Load World (JSON)"))->click();
  panel->button(QStringLiteral("Back to Editor"))->click();
  EXPECT_EQ(root.world_dialogs, 1);
  EXPECT_EQ(root.back_to_editor_calls, 1);
}

TEST_F(HudTest, InTheAppTheTopBarAndTheMenu) {
  make(true);
  EXPECT_TRUE(hud->client_mode());
  EXPECT_FALSE(hud->pause_panel());
  HudTopBar* bar = hud->top_bar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->menu_tile()->toolTip(), QStringLiteral("Menu (Esc)"));
  EXPECT_EQ(bar->chat_tile()->toolTip(), QStringLiteral("Chat (T or /)"));
  for (QPushButton* tile : {bar->menu_tile(), bar->chat_tile()}) {
    EXPECT_EQ(tile->size(), QSize(46, 46));
    // Without a focus policy, a click on a tile cannot take the keyboard focus away from the game.
    EXPECT_EQ(tile->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(tile->icon().isNull()) << "the shipped icon did not load";
  }
  ASSERT_TRUE(hud->game_menu());
  EXPECT_EQ(hud->game_menu()->name(), QStringLiteral("GameMenu"));
  ASSERT_TRUE(hud->dev_console());
  // No status line in the app.
  hud->set_net_status(QStringLiteral("Online (host)"));
  EXPECT_EQ(hud->net_status(), QStringLiteral("Offline"));

  bar->menu_tile()->click();
  EXPECT_TRUE(hud->is_menu_open());
  // Opening the menu must also reach the root, which is what holds the player's controls.
  EXPECT_TRUE(last_hold());
}

TEST_F(HudTest, HostAndJoinTakeTheFormsValues) {
  make(false);
  HudPausePanel* panel = hud->pause_panel();
  // The menu is opened first so that its closing by the button can be seen.
  hud->toggle_menu(true);
  // Both fields are unusable, so hosting has to go ahead with the defaults: the name Player and
  // port 4242.
  panel->nick_field()->setText(QStringLiteral("   "));
  panel->port_field()->setText(QStringLiteral("abc"));
  panel->button(QStringLiteral("Host"))->click();
  EXPECT_EQ(transport.nick(), QStringLiteral("Player"));
  EXPECT_EQ(root.hosted, QList<int>{4242});
  EXPECT_FALSE(hud->is_menu_open());

  hud->toggle_menu(true);
  panel->nick_field()->setText(QStringLiteral(" Ann "));
  // The empty address falls back to the local machine and " 5000 " is trimmed, so the root gets
  // both parts in clean form.
  panel->address_field()->setText(QString());
  panel->port_field()->setText(QStringLiteral(" 5000 "));
  panel->button(QStringLiteral("Join"))->click();
  EXPECT_EQ(transport.nick(), QStringLiteral("Ann"));
  EXPECT_EQ(root.joined, QStringList{QStringLiteral("127.0.0.1:5000")});
  EXPECT_FALSE(hud->is_menu_open());
  EXPECT_FALSE(last_hold());
}

TEST_F(HudTest, HealthLineShowsOnlyBelowTheMaximum) {
  make(false);
  auto player = std::make_unique<FakePlayer>();
  // Set before linking: the line has to show the health the player already has, without waiting
  // for a change.
  player->value = 50.0;
  hud->set_player(player.get());
  EXPECT_EQ(hud->health_text(), QStringLiteral("HP 50 / 100"));
  EXPECT_FALSE(hud->health_label()->isHidden());
  hud->set_player(player.get());
  EXPECT_EQ(player->listeners.size(), 1u) << "a second set_player links again";

  struct Case {
    double value, maximum;
    const char* text;
  };
  // Values are rounded before they are compared: 99.6 becomes 100, which is not below 100, so the
  // line hides. 42.4 shows as 42, and 30.5 of 80.2 as 31 / 80. Zero still shows, and a value above
  // the maximum, such as 120, hides the line.
  for (const Case& c : {Case{75, 100, "HP 75 / 100"}, Case{42.4, 100, "HP 42 / 100"}, Case{99.6, 100, ""},
                        Case{100, 100, ""}, Case{120, 100, ""}, Case{0, 100, "HP 0 / 100"}, Case{30.5, 80.2, "HP 31 / 80"}}) {
    player->change_health(c.value, c.maximum);
    EXPECT_EQ(hud->health_text(), QString::fromLatin1(c.text)) << c.value << " of " << c.maximum;
    EXPECT_EQ(hud->health_label()->isHidden(), QString::fromLatin1(c.text).isEmpty()) << c.value;
    EXPECT_EQ(hud->health_label()->text(), QString::fromLatin1(c.text));
  }
  // A broken reading leaves the line as it was.
  player->change_health(10, 100);
  player->change_health(std::nan(""), 100);
  EXPECT_EQ(hud->health_text(), QStringLiteral("HP 10 / 100"));

  // A player without health is not followed.
  auto plain = std::make_unique<FakePlayer>();
  // Switched off before set_player(), which must then register no callback at all.
  plain->health_offered = false;
  hud->set_player(plain.get());
  EXPECT_TRUE(plain->listeners.empty());
}

TEST_F(HudTest, ChatBadgeCountsUnreadLines) {
  // The badge has room for one digit: 9 is written out, and from 10 on it reads 9+. Zero gives no
  // text, which also hides the badge.
  for (const auto& [count, text] : {std::pair{3, "3"}, std::pair{9, "9"}, std::pair{10, "9+"}, std::pair{57, "9+"},
                                    std::pair{0, ""}}) {
    EXPECT_EQ(HudTopBar::badge_text_for(count), QString::fromLatin1(text)) << count;
  }
  make(true);
  FakeFeed feed;
  hud->attach_chat(&feed);
  HudTopBar* bar = hud->top_bar();
  EXPECT_FALSE(bar->badge_shown());
  // Emitted from the fake panel, so this checks the whole path from the chat's signal to the
  // badge.
  Q_EMIT chat->unread_changed(3);
  EXPECT_TRUE(bar->badge_shown());
  EXPECT_FALSE(bar->badge()->isHidden());
  EXPECT_EQ(bar->badge_text(), QStringLiteral("3"));
  Q_EMIT chat->unread_changed(10);
  EXPECT_EQ(bar->badge_text(), QStringLiteral("9+"));
  Q_EMIT chat->unread_changed(0);
  EXPECT_FALSE(bar->badge_shown());
  EXPECT_TRUE(bar->badge()->isHidden());
}

TEST_F(HudTest, ANoticeEmptiesFourSecondsAfterTheLatest) {
  make(false);
  engine::SceneTree& tree = zvtest::tree();
  hud->show_notice(QStringLiteral("first"));
  // The second notice starts at 3.0 s, so it has to last until 7.0 s.
  tree.step(3.0);
  hud->show_notice(QStringLiteral("second"));
  tree.step(1.5);  // 4.5 s after the first: its timer must not empty the second
  EXPECT_EQ(hud->notice(), QStringLiteral("second"));
  // Now at 6.9 s, or 3.9 s into the second notice: just before its end.
  tree.step(2.4);
  EXPECT_EQ(hud->notice(), QStringLiteral("second"));
  tree.step(0.2);  // 7.1 s after the first
  EXPECT_TRUE(hud->notice().isEmpty());
}

// One Escape undoes one thing. With nothing else open, it opens or closes the menu.
TEST_F(HudTest, EscapeClosesTheInnermostThingFirst) {
  make(true);
  FakeFeed feed;
  hud->attach_chat(&feed);
  ConsoleOverlay* console = hud->dev_console();

  // The console alone closes; the next Escape opens the menu, and the next closes it.
  console->open();
  ASSERT_TRUE(console->is_open());
  EXPECT_TRUE(escape());
  EXPECT_FALSE(console->is_open());
  EXPECT_FALSE(hud->is_menu_open());
  EXPECT_TRUE(escape());
  EXPECT_TRUE(hud->is_menu_open());
  EXPECT_TRUE(escape());
  EXPECT_FALSE(hud->is_menu_open());
  EXPECT_FALSE(last_hold());

  // An open chat input closes and gives the controls back.
  chat->input_open = true;
  // Emptied so that the list below holds just what this one key press caused.
  root.menu_open.clear();
  EXPECT_TRUE(escape());
  EXPECT_FALSE(chat->input_open);
  // A single false: the chat's ordinary close went through its host and released the controls
  // once.
  EXPECT_EQ(root.menu_open, QList<bool>{false});
  EXPECT_FALSE(hud->is_menu_open());

  // The history alone hides.
  chat->history_shown = true;
  EXPECT_TRUE(escape());
  EXPECT_FALSE(chat->history_shown);
  EXPECT_FALSE(hud->is_menu_open());

  // Repeats count for nothing; the key's place on the keyboard counts like its meaning.
  EXPECT_FALSE(escape(Qt::Key_Escape, true));
  EXPECT_FALSE(hud->is_menu_open());
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
  // Scan codes differ between platforms, so this position is tried only where it stands for
  // Escape.
  EXPECT_TRUE(escape(Qt::Key_unknown, false, 9));
  EXPECT_TRUE(hud->is_menu_open());
#endif
}

TEST_F(HudTest, EscapeReachesTheHudThroughTheTree) {
  make(false);
  QKeyEvent k = key_press(Qt::Key_Escape);
  // Goes in at the tree instead of calling the HUD's own methods, so it fails if the HUD is not
  // hooked up to receive input there.
  zvtest::tree().push_input(&k);
  EXPECT_TRUE(hud->is_menu_open());
  EXPECT_FALSE(hud->pause_panel()->isHidden());
  zvtest::tree().push_input(&k);
  EXPECT_FALSE(hud->is_menu_open());
  EXPECT_TRUE(hud->pause_panel()->isHidden());
}

TEST_F(HudTest, BackquoteTogglesTheConsoleOnlyWithTheMenuClosed) {
  make(true);
  ConsoleOverlay* console = hud->dev_console();
  hud->toggle_menu(true);
  // With the menu open the key is also left unhandled, not swallowed.
  EXPECT_FALSE(late_key(Qt::Key_QuoteLeft));
  EXPECT_FALSE(console->is_open());
  hud->toggle_menu(false);

  FakeFeed feed;
  hud->attach_chat(&feed);
  chat->input_open = true;
  root.menu_open.clear();
  // One key press has to close the chat input and open the console. The chat must close silently,
  // because its ordinary close would release the controls first and the list would read false,
  // true.
  EXPECT_TRUE(late_key(Qt::Key_QuoteLeft));
  EXPECT_TRUE(console->is_open());
  EXPECT_FALSE(chat->input_open);
  EXPECT_TRUE(chat->calls.contains(QStringLiteral("close_input_silent")));
  EXPECT_EQ(root.menu_open, QList<bool>{true}) << "the chat gave the controls back before the console took them";
  EXPECT_TRUE(late_key(Qt::Key_QuoteLeft));
  EXPECT_FALSE(console->is_open());
  // Closing the console must give the controls back, as nothing else is open by then.
  EXPECT_FALSE(last_hold());
}

TEST_F(HudTest, TabTogglesThePlayerListOnceThereIsOne) {
  make(true);
  // Before a list exists the key is not taken, so it stays free for others.
  EXPECT_FALSE(late_key(Qt::Key_Tab));
  FakeFeed feed;
  hud->attach_chat(&feed);
  EXPECT_TRUE(late_key(Qt::Key_Tab));
  EXPECT_EQ(list->toggles, 1);
  // Tab waits until no control took it: the early pass leaves it alone.
  EXPECT_FALSE(escape(Qt::Key_Tab));
}

TEST_F(HudTest, OpeningTheMenuClosesTheChatInputAndTheConsole) {
  make(true);
  FakeFeed feed;
  hud->attach_chat(&feed);
  chat->input_open = true;
  hud->toggle_menu(true);
  EXPECT_FALSE(chat->input_open);
  // The silent close is needed here too: the menu takes over the controls, and an ordinary close
  // would release them.
  EXPECT_TRUE(chat->calls.contains(QStringLiteral("close_input_silent")));
  EXPECT_TRUE(hud->is_menu_open());
  hud->toggle_menu(false);

  hud->dev_console()->open();
  hud->toggle_menu(true);
  EXPECT_FALSE(hud->dev_console()->is_open());
  EXPECT_TRUE(hud->is_menu_open());
  // Closing the console on the way must not leave the controls released: the menu's hold has to be
  // the last word.
  EXPECT_TRUE(last_hold());
  // The console refuses while the menu is open.
  hud->dev_console()->open();
  EXPECT_FALSE(hud->dev_console()->is_open());
}

TEST_F(HudTest, ChatTileOpensTheInputOrTogglesThePanel) {
  make(true);
  hud->top_bar()->chat_tile()->click();  // no chat panel yet: nothing
  FakeFeed feed;
  hud->attach_chat(&feed);
  hud->top_bar()->chat_tile()->click();
  EXPECT_EQ(chat->calls.last(), QStringLiteral("open_input"));
  chat->history_shown = true;
  // The earlier click opened the input, so it is closed by hand. With the history showing and the
  // input closed, the tile toggles the panel instead of opening the input.
  chat->input_open = false;
  hud->top_bar()->chat_tile()->click();
  EXPECT_EQ(chat->calls.last(), QStringLiteral("toggle"));
}

TEST_F(HudTest, AttachingTheChatTwiceLinksOnce) {
  make(true);
  FakeFeed feed;
  feed.roster = {RosterEntry{1, QStringLiteral("Host"), true, 0}, RosterEntry{2, QStringLiteral("Guest"), false, 40}};
  feed.maximum = 8;
  hud->attach_chat(&feed);
  // Kept because a second creation would overwrite chat and list through the factories, and the
  // comparison would show it.
  FakeChat* first_chat = chat;
  FakeList* first_list = list;
  hud->attach_chat(&feed);
  EXPECT_EQ(chat, first_chat);
  EXPECT_EQ(list, first_list);
  EXPECT_EQ(hud->chat_panel()->name(), QStringLiteral("ChatPanel"));
  EXPECT_EQ(hud->players_panel()->name(), QStringLiteral("PlayersPanel"));
  EXPECT_EQ(chat->service, &feed);
  EXPECT_EQ(list->setups, 1);
  // Attaching passes on the current roster and limit at once, so players already present appear
  // without waiting for a change.
  ASSERT_FALSE(list->rosters.isEmpty());
  EXPECT_EQ(list->rosters.first(), feed.roster);
  EXPECT_EQ(list->maxima.first(), 8);

  Q_EMIT feed.line_added(QStringLiteral("Ann"), QStringLiteral("hi"), QStringLiteral("public"), QString());
  // Were the feed linked twice, this one signal would add the line twice. The roster and clear
  // checks below rest on the same idea.
  EXPECT_EQ(chat->lines, QStringList{QStringLiteral("Ann: hi")});
  // Counted from here because attaching has already delivered rosters; only the growth by one
  // matters.
  const int rosters = int(list->rosters.size());
  Q_EMIT feed.roster_changed(Roster{}, 16);
  EXPECT_EQ(list->rosters.size(), rosters + 1);
  Q_EMIT feed.clear_requested();
  EXPECT_EQ(chat->calls.count(QStringLiteral("clear")), 1);

  // The menu, then the console, lie over the chat and the list.
  const int n = hud->child_count();
  EXPECT_EQ(hud->child(n - 2), hud->game_menu());
  EXPECT_EQ(hud->child(n - 1), hud->dev_console());
}

TEST_F(HudTest, RespawnAsksThePlayerThenClosesTheMenu) {
  make(false);
  FakePlayer player;
  // Set after the HUD was made, and never passed to set_player(): the HUD asks the root for the
  // player when respawn is wanted.
  root.player = &player;
  hud->toggle_menu(true);
  hud->pause_panel()->button(QStringLiteral("Respawn"))->click();
  // Dying and respawning is preferred when the player offers it; the plain respawn stays
  // untouched.
  EXPECT_EQ(player.deaths, 1);
  EXPECT_EQ(player.respawns, 0);
  EXPECT_FALSE(hud->is_menu_open());

  // With the first way gone, the HUD falls back to the plain respawn.
  player.die_offered = false;
  hud->respawn_player();
  EXPECT_EQ(player.respawns, 1);
  player.respawn_offered = false;
  hud->respawn_player();
  // One death and one respawn from before: with neither way on offer, the last call must add
  // nothing.
  EXPECT_EQ(player.deaths + player.respawns, 2);
}

TEST_F(HudTest, WithoutARootTheHudStillWorks) {
  make(true, /*with_root=*/false);
  EXPECT_FALSE(hud->client_mode()) << "without a root the HUD takes the face outside the app";
  ASSERT_TRUE(hud->pause_panel());
  hud->toggle_menu(true);
  EXPECT_TRUE(hud->is_menu_open());
  hud->pause_panel()->nick_field()->setText(QStringLiteral("Solo"));
  // There is no root to host the game, yet the name from the form must still reach the transport.
  hud->pause_panel()->button(QStringLiteral("Host"))->click();
  EXPECT_EQ(transport.nick(), QStringLiteral("Solo"));
  hud->toggle_menu(true);
  // With no root there is no player to ask, but the menu closes all the same.
  hud->respawn_player();
  EXPECT_FALSE(hud->is_menu_open());
}

}  // namespace
