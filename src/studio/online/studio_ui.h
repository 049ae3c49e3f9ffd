#pragma once

// The Studio's window onto the web service: device-code sign-in, the games of
// the account as cards, deletion, and the list of co-editing sessions open to
// the account. The node itself shows nothing (it has no widget of its own, so
// every mouse event reaches the editor); what it shows lives in windows built
// on first need and afterwards only hidden and shown again.
//
//   studio_ui.cpp          init, open, refresh, account line, tabs, logout, profile
//   studio_ui_window.cpp   building the window
//   studio_ui_signin.cpp   the device-code sign-in
//   studio_ui_cards.cpp    game cards, deletion, session cards
//   studio_ui_thumbs.cpp   cover loader, placeholder picture, absolute addresses
//   studio_ui_new_game.cpp      the New Game window
//   studio_ui_publish.cpp       the Publish Game window, packing the world, submitting
//   studio_ui_media.cpp         cover and screenshot choices shared by both windows
//   studio_ui_server.cpp        the server copy of the open project, opening a game's world
//   studio_ui_game_settings.cpp Publish Changes from a card, the Game Settings window, edit results

#include "engine/core/node.h"
#include "engine/math/color.h"
#include "studio/online/studio_window_view.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class CoverPicture;
class QFileDialog;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class ProjectManager;
class QDialog;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QWidget;
class StudioApi;

class StudioUI : public engine::Node, public StudioWindowView {
  Q_OBJECT
public:
  static constexpr int WINDOW_W = 1020;
  static constexpr int WINDOW_H = 700;
  static constexpr int WINDOW_MIN_W = 760;
  static constexpr int WINDOW_MIN_H = 520;
  static constexpr int CARD_COVER_H = 118;
  static constexpr int GRID_COLUMNS = 3;
  static constexpr int GRID_GAP = 10;
  static constexpr double DEFAULT_POLL_INTERVAL = 2.0;
  static constexpr double MIN_POLL_INTERVAL = 1.0;
  // The cover cache is emptied when it holds more than this and a picture arrives.
  static constexpr int THUMB_CACHE_LIMIT = 120;
  static constexpr double THUMB_TIMEOUT = 20.0;
  static constexpr int PLACEHOLDER_W = 32;
  static constexpr int PLACEHOLDER_H = 18;

  static inline const engine::Color STATUS_COLOR{0.62f, 0.68f, 0.62f};
  static inline const engine::Color ERROR_COLOR{0.9f, 0.45f, 0.4f};
  static inline const engine::Color CODE_COLOR{0.55f, 0.85f, 0.55f};
  static inline const engine::Color PUBLISHED_COLOR{0.45f, 0.82f, 0.5f};
  static inline const engine::Color DRAFT_COLOR{0.55f, 0.72f, 0.95f};
  static inline const engine::Color REVIEW_COLOR{0.92f, 0.78f, 0.35f};
  static inline const engine::Color VIEWER_COLOR{0.68f, 0.68f, 0.68f};
  static inline const engine::Color SESSION_CODE_COLOR{0.55f, 0.85f, 0.6f};

  // Publishing.
  static constexpr int NEW_GAME_W = 480;
  static constexpr int NEW_GAME_H = 300;
  static constexpr int PUBLISH_W = 640;
  static constexpr int PUBLISH_H = 700;
  static constexpr int SETTINGS_W = 600;
  static constexpr int SETTINGS_H = 680;
  static constexpr int CONFIRM_W = 460;
  static constexpr int CONFIRM_H = 170;
  static constexpr int MAX_SCREENSHOTS = 6;
  static constexpr qint64 MAX_SCREENSHOT_BYTES = 3 * 1024 * 1024;
  static constexpr int MAX_DESCRIPTION = 2000;
  static constexpr int MIN_NAME = 3;
  static constexpr int COVER_DELAY_MS = 120;
  static constexpr int SHOT_CELL_W = 110;
  static constexpr int SHOT_CELL_H = 62;
  static inline const engine::Color PROGRESS_COLOR{0.75f, 0.75f, 0.75f};
  static constexpr const char* UPLOAD_FOLDER = "studio_upload";
  static constexpr const char* GUEST_REFUSAL = "Only the owner can publish this Raru Vivudi world.";

