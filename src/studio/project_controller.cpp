/*
 * Runs what happens around the project file: the menu save, the reactions to a load or a save, the
 * offer of a crash backup and the question before changed work is left. A save copies the world
 * from the model into the store's document, and the store then writes that to disk. A load arrives
 * in on_project_loaded, which passes the settling and the recovery check to _later. Both ways end
 * in mark_clean, and the tracker of unsaved changes it resets is what leave_guard and hold_close
 * ask. Services and host functions may be missing, so they are tested before use.
 */
#include "studio/project_controller.h"

#include "editor_model/backup_reader.h"
#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/undo_history.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "shell/crash_guard.h"
#include "studio/recovery_prompt.h"
#include "studio/tabs_delegate.h"
#include "studio/unsaved_changes.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {
const QString K_META = QStringLiteral("meta");
const QString K_NAME = QStringLiteral("name");
const QString K_BLOCKS = QStringLiteral("blocks");
const QString K_ENTITIES = QStringLiteral("entities");
const QString K_SCRIPTS = QStringLiteral("scripts");

// A missing meta map or name gives an empty string; callers then fall back to the file's base name
// or to "Untitled".
QString meta_name(const QVariantMap& document) { return document.value(K_META).toMap().value(K_NAME).toString(); }

// Whole seconds, as the recovery check compares them with a margin of 2: for a project saved at
// 1000, a backup of 1002 is passed over and one of 1003 is considered.
qint64 mtime_seconds(const QString& path) { return QFileInfo(path).lastModified().toSecsSinceEpoch(); }

// Accepts a real QVariantList only. A missing key or a value of another type gives an empty list
// instead of a conversion.
QVariantList list_or_empty(const QVariantMap& map, const QString& key) {
  const QVariant v = map.value(key);
  return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

}  // namespace

ProjectController::ProjectController(Services services, Host host, QObject* parent)
    : QObject(parent), _services(std::move(services)), _host(std::move(host)) {}

ProjectController::~ProjectController() = default;

// With a host log the level is passed on unchanged; without one, only ERROR is set apart and all
// other levels are printed alike.
void ProjectController::_log(const QString& text, int level) const {
  if (_host.log) _host.log(text, level);
  else if (level == ConsoleLevel::ERROR) engine::print_error(text);
  else engine::print(text);
}

// Without a host function fn runs before this returns, so callers must have finished their own
// work when they call it.
void ProjectController::_later(std::function<void()> fn) const {
  if (_host.later) _host.later(std::move(fn));
  else fn();
}

QWidget* ProjectController::_window() const { return _host.window ? _host.window() : nullptr; }

// ---------------------------------------------------------------- menu save

void ProjectController::save_project_from_menu() {
  // Has to come before the lists are read, so that they are not taken while a script test is
  // running in the world.
  if (_host.end_test_run) _host.end_test_run();
  GameMain* gm = _services.world ? _services.world() : nullptr;
  ProjectManager* store = _services.store ? _services.store() : nullptr;
  EditorUndoManager* undo = _services.undo ? _services.undo() : nullptr;
  const QVariantList blocks = gm ? gm->get_all_blocks_data() : QVariantList();
  const QVariantList scripts = gm ? gm->script_entries() : QVariantList();
  _log(QStringLiteral("💾 save_project_from_menu: %1 blocks to save").arg(blocks.size()));

  // An empty world never replaces a file that holds blocks: the emptiness is
  // far more likely a failed load than the person's wish.
  if (blocks.isEmpty() && store) {
    // Emptiness is judged by blocks alone: a world with only entities is held back too if the file
    // has blocks. With 0 blocks here and 40 on disk the save stops; with 0 and 0, or without an
    // undo manager, it goes on.
    const int on_disk = undo ? undo->project_blocks_for_guard() : 0;
    if (on_disk > 0) {
      _log(QStringLiteral("🛑 SAVE BLOCKED (menu): blocks in scene = 0, but project has %1 block(s). The file "
                          "was NOT overwritten. The world is intact. If an empty world is really intended, use "
                          "File -> New Project.")
               .arg(on_disk));
      if (_host.toast)
        _host.toast(QStringLiteral("Save blocked: the world is empty but the project file has %1 block(s). "
                                   "The file was not overwritten.")
                        .arg(on_disk),
                    false);
      return;
    }
  }
  if (!store) return;

  // The copy is made before the store writes, while the file still holds its former content.
  if (undo) undo->backup_project_file();
  hand_world_to_store(blocks, scripts);

  // A world without a file goes to Save As. The store's document already has the current world at
  // this point, and the empty callback means that nobody here waits for the outcome.
  const QString path = store->get_project_path();
  if (path.isEmpty()) {
    if (_host.save_as) _host.save_as({});
    return;
  }
  // The title follows in on_project_saved, as after every save.
  if (!store->save_project()) {
    // The store writes through a temporary file: the project file is as it was.
    _log(QStringLiteral("❌ Project could not be saved: ") + path, ConsoleLevel::ERROR);
    if (_host.toast)
      _host.toast(QStringLiteral("Could not save the project to %1. The file on disk was left as it was.").arg(path),
                  false);
    return;
  }
  // Reached only after the file was written. Without a name in the document the file name serves,
  // less its last suffix: "castle.old.json" gives "castle.old".
  if (_host.save_to_server) {
    QString name = meta_name(store->current_project_data);
    if (name.isEmpty()) name = QFileInfo(path).completeBaseName();
    _host.save_to_server(name, path);
  }
}

