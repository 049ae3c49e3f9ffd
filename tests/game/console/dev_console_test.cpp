// The developer console against stand-ins for the HUD, the scene's root and
// the local player, and a real session, transport and day cycle.

#include "client/chat_overlay.h"
#include "client/client_test_util.h"
#include "client/overlay_host.h"
#include "game/dev_console.h"
#include "game/hud_root.h"
#include "game/local_player.h"
#include "shell/crash_guard.h"
#include "shell/network_manager.h"
#include "world/day_cycle.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// A local player that only stores what the console sets. An empty optional stands for a player
// without that ability: speed starts out empty, noclip and flying are there but off.
struct Player : LocalPlayer {
  engine::vec3 at{1.0f, 2.0f, 3.0f};
  double turn = 0.5;
  int teleports = 0;
  std::optional<double> speed;
  std::optional<bool> noclip = false;
  std::optional<bool> flying = false;
  bool collision_offered = false;
  int collision_flips = 0;

  bool offers_placement() const override { return true; }
  engine::vec3 placement() const override { return at; }
  double turn_y() const override { return turn; }
  void teleport(const engine::vec3& p) override {
    at = p;
    ++teleports;
  }
  std::optional<double> move_speed() const override { return speed; }
  void set_move_speed(double s) override { speed = s; }
  std::optional<bool> noclip_mode() const override { return noclip; }
  void set_noclip_mode(bool on) override { noclip = on; }
  std::optional<bool> flying_mode() const override { return flying; }
  void set_flying_mode(bool on) override { flying = on; }
  // Adds the flag itself to the counter, so a flip is counted only when it is offered, and the
  // result tells the console whether it took place.
  bool flip_first_collision_bit() override {
    collision_flips += collision_offered;
    return collision_offered;
  }
};

// The scene's root as the console sees it, with public fields that a test sets to choose the mode,
// the services and the roster.
struct Root : HudRoot {
  bool client = false;
  LocalPlayer* player = nullptr;
  DayCycle* cycle = nullptr;
  Roster players;
  bool kicks = true;
  QStringList removed;  // "kick 2 reason"
  int registrations = 0;

  bool is_client_mode() const override { return client; }
  LocalPlayer* local_player() const override { return player; }
  void register_dev_console(ConsoleOverlay*) override { ++registrations; }
  Roster roster() const override { return players; }
  bool offers_kick() const override { return kicks; }
  bool offers_ban() const override { return kicks; }
  // Like the hosting root: never the host itself.
  bool kick_player(int id, const QString& reason) override {
    // Noted before the answer is given, so an attempt on the host that is refused can be told from
    // one that never got this far.
    removed << QStringLiteral("kick %1 %2").arg(id).arg(reason);
    return id != 1;
  }
  bool ban_player(int id, const QString& reason) override {
    removed << QStringLiteral("ban %1 %2").arg(id).arg(reason);
    return id != 1;
  }
  WorldDayCycle* world_day_cycle() const override { return cycle; }
};

// Counts the silent closes, by which the console shuts an open chat input when it opens.
struct Chat : ChatOverlay {
  bool open = false;
  int silent_closes = 0;
  bool is_input_open() const override { return open; }
  void close_input_silent() override {
    open = false;
    ++silent_closes;
  }
};

// The HUD side. The list keeps each block and unblock of the player's input in order, so a doubled
// or missing call shows up. With the widget left null the console runs without a view, as it does
// in most tests here.
struct Host : OverlayHost {
  bool menu = false;
  QList<bool> blocks;
  int respawns = 0;
  Chat* chat = nullptr;
  QWidget* widget = nullptr;
  void block_player_input(bool b) override { blocks << b; }
  bool is_menu_open() const override { return menu; }
  void respawn_player() override { ++respawns; }
  ChatOverlay* chat_overlay() const override { return chat; }
  QWidget* overlay_widget() const override { return widget; }
};

// Compares with a small tolerance, since some of the colours are read back from the text document
// by way of QColor. Alpha is left out.
bool same_colour(const engine::Color& a, const engine::Color& b) {
  return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f;
}

