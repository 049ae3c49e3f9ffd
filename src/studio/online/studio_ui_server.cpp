// The server copy of the open project after each local save, and opening a
// game's world from the site in the editor.

#include "studio/online/studio_ui.h"

#include "editor_model/project_manager.h"
#include "studio/online/studio_api.h"

#include <QPointer>
#include <QWidget>

namespace {
QString text_of(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QString::fromLatin1(key));
  return v.isValid() && !v.isNull() ? v.toString() : QString();
}
}  // namespace

// Once the first test is passed, every refusal here is reported through server_save_finished.
// After the request is sent, _on_project_saved or _on_project_save_failed emits that signal.
void StudioUI::save_project_to_server(const QString& project_name, const QString& project_path) {
  if (!api || !editor.collect_project_data) return;
  // A guest's save holds the owner's world: it never goes to the guest's account.
  if (_is_guest()) {
    Q_EMIT server_save_finished(QString::fromLatin1(GUEST_REFUSAL), false);
    return;
  }
  if (!api->is_logged_in()) {
    Q_EMIT server_save_finished(QStringLiteral("Project saved locally. Sign in to Studio to save it on the server."), false);
    return;
  }
  QString name = project_name.trimmed();
  if (name.size() < MIN_NAME) {
    // A short name is lengthened, so saving does not stop to ask for another: "Ab" becomes "Ab
    // Project", and an empty name becomes "Project" once the leading space is trimmed.
    name = (name + QStringLiteral(" Project")).trimmed();
  }
  const QString world = _write_current_world();
  if (world.isEmpty()) {
    Q_EMIT server_save_finished(QStringLiteral("Could not pack the current world."), false);
    return;
  }
  // A known draft id goes along with the request. Only a project without one is looked up as a
  // copy of a site game, a link made when that game was downloaded.
  const QString draft_id = api->draft_id_for(project_path);
  const QString copy_of = draft_id.isEmpty() ? api->source_game_id_for(project_path) : QString();
  // The answer carries the game but not the local path, so the path waits here. Both answer
  // handlers read it and then clear it.
  _pending_draft_path = project_path;
  api->save_project_draft(draft_id, name, QString(), world, copy_of);
}

void StudioUI::_on_project_saved(const QVariantMap& game) {
  const QString id = text_of(game, "_id");
  // Ties the local file to the server's id, so the next save of the same path finds its draft
  // through draft_id_for.
  if (!_pending_draft_path.isEmpty() && !id.isEmpty() && api) api->remember_draft(_pending_draft_path, id);
  _pending_draft_path.clear();
  const QString text = QStringLiteral("Project saved to the server.");
  _set_games_status(text, false);
  Q_EMIT server_save_finished(text, true);
  refresh();
}

void StudioUI::_on_project_save_failed(const QString& message, bool stale) {
  // The service no longer knows the draft: the next save asks for a new one.
  if (stale && !_pending_draft_path.isEmpty() && api) api->forget_draft(_pending_draft_path);
  // Cleared on failure too, so a later answer is not tied to this project's path.
  _pending_draft_path.clear();
  _set_games_status(message, true);
  Q_EMIT server_save_finished(message, false);
}

void StudioUI::_open_game_world(const QVariantMap& game) {
  if (_is_guest()) {
    _set_games_status(QStringLiteral("Leave the Raru Vivudi session before opening another world."), true);
    return;
  }
  if (!api || !api->is_logged_in()) {
    _refuse_signed_out(QStringLiteral("Sign in to open a world from the site."));
    return;
  }
  // Tested before the question about unsaved work, so nobody is asked to leave their world for a
  // download that cannot start.
  if (text_of(game, "fileUrl").isEmpty()) {
    _set_games_status(QStringLiteral("This game has no world file on the site."), true);
    return;
  }
  // The downloaded world replaces the open one: unsaved work is asked about first.
  auto download = [self = QPointer<StudioUI>(this), game] {
    // This may run after the user has answered a question, so the object and its api are tested
    // again.
    if (!self || !self->api) return;
    QString name = text_of(game, "name");
    if (name.isEmpty()) name = QStringLiteral("world");
    self->_set_games_status(QStringLiteral("Downloading \"") + name + QStringLiteral("\"…"), false);
    self->api->download_game(game);
  };
  // With a hook, the download starts only when the hook runs it; without one it starts at once.
  if (editor.confirm_leave) editor.confirm_leave(QStringLiteral("opening a world from the site"), std::move(download));
  else download();
}

void StudioUI::_on_game_downloaded(const QVariantMap& game, const QString& path) {
  ProjectManager* pm = _project_manager();
  if (!pm) {
    _set_games_status(QStringLiteral("Could not open the downloaded world."), true);
    return;
  }
  // The window is out of the way while the world loads and comes back only if it was visible
  // before. It is restored before the result is tested, so a failed load brings it back as well.
  const bool shown = window && window->isVisible();
  if (window) window->hide();
  const bool loaded = pm->load_project(path);
  if (window && shown) window->show();
  if (!loaded) {
    _set_games_status(QStringLiteral("Could not open the downloaded world."), true);
    return;
  }
  const QString id = text_of(game, "_id");
  if (!id.isEmpty() && api) {
    // Decides what the next save of this file does. A draft is linked as a draft, so its id is
    // sent again, and an older source link for the path is dropped. A game in any other state is
    // linked as a source, so the save asks for a draft that names it as the original.
    if (text_of(game, "status") == QLatin1String("draft")) {
      api->remember_draft(path, id);
      api->forget_source_game(path);
    } else {
      api->remember_source_game(path, id);
    }
  }
  QString name = text_of(game, "name");
  if (name.isEmpty()) name = QStringLiteral("world");
  _set_games_status(QStringLiteral("Opened \"") + name + QStringLiteral("\" from the site."), false);
}

void StudioUI::_on_game_download_failed(const QString& message) { _set_games_status(message, true); }
