/*
 * Builds the heads-up display and routes what its controls and overlays report. The controls live
 * on a layer over the host widget, so set_host has to come before setup for the bar, the panel or
 * the health line to be built; the overlays are child nodes and need no layer. Setup fixes the
 * face once, and attach_chat later adds the chat and player list beneath the menu and console.
 * Menu changes go through toggle_menu, which keeps the overlays, the root's input switch and the
 * pointer in step. Texts and flags are stored in the HUD itself, so they hold while no control
 * exists to show them.
 */
#include "game/hud.h"

#include "client/chat_feed.h"
#include "client/chat_overlay.h"
#include "client/console_overlay.h"
#include "client/menu_overlay.h"
#include "client/player_list_overlay.h"
#include "engine/ui/layer.h"
#include "game/hud_pause_panel.h"
#include "game/hud_root.h"
#include "game/hud_top_bar.h"
#include "game/local_player.h"
#include "game/dev_console.h"
#include "game/placeholder_menu.h"
#include "shell/client_ui_kit.h"
#include "shell/network_manager.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace {
const engine::Color NOTICE_COLOR(1.0f, 0.92f, 0.7f);
constexpr int NOTICE_SIZE = 13;

// Makes the overlay (the stand-in without a maker), names it and hangs it under the HUD.
template <class T, class Standin>
T* make_overlay(Hud* hud, const std::function<T*()>& maker) {
  T* overlay = maker ? maker() : new Standin();
  if (!overlay) return nullptr;
  overlay->set_name(QString::fromLatin1(T::NODE_NAME));
  hud->add_child(overlay);
  return overlay;
}

void bring_to_front(Hud* hud, engine::Node* overlay) {
  if (overlay) hud->move_child(overlay, hud->child_count() - 1);
}
}  // namespace

Hud::Hud(const QString& name, Overlays overlays) : engine::Node(name), _makers(std::move(overlays)) {
  set_process_input(true);
  set_process_unhandled_input(true);
}

// The pending timer's callback captures this HUD, so it is stopped before the members go.
Hud::~Hud() {
  if (_notice_timer) _notice_timer->stop();
}

// Deleting the old layer clears the QPointer by itself, so a null host simply leaves the HUD
// without a layer.
void Hud::set_host(QWidget* host) {
  delete _layer.data();
  _host = host;
  if (!host) return;
  _layer = new engine::ui::Layer(host, LAYER, this);
  auto* label = new QLabel();
  label->setObjectName(QStringLiteral("NoticeLine"));
  label->setTextFormat(Qt::PlainText);
  ClientUiKit::style_overlay_label(label, NOTICE_SIZE, NOTICE_COLOR);
  _layer->add(label, engine::ui::Anchors::bottom_left(EDGE, EDGE, 900, LINE_HEIGHT));
  _notice_label = label;
  // The notice and the visibility may have been set before there was a layer, so the stored values
  // are applied to the new one.
  _set_notice(_notice);
  _layer->set_visible(_visible);
}

// --- set-up

void Hud::setup(HudRoot* root) {
  if (_set_up) return;
  _set_up = true;
  _root = root;
  _client_mode = root && root->is_client_mode();
  if (_client_mode) _build_top_bar();
  else _build_pause_panel();
  _build_health_line();
  _make_overlays();
}

void Hud::_build_top_bar() {
  if (!_layer) return;
  auto* bar = new HudTopBar(QString::fromLatin1(ICON_FOLDER));
  connect(bar, &HudTopBar::menu_pressed, this, [this] { toggle_menu(true); });
  connect(bar, &HudTopBar::chat_pressed, this, &Hud::_on_chat_tile);
  _layer->add(bar, engine::ui::Anchors::top_left(10, 4, bar->width(), bar->height()));
  _top_bar = bar;
}

// The nickname is read from the transport only here, so set_transport has to come before setup for
// the field to show it. The status comes from the stored text, which may already have been
// changed.
void Hud::_build_pause_panel() {
  if (!_layer) return;
  auto* panel = new HudPausePanel(_transport ? _transport->nick() : QString::fromLatin1(HudPausePanel::DEFAULT_NICK));
  panel->set_status(net_status());
  connect(panel, &HudPausePanel::resume_pressed, this, [this] { toggle_menu(false); });
  connect(panel, &HudPausePanel::load_world_pressed, this, [this] {
    if (_root) _root->open_world_dialog();
  });
  connect(panel, &HudPausePanel::host_pressed, this, &Hud::_on_host_pressed);
  connect(panel, &HudPausePanel::join_pressed, this, &Hud::_on_join_pressed);
  connect(panel, &HudPausePanel::back_to_editor_pressed, this, [this] {
    if (_root) _root->back_to_editor();
  });
  connect(panel, &HudPausePanel::respawn_pressed, this, &Hud::respawn_player);
  panel->hide();
  _layer->add(panel, engine::ui::Anchors::center(HudPausePanel::WIDTH, panel->sizeHint().height()));
  _pause_panel = panel;
}

void Hud::_make_overlays() {
  if (_client_mode) {
    _game_menu = make_overlay<MenuOverlay, PlaceholderMenu>(this, _makers.game_menu);
    if (_game_menu) _game_menu->setup(this, _root);
  }
  // Without a maker the console knows the root only.
  std::function<ConsoleOverlay*()> console_maker = _makers.dev_console;
  // The fallback inside make_overlay would construct the console without any services, so an empty
  // maker is replaced here by one that passes the root along.
  if (!console_maker) console_maker = [this] { return new DevConsole(DevConsole::Services{_root, {}, {}, {}}); };
  _dev_console = make_overlay<ConsoleOverlay, DevConsole>(this, console_maker);
  if (_dev_console) {
    _dev_console->setup(this);
    if (_root) _root->register_dev_console(_dev_console);
  }
}

