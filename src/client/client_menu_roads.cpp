// The roads of the Client menu into a game: a pending join code, a pending
// game (record, world download, hosting), or the home screen.

#include "client/client_api.h"
#include "client/client_menu.h"
#include "client/client_session.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "shell/bootstrap.h"
#include "shell/crash_guard.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

// Picks the road by priority: a pending join code wins over a pending game id, and the home screen
// comes up only when both are empty. Both roads need a signed-in account, so the pending fields
// stay untouched while sign-in is asked for.
void Client::_after_account() {
  if (!_session) {
    _fail(QStringLiteral("Client session is not available."));
    return;
  }
  if (!_session->is_signed_in()) {
    _require_sign_in();
    return;
  }
  if (!_session->pending_join_code.isEmpty()) {
    const QString code = _session->pending_join_code;
    _log(QStringLiteral("Join: resolving session ") + code);
    _set_status(QStringLiteral("Finding the session…"), QStringLiteral("Code ") + code);
    _resolve_join(code);
  } else if (_session->pending_game_id.isEmpty()) {
    _show_home();
  } else {
    _set_status(QStringLiteral("Opening the game…"));
    _api->fetch_game(_session->site_url, _session->pending_game_id, _session->token);
  }
}

// --- the game road

void Client::_on_game_loaded(const QVariantMap& game) {
  // The game id is not in the record; it comes from pending_game_id, which must still be set here
  // for the play log and the world's file path.
  if (!_session) return;
  const QVariant name = game.value(QStringLiteral("name"));
  // A missing key and a null value both end as an empty title, so the code below has one case to
  // handle.
  _game_title = name.isNull() ? QString() : name.toString();
  _session->log_play(_session->pending_game_id, _game_title);
  const QVariant file = game.value(QStringLiteral("fileUrl"));
  const QString file_url = file.isNull() ? QString() : file.toString();
  _log(QStringLiteral("Play: game loaded \"%1\" file=%2").arg(_game_title, file_url));
  // The play has been logged by now, so a game without a world file still counts as one.
  if (file_url.isEmpty()) {
    _fail(QStringLiteral("This game has no world file."), _game_title);
    return;
  }
  _set_status(QStringLiteral("Downloading \"%1\"…").arg(_game_title));
  _api->download_world(_session->site_url, file_url, world_path_for(_session->pending_game_id));
}

void Client::_on_game_failed(const QString& text) {
  _log(QStringLiteral("Play: game failed: ") + text);
  _fail(QStringLiteral("Could not open the game."), text);
}

void Client::_on_world_downloaded(const QString& path) {
  _log(QStringLiteral("Play: world ready ") + path);
  _enter_game(path);
}

void Client::_on_world_failed(const QString& text) {
  _log(QStringLiteral("Play: world failed: ") + text);
  _fail(QStringLiteral("Could not download the game."), text);
}

// Last step of the game road: fixes the session's launch fields, then leaves the menu once the
// progress bar is done.
void Client::_enter_game(const QString& path) {
  _busy = false;
  if (!_session) return;
  // There is no browser build: a downloaded game is always hosted, and the
  // pending game id stays for the hosted session to carry.
  _session->mode = QStringLiteral("host");
  _session->world_path = path;
  _session->save_config();
  // The path is captured by value, because the caller's reference may be gone when the callback
  // runs.
  _finish_bar_then([this, path] {
    engine::print(QStringLiteral("🎮 Client: entering the game (world: %1)").arg(path));
    _switch_to_game();
  });
}

// Shared end of both roads. The crash guard is told first and entering_game goes out before the
// scene change is asked for, so listeners hear of it while the menu is still the current scene.
void Client::_switch_to_game() {
  CrashGuard::begin_scene_switch();
  Q_EMIT entering_game();
  if (tree()) tree()->change_scene(QString::fromLatin1(Bootstrap::GAME_SCENE));
}

// --- the join road

void Client::_resolve_join(const QString& code) {
  if (!_session) return;
  // Connects only when no connection is held; a second one would run the handler twice for one
  // answer. Connecting before the request also catches an answer that is emitted at once.
  if (!_join_ok) _join_ok = connect(_session, &ClientSession::join_resolved, this, &Client::_on_join_resolved);
  if (!_join_err) _join_err = connect(_session, &ClientSession::join_failed, this, &Client::_on_join_failed);
  _session->resolve_join(code);
}

// Either answer ends both subscriptions. The emptied handles let the next _resolve_join connect
// again.
void Client::_drop_join_subscription() {
  if (_join_ok) disconnect(_join_ok);
  if (_join_err) disconnect(_join_err);
  _join_ok = {};
  _join_err = {};
}

void Client::_on_join_resolved(const QString& host, int port, const QString& game_id, const QString& game_name) {
  _drop_join_subscription();
  if (!_session) return;
  _log(QStringLiteral("Join: session resolved to %1:%2 (game \"%3\")").arg(host).arg(port).arg(game_name));
  _session->log_play(game_id, game_name);
  _busy = false;
  // The code is used up; left in place, the next _after_account would join the same session again.
  _session->pending_join_code.clear();
  _session->mode = QStringLiteral("join");
  _session->host_ip = host;
  _session->port = port;
  _session->save_config();
  _set_status(QStringLiteral("Joining %1…").arg(game_name.isEmpty() ? host : game_name));
  _finish_bar_then([this] { _switch_to_game(); });
}

void Client::_on_join_failed(const QString& text) {
  _drop_join_subscription();
  _log(QStringLiteral("Join: session resolve failed: ") + text);
  _fail(QStringLiteral("Could not join the session."), text);
}
