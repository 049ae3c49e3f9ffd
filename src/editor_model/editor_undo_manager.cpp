/*
 * Turns edits into undo steps, plays them back, and keeps copies of the world and the project file
 * on disk. An edit goes through push_undo, the change itself and finish_undo, which closes the
 * step and owes a backup that two timers and _write_pending_backup later hand to the writer. Undo
 * and redo either play a journal edit or restore a whole snapshot, then both end in
 * resync_after_restore so the hub and views follow the world. Step state lives in UndoHistory's
 * static functions, not in this object, so a step left open by other code is seen here too.
 */
#include "editor_model/editor_undo_manager.h"

#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/undo_history.h"
#include "editor_model/undo_journal.h"
#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "world/world_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using engine::print;
using engine::print_warning;

EditorUndoManager::EditorUndoManager(engine::Node* builder_node, Shell shell)
    : engine::Node(QStringLiteral("EditorUndoManager")), builder(builder_node), _shell(std::move(shell)) {
  now_msec = [] { return engine::Clock::msec(); };
  // Both timers are single-shot and share one slot; whichever fires first writes, and the other
  // then finds _backup_pending false and does nothing.
  _idle_timer.setSingleShot(true);
  _interval_timer.setSingleShot(true);
  connect(&_idle_timer, &QTimer::timeout, this, &EditorUndoManager::_write_pending_backup);
  connect(&_interval_timer, &QTimer::timeout, this, &EditorUndoManager::_write_pending_backup);
}

void EditorUndoManager::bind_world_model(Shell& shell, GameMain* game_main) {
  // Each lambda copies this QPointer, which turns null when the GameMain is destroyed, so the
  // shell can outlive the world model without calling into a dead object.
  const QPointer<GameMain> gm(game_main);
  shell.has_world_model = [gm] { return !gm.isNull(); };
  shell.get_world_snapshot = [gm] { return gm ? gm->get_world_snapshot() : QVariantMap(); };
  shell.restore_world_snapshot = [gm](const QVariantMap& snapshot) {
    if (gm) gm->restore_world_snapshot(snapshot);
  };
  shell.world_project_path = [gm] {
    return gm ? gm->get_project_path() : QString();
  };
  shell.undo_journal = [gm]() -> UndoJournal* { return gm ? gm->undo_journal() : nullptr; };
  shell.get_backup_snapshot = [gm] { return gm ? gm->get_world_backup() : BackupWorld(); };
}

// Larger worlds keep fewer steps. The bounds are exclusive: 200 blocks still give 50 steps, 201
// give 25, and 2001 give 6.
int EditorUndoManager::_depth_for_blocks(int n) {
  if (n > 2000) return 6;
  if (n > 1000) return 10;
  if (n > 500) return 16;
  if (n > 200) return 25;
  return 50;
}

QString EditorUndoManager::backup_path() { return engine::Paths::user_data_file(QLatin1String(BACKUP_FILE)); }

QString EditorUndoManager::backup_prev_path() {
  return engine::Paths::user_data_file(QLatin1String(BACKUP_PREV_FILE));
}

// ---------------------------------------------------------------- crash guard

void EditorUndoManager::setup_crash_guard() {
  // A guard already supplied by the shell wins, so a second one is not made beside it.
  if (_shell.crash_guard) {
    _crash_guard = _shell.crash_guard;
    print(QStringLiteral("🛡️ CrashGuard: shared root guard active"));
    return;
  }
  engine::Node* guard = builder && _shell.make_crash_guard ? _shell.make_crash_guard() : nullptr;
  if (!guard) {
    print_warning(QStringLiteral("⚠️ CrashGuard: no crash guard could be loaded"));
    return;
  }
  // Entering the tree is what starts the guard, so it has to be added to the builder; _crash_guard
  // only watches it and becomes null if it is deleted.
  builder->add_child(guard);
  _crash_guard = guard;
  print(QStringLiteral("🛡️ CrashGuard: using %1").arg(QString::fromLatin1(guard->metaObject()->className())));
}

// ---------------------------------------------------------------- steps