class DevConsoleTest : public ::testing::Test {
protected:
  void SetUp() override {
    cycle = std::make_unique<DayCycle>();
    root.player = &player;
    root.cycle = cycle.get();
    // The roster is chosen for the nick lookup: one nick has blanks around it, and "Player" is
    // also the first word of "Player 2".
    root.players = {{1, QStringLiteral("host"), true}, {2, QStringLiteral("bob")}, {3, QStringLiteral(" Carol ")},
                    {4, QStringLiteral("Player 2")}, {5, QStringLiteral("Player")}};
  }

  // A console with the given services, set up on the host.
  DevConsole& make(DevConsole::Services s) {
    // Any quit callback passed in is replaced by a counter, so /quit does not end the test
    // program.
    s.quit = [this] { ++quits; };
    // This destroys the console made before, so a reference from an earlier call must not be used
    // afterwards.
    console = std::make_unique<DevConsole>(std::move(s));
    console->setup(&host);
    return *console;
  }
  DevConsole& make_default() { return make({&root, nullptr, transport.get(), {}}); }

  // The lines one entered command wrote after its echo.
  QStringList run(const QString& line) {
    // Takes the lines past the old count and drops the echo. This works only while the log is
    // below its limit: with 300 lines kept, a new one pushes out the oldest, the count stays at
    // 300 and nothing would be found. After /clear the result is empty.
    const int before = int(console->lines().size());
    console->enter(line);
    QStringList out = console->texts().mid(before);
    if (!out.isEmpty() && out.first().startsWith(QStringLiteral("> "))) out.removeFirst();
    return out;
  }
  // Needs at least one line in the log.
  engine::Color last_colour() const { return console->lines().back().colour; }

  // Members are destroyed from last to first, so the console goes before the transport, cycle,
  // host and root it was given pointers to.
  Player player;
  Root root;
  Host host;
  std::unique_ptr<DayCycle> cycle;
  std::unique_ptr<NetworkManager> transport = std::make_unique<NetworkManager>();
  std::unique_ptr<DevConsole> console;
  int quits = 0;
};

const QString HELP = QStringLiteral(
    "Commands: /help, /clear, /fps, /pos, /tp <x> <y> <z>, /speed <n>, /noclip, /fly, /time <0-24>, /respawn, "
    "/net, /version, /quit");
const QString ADMIN_HELP = QStringLiteral("Admin: /kick <nick> [reason], /ban <nick> [reason]");
const QString DENIED =
    QStringLiteral("Permission denied: this command is available only to owner/senior admin/admin.");

}  // namespace

TEST_F(DevConsoleTest, CommandsWriteTheirLines) {
  struct Case {
    const char* line;
    QStringList out;
    bool error;
  };
  player.speed = 6.0;
  // The rows share one console and one player, so their order matters: /pos reads back where /tp
  // went, and the bare /time shows the 24 that 30 was cut to. Along the way they show that case
  // and the leading slash do not matter, that a fourth coordinate is ignored and that an infinite
  // one is refused.
  const Case cases[] = {
      {"/TP 1 2", {QStringLiteral("Usage: /tp <x> <y> <z>")}, true},
      {"tp 1 two 3", {QStringLiteral("Coordinates must be numbers.")}, true},
      {"/tp 1 2 inf", {QStringLiteral("Coordinates must be numbers.")}, true},
      {"/tp 1 2 3 4", {QStringLiteral("Teleported to 1.00 2.00 3.00")}, false},
      {"/pos", {QStringLiteral("pos: 1.00 2.00 3.00 rot_y: 0.50")}, false},
      {"/foo", {QStringLiteral("Unknown command: /foo (try /help)")}, true},
      {"FOO bar", {QStringLiteral("Unknown command: foo (try /help)")}, true},
      {"/time 30", {QStringLiteral("time = 24.00")}, false},
      {"/time", {QStringLiteral("time: 24.00 (0-24)")}, false},
      {"/time -3", {QStringLiteral("time = 0.00")}, false},
      {"/time noon", {QStringLiteral("Usage: /time <0-24>")}, true},
      {"/net", {QStringLiteral("online=false host=false id=0 peers=[]")}, false},
      {"/speed", {QStringLiteral("speed: 6.00 (usage: /speed <n>)")}, false},
      {"/speed 1000", {QStringLiteral("move_speed = 200.00")}, false},
      {"/speed 0", {QStringLiteral("move_speed = 0.10")}, false},
      {"/speed fast", {QStringLiteral("Speed must be a number.")}, true},
      {"/version", {QStringLiteral("Client: unknown")}, false},
      {"/respawn", {QStringLiteral("Respawned.")}, false},
      {"/help", {HELP, ADMIN_HELP}, false},  // a Studio play-test: everyone administers
      {"/fps", {QStringLiteral("FPS: 0 | GPU: ")}, false},
  };
  make_default();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(run(QString::fromLatin1(c.line)), c.out);
    EXPECT_TRUE(same_colour(last_colour(), c.error ? DevConsole::ERROR_COLOR : DevConsole::SYSTEM_COLOR));
  }
  // Only the one valid /tp moved the player. The malformed ones were turned down before anything
  // changed.
  EXPECT_EQ(player.teleports, 1);
  // What the last accepted values were cut to: -3 became hour 0, and the speed of 0 below became
  // 0.1.
  EXPECT_EQ(cycle->hour(), 0.0);
  EXPECT_EQ(player.speed, 0.1);
  EXPECT_EQ(host.respawns, 1);
}

