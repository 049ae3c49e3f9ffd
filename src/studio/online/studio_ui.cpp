// The node's life, refresh, the account line, the tabs, logout and the
// profile's answers.

#include "studio/online/studio_ui.h"

#include "engine/ui/windows.h"
#include "studio/online/cover_picture.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui_style.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace {

constexpr const char* SIGNED_OUT_GAMES = "Sign in to see the games on your account.";
constexpr const char* SIGNED_OUT_TEAM = "Sign in to see Raru Vivudi sessions.";
constexpr const char* SESSION_EXPIRED = "Session expired. Sign in again.";

}  // namespace

StudioUI::StudioUI(const QString& name) : engine::Node(name) {}

StudioUI::~StudioUI() {
  // Top-level windows of the main window: they go with this node. Some are
  // children of others, so each is looked at only when its turn comes.
  const QList<QPointer<QWidget>> owned{window.data(), _new_game_window.data(), _publish_window.data(),
                                       _edit_window.data(), _changes_dialog.data(), _delete_dialog.data(),
                                       _cover_dialog.data(), _shots_dialog.data()};
  // Deleting a window also deletes its child windows, and the QPointer of such a child then reads
  // null. Plain pointers in this list would be deleted twice.
  for (const QPointer<QWidget>& w : owned) {
    if (w) delete w.data();
  }
}

// Takes the editor's operations and wires the client's answers to this node's slots. Requests made
// elsewhere in the class return nothing directly; their results arrive through these connections.
// A failed and an expired sign-in share one slot.
void StudioUI::init(const Editor& editor_ops) {
  editor = editor_ops;
  auto* client = new StudioApi();
  add_child(client);
  api = client;
  connect(client, &StudioApi::auth_started, this, &StudioUI::_on_auth_started);
  connect(client, &StudioApi::auth_pending, this, &StudioUI::_on_auth_pending);
  connect(client, &StudioApi::auth_succeeded, this, &StudioUI::_on_auth_succeeded);
  connect(client, &StudioApi::auth_failed, this, &StudioUI::_on_auth_stopped);
  connect(client, &StudioApi::auth_expired, this, &StudioUI::_on_auth_stopped);
  connect(client, &StudioApi::profile_loaded, this, &StudioUI::_on_profile_loaded);
  connect(client, &StudioApi::profile_failed, this, &StudioUI::_on_profile_failed);
  connect(client, &StudioApi::games_loaded, this, &StudioUI::_on_games_loaded);
  connect(client, &StudioApi::games_failed, this, &StudioUI::_on_games_failed);
  connect(client, &StudioApi::team_sessions_loaded, this, &StudioUI::_on_team_sessions_loaded);
  connect(client, &StudioApi::team_sessions_failed, this, &StudioUI::_on_team_sessions_failed);
  connect(client, &StudioApi::game_saved, this, &StudioUI::_on_game_saved);
  connect(client, &StudioApi::game_action_failed, this, &StudioUI::_on_game_action_failed);
  connect(client, &StudioApi::game_submitted, this, &StudioUI::_on_game_submitted);
  connect(client, &StudioApi::project_saved, this, &StudioUI::_on_project_saved);
  connect(client, &StudioApi::project_save_failed, this, &StudioUI::_on_project_save_failed);
  connect(client, &StudioApi::game_downloaded, this, &StudioUI::_on_game_downloaded);
  connect(client, &StudioApi::game_download_failed, this, &StudioUI::_on_game_download_failed);
}

void StudioUI::open() {
  _ensure_window();
  studio_ui_style::show_centred(window, WINDOW_W, WINDOW_H);
  refresh();
}

// The sign-in panel over empty card grids, each with its message.
void StudioUI::_show_signed_out(const QString& games_text, const QString& team_text) {
  // The controls are used unchecked here, so the window must be built before the call; refresh()
  // and _on_profile_failed() both see to that.
  _signin_panel->show();
  _clear_grid(_games_grid);
  _clear_grid(_team_grid);
  _games_empty->setText(games_text);
  _games_empty->show();
  _team_empty->setText(team_text);
  _team_empty->show();
}

// Brings the window in line with the sign-in state. Signed out, it clears both grids and sends no
// request; signed in, it asks for the profile and the games, and for the sessions only if their
// tab is showing.
void StudioUI::refresh() {
  _ensure_window();
  _update_account_line();
  if (!api || !api->is_logged_in()) {
    _show_signed_out(QString::fromUtf8(SIGNED_OUT_GAMES), QString::fromUtf8(SIGNED_OUT_TEAM));
    _set_status(_games_status, QString(), false);
    _set_status(_team_status, QString(), false);
    _apply_tab_display();
    return;
  }
  _signin_panel->hide();
  // Stays until an answer writes the same line, such as the game count or the error text.
  _set_status(_games_status, QStringLiteral("Loading your games…"), false);
  api->fetch_profile();
  api->fetch_my_games();
  _apply_tab_display();
  // The other tab's sessions are not fetched here, because _select_tab() loads them when the user
  // switches to it.
  if (current_tab == QLatin1String("team")) _load_team_sessions();
}