QVariantMap EditorUndoManager::current_world_snapshot() const {
  if (!_shell.has_world_model || !_shell.has_world_model() || !_shell.get_world_snapshot) return {};
  return _shell.get_world_snapshot();
}

UndoJournal* EditorUndoManager::_journal() const {
  if (!_shell.has_world_model || !_shell.has_world_model() || !_shell.undo_journal) return nullptr;
  return _shell.undo_journal();
}

// The step is closed in the mode it was opened in: a recorded one needs no snapshot, while a
// snapshot step takes the world as it is now for its end state.
void EditorUndoManager::_close_dangling() {
  if (!UndoHistory::has_pending()) return;
  if (UndoHistory::pending_is_recorded()) UndoHistory::end_recorded(true);
  else UndoHistory::force_close(current_world_snapshot());
}

void EditorUndoManager::push_undo(const QString& label) {
  // With a journal, the step records changes and no world snapshot is taken here for the new step.
  // The open step must be closed first, or two edits would run into one.
  if (UndoJournal* journal = _journal()) {
    _step_label = label;
    _close_dangling();
    UndoHistory::set_max_depth(_depth_for_blocks(journal->block_count()));
    UndoHistory::begin(label, *journal);
    print(QStringLiteral("↩️ Undo begin: %1").arg(label));
    return;
  }
  const QVariantMap snapshot = current_world_snapshot();
  // Without a world there is nothing to return to: no step opens, and _step_label keeps its
  // earlier value.
  if (snapshot.isEmpty()) return;
  _step_label = label;
  // One snapshot serves twice, as the end of a step still open and as the start of the new one, so
  // no change can fall between the two.
  UndoHistory::force_close(snapshot);
  UndoHistory::set_max_depth(_depth_for_blocks(UndoHistory::block_count(snapshot)));
  UndoHistory::begin(label, snapshot);
  print(QStringLiteral("↩️ Undo begin: %1").arg(label));
}

void EditorUndoManager::finish_undo() {
  // The step has to be closed before world_edited runs, because _write_pending_backup postpones
  // itself while a step is pending. The count and the backup request follow even when no step was
  // open.
  if (UndoHistory::pending_is_recorded()) UndoHistory::end_recorded();
  else if (UndoHistory::has_pending()) UndoHistory::end(current_world_snapshot());
  ++_edits_finished;
  world_edited(_step_label);
}

bool EditorUndoManager::undo_snapshot_now(const QString& kind, const QString& label) {
  if (!_shell.has_world_model || !_shell.has_world_model()) {
    print_warning(QStringLiteral("⚠️ undo: GameMain not found (kind=%1)").arg(kind));
    return false;
  }
  if (!_shell.get_world_snapshot) {
    print_warning(QStringLiteral("⚠️ undo: GameMain has no get_world_snapshot"));
    return false;
  }
  const QVariantMap snapshot = _shell.get_world_snapshot();
  // Any kind other than "begin" ends the step. Unlike finish_undo, this neither counts an edit nor
  // asks for a backup.
  if (kind == QLatin1String("begin")) {
    UndoHistory::begin(label, snapshot);
  } else {
    UndoHistory::end(snapshot);
  }
  return true;
}

// ---------------------------------------------------------------- crash backup

namespace {

BackupWorld backup_of(const QVariantMap& snapshot) {
  BackupWorld w;
  w.entries = snapshot.value(QStringLiteral("blocks")).toList();
  w.entities = snapshot.value(QStringLiteral("entities")).toList();
  w.scripts = snapshot.value(QStringLiteral("scripts")).toList();
  return w;
}

}  // namespace

BackupWorld EditorUndoManager::_backup_snapshot() const {
  if (!_shell.get_backup_snapshot) return backup_of(current_world_snapshot());
  // The other path gets this check from current_world_snapshot; here it must be made before the
  // shell's own backup function is called.
  if (!_shell.has_world_model || !_shell.has_world_model()) return {};
  return _shell.get_backup_snapshot();
}