TEST_F(DevConsoleTest, MissingPiecesAreErrorLines) {
  struct Case {
    const char* line;
    const char* out;
  };
  Player bare;
  // Speed is empty from the start. Clearing these two as well leaves a player with none of the
  // three abilities.
  bare.noclip.reset();
  bare.flying.reset();
  {
    SCOPED_TRACE("a player without move_speed, noclip or flying");
    root.player = &bare;
    make_default();
    // Asking for the speed is still no error here: the number is simply left blank, hence the two
    // spaces in the answer.
    for (const Case& c : {Case{"/speed", "speed:  (usage: /speed <n>)"}, Case{"/speed 5", "Player has no move_speed."},
                          Case{"/fly", "Player has no flying mode."}, Case{"/noclip", "Player has no noclip mode."}}) {
      EXPECT_EQ(run(QString::fromLatin1(c.line)), QStringList{QString::fromLatin1(c.out)}) << c.line;
    }
    // Without a noclip mode the command falls back on flipping a collision bit, and reports an
    // error only if that is not offered either.
    bare.collision_offered = true;
    EXPECT_EQ(run(QStringLiteral("/noclip")), QStringList{QStringLiteral("Collision toggled.")});
    EXPECT_EQ(bare.collision_flips, 1);
  }
  {
    SCOPED_TRACE("no player, no day cycle, no transport, no HUD");
    root.player = nullptr;
    root.cycle = nullptr;
    // Built directly because make() would add the transport-independent extras: a quit callback
    // and the HUD host.
    console = std::make_unique<DevConsole>(DevConsole::Services{&root, nullptr, nullptr, {}});
    console->setup(nullptr);
    for (const Case& c : {Case{"/pos", "No player."}, Case{"/tp 1 2 3", "No player."}, Case{"/speed 2", "No player."},
                          Case{"/noclip", "No player."}, Case{"/fly", "No player."}, Case{"/time 5", "No DayCycle."},
                          Case{"/net", "No NetworkManager."}, Case{"/respawn", "Respawn unavailable."}}) {
      EXPECT_EQ(run(QString::fromLatin1(c.line)), QStringList{QString::fromLatin1(c.out)}) << c.line;
      EXPECT_TRUE(same_colour(last_colour(), DevConsole::ERROR_COLOR)) << c.line;
    }
  }
  {
    SCOPED_TRACE("no root");
    // With no root at all /time complains about the world and not about the day cycle, and /fly is
    // denied, since nobody counts as an administrator without a root.
    console = std::make_unique<DevConsole>(DevConsole::Services{});
    console->setup(nullptr);
    EXPECT_EQ(run(QStringLiteral("/time 5")), QStringList{QStringLiteral("No world.")});
    EXPECT_EQ(run(QStringLiteral("/fly")), QStringList{DENIED});
  }
}

