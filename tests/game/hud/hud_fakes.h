/*
 * Fakes that let HUD tests run without a game scene, a real player or a network. Calls from the
 * HUD are written to counters and lists that the tests read, while plain public fields decide what
 * the fakes answer. Some calls also travel back: a health change reaches the callbacks the HUD
 * registered, and closing the chat input tells its host to release the player's controls. The
 * fakes do little beyond that, so a test sets states such as a shown history by hand.
 */
#pragma once

// Stand-ins for what the HUD talks to: the scene's root, the local player and
// the chat overlays, each recording what it was asked.

#include "client/chat_feed.h"
#include "client/chat_overlay.h"
#include "client/player_list_overlay.h"
#include "engine/scene/node3d.h"
#include "game/hud_root.h"
#include "game/local_player.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

// Owns nothing: player and console are borrowed pointers. The player is handed out as it stands at
// the time of the call, so a test may set it after the HUD is set up.
struct FakeRoot : HudRoot {
  bool client = false;
  LocalPlayer* player = nullptr;
  QList<bool> menu_open;  // every set_menu_open, in order
  QList<int> hosted;
  QStringList joined;     // "address:port"
  int world_dialogs = 0;
  int back_to_editor_calls = 0;
  ConsoleOverlay* console = nullptr;

  bool is_client_mode() const override { return client; }
  LocalPlayer* local_player() const override { return player; }
  void set_menu_open(bool open) override { menu_open << open; }
  void host_game(int port) override { hosted << port; }
  void join_game(const QString& address, int port) override { joined << QStringLiteral("%1:%2").arg(address).arg(port); }
  void open_world_dialog() override { ++world_dialogs; }
  void back_to_editor() override { ++back_to_editor_calls; }
  void register_dev_console(ConsoleOverlay* c) override { console = c; }
};

class FakePlayer : public engine::Node3D, public LocalPlayer {
public:
  // The three offers are independent switches, so a test can take away one ability and see what
  // the HUD falls back to.
  bool health_offered = true;
  bool die_offered = true;
  bool respawn_offered = true;
  double value = 100.0;
  double maximum = 100.0;
  int deaths = 0;
  int respawns = 0;

  bool offers_health() const override { return health_offered; }
  double health() const override { return value; }
  double max_health() const override { return maximum; }
  // The returned connection is empty, so disconnecting it does nothing. A callback stays listed
  // for good and falls silent only when its context object is destroyed.
  QMetaObject::Connection on_health_changed(QObject* context, std::function<void(double, double)> call) override {
    listeners.push_back({QPointer<QObject>(context), std::move(call)});
    return {};
  }
  bool offers_die_and_respawn() const override { return die_offered; }
  void die_and_respawn() override { ++deaths; }
  bool offers_respawn() const override { return respawn_offered; }
  void respawn() override { ++respawns; }

  // Stores the new values first, so that a listener that reads them back agrees with its
  // arguments. Listeners must not register others from inside the call, since that could move the
  // vector being walked.
  void change_health(double v, double m) {
    value = v;
    maximum = m;
    for (auto& [context, call] : listeners) {
      if (context) call(v, m);
    }
  }
  std::vector<std::pair<QPointer<QObject>, std::function<void(double, double)>>> listeners;
};

class FakeChat : public ChatOverlay {
public:
  bool input_open = false;
  bool history_shown = false;
  // The calls in order, so tests can check the latest one or count repeats. Chat lines go to the
  // separate list below.
  QStringList calls;
  QStringList lines;

  void setup(OverlayHost* h, ChatFeed* s) override {
    host = h;
    service = s;
    calls << QStringLiteral("setup");
  }
  void add_line(const QString& from, const QString& text, const QString&, const QString&) override {
    lines << from + QStringLiteral(": ") + text;
  }
  void clear() override { calls << QStringLiteral("clear"); }
  void open_input(const QString&) override {
    input_open = true;
    calls << QStringLiteral("open_input");
  }
  // Releases the player's controls, but only if the input really was open and setup() has supplied
  // a host.
  void close_input() override {
    const bool was = input_open;
    input_open = false;
    calls << QStringLiteral("close_input");
    if (was && host) host->block_player_input(false);
  }
  // Leaves the controls alone, for when something else, such as the console, is about to hold
  // them. Tests tell the two ways of closing apart by this.
  void close_input_silent() override {
    input_open = false;
    calls << QStringLiteral("close_input_silent");
  }
  // Recorded only; the history flag does not change.
  void toggle() override { calls << QStringLiteral("toggle"); }
  void hide_history() override {
    history_shown = false;
    calls << QStringLiteral("hide_history");
  }
  bool is_input_open() const override { return input_open; }
  bool is_history_visible() const override { return history_shown; }

  OverlayHost* host = nullptr;
  ChatFeed* service = nullptr;
};

class FakeList : public PlayerListOverlay {
public:
  int setups = 0;
  int toggles = 0;
  // rosters and maxima grow together: the entries at one index come from the same call.
  QList<Roster> rosters;
  QList<int> maxima;

  void setup() override { ++setups; }
  void set_players(const Roster& players, int max_players) override {
    rosters << players;
    maxima << max_players;
  }
  void toggle() override { ++toggles; }
};

// Answers from its fields. Changing them announces nothing: a test emits the ChatFeed signals
// itself.
class FakeFeed : public ChatFeed {
public:
  Roster roster;
  int maximum = 16;
  Roster players() const override { return roster; }
  int max_players() const override { return maximum; }
};