bool EditorUndoManager::dump_world_backup(const QString& label, const QVariantMap& snapshot_in) {
  BackupWorld world = snapshot_in.isEmpty() ? _backup_snapshot() : backup_of(snapshot_in);
  if (!world.has_blocks()) return false;
  // With the last backup at 10000 and an interval of 3000, a call at 12999 is refused and one at
  // 13000 passes. The start value of -1000000 lets the first backup through at once.
  if (now_msec() - _last_backup_msec < backup_interval_ms) return false;
  return _write_backup(label, std::move(world));
}

bool EditorUndoManager::_write_backup(const QString& label, BackupWorld world) {
  // Only a backup handed over starts the interval: an attempt that wrote
  // nothing must not keep the next real edit from being saved.
  if (!world.has_blocks()) return false;
  _writer.write({backup_path(), backup_prev_path(), label,
                 _shell.world_project_path ? _shell.world_project_path() : QString(), std::move(world)});
  _last_backup_msec = now_msec();
  return true;
}

void EditorUndoManager::world_edited(const QString& label) {
  // An edit without a label keeps the label of the one before it.
  if (!label.isEmpty()) _backup_label = label;
  _backup_pending = true;
  // Every edit restarts the idle timer, but a running interval timer is left alone, so steady
  // editing cannot put the backup off forever. With the last backup at 10000 and an edit at 11000,
  // wait is 2000: the backup comes at 12500 if edits pause, otherwise at 13000.
  _idle_timer.start(backup_idle_ms);
  const qint64 wait = _last_backup_msec + backup_interval_ms - now_msec();
  if (wait <= 0) _write_pending_backup();
  else if (!_interval_timer.isActive()) _interval_timer.start(int(wait));
}

void EditorUndoManager::_write_pending_backup() {
  if (!_backup_pending) return;
  // A drag or another step still open is no completed edit: wait for its end.
  if (UndoHistory::has_pending()) {
    // Only the idle timer is rearmed, so the check repeats every backup_idle_ms until the step
    // closes; _backup_pending stays set meanwhile.
    _idle_timer.start(backup_idle_ms);
    return;
  }
  _backup_pending = false;
  _interval_timer.stop();
  // The flag is already cleared, so a world without unsaved changes drops the owed backup instead
  // of retrying it.
  if (_shell.has_unsaved_changes && !_shell.has_unsaved_changes()) return;
  // The pause after the edits writes even inside the interval: it is the
  // last state and must reach the disk.
  _write_backup(_backup_label.isEmpty() ? QStringLiteral("edit") : _backup_label, _backup_snapshot());
}

void EditorUndoManager::discard_world_backup() {
  // The flag and timers go first, so that no later timeout writes a new backup after the discard.
  _backup_pending = false;
  _idle_timer.stop();
  _interval_timer.stop();
  _writer.discard(backup_path());
}

void EditorUndoManager::exit_tree() {
  // An end before the pause came (a signal, Exit) still keeps the last edit.
  _write_pending_backup();
  // The timers are stopped after the write attempt because, with a step still open, that attempt
  // starts the idle timer again. Waiting last lets a backup just handed over finish.
  _idle_timer.stop();
  _interval_timer.stop();
  _writer.wait();
}

// ---------------------------------------------------------------- undo / redo

bool EditorUndoManager::_can_restore() const {
  return _shell.has_world_model && _shell.has_world_model() && _shell.restore_world_snapshot;
}