TEST_F(DevConsoleTest, NoclipAndFlyPullEachOtherOnButNotOff) {
  make_default();
  // Both modes start off. Switching noclip on brings flying with it, while switching it off leaves
  // flying on. That is why the first /fly below answers false and the second, which turns flying
  // on, brings noclip back.
  EXPECT_EQ(run(QStringLiteral("/noclip")), QStringList{QStringLiteral("noclip = true")});
  EXPECT_EQ(player.flying, true);
  EXPECT_EQ(run(QStringLiteral("noclip")), QStringList{QStringLiteral("noclip = false")});
  EXPECT_EQ(player.flying, true);
  EXPECT_EQ(run(QStringLiteral("/fly")), QStringList{QStringLiteral("fly = false")});
  EXPECT_EQ(run(QStringLiteral("/Fly")), QStringList{QStringLiteral("fly = true")});
  EXPECT_EQ(player.noclip, true);
  EXPECT_EQ(run(QStringLiteral("/fly")), QStringList{QStringLiteral("fly = false")});
  EXPECT_EQ(player.noclip, true);
}

TEST_F(DevConsoleTest, AdministratorsAreThoseOfThisRunsProfile) {
  struct Case {
    const char* name;
    bool client_mode;
    bool with_session;
    const char* role;     // set as the profile sets it
    bool role_from_file;  // instead only written to client.cfg and loaded
    bool admin;
  };
  // Role names count whatever their case and outer blanks, as " Senior Admin" shows. Outside
  // client mode no session is needed, but a client without one has no rights.
  const Case cases[] = {
      {"play-test", false, false, "", false, true},
      {"client without role", true, true, "", false, false},
      {"client, senior admin from the profile", true, true, " Senior Admin", false, true},
      {"client, game owner", true, true, "GAME OWNER", false, true},
      {"client, moderator", true, true, "moderator", false, false},
      {"client, owner only from client.cfg", true, true, "owner", true, false},
      {"client without session", true, false, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionUnderTest s({}, false);
    if (c.role_from_file) {
      // A role read from the settings file must give no rights, or anyone could become owner by
      // editing it.
      write_all(data_file(QStringLiteral("client.cfg")), QStringLiteral("[client]\nrole=\"%1\"\n").arg(QLatin1String(c.role)).toUtf8());
      s->load_config();
    } else {
      s->role = QString::fromLatin1(c.role);
    }
    root.client = c.client_mode;
    make({&root, c.with_session ? s.session : nullptr, transport.get(), {}});
    EXPECT_EQ(console->is_admin(), c.admin);
    EXPECT_EQ(run(QStringLiteral("/help")), c.admin ? QStringList({HELP, ADMIN_HELP}) : QStringList{HELP});
    const QStringList denied{DENIED};
    for (const char* line : {"/fly", "/kick bob", "/ban bob"}) {
      // One comparison checks both directions: the answer is the refusal exactly when the row is
      // not an administrator.
      EXPECT_EQ(run(QString::fromLatin1(line)) == denied, !c.admin) << line;
    }
    // Offline the movement aids stay open to everyone.
    EXPECT_EQ(run(QStringLiteral("/tp 0 1 0")), QStringList{QStringLiteral("Teleported to 0.00 1.00 0.00")});
    if (c.with_session) {
      // The version text comes from the session. Without one the answer would be "Client:
      // unknown".
      EXPECT_EQ(run(QStringLiteral("/version")), QStringList{QStringLiteral("Client: 0.7 client-b202")});
    }
  }
  // The file would otherwise be found by later tests that load their settings.
  QFile::remove(data_file(QStringLiteral("client.cfg")));
}

TEST_F(DevConsoleTest, InANetworkedGameOnlyFlyingNeedsAnAdministrator) {
  // Hosting makes the transport networked, which is what separates this test from the offline rows
  // above.
  ASSERT_EQ(transport->host(0), NetworkManager::Error::Ok);
  SessionUnderTest s({}, false);
  root.client = true;
  player.speed = 6.0;
  make({&root, s.session, transport.get(), {}});
  EXPECT_EQ(run(QStringLiteral("/tp 1 2 3")), QStringList{QStringLiteral("Teleported to 1.00 2.00 3.00")});
  EXPECT_EQ(run(QStringLiteral("/speed 3")), QStringList{QStringLiteral("move_speed = 3.00")});
  EXPECT_EQ(run(QStringLiteral("/speed")), QStringList{QStringLiteral("speed: 3.00 (usage: /speed <n>)")});
  EXPECT_EQ(player.teleports, 1);
  for (const char* line : {"/fly", "/kick bob", "/ban bob"}) {
    EXPECT_EQ(run(QString::fromLatin1(line)), QStringList{DENIED}) << line;
  }
  EXPECT_EQ(player.flying, false);
  // Noclip is open to everyone here, and it pulls flying on even though /fly itself was just
  // refused.
  EXPECT_EQ(run(QStringLiteral("/noclip")), QStringList{QStringLiteral("noclip = true")});
  // The role changes under a console that already exists, so rights are looked up for each command
  // and not once at set-up.
  s->role = QStringLiteral("admin");
  EXPECT_EQ(run(QStringLiteral("/fly")), QStringList{QStringLiteral("fly = false")}) << "noclip had turned it on";
  transport->stop();
}

TEST_F(DevConsoleTest, KickAndBanByRosterNick) {
  struct Case {
    const char* line;
    const char* out;
    const char* removed;  // what reached the root, "" for nothing
  };
  // Words left over after the nick form the reason, joined by single blanks, and a default text
  // stands in when there are none. For "/kick Player 3" the run "Player 3" names nobody, so
  // "Player" is taken and "3" becomes the reason.
  const Case cases[] = {
      {"/kick", "Usage: /kick <nick> [reason]", ""},
      {"/ban", "Usage: /ban <nick> [reason]", ""},
      {"/kick nobody", "Player not found: nobody", ""},
      {"/kick host", "Kick failed.", "kick 1 Kicked by admin"},
      {"/ban bob  too   rude", "Banned bob (2).", "ban 2 too rude"},
      {"/kick CAROL", "Kicked CAROL (3).", "kick 3 Kicked by admin"},
      {"/ban host", "Ban failed.", "ban 1 Banned by admin"},
      // Nicks with blanks: the longest run of words that names a player.
      {"/kick Player 2", "Kicked Player 2 (4).", "kick 4 Kicked by admin"},
      {"/ban player  2 spam", "Banned player 2 (4).", "ban 4 spam"},
      {"/kick Player", "Kicked Player (5).", "kick 5 Kicked by admin"},
      {"/kick Player 3", "Kicked Player (5).", "kick 5 3"},
  };
  make_default();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Cleared for each row, so the check sees only what this command passed on. An empty result
    // means that it stopped before reaching the root.
    root.removed.clear();
    EXPECT_EQ(run(QString::fromLatin1(c.line)), QStringList{QString::fromLatin1(c.out)});
    EXPECT_EQ(root.removed.join(QLatin1Char('|')), QString::fromLatin1(c.removed));
  }
  root.kicks = false;
  EXPECT_EQ(run(QStringLiteral("/kick bob")), QStringList{QStringLiteral("Kick unavailable.")});
  EXPECT_EQ(run(QStringLiteral("/ban bob")), QStringList{QStringLiteral("Ban unavailable.")});
  // The nick matches, but an entry with id 0 is not accepted as a player to remove.
  root.players = {{0, QStringLiteral("ghost")}};
  EXPECT_EQ(run(QStringLiteral("/kick ghost")), QStringList{QStringLiteral("Player not found: ghost")});
}

