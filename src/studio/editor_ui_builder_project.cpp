// The project file: the menu save with its guards, the window title, the
// reactions to every load and save, and the offer to recover a newer crash
// backup after the first load.

#include "studio/editor_ui_builder.h"

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/undo_history.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "shell/bootstrap.h"
#include "shell/discord_presence.h"
#include "studio/actions.h"
#include "studio/recovery_prompt.h"
#include "studio/online/studio_window_view.h"
#include "studio/team_create_view.h"
#include "studio/viewport/connector.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

using engine::print;

namespace {
const QString K_META = QStringLiteral("meta");
const QString K_NAME = QStringLiteral("name");
const QString K_BLOCKS = QStringLiteral("blocks");
const QString K_ENTITIES = QStringLiteral("entities");
const QString K_SCRIPTS = QStringLiteral("scripts");

QString meta_name(const QVariantMap& document) {
  return document.value(K_META).toMap().value(K_NAME).toString();
}

qint64 mtime_seconds(const QString& path) {
  return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

QVariantList list_or_empty(const QVariantMap& map, const QString& key) {
  const QVariant v = map.value(key);
  return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}
}  // namespace

void EditorUIBuilder::_studio_log(const QString& text, int level) {
  // Until the output console exists its lines still reach standard output.
  if (tabs_and_windows.get()) _console_log_level(text, level);
  else if (level == ConsoleLevel::ERROR) engine::print_error(text);
  else print(text);
}

DiscordPresence* EditorUIBuilder::_presence() const {
  engine::SceneTree* t = tree();
  if (!t || !t->root()) return nullptr;
  return qobject_cast<DiscordPresence*>(t->root()->find_child(QString::fromLatin1(DiscordPresence::NODE_NAME), false));
}

void EditorUIBuilder::_set_window_title(const QString& title) {
  if (_window) _window->setWindowTitle(title);
}

// ---------------------------------------------------------------- menu save

void EditorUIBuilder::save_project_from_menu() {
  if (ScriptEditorView* editor = script_editor.get()) editor->end_test_run();
  GameMain* gm = _get_game_main();
  QVariantList blocks, scripts;
  if (gm) {
    blocks = gm->get_all_blocks_data();
    for (const QVariantMap& s : gm->get_scripts()) scripts << s;
  }
  _studio_log(QStringLiteral("💾 save_project_from_menu: %1 blocks to save").arg(blocks.size()));

  // An empty world never replaces a file that holds blocks: the emptiness is
  // far more likely a failed load than the person's wish.
  if (blocks.isEmpty() && project_manager) {
    const int on_disk = _project_blocks_for_guard();
    if (on_disk > 0) {
      _studio_log(QStringLiteral("🛑 SAVE BLOCKED (menu): blocks in scene = 0, but project has %1 block(s). The file "
                                 "was NOT overwritten. The world is intact. If an empty world is really intended, use "
                                 "File -> New Project.")
                      .arg(on_disk));
      _show_toast(QStringLiteral("Save blocked: the world is empty but the project file has %1 block(s). "
                                 "The file was not overwritten.")
                      .arg(on_disk),
                  false);
      return;
    }
  }
  if (!project_manager) return;

  _backup_project_file();
  _hand_world_to_store(blocks, scripts);

  const QString path = project_manager->get_project_path();
  if (path.isEmpty()) {
    if (actions) actions->_on_save_project_as();
    return;
  }
  // The title follows in _on_project_saved, as after every save.
  const bool saved = project_manager->save_project();
  if (!saved) {
    // The store writes through a temporary file: the project file is as it was.
    _studio_log(QStringLiteral("❌ Project could not be saved: ") + path, ConsoleLevel::ERROR);
    _show_toast(QStringLiteral("Could not save the project to %1. The file on disk was left as it was.").arg(path),
                false);
    return;
  }
  if (auto* window = dynamic_cast<StudioWindowView*>(studio_ui.data())) {
    QString name = meta_name(project_manager->current_project_data);
    if (name.isEmpty()) name = QFileInfo(path).completeBaseName();
    window->save_project_to_server(name, path);
  }
}

void EditorUIBuilder::_hand_world_to_store(const QVariantList& blocks, const QVariantList& scripts) {
  if (!project_manager) return;
  GameMain* gm = _get_game_main();
  project_manager->update_blocks(blocks);
  project_manager->update_scripts(scripts);
  if (gm) project_manager->update_entities(gm->get_entities());
  if (Connector* hub = _ensure_connector()) {
    const QVariantMap sky = hub->collect_sky_data();
    if (!sky.isEmpty()) project_manager->update_sky(sky);
  }
}

void EditorUIBuilder::_hand_world_to_store() {
  if (ScriptEditorView* editor = script_editor.get()) editor->end_test_run();
  GameMain* gm = _get_game_main();
  if (!gm) return;
  QVariantList scripts;
  for (const QVariantMap& s : gm->get_scripts()) scripts << s;
  _hand_world_to_store(gm->get_all_blocks_data(), scripts);
}

void EditorUIBuilder::_update_window_title_from_project() {
  QString name;
  if (project_manager) {
    name = meta_name(project_manager->current_project_data);
    if (name.isEmpty()) name = QFileInfo(project_manager->get_project_path()).completeBaseName();
  }
  if (name.isEmpty()) name = QStringLiteral("Untitled");
  const QString title = QStringLiteral("Zolvar - ") + name;
  _set_window_title(title);
  _studio_log(QStringLiteral("Window title: ") + title);
}

// ---------------------------------------------------------------- loads and saves

void EditorUIBuilder::_on_project_loaded(const QVariantMap& data) {
  const bool play_return = _is_play_restore_pending;
  _is_play_restore_pending = false;
  const bool edited_before = play_return && unsaved.has_changes();
  unsaved.begin_load();
  if (!play_return) {
    if (auto* team = dynamic_cast<TeamCreateView*>(team_create.data())) team->on_project_changed();
  }
  QString name = meta_name(data);
  if (name.isEmpty()) name = QStringLiteral("Untitled");
  if (!play_return) {
    _set_window_title(QStringLiteral("Zolvar - ") + name);
    _studio_log(QStringLiteral("UI: Project loaded - ") + name);
    if (DiscordPresence* presence = _presence()) presence->set_studio(name);
  } else {
    _studio_log(QStringLiteral("UI: Play session ended - back to ") + name);
  }
  // No undo step reaches back across a load.
  UndoHistory::clear();
  if (project_manager) _add_recent_project(project_manager->get_project_path());
  engine::SceneTree* t = tree();
  if (!t) return;
  t->call_deferred(
      [this, edited_before] {
        _refresh_entities_later(edited_before);
      },
      this);
  if (!play_return) t->call_deferred([this] { _check_recovery_backup(); }, this);
}

engine::Task<> EditorUIBuilder::_settle_start_world() {
  co_await tree()->next_frame(this);
  co_await tree()->next_frame(this);
  _watch_world_changes();
  // A project load in the meantime settles on its own.
  if (!project_manager || project_manager->get_project_path().isEmpty()) {
    _mark_world_clean();
    _check_recovery_backup();
  }
}

engine::Task<> EditorUIBuilder::_refresh_entities_later(bool edited_before) {
  // The hub fills the world model in its own handler of the same load, which
  // runs after this controller's.
  co_await tree()->next_frame(this);
  GameMain* gm = _get_game_main();
  if (!gm || gm->get_entities().isEmpty()) co_await tree()->next_frame(this);
  _refresh_after_world_change(QString(), true);
  _watch_world_changes();
  _mark_world_clean();
  if (edited_before) unsaved.mark_changed();
}

void EditorUIBuilder::_on_project_saved(const QVariantMap&) {
  _studio_log(QStringLiteral("UI: Project saved"));
  if (project_manager) _add_recent_project(project_manager->get_project_path());
  _mark_world_clean();
  // The file holds the world now; an older backup must not be offered over it.
  if (undo_manager) undo_manager->discard_world_backup();
  _update_window_title_from_project();
}

// ---------------------------------------------------------------- recovery

RecoveryPrompt* EditorUIBuilder::recovery_prompt() const { return _recovery_prompt.data(); }

void EditorUIBuilder::_check_recovery_backup() {
  if (_recovery_checked) return;
  _recovery_checked = true;
  if (!project_manager) return;
  const QString project = project_manager->get_project_path();
  // A world without a file (the shipped one) has no file to be newer than: a
  // backup of such a world is left only by a run that never saved or
  // discarded it.
  if (!project.isEmpty() && !QFileInfo::exists(project)) return;
  const QString backup = EditorUndoManager::backup_path();
  if (!QFileInfo::exists(backup)) return;
  // A backup written within 2 s of the file is the save's own.
  if (!project.isEmpty() && mtime_seconds(backup) <= mtime_seconds(project) + 2) return;
  const std::optional<QByteArray> text = engine::read_file(backup);
  if (!text) return;
  const QVariant parsed = engine::Json::parse_or_null(*text);
  if (parsed.typeId() != QMetaType::QVariantMap) return;
  const QVariantMap data = parsed.toMap();
  const QString owner = data.value(QStringLiteral("project_path")).toString();
  if (!owner.isEmpty() && owner != project) return;
  if (project.isEmpty() && data.contains(QStringLiteral("project_path")) && !owner.isEmpty()) return;
  const QVariantList blocks = list_or_empty(data, K_BLOCKS);
  if (blocks.isEmpty()) return;

  // After the crash report of the same start, never over it.
  Bootstrap::after_crash_dialog(this, [this, data, backup, count = int(blocks.size())] {
    _show_recovery_prompt(data, backup, count);
  });
}

void EditorUIBuilder::_show_recovery_prompt(const QVariantMap& data, const QString& backup, int count) {
  auto* prompt = new RecoveryPrompt(count, _window ? _window.data() : nullptr);
  connect(prompt, &RecoveryPrompt::restore_chosen, this, [this, data] { _restore_recovery(data); });
  connect(prompt, &RecoveryPrompt::discard_chosen, this, [backup] {
    QFile::remove(backup);
    print(QStringLiteral("🗑️ Recovery snapshot discarded"));
  });
  // Closing without a choice decides nothing: the backup stays for the next start.
  connect(prompt, &RecoveryPrompt::dismissed, this,
          [] { print(QStringLiteral("Recovery snapshot kept: the prompt was closed without a choice")); });
  _recovery_prompt = prompt;
  prompt->open();
}

void EditorUIBuilder::_restore_recovery(const QVariantMap& data) {
  GameMain* gm = _get_game_main();
  if (!gm) return;
  _push_undo(QStringLiteral("recover autosave"));
  gm->restore_world_snapshot({{K_BLOCKS, list_or_empty(data, K_BLOCKS)},
                              {K_ENTITIES, list_or_empty(data, K_ENTITIES)},
                              {K_SCRIPTS, list_or_empty(data, K_SCRIPTS)}});
  _finish_undo();
  _refresh_after_world_change(QString(), true);
  // The old selection may name blocks the backup does not have.
  if (Connector* hub = _ensure_connector()) hub->clear_selection();
  _studio_log(QStringLiteral("♻️ Recovered world from autosave"));
}
