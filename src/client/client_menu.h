#pragma once

// The Client's menu scene: one full-window screen through which a player signs
// in, finds a place or a live session and enters a game. Every opening boots:
// a game link's one-time code is redeemed, or the saved account checked, or a
// sign-in asked for; with an account a pending join code or game is followed,
// else the home screen shows. Its units:
//   client_menu.cpp           start, screen, boot, sign-in, failures, busy guard
//   client_menu_roads.cpp     the roads into a game (open a game, join a session)
//   client_menu_home.cpp      home: search, friends, live sessions, join by code
//   client_menu_settings.cpp  the settings overlay and signing out

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/math/color.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <functional>

class ClientApi;
class ClientSession;
class DiscordPresence;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

class Client : public engine::Node {
  Q_OBJECT
public:
  static constexpr int COLUMN_WIDTH = 440;
  static constexpr int COLUMN_MIN_WIDTH = 280;
  static constexpr int COLUMN_WINDOW_MARGIN = 36;
  static constexpr int BAR_WIDTH = 280;
  static constexpr int BAR_HEIGHT = 6;
  static constexpr double BAR_SECONDS = 3.0;
  static constexpr double BAR_FINISH_SECONDS = 0.22;
  static constexpr double BAR_HOLD_SECONDS = 0.25;
  static constexpr double REFRESH_SECONDS = 15.0;
  static constexpr int MAX_SEARCH_ROWS = 8;
  static constexpr int SETTINGS_WIDTH = 430;
  static constexpr int SETTINGS_WINDOW_MARGIN = 32;
  static constexpr const char* LOGO = "misc/ZolvarPic.png";
  static constexpr const char* WORLDS_DIR = "worlds";
  static constexpr const char* WORLD_EXT = ".zvproj";
  static inline const std::array<double, 6> UI_SCALE_VALUES{-1.0, 1.0, 1.25, 1.5, 1.75, 2.0};
  static inline const QStringList UI_SCALE_NAMES{QStringLiteral("Auto (system)"), QStringLiteral("100%"),
                                                 QStringLiteral("125%"),          QStringLiteral("150%"),
                                                 QStringLiteral("175%"),          QStringLiteral("200%")};
  // Colours that carry a meaning.
  static constexpr engine::Color ERROR_RED{0.9f, 0.6f, 0.5f};
  static constexpr engine::Color CALM_GREEN{0.62f, 0.72f, 0.64f};
  static constexpr engine::Color NEUTRAL_GREY{0.75f, 0.78f, 0.75f};
  static constexpr engine::Color FRIEND_ONLINE{0.75f, 0.9f, 0.75f};
  static constexpr engine::Color FRIEND_OFFLINE{0.6f, 0.6f, 0.6f};

  // The services as main() hands them over; either may be missing.
  explicit Client(ClientSession* session, DiscordPresence* presence = nullptr);
  ~Client() override;

  ClientSession* session() const { return _session; }
  ClientApi* api() const { return _api; }
  // The screen's root control (null before the scene starts).
  QWidget* screen() const { return _screen; }
  bool is_busy() const { return _busy; }
  bool is_settings_open() const { return _settings != nullptr; }
  bool is_refresh_running() const;
  // The host name of the built-in site address, as captions show it.
  static QString domain();
  // A game id as a file name: anything but ASCII letters, digits, "-", "_" becomes "_".
  static QString world_file_name(const QString& game_id);
  QString world_path_for(const QString& game_id) const;
  // Trimmed, upper-cased, then six of "0".."9" and "A".."Z"; "" when it is not a code.
  static QString normalized_session_code(const QString& code);
  // Sets a label's text colour; it is kept as the property "text_color" too.
  static void paint_label(QLabel* label, const engine::Color& c);
  // The interface scale entry a stored scale shows.
  static int scale_index_for(double stored);

  // --- the roads (public for the buttons' sake and for tests)
  void _boot();
  void _require_sign_in();
  void _try_login();
  void _after_account();
  void _enter_game(const QString& path);
  void _fail(const QString& text, const QString& detail = QString());
  void _show_home();
  void _run_search();
  void _launch_game(const QString& game_id, const QString& title);
  void _load_home();
  void _join_session_code(const QString& code);
  void _open_settings();
  void _close_settings();
  void _sign_out();
  void _open_site();