TEST_F(DevConsoleTest, QuitRecordsAnOrderlyExitAndStopsTheTransport) {
  // The transport has to be running first, or the check that /quit stops it would prove nothing.
  ASSERT_EQ(transport->host(0), NetworkManager::Error::Ok);
  make_default();
  run(QStringLiteral("/quit"));
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(CrashGuard::expected_exit_reason, QStringLiteral("dev console /quit"));
  EXPECT_FALSE(transport->is_networked());
  // The reason is a static and would outlast this test.
  CrashGuard::expected_exit_reason.clear();
}

TEST_F(DevConsoleTest, TheLogKeepsThreeHundredLinesWithTheirColours) {
  QWidget view;
  view.resize(1000, 800);
  // Has to be set before the console is made, because setup() is what builds the panel and log
  // view on it.
  host.widget = &view;
  make_default();
  ASSERT_TRUE(console->log_view());
  EXPECT_EQ(console->texts(), QStringList{QStringLiteral("Zolvar dev console. Type /help for commands.")});
  // Starts at 1 because the greeting is already in the log: with 299 more lines it is exactly full
  // and the greeting still first.
  for (int i = 1; i < DevConsole::MAX_LINES; ++i) {
    console->log_line(QStringLiteral("line %1").arg(i), i == 5 ? DevConsole::ERROR_COLOR : DevConsole::SCRIPT_COLOR);
  }
  EXPECT_EQ(console->texts().first(), QStringLiteral("Zolvar dev console. Type /help for commands."));
  // The first line over the limit pushes out the greeting, the oldest one.
  console->log_line(QStringLiteral("line 300"), DevConsole::ECHO_COLOR);
  ASSERT_EQ(console->lines().size(), DevConsole::MAX_LINES);
  EXPECT_EQ(console->texts().first(), QStringLiteral("line 1"));
  EXPECT_EQ(console->texts().last(), QStringLiteral("line 300"));

  // The view drawn anew: every line once, each in its own colour.
  QTextDocument* doc = console->log_view()->document();
  // A text document counts a trailing empty paragraph as a block, so this also shows that no line
  // break follows the last line.
  ASSERT_EQ(doc->blockCount(), DevConsole::MAX_LINES);
  auto colour_of = [&](int block) {
    // Reads the colour of the first run of text in the paragraph, so the paragraph must not be
    // empty.
    return engine::Color::from_qcolor(doc->findBlockByNumber(block).begin().fragment().charFormat().foreground().color());
  };
  EXPECT_EQ(doc->findBlockByNumber(4).text(), QStringLiteral("line 5"));
  EXPECT_TRUE(same_colour(colour_of(4), DevConsole::ERROR_COLOR));
  EXPECT_TRUE(same_colour(colour_of(0), DevConsole::SCRIPT_COLOR));
  console->log_line(QStringLiteral("line 301"), DevConsole::ERROR_COLOR);
  EXPECT_TRUE(same_colour(colour_of(DevConsole::MAX_LINES - 1), DevConsole::ERROR_COLOR));
  EXPECT_TRUE(same_colour(colour_of(DevConsole::MAX_LINES - 2), DevConsole::ECHO_COLOR));

  run(QStringLiteral("/clear"));
  // The echo of /clear is gone as well.
  EXPECT_TRUE(console->lines().isEmpty());
  EXPECT_TRUE(doc->isEmpty());
}