// Changes the document in memory only; nothing is written. Entities are read from the model here,
// so without a model the store keeps those it has.
void ProjectController::hand_world_to_store(const QVariantList& blocks, const QVariantList& scripts) {
  ProjectManager* store = _services.store ? _services.store() : nullptr;
  if (!store) return;
  GameMain* gm = _services.world ? _services.world() : nullptr;
  store->update_blocks(blocks);
  store->update_scripts(scripts);
  if (gm) store->update_entities(gm->get_entities());
  if (_host.sky) {
    const QVariantMap sky = _host.sky();
    // An empty map counts as no answer and leaves the stored sky in place.
    if (!sky.isEmpty()) store->update_sky(sky);
  }
}

void ProjectController::hand_world_to_store() {
  if (_host.end_test_run) _host.end_test_run();
  GameMain* gm = _services.world ? _services.world() : nullptr;
  // Without a model the store is left untouched; going on with empty lists would wipe the blocks
  // and scripts of its document.
  if (!gm) return;
  hand_world_to_store(gm->get_all_blocks_data(), gm->script_entries());
}

void ProjectController::update_window_title() {
  QString name;
  if (ProjectManager* store = _services.store ? _services.store() : nullptr) {
    name = meta_name(store->current_project_data);
    if (name.isEmpty()) name = QFileInfo(store->get_project_path()).completeBaseName();
  }
  if (name.isEmpty()) name = QStringLiteral("Untitled");
  const QString title = QStringLiteral("Zolvar - ") + name;
  if (_host.set_title) _host.set_title(title);
  _log(QStringLiteral("Window title: ") + title);
}

// ---------------------------------------------------------------- loads and saves

void ProjectController::on_project_loaded(const QVariantMap& data) {
  // The mark is taken and cleared in one go, so it covers this load only and the next one is an
  // ordinary load again.
  const bool play_return = _is_play_restore_pending;
  _is_play_restore_pending = false;
  UnsavedChanges* unsaved = _services.unsaved;
  // Asked now because settle_loaded marks the world clean; by then the answer would be lost.
  const bool edited_before = play_return && unsaved && unsaved->has_changes();
  if (unsaved) unsaved->begin_load();
  QString name = meta_name(data);
  if (name.isEmpty()) name = QStringLiteral("Untitled");
  // On a play return the same project is still open, so the title, the presence and the co-editing
  // panel are left alone.
  if (!play_return) {
    if (_host.project_changed) _host.project_changed();
    if (_host.set_title) _host.set_title(QStringLiteral("Zolvar - ") + name);
    _log(QStringLiteral("UI: Project loaded - ") + name);
    if (_host.presence) _host.presence(name);
  } else {
    _log(QStringLiteral("UI: Play session ended - back to ") + name);
  }
  // No undo step reaches back across a load.
  UndoHistory::clear();
  ProjectManager* store = _services.store ? _services.store() : nullptr;
  if (store && _host.add_recent) _host.add_recent(store->get_project_path());
  // The queued calls may run after this controller is gone; the QPointer is then null and they do
  // nothing.
  QPointer<ProjectController> self(this);
  _later([self, edited_before] {
    if (!self) return;
    // A host with after_load takes over the settling: settle_loaded is not called from here in
    // that case.
    if (self->_host.after_load) self->_host.after_load(edited_before);
    else self->settle_loaded(edited_before);
  });
  // Queued after the settling step, so with a queue that keeps its order the offer comes second. A
  // play return makes no offer.
  if (!play_return) _later([self] {
    if (self) self->check_recovery_backup();
  });
}