void EditorUndoManager::undo_last() {
  if (!_can_restore()) return;
  // A step still open becomes a finished one first, so it is the step this undo takes back.
  _close_dangling();
  if (!UndoHistory::can_undo()) {
    print(QStringLiteral("↩️ can_undo=false: steps=%1 cursor=%2, pending=%3«%4»")
              .arg(UndoHistory::step_count())
              .arg(UndoHistory::cursor())
              .arg(UndoHistory::has_pending() ? QStringLiteral("OPEN") : QStringLiteral("empty"),
                   UndoHistory::pending_label()));
    print(QStringLiteral("↩️ Nothing to undo"));
    return;
  }
  // Journal steps carry their own changes and take a separate path; what follows handles snapshot
  // steps only.
  if (const WorldEdit* edit = UndoHistory::peek_undo_edit()) {
    _play_recorded(*edit, true);
    return;
  }
  // The cursor moves only when the world really goes back, so that the
  // history and the world never drift apart.
  UndoHistory::begin_restore();
  const QVariantMap snapshot = UndoHistory::peek_undo();
  UndoHistory::end_restore();
  if (snapshot.isEmpty() || !snapshot.contains(QStringLiteral("blocks"))) {
    print_warning(QStringLiteral("⚠️ Undo: snapshot is empty or has no blocks — world untouched"));
    return;
  }
  const int snap_blocks = UndoHistory::block_count(snapshot);
  const int scene_blocks = _shell.hub_block_count ? _shell.hub_block_count() : 0;
  // An empty snapshot must not wipe a filled scene: 0 blocks against 12 in the scene returns here,
  // before the cursor moves. Without hub_block_count the scene counts as 0 and the check does not
  // stop the undo.
  if (snap_blocks == 0 && scene_blocks > 0) {
    print_warning(QStringLiteral("🛑 UNDO BLOCKED: snapshot has 0 blocks, but the scene has %1. The world was NOT touched.")
                      .arg(scene_blocks));
    return;
  }
  UndoHistory::begin_restore();
  UndoHistory::undo();
  UndoHistory::end_restore();
  print(QStringLiteral("↩️ Undo: restoring %1 blocks (currently %2)").arg(snap_blocks).arg(scene_blocks));
  // The selection is read before the restore, since resync_after_restore clears it in the hub.
  const QStringList selected = _selected_ids();
  _shell.restore_world_snapshot(snapshot);
  resync_after_restore(selected);
  print(QStringLiteral("↩️ Undo (%1)").arg(UndoHistory::debug_info()));
}

void EditorUndoManager::redo_last() {
  if (!_can_restore()) return;
  _close_dangling();
  if (!UndoHistory::can_redo()) {
    print(QStringLiteral("↪️ Nothing to redo"));
    return;
  }
  if (const WorldEdit* edit = UndoHistory::peek_redo_edit()) {
    _play_recorded(*edit, false);
    return;
  }
  // Peeking leaves the cursor in place, so a snapshot that fails the next check costs no step.
  // There is no zero-block check as in undo_last: redoing a step that emptied the world is
  // allowed.
  UndoHistory::begin_restore();
  const QVariantMap snapshot = UndoHistory::peek_redo();
  UndoHistory::end_restore();
  if (snapshot.isEmpty() || !snapshot.contains(QStringLiteral("blocks"))) {
    print_warning(QStringLiteral("⚠️ Redo: snapshot is empty or has no blocks — world untouched"));
    return;
  }
  UndoHistory::begin_restore();
  UndoHistory::redo();
  UndoHistory::end_restore();
  const QStringList selected = _selected_ids();
  _shell.restore_world_snapshot(snapshot);
  resync_after_restore(selected);
  print(QStringLiteral("↪️ Redo (%1)").arg(UndoHistory::debug_info()));
}

void EditorUndoManager::_play_recorded(const WorldEdit& edit, bool backwards) {
  // For a step that took the world from 10 to 12 blocks, undo aims at 10 and redo at 12. Only undo
  // is refused when the target is 0 and the scene is not.
  const int to_blocks = backwards ? edit.blocks.count_before : edit.blocks.count_after;
  const int scene_blocks = _shell.hub_block_count ? _shell.hub_block_count() : 0;
  if (backwards && to_blocks == 0 && scene_blocks > 0) {
    print_warning(QStringLiteral("🛑 UNDO BLOCKED: snapshot has 0 blocks, but the scene has %1. The world was NOT touched.")
                      .arg(scene_blocks));
    return;
  }
  if (backwards) print(QStringLiteral("↩️ Undo: restoring %1 blocks (currently %2)").arg(to_blocks).arg(scene_blocks));
  const QStringList selected = _selected_ids();
  // The ids are gathered while the edit is still at hand, before the history plays the step and
  // moves on; nothing reads the edit after that.
  const WorldEditIds ids = WorldEditIds::of(edit, backwards);
  UndoHistory::begin_restore();
  const bool played = backwards ? UndoHistory::undo_recorded() : UndoHistory::redo_recorded();
  UndoHistory::end_restore();
  if (!played) {
    print_warning(QStringLiteral("⚠️ Undo: the step's world is gone — world untouched"));
    return;
  }
  resync_after_restore(selected, &ids);
  if (backwards) print(QStringLiteral("↩️ Undo (%1)").arg(UndoHistory::debug_info()));
  else print(QStringLiteral("↪️ Redo (%1)").arg(UndoHistory::debug_info()));
}