  void ready() override;
  void exit_tree() override;
  void process(double delta) override;

Q_SIGNALS:
  // The menu is about to switch to the game scene.
  void entering_game();

private:
  // screen
  void _build_screen();
  QWidget* _build_header();
  QFrame* _build_sign_in_panel();
  QFrame* _build_home_panel();
  QWidget* _build_button_row();
  void _fit_column();
  void _set_status(const QString& status, const QString& detail = QString());
  void _set_detail_color(const engine::Color& c);
  void _set_sign_in_status(const QString& text, const engine::Color& c);
  void _show_button_row(bool retry);
  void _stop_refresh();
  void _print_build();
  // progress bar
  void _restart_bar();
  void _hide_bar();
  void _finish_bar_then(std::function<void()> then);
  void _set_bar_fill(double fraction);
  // answers of the web client
  void _connect_api();
  void _on_login_succeeded(const QVariantMap& data);
  void _apply_code_login(const QVariantMap& data);
  void _on_login_failed(const QString& text);
  void _on_profile_loaded(const QVariantMap& data);
  void _on_profile_failed(const QString& text);
  void _ask_account_switch(const QVariantMap& data, const QString& link_name);
  void _on_game_loaded(const QVariantMap& game);
  void _on_game_failed(const QString& text);
  void _on_world_downloaded(const QString& path);
  void _on_world_failed(const QString& text);
  void _on_games_found(const QVariantList& rows);
  void _on_games_failed(const QString& text);
  void _on_home_loaded(const QVariantMap& data);
  void _on_home_failed(const QString& text);
  // the join road
  void _resolve_join(const QString& code);
  void _drop_join_subscription();
  void _on_join_resolved(const QString& host, int port, const QString& game_id, const QString& game_name);
  void _on_join_failed(const QString& text);
  void _switch_to_game();
  // home lists
  void _render_sessions(const QVariant& rows);
  void _render_friends(const QVariant& rows);
  static void _clear_list(QVBoxLayout* list);
  void _fit_results(int rows);
  QPushButton* _make_join_button(const QString& code);
  void _log(const QString& line);

  QPointer<ClientSession> _session;
  QPointer<DiscordPresence> _presence;
  ClientApi* _api = nullptr;
  bool _busy = false;
  QString _game_title;
  bool _login_from_code = false;
  engine::TimerHandle _refresh;
  QMetaObject::Connection _join_ok;
  QMetaObject::Connection _join_err;
  QMetaObject::Connection _token_wait;

  // progress bar animation, run by process()
  double _bar_from = 0.0;
  double _bar_to = 0.0;
  double _bar_time = 0.0;
  double _bar_length = 0.0;
  double _bar_fraction = 0.0;
  bool _bar_running = false;
  double _hold_left = -1.0;
  std::function<void()> _after_bar;

  // controls
  QPointer<QWidget> _screen;
  QScrollArea* _scroll = nullptr;
  QWidget* _column = nullptr;
  QLabel* _status = nullptr;
  QFrame* _bar = nullptr;
  QFrame* _bar_fill = nullptr;
  QLabel* _detail = nullptr;
  QFrame* _sign_in = nullptr;
  QLineEdit* _user_field = nullptr;
  QLineEdit* _password_field = nullptr;
  QPushButton* _login_button = nullptr;
  QLabel* _sign_in_status = nullptr;
  QWidget* _switch_box = nullptr;
  QLabel* _switch_text = nullptr;
  QPushButton* _switch_use = nullptr;
  QPushButton* _switch_keep = nullptr;
  QVariantMap _pending_switch;
  QFrame* _home = nullptr;
  QLineEdit* _search_field = nullptr;
  QLabel* _search_status = nullptr;
  QVBoxLayout* _results = nullptr;
  QVBoxLayout* _friends = nullptr;
  QVBoxLayout* _sessions = nullptr;
  QLineEdit* _code_field = nullptr;
  QLabel* _home_status = nullptr;
  QWidget* _button_row = nullptr;
  QPushButton* _retry = nullptr;
  QPushButton* _site_button = nullptr;
  QPushButton* _settings_button = nullptr;
  QPointer<QWidget> _settings;
};