void ProjectController::settle_loaded(bool edited_before) {
  if (_host.refresh_world) _host.refresh_world(QString(), true);
  if (_host.watch_world) _host.watch_world();
  // The order matters: the world is marked clean first, and then changed again if it had unsaved
  // edits before the play. The other way round those edits would count as saved.
  mark_clean();
  if (edited_before && _services.unsaved) _services.unsaved->mark_changed();
}

void ProjectController::on_project_saved() {
  _log(QStringLiteral("UI: Project saved"));
  ProjectManager* store = _services.store ? _services.store() : nullptr;
  if (store && _host.add_recent) _host.add_recent(store->get_project_path());
  mark_clean();
  // The file holds the world now; an older backup must not be offered over it.
  if (EditorUndoManager* undo = _services.undo ? _services.undo() : nullptr) undo->discard_world_backup();
  // Comes last because a Save As may have given the project a new path, and with it a new name.
  update_window_title();
}

void ProjectController::mark_clean() {
  if (_services.unsaved) _services.unsaved->mark_clean();
}

// ---------------------------------------------------------------- recovery

RecoveryPrompt* ProjectController::recovery_prompt() const { return _recovery_prompt.data(); }

void ProjectController::check_recovery_backup() {
  if (_recovery_checked) return;
  // Set before the checks, so the offer is considered once even if one of them ends the method
  // early.
  _recovery_checked = true;
  ProjectManager* store = _services.store ? _services.store() : nullptr;
  if (!store) return;
  const QString project = store->get_project_path();
  // A world without a file (the shipped one) has no file to be newer than: a
  // backup of such a world is left only by a run that never saved or
  // discarded it.
  if (!project.isEmpty() && !QFileInfo::exists(project)) return;
  // The cheap checks on existence and time come first; the backup is read and parsed only if they
  // pass.
  const QString backup = EditorUndoManager::backup_path();
  if (!QFileInfo::exists(backup)) return;
  // A backup written within 2 s of the file is the save's own.
  if (!project.isEmpty() && mtime_seconds(backup) <= mtime_seconds(project) + 2) return;
  const std::optional<QByteArray> text = engine::read_file(backup);
  if (!text) return;
  std::optional<BackupFile> file = BackupFile::parse(*text);
  if (!file) return;
  // A backup that names another project is not offered here. One that names none passes, whatever
  // project is open.
  if (!file->project_path.isEmpty() && file->project_path != project) return;
  // A backup without blocks is not offered, even if it lists entities or scripts.
  if (file->listed_blocks == 0) return;

  // After the crash report of the same start, never over it.
  QPointer<ProjectController> self(this);
  // The callback is kept in a std::function, which has to be copyable; sharing the world avoids
  // copying it each time. Only the world is moved out of the file, so listed_blocks can still be
  // read below.
  auto world = std::make_shared<const WorldSnapshot>(std::move(file->world));
  auto show = [self, world, backup, count = int(file->listed_blocks)] {
    if (self) self->_show_recovery_prompt(world, backup, count);
  };
  if (_host.after_crash_dialog) _host.after_crash_dialog(std::move(show));
  else show();
}

