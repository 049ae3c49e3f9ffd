#pragma once

// The heads-up display over the game view. Both faces show the notice line,
// the health line and the developer console; in the player app a top bar
// with the menu and chat tiles and the in-game menu, otherwise a centred
// pause panel with world loading, a local-network host and join form and the
// way back to the Studio. It owns the keys that open the overlays.
//
// Its work is spread over several units by concern:
//   hud.cpp          set-up, the menu, notices, the overlays and the chat
//   hud_health.cpp   following the local player's health
//   hud_keys.cpp     Escape, backquote and Tab
// The pause panel and the top bar are controls of their own (HudPausePanel,
// HudTopBar).

#include "client/chat_overlay.h"
#include "client/console_overlay.h"
#include "client/menu_overlay.h"
#include "client/overlay_host.h"
#include "client/player_list_overlay.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "game/hud_pause_panel.h"
#include "game/hud_top_bar.h"
#include "shell/network_manager.h"

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>

class ChatFeed;
class HudRoot;
class QWidget;
namespace engine::ui {
class Layer;
}

class Hud : public engine::Node, public OverlayHost {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "HUD";
  // Below the terms gate (100), which must cover the HUD and its overlays.
  static constexpr int LAYER = 50;
  // A notice empties this long after the latest one.
  static constexpr double NOTICE_SECONDS = 4.0;
  static constexpr const char* ICON_FOLDER = "client/ui/menu/";
  // The notice line's distance from the bottom-left corner and the height of a text line.
  static constexpr int EDGE = 16;
  static constexpr int LINE_HEIGHT = 28;

  // Makers of the overlays; an empty one gives the stand-in.
  struct Overlays {
    std::function<MenuOverlay*()> game_menu;
    std::function<ConsoleOverlay*()> dev_console;
    std::function<ChatOverlay*()> chat_panel;
    std::function<PlayerListOverlay*()> players_panel;
  };

  explicit Hud(const QString& name = QString::fromLatin1(NODE_NAME), Overlays overlays = Overlays());
  ~Hud() override;

  // The widget the HUD draws over (the game view); without one only the state is kept.
  void set_host(QWidget* host);
  // The transport whose nickname Host and Join set.
  void set_transport(NetworkManager* transport) { _transport = transport; }

  // Builds the face for the root (the face outside the player app without
  // one) and creates the in-game menu and the developer console. Once.
  void setup(HudRoot* root);
  bool client_mode() const { return _client_mode; }
  // Creates the chat panel and the player list and wires them to the service.
  void attach_chat(ChatFeed* service);
  // Follows the player's health (a node that is also a LocalPlayer).
  void set_player(engine::Node* player);

  void show_notice(const QString& text);
  QString notice() const { return _notice; }
  // The pause panel's status line; the player app has none.
  void set_net_status(const QString& text);
  QString net_status() const { return _net_status; }
  // The health line: "HP 75 / 100", or empty while hidden.
  QString health_text() const { return _health_text; }

  void toggle_menu(bool open);
  void on_player_died() {}
  void on_player_respawned() {}

  // --- OverlayHost
  void block_player_input(bool blocked) override;
  bool is_menu_open() const override;
  void respawn_player() override;
  ChatOverlay* chat_overlay() const override { return _chat_panel; }
  ConsoleOverlay* console_overlay() const override { return _dev_console; }
  QWidget* overlay_widget() const override { return _host; }

  // --- the overlays and controls (null until made)
  ChatOverlay* chat_panel() const { return _chat_panel; }
  PlayerListOverlay* players_panel() const { return _players_panel; }
  MenuOverlay* game_menu() const { return _game_menu; }
  ConsoleOverlay* dev_console() const { return _dev_console; }
  HudPausePanel* pause_panel() const { return _pause_panel; }
  HudTopBar* top_bar() const { return _top_bar; }
  QLabel* health_label() const { return _health_label; }

  // The game scene hides the HUD before it leaves.
  void set_visible(bool visible);
  bool is_visible() const { return _visible; }

  void input(engine::InputEvent& event) override;
  void unhandled_input(engine::InputEvent& event) override;

private:
  void _set_notice(const QString& text);
  void _build_top_bar();
  void _build_pause_panel();
  void _build_health_line();
  void _make_overlays();
  void _on_host_pressed();
  void _on_join_pressed();
  void _on_chat_tile();
  void _on_unread_changed(int count);
  void _show_health(double value, double max_value);
  bool _escape();
  bool _backquote();
  bool _tab();

  Overlays _makers;
  HudRoot* _root = nullptr;
  bool _set_up = false;
  bool _client_mode = false;
  bool _pause_open = false;
  QString _notice;
  QString _health_text;
  QString _net_status = QStringLiteral("Offline");
  bool _visible = true;
  engine::TimerHandle _notice_timer;
  QPointer<QWidget> _host;
  QPointer<NetworkManager> _transport;
  QPointer<engine::ui::Layer> _layer;
  QPointer<QLabel> _notice_label;
  QPointer<QLabel> _health_label;
  QPointer<HudPausePanel> _pause_panel;
  QPointer<HudTopBar> _top_bar;
  QPointer<ChatOverlay> _chat_panel;
  QPointer<PlayerListOverlay> _players_panel;
  QPointer<MenuOverlay> _game_menu;
  QPointer<ConsoleOverlay> _dev_console;
  QPointer<engine::Node> _health_source;
  QMetaObject::Connection _health_link;
};
