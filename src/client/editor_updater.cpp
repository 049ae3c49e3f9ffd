/*
 * Fills in the texts, names and switches that make the shared updater act for the editor, and
 * decides whether a check is scheduled and which site it asks. The constructor hands the result of
 * editor_face() to the base class; _start() and _site() replace two of its steps.
 */
#include "client/editor_updater.h"

#include "client/client_session.h"

UpdaterFace EditorUpdater::editor_face() {
  UpdaterFace f;
  f.node_name = QString::fromLatin1(NODE_NAME);
  f.script_face = UpdateScriptInputs::Face::STUDIO;
  f.running_build = QString::fromLatin1(EDITOR_BUILD);
  f.api_face = QStringLiteral("editor");
  f.update_dir_name = QString::fromLatin1(UPDATE_DIR);
  f.zip_name = QString::fromLatin1(ZIP_NAME);
  f.log_prefix = QStringLiteral("[editor-update] ");
  f.log_to_console = true;
  f.installer_before_files = true;
  f.ends_on_empty_site = true;
  f.background = engine::Color(0.04f, 0.05f, 0.08f);
  f.title = QStringLiteral("Zolvar Editor update");
  f.download_status = QStringLiteral("Downloading Zolvar Editor update ");
  f.apply_failure = QStringLiteral("Could not start the update helper. Close the editor and run it again.");
  f.skip_text = QStringLiteral("Update skipped. The current editor will be used.");
  f.zip_exit_reason = QStringLiteral("editor ZIP update");
  f.msi_exit_reason = QStringLiteral("editor MSI update");
  return f;
}

EditorUpdater::EditorUpdater(ClientSession* session, const QString& built_in_site)
    : SelfUpdater(editor_face(), session), _built_in_site(built_in_site) {}

void EditorUpdater::_start() {
  // The first test holds with or without a session. The other two are passed when the session is
  // null, so a check is then still scheduled.
  if (_no_update_asked()) return;
  if (_session && _session->client_mode) return;
  if (_session && _session->is_forwarding()) return;
  // This program is its own engine: it never runs from an engine executable
  // or inside an engine's editor.
  _schedule_check();
}

QString EditorUpdater::_site() const {
  const QString session_site = SelfUpdater::_site();
  if (_session && !session_site.isEmpty()) return session_site;
  QString site = _built_in_site.trimmed();
  // One trailing slash is cut, so "host/" becomes "host"; a blank built-in site gives an empty
  // string.
  if (site.endsWith(QLatin1Char('/'))) site.chop(1);
  return site;
}