void ProjectController::_show_recovery_prompt(std::shared_ptr<const WorldSnapshot> world, const QString& backup,
                                              int count) {
  auto* prompt = new RecoveryPrompt(count, _window());
  // The shared world is const, so the restore gets a copy of its own. With this as context object
  // the connection ends when the controller does.
  connect(prompt, &RecoveryPrompt::restore_chosen, this, [this, world] { restore_recovery(*world); });
  connect(prompt, &RecoveryPrompt::discard_chosen, this, [backup] {
    QFile::remove(backup);
    engine::print(QStringLiteral("🗑️ Recovery snapshot discarded"));
  });
  // Closing without a choice decides nothing: the backup stays for the next start.
  connect(prompt, &RecoveryPrompt::dismissed, this,
          [] { engine::print(QStringLiteral("Recovery snapshot kept: the prompt was closed without a choice")); });
  // Held as a QPointer, so recovery_prompt() gives null once the dialog is deleted.
  _recovery_prompt = prompt;
  prompt->open();
}

// Hands on the three world lists and nothing else from the document; a list of the wrong type is
// restored as empty.
void ProjectController::restore_recovery(const QVariantMap& data) {
  _recover([&](GameMain& gm) {
    gm.restore_world_snapshot({{K_BLOCKS, list_or_empty(data, K_BLOCKS)},
                               {K_ENTITIES, list_or_empty(data, K_ENTITIES)},
                               {K_SCRIPTS, list_or_empty(data, K_SCRIPTS)}});
  });
}

void ProjectController::restore_recovery(WorldSnapshot world) {
  // Capturing by reference is enough because _recover calls the function before it returns, so the
  // world can be moved straight into the model.
  _recover([&](GameMain& gm) { gm.restore_world(std::move(world)); });
}

void ProjectController::_recover(const std::function<void(GameMain&)>& restore) {
  GameMain* gm = _services.world ? _services.world() : nullptr;
  if (!gm) return;
  EditorUndoManager* undo = _services.undo ? _services.undo() : nullptr;
  // The step is opened before the restore and finished after it, so undo can bring back the world
  // that the backup replaced.
  if (undo) undo->push_undo(QStringLiteral("recover autosave"));
  restore(*gm);
  if (undo) undo->finish_undo();
  if (_host.refresh_world) _host.refresh_world(QString(), true);
  // The old selection may name blocks the backup does not have.
  if (_host.clear_selection) _host.clear_selection();
  _log(QStringLiteral("♻️ Recovered world from autosave"));
}

// ---------------------------------------------------------------- leaving

LeaveGuard* ProjectController::leave_guard() {
  // Built on first use and then reused. Because the member is a QPointer, a guard that was deleted
  // is simply built anew.
  if (_leave_guard) return _leave_guard;
  LeaveGuard::Hooks hooks;
  // The hooks look up the services when they are called, not when the guard is built, so they see
  // the project of that moment.
  hooks.has_changes = [this] { return _services.unsaved && _services.unsaved->has_changes(); };
  hooks.has_file = [this] {
    ProjectManager* store = _services.store ? _services.store() : nullptr;
    return store && !store->get_project_path().isEmpty();
  };
  hooks.save = [this] { save_project_from_menu(); };
  hooks.save_as = [this](std::function<void(bool)> done) {
    if (!_host.save_as) {
      // The answer must be given even without a Save As, or the waiting leave would never hear
      // that nothing was saved.
      done(false);
      return;
    }
    _host.save_as(std::move(done));
  };
  // Work given up on purpose must not come back as a recovery offer at the next start, so its
  // backup goes too.
  hooks.discard = [this] {
    if (EditorUndoManager* undo = _services.undo ? _services.undo() : nullptr) undo->discard_world_backup();
  };
  hooks.ask = _host.ask_leave;
  _leave_guard = new LeaveGuard(std::move(hooks), _window(), this);
  return _leave_guard;
}

void ProjectController::leave(const QString& what, std::function<void()> go) { leave_guard()->leave(what, std::move(go)); }

bool ProjectController::hold_close() {
  // Once the leave is confirmed, or with nothing unsaved, the close goes through without a
  // question.
  if (_close_confirmed || !_services.unsaved || !_services.unsaved->has_changes()) return false;
  // The crash guard heard the close first; it is not an exit yet.
  CrashGuard::withdraw_exit();
  leave(QStringLiteral("closing the Studio"), [this] {
    // Set before quit, so a close that quit brings about passes the test above instead of asking
    // again. The exit withdrawn earlier is announced anew, now that it is certain.
    _close_confirmed = true;
    CrashGuard::expect_exit(QStringLiteral("window close"));
    if (_host.quit) _host.quit();
  });
  return true;
}