  // What the window uses of the editor; an empty function is an operation the
  // editor does not offer.
  struct Editor {
    std::function<bool()> is_team_guest;
    std::function<QVariantMap()> collect_project_data;
    // Saves a picture of the 3D view at the path, then calls the function.
    std::function<void(const QString& path, std::function<void()> done)> capture_studio_cover;
    std::function<ProjectManager*()> project_manager;
    // Co-editing: joining a session by its code, hosting the open project.
    std::function<void(const QString& code)> join_by_code;
    std::function<void()> open_host_for_current_project;
    // Runs go once unsaved changes were saved or given up; never on Cancel.
    std::function<void(const QString& what, std::function<void()> go)> confirm_leave;
  };

  explicit StudioUI(const QString& name = QStringLiteral("StudioUI"));
  ~StudioUI() override;

  // Keeps the editor's operations, makes the web API client as the child
  // "StudioApi" and connects its signals. Called once.
  void init(const Editor& editor_ops);
  // Shown centred at the window size, in front and focused; then refresh().
  void open();
  void refresh();
  void _set_games_status(const QString& text, bool error = false);
  void _logout() override;
  void save_project_to_server(const QString& project_name, const QString& project_path) override;

  // The game card's actions that open the world, replace it or edit the card.
  void _open_game_world(const QVariantMap& game);
  void _open_publish_changes(const QVariantMap& game);
  void _open_edit(const QVariantMap& game);

  // The 32 x 18 placeholder for a game's name.
  static QImage placeholder_picture(const QString& text);
  // An image address of a record made absolute against the service's address.
  QString absolute_url(const QString& address) const;
  // A card's "Site" page for a game record.
  QString game_page_url(const QVariantMap& game) const;
  // Sets the picture at once from the cache, or once the address's request answers.
  void _load_thumbnail(const QString& address, CoverPicture* picture);

  QPointer<StudioApi> api;
  Editor editor;
  QPointer<QWidget> window;
  // "games" or "team".
  QString current_tab = QStringLiteral("games");
  // Sign-in under way: both empty when none runs.
  QString _device_code;
  QString _user_code;
  QPointer<QTimer> _poll_timer;
  bool _poll_in_flight = false;
  QHash<QString, QImage> _thumb_cache;
  QHash<QString, QList<QPointer<CoverPicture>>> _thumb_pending;

  // The window's controls (null until it is built).
  QPointer<QLabel> _account_label;
  QPointer<QPushButton> _login_btn;
  QPointer<QPushButton> _logout_btn;
  QPointer<QPushButton> _site_btn;
  QPointer<QPushButton> _close_btn;
  QPointer<QPushButton> _games_tab_btn;
  QPointer<QPushButton> _team_tab_btn;
  QPointer<QWidget> _games_toolbar;
  QPointer<QWidget> _team_toolbar;
  QPointer<QPushButton> _new_game_btn;
  QPointer<QPushButton> _publish_btn;
  QPointer<QPushButton> _games_refresh_btn;
  QPointer<QPushButton> _host_btn;
  QPointer<QPushButton> _team_refresh_btn;
  QPointer<QFrame> _signin_panel;
  QPointer<QLabel> _code_label;
  QPointer<QLabel> _hint_label;
  QPointer<QPushButton> _cancel_btn;
  QPointer<QScrollArea> _games_scroll;
  QPointer<QLabel> _games_empty;
  QPointer<QGridLayout> _games_grid;
  QPointer<QLabel> _games_status;
  QPointer<QScrollArea> _team_scroll;
  QPointer<QLabel> _team_empty;
  QPointer<QGridLayout> _team_grid;
  QPointer<QLabel> _team_status;
  // The deletion question while it is open.
  QPointer<QDialog> _delete_dialog;

  // Sign-in steps (the window's buttons and the client's answers).
  void _start_sign_in();
  void _cancel_sign_in();
  void _on_poll_tick();
  // Switches the tab and applies the tab display.
  void _select_tab(const QString& tab);
  void _load_team_sessions();
  void _host_current_project();
  void _join_session(const QString& code);
  void _ask_delete(const QVariantMap& game);

  // New Game.
  void _open_new_game();
  void _create_new_game();
  // ASCII letters, "_", " " and "-" only, trimmed; "My Game" when nothing is left.
  static QString _safe_project_name(const QString& text);
  // Publish Game.
  void _open_publish();
  bool _may_publish();
  void _submit_publish();
  // The live world written to studio_upload/world.zvproj; "" when that fails.
  QString _write_current_world();
  static QString upload_path(const QString& file_name);
  // Cover and screenshots.
  void _capture_cover(std::function<void()> then = {});
  void _choose_cover(bool for_settings);
  void _on_cover_chosen(const QString& path);
  void _add_screenshots(bool for_settings);
  void _on_screenshots_chosen(const QStringList& paths);
  void _rebuild_strip(bool for_settings);
  // Publish Changes from a card.
  void _confirm_publish_changes();
  // Game Settings.
  void _save_edit();
  void _publish_edit();