TEST_F(DevConsoleTest, RecallWalksTheLastFiftyCommands) {
  make_default();
  console->recall_older();  // nothing entered yet
  // An index of -1 means that no recall is under way. Asking for older entries with an empty
  // history leaves it so.
  EXPECT_EQ(console->history_index(), -1);
  // Entries are stored without their outer blanks. These 51 and the repeat below make 52, so the
  // limit of 50 drops /c1 and /c2.
  for (int i = 1; i <= 51; ++i) console->enter(QStringLiteral("  /c%1  ").arg(i));
  console->enter(QStringLiteral("/c51"));  // repeats are kept
  console->enter(QStringLiteral("   "));   // an empty line is not
  ASSERT_EQ(console->history().size(), DevConsole::MAX_HISTORY);
  EXPECT_EQ(console->history().last(), QStringLiteral("/c51"));
  EXPECT_EQ(console->texts().last(), QStringLiteral("Unknown command: /c51 (try /help)"));

  // Unsent text is kept aside when recall begins and comes back after stepping past the newest
  // entry.
  console->set_field_text(QStringLiteral("half typed"));
  // Ten steps more than there are entries, to show that recall stops at the oldest and does not
  // wrap around.
  for (int i = 0; i < 60; ++i) console->recall_older();
  EXPECT_EQ(console->field_text(), QStringLiteral("/c3"));  // the oldest of the 50 kept
  console->recall_newer();
  EXPECT_EQ(console->field_text(), QStringLiteral("/c4"));
  for (int i = 0; i < 60; ++i) console->recall_newer();
  EXPECT_EQ(console->field_text(), QStringLiteral("half typed"));
  EXPECT_EQ(console->history_index(), -1);
}