void StudioUI::_set_games_status(const QString& text, bool error) {
  _ensure_window();
  _set_status(_games_status, text, error);
}

void StudioUI::_set_status(QLabel* label, const QString& text, bool error) {
  // Callers may pass a label that was never built; the text is then dropped.
  if (!label) return;
  label->setText(text);
  studio_ui_style::set_label_color(label, error ? ERROR_COLOR : STATUS_COLOR);
}

// Can run before the window exists, since _on_profile_loaded() does not build it. That is why each
// control is checked, and why the signal goes out whether or not there is a label to update.
void StudioUI::_update_account_line() {
  const bool logged = api && api->is_logged_in();
  const QString name = api ? api->username : QString();
  if (_account_label) {
    _account_label->setText(logged ? QStringLiteral("Signed in as ") + name : QStringLiteral("Not signed in"));
  }
  if (_login_btn) _login_btn->setVisible(!logged);
  if (_logout_btn) _logout_btn->setVisible(logged);
  // The name is blanked when signed out, even if the client still holds one.
  Q_EMIT account_changed(logged, logged ? name : QString());
}

void StudioUI::_select_tab(const QString& tab) {
  // Any value but "team" falls back to "games", so current_tab only takes one of two values here.
  current_tab = tab == QLatin1String("team") ? QStringLiteral("team") : QStringLiteral("games");
  _apply_tab_display();
  // Selecting the team tab asks for the sessions again each time, also when it is already the
  // current one.
  if (current_tab == QLatin1String("team") && api && api->is_logged_in()) _load_team_sessions();
}

void StudioUI::_apply_tab_display() {
  // The window stands for all its controls: once it exists, they are used without further checks.
  if (!window) return;
  const bool games = current_tab != QLatin1String("team");
  _games_toolbar->setVisible(games);
  _games_scroll->setVisible(games);
  _games_status->setVisible(games);
  _team_toolbar->setVisible(!games);
  _team_scroll->setVisible(!games);
  _team_status->setVisible(!games);
  // Follows the sign-in alone, so the panel shows on either tab.
  _signin_panel->setVisible(!api || !api->is_logged_in());
  studio_ui_style::set_primary(_games_tab_btn, games);
  studio_ui_style::set_primary(_team_tab_btn, !games);
}

void StudioUI::_logout() {
  // Comes before _update_account_line(), which asks the client for the state it then shows and
  // announces.
  if (api) api->sign_out();
  _ensure_window();
  _signin_panel->hide();
  // Ends the polling of a sign-in still under way; the pointer is null if no timer was made.
  if (_poll_timer) _poll_timer->stop();
  _clear_grid(_games_grid);
  _games_empty->setText(QString::fromUtf8(SIGNED_OUT_GAMES));
  _games_empty->show();
  _update_account_line();
  _set_status(_games_status, QString(), false);
}

void StudioUI::_close_window() {
  // Closing gives up a running sign-in. _join_session() and _host_current_project() hide the
  // window directly and so leave one alone.
  _cancel_sign_in();
  if (window) window->hide();
}

bool StudioUI::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && watched == window.data()) {
    // Kept for the next opening: closing only hides.
    event->ignore();
    _close_window();
    return true;
  }
  return engine::Node::eventFilter(watched, event);
}

// ---------------------------------------------------------------- profile

void StudioUI::_on_profile_loaded(const QVariantMap& data) {
  _update_account_line();
  const QVariant verified = data.value(QStringLiteral("emailVerified"));
  // Only a field that is present and false brings the tip. A missing or null one says nothing
  // about the address, so the status line stays as it is.
  if (verified.isValid() && !verified.isNull() && !verified.toBool()) {
    _set_games_status(QStringLiteral("Tip: confirm your email on the site — publishing may require it."), false);
  }
}

void StudioUI::_on_profile_failed(const QString& message) {
  _ensure_window();
  _update_account_line();
  // The failure may have ended the sign-in. If so, the cards give way to the sign-in panel; if
  // not, they stay and only the status line reports the error.
  if (!api || !api->is_logged_in()) {
    _show_signed_out(QString::fromUtf8(SESSION_EXPIRED), QString::fromUtf8(SESSION_EXPIRED));
  }
  _set_status(_games_status, message, true);
}

// ---------------------------------------------------------------- grids

void StudioUI::_clear_grid(QGridLayout* grid) {
  if (!grid) return;
  // takeAt() hands over the item and returns null once the grid is empty, which ends the loop. The
  // caller then owns the item, hence the delete below.
  while (QLayoutItem* item = grid->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // deleteLater() waits for the event loop, so without hide() an old card would stay visible
      // among the new ones. The delay matters because the clearing may be started from a button on
      // one of these cards.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

void StudioUI::_add_to_grid(QGridLayout* grid, QWidget* card) {
  // The number of items is the next free cell, which holds because cards are added in order and
  // cleared together. With 3 columns and 4 cards present, the fifth goes to row 1, column 1.
  const int n = grid->count();
  grid->addWidget(card, n / GRID_COLUMNS, n % GRID_COLUMNS, Qt::AlignTop);
}