  // Publishing state.
  QPointer<QWidget> _new_game_window;
  QPointer<QLineEdit> _new_game_name;
  QPointer<QWidget> _publish_window;
  QPointer<QLineEdit> _publish_name;
  QPointer<QPlainTextEdit> _publish_desc;
  QPointer<CoverPicture> _publish_cover_preview;
  QPointer<QHBoxLayout> _publish_strip;
  QPointer<QLabel> _publish_status;
  QPointer<QPushButton> _publish_submit;
  QString _publish_cover_path;
  QStringList _publish_screenshots;
  QPointer<QWidget> _edit_window;
  QPointer<QLineEdit> _edit_name;
  QPointer<QPlainTextEdit> _edit_desc;
  QPointer<CoverPicture> _edit_cover_preview;
  QPointer<QHBoxLayout> _edit_strip;
  QPointer<QLabel> _edit_status;
  QPointer<QPushButton> _edit_save_btn;
  QPointer<QPushButton> _edit_publish_btn;
  QString _edit_id;
  QVariantMap _edit_game;
  QString _edit_cover_path;
  QStringList _edit_screenshots;
  QPointer<QDialog> _changes_dialog;
  QPointer<QLabel> _changes_text;
  QVariantMap _changes_game;
  QString _pending_draft_path;
  QPointer<QFileDialog> _cover_dialog;
  QPointer<QFileDialog> _shots_dialog;
  // The window whose "Add screenshots…" opened the dialog last.
  bool _shots_for_settings = false;

Q_SIGNALS:
  void account_changed(bool logged, const QString& username);
  void server_save_finished(const QString& message, bool ok);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void _ensure_window();
  // The service's address without blanks or a closing "/".
  QString _site_base() const;
  QWidget* _build_header();
  QWidget* _build_tab_row();
  QWidget* _build_games_toolbar();
  QWidget* _build_team_toolbar();
  QFrame* _build_signin_panel();
  QScrollArea* _build_grid_area(QLabel** empty, QGridLayout** grid);
  QLabel* _build_status_line();
  void _close_window();
  void _update_account_line();
  void _apply_tab_display();
  static void _set_status(QLabel* label, const QString& text, bool error);
  static void _clear_grid(QGridLayout* grid);
  static void _add_to_grid(QGridLayout* grid, QWidget* card);

  void _on_auth_started(const QVariantMap& data);
  void _on_auth_pending(const QString& user_code);
  void _on_auth_succeeded(const QVariantMap& data);
  void _on_auth_stopped(const QString& message);
  void _on_profile_loaded(const QVariantMap& data);
  void _on_profile_failed(const QString& message);
  void _show_signed_out(const QString& games_text, const QString& team_text);
  void _on_games_loaded(const QVariantList& games);
  void _on_games_failed(const QString& message);
  void _on_team_sessions_loaded(const QVariantList& sessions);
  void _on_team_sessions_failed(const QString& message);
  void _on_game_saved(const QString& message, const QVariantMap& game);
  void _on_game_action_failed(const QString& message);
  void _on_game_submitted(const QString& message);
  void _on_project_saved(const QVariantMap& game);
  void _on_project_save_failed(const QString& message, bool stale);
  void _on_game_downloaded(const QVariantMap& game, const QString& path);
  void _on_game_download_failed(const QString& message);

  bool _is_guest() const { return editor.is_team_guest && editor.is_team_guest(); }
  ProjectManager* _project_manager() const { return editor.project_manager ? editor.project_manager() : nullptr; }
  // A refusal that asks for a sign-in: the text, then the sign-in starts.
  void _refuse_signed_out(const QString& text);
  void _ensure_new_game_window();
  void _ensure_publish_window();
  void _ensure_edit_window();
  void _ensure_changes_dialog();
  // The cover row and the screenshot strip of a window.
  QWidget* _build_cover_row(bool for_settings, const QString& caption);
  QWidget* _build_screenshot_row(bool for_settings);
  void _finish_open_publish();

  QWidget* _make_game_card(const QVariantMap& game);
  QWidget* _make_session_card(const QVariantMap& session);
  void _on_thumbnail(const QString& address, const QByteArray& body, int status);
};