QStringList EditorUndoManager::_selected_ids() const {
  return _shell.hub_selected_ids ? _shell.hub_selected_ids() : QStringList();
}

void EditorUndoManager::resync_after_restore(const QStringList& keep, const WorldEditIds* played) {
  // The hub is made on demand, and without it neither the views nor the selection are updated.
  if (!_shell.ensure_connector || !_shell.ensure_connector()) return;
  if (!_shell.has_world_model || !_shell.has_world_model()) return;
  QElapsedTimer t;
  t.start();
  if (_shell.hub_set_blocks_from_world) _shell.hub_set_blocks_from_world();
  if (_shell.hub_clear_selection) _shell.hub_clear_selection();
  // When the shell has no world_played, a journal step falls back to the full refresh too.
  if (played && _shell.world_played) _shell.world_played(*played);
  else if (_shell.refresh_after_world_change) _shell.refresh_after_world_change(QString(), true);
  // Selecting comes last, once the hub holds the restored block list and the old selection is
  // gone.
  if (!keep.isEmpty() && _shell.hub_select_ids) _shell.hub_select_ids(keep);
  print(QStringLiteral("[PERF] resync_after_restore: total_ms=%1").arg(t.elapsed()));
}

// ---------------------------------------------------------------- project backup

QString EditorUndoManager::_project_file() const {
  if (!_shell.project_manager) return QString();
  ProjectManager* pm = _shell.project_manager();
  if (!pm) return QString();
  return pm->get_project_path();
}

int EditorUndoManager::project_blocks_for_guard() const {
  const QString path = _project_file();
  if (path.isEmpty() || !QFileInfo::exists(path)) return 0;
  const std::optional<QByteArray> text = engine::read_file(path);
  if (!text) return 0;
  const WorldFile w = WorldFile::parse(*text);
  if (!w.ok || !w.is_object || !w.has_blocks) return 0;
  // Skipped entries count as well: 40 parsed and 2 skipped give 42, and a file with only skipped
  // entries is still not taken for an empty one. A missing, unreadable or unparsable file gives 0.
  return int(qsizetype(w.blocks.size()) + w.skipped);
}

bool EditorUndoManager::backup_project_file() {
  const QString path = _project_file();
  if (path.isEmpty() || !QFileInfo::exists(path)) return false;
  // A project file without blocks never replaces an earlier backup that may still hold some.
  if (project_blocks_for_guard() <= 0) return false;
  const std::optional<QByteArray> text = engine::read_file(path);
  if (!text) return false;
  const QString bak = path + QStringLiteral(".bak");
  const QString tmp = bak + QStringLiteral(".tmp");
  {
    // The copy goes to a temporary file first, "world.json" to "world.json.bak.tmp", so a failed
    // write leaves the existing .bak whole. The inner scope closes the file before the rename.
    QFile t(tmp);
    if (!t.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write or a failed flush, as on a full disk, removes the partial file and reports
    // failure.
    if (t.write(*text) != text->size() || !t.flush()) {
      t.close();
      QFile::remove(tmp);
      return false;
    }
  }
  // Both names lie in the same directory, so on POSIX systems the rename swaps the backup in one
  // step and readers see either the old file or the new one.
  if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(bak).constData()) != 0) {
    QFile::remove(tmp);
    return false;
  }
  return true;
}