// The count without a repeat: 51 entries lose only /c1, and exactly 50 steps lead to the oldest
// one left.
TEST_F(DevConsoleTest, AfterFiftyOneCommandsUpReachesTheSecond) {
  make_default();
  for (int i = 1; i <= 51; ++i) console->enter(QStringLiteral("/c%1").arg(i));
  for (int i = 0; i < 50; ++i) console->recall_older();
  EXPECT_EQ(console->field_text(), QStringLiteral("/c2"));
}

TEST_F(DevConsoleTest, OpeningAndClosing) {
  QWidget view;
  view.resize(1000, 800);
  Chat chat;
  chat.open = true;
  host.widget = &view;
  host.chat = &chat;
  make_default();
  ASSERT_TRUE(console->panel());
  // The parent widget is never shown, so isVisible() would be false in any case. isVisibleTo()
  // asks only about the panel's own state.
  EXPECT_FALSE(console->panel()->isVisibleTo(&view));

  // An open menu keeps the console from opening, so no input is blocked and the chat is left alone
  // until the menu has closed.
  host.menu = true;
  console->open();
  EXPECT_FALSE(console->is_open());
  host.menu = false;

  console->set_field_text(QStringLiteral("stale"));
  console->open();
  EXPECT_TRUE(console->is_open());
  EXPECT_EQ(chat.silent_closes, 1);
  EXPECT_EQ(console->field_text(), QString());
  EXPECT_EQ(host.blocks, QList<bool>{true});
  EXPECT_EQ(root.registrations, 1);
  EXPECT_TRUE(console->panel()->isVisibleTo(&view));
  // A margin of 8 pixels is left on either side, so the width is 984 of 1000. The height of 664
  // leaves the lower part of the 800 pixel view free.
  EXPECT_EQ(console->panel()->geometry(), QRect(8, 8, 1000 - 16, 680 - 16));
  EXPECT_EQ(console->field()->placeholderText(), QStringLiteral("Command"));
  EXPECT_EQ(console->log_view()->font().pixelSize(), 16);

  struct KeyCase {
    const char* name;
    int key;
    const char* text;
    bool repeat;
    bool closes;
  };
  // The rows build on each other: the repeated key leaves the console open, so the open() of the
  // next row changes nothing.
  const KeyCase keys[] = {
      {"a repeated backquote", Qt::Key_QuoteLeft, "`", true, false},
      {"backquote", Qt::Key_QuoteLeft, "`", false, true},
      {"Esc", Qt::Key_Escape, "", false, true},
  };
  for (const KeyCase& k : keys) {
    SCOPED_TRACE(k.name);
    console->open();
    // Holding down the backquote sends repeats. If those closed the console too, a long press on
    // the key would open it and shut it again.
    QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, QString::fromLatin1(k.text), k.repeat);
    engine::InputEvent event{&press, false};
    console->input(event);
    EXPECT_TRUE(event.handled);  // never typed into the field
    EXPECT_EQ(console->is_open(), !k.closes);
    EXPECT_EQ(console->field_text(), QString());
  }
  // The first pair is the opening at the top and the close by backquote, the second the reopening
  // and Esc. Neither the repeated key nor the open() on an open console adds an entry.
  EXPECT_EQ(host.blocks, (QList<bool>{true, false, true, false}));
  EXPECT_EQ(root.registrations, 1);
  console->close();
  EXPECT_EQ(host.blocks.size(), 4);  // closing a closed console does nothing
}