// May be called again: the panels are made once, and the unique connections keep a repeated call
// with the same service from delivering each line twice. Without a service the panels are still
// made, just not fed.
void Hud::attach_chat(ChatFeed* service) {
  if (!_chat_panel) {
    _chat_panel = make_overlay<ChatOverlay, ChatOverlay>(this, _makers.chat_panel);
    if (_chat_panel) _chat_panel->setup(this, service);
  }
  if (!_players_panel) {
    _players_panel = make_overlay<PlayerListOverlay, PlayerListOverlay>(this, _makers.players_panel);
    if (_players_panel) _players_panel->setup();
  }
  if (service && _chat_panel) {
    connect(service, &ChatFeed::line_added, _chat_panel.data(), &ChatOverlay::add_line, Qt::UniqueConnection);
    connect(service, &ChatFeed::clear_requested, _chat_panel.data(), &ChatOverlay::clear, Qt::UniqueConnection);
  }
  if (service && _players_panel) {
    connect(service, &ChatFeed::roster_changed, _players_panel.data(), &PlayerListOverlay::set_players,
            Qt::UniqueConnection);
  }
  if (_chat_panel) connect(_chat_panel.data(), &ChatOverlay::unread_changed, this, &Hud::_on_unread_changed, Qt::UniqueConnection);
  // The signal reports only later changes, so the present roster is handed over once by hand.
  if (service && _players_panel) _players_panel->set_players(service->players(), service->max_players());
  // The menu and the console cover the chat and the player list.
  bring_to_front(this, _game_menu);
  // Both the place among the HUD's children and the overlay's own stacking are renewed. The menu
  // goes last and then the console after it, so the order ends as chat, players, menu, console.
  if (_game_menu) _game_menu->bring_to_front();
  bring_to_front(this, _dev_console);
  if (_dev_console) _dev_console->bring_to_front();
}

// --- the menu

void Hud::toggle_menu(bool open) {
  if (open) {
    if (_chat_panel) _chat_panel->close_input_silent();
    if (_dev_console && _dev_console->is_open()) _dev_console->close();
  }
  if (_client_mode) {
    if (_game_menu) {
      if (open) _game_menu->open();
      else _game_menu->close();
    }
  } else {
    // Kept apart from the panel's visibility, so is_menu_open answers correctly when no panel was
    // built.
    _pause_open = open;
    if (_pause_panel) _pause_panel->setVisible(open);
  }
  if (_root) _root->set_menu_open(open);
  // Qt stacks override cursors, so they are popped until none is left. A widget still grabbing the
  // mouse would receive the clicks meant for the menu.
  if (open) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  }
}

bool Hud::is_menu_open() const {
  if (_client_mode) return _game_menu && _game_menu->is_open();
  return _pause_open;
}

// Sets the same switch on the root as toggle_menu. Calls are not counted, so the latest one
// decides.
void Hud::block_player_input(bool blocked) {
  if (_root) _root->set_menu_open(blocked);
}

// Dying and respawning is preferred over a plain respawn when the player offers both. With no
// player, or neither offer, only an open menu is closed.
void Hud::respawn_player() {
  if (LocalPlayer* player = _root ? _root->local_player() : nullptr) {
    if (player->offers_die_and_respawn()) player->die_and_respawn();
    else if (player->offers_respawn()) player->respawn();
  }
  if (is_menu_open()) toggle_menu(false);
}

// The nickname is set before the root starts hosting, so it is in place by then. The menu closes
// whatever comes of the attempt.
void Hud::_on_host_pressed() {
  if (!_pause_panel) return;
  if (_transport) _transport->set_nick(_pause_panel->nickname());
  const int port = _pause_panel->port();
  if (_root) _root->host_game(port);
  toggle_menu(false);
}

void Hud::_on_join_pressed() {
  if (!_pause_panel) return;
  if (_transport) _transport->set_nick(_pause_panel->nickname());
  const int port = _pause_panel->port();
  if (_root) _root->join_game(_pause_panel->address(), port);
  toggle_menu(false);
}

// --- the chat tile and badge

void Hud::_on_chat_tile() {
  if (!_chat_panel) return;
  if (_chat_panel->is_input_open() || _chat_panel->is_history_visible()) _chat_panel->toggle();
  else _chat_panel->open_input();
}

void Hud::_on_unread_changed(int count) {
  if (_top_bar) _top_bar->set_unread(count);
}

// --- notices and status

void Hud::show_notice(const QString& text) {
  _set_notice(text);
  if (_notice_timer) _notice_timer->stop();
  if (!tree()) return;
  _notice_timer = tree()->create_timer(NOTICE_SECONDS, [this] { _set_notice(QString()); }, this);
}

void Hud::_set_notice(const QString& text) {
  _notice = text;
  if (_notice_label) _notice_label->setText(text);
}

// In the player app the text is not even stored, so net_status keeps its earlier value. The mode
// is known only after setup; a text set before that is kept and shown when the panel is built.
void Hud::set_net_status(const QString& text) {
  if (_client_mode) return;
  _net_status = text;
  if (_pause_panel) _pause_panel->set_status(text);
}

void Hud::set_visible(bool visible) {
  _visible = visible;
  if (_layer) _layer->set_visible(visible);
}
