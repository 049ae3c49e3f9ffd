#pragma once

#include "editor_model/backup_world.h"
#include "editor_model/backup_writer.h"
#include "engine/core/node.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>

class GameMain;
class ProjectManager;
class UndoJournal;
struct WorldEdit;
struct WorldEditIds;

// The Studio shell's driver of UndoHistory: edit steps around the shell's
// commands, depth by world size, guarded undo and redo, crash backups of the
// world after each edit and the backup of the project file before a menu save.
class EditorUndoManager : public engine::Node {
  Q_OBJECT
public:
  // What the manager uses of the shell, its world model and its world-scene
  // hub. An unset function means the shell does not have that part.
  struct Shell {
    // The world model.
    std::function<bool()> has_world_model;
    std::function<QVariantMap()> get_world_snapshot;
    std::function<void(const QVariantMap&)> restore_world_snapshot;
    // The world model's journal: steps then hold what each edit changed
    // instead of two snapshots. Unset or null: snapshots.
    std::function<UndoJournal*()> undo_journal;
    // The world for a crash backup, taken without keeping anything of it;
    // unset: get_world_snapshot.
    std::function<BackupWorld()> get_backup_snapshot;
    std::function<QString()> world_project_path;
    // The world-scene hub, made by the shell on demand; false when there is none.
    std::function<bool()> ensure_connector;
    std::function<int()> hub_block_count;
    // Hands the world model's block list to the hub.
    std::function<void()> hub_set_blocks_from_world;
    std::function<void()> hub_clear_selection;
    // The hub's selected ids, and a selection of those ids that the world
    // still has; an undo or redo keeps what it can of the selection.
    std::function<QStringList()> hub_selected_ids;
    std::function<void(const QStringList&)> hub_select_ids;
    std::function<void(const QString& focus_id, bool chunked)> refresh_after_world_change;
    // An undo or redo played a journal step: the ids it changed, told once.
    // Unset: refresh_after_world_change, over the whole world.
    std::function<void(const WorldEditIds&)> world_played;
    std::function<ProjectManager*()> project_manager;
    // Whether the world differs from the last save or load; a crash backup is
    // only worth writing then. Unset: always.
    std::function<bool()> has_unsaved_changes;
    // The process-wide crash guard, when the start scene installed one.
    QPointer<engine::Node> crash_guard;
    // Makes this build's crash guard (it starts itself when it enters the
    // tree); unset or null when none can be made.
    std::function<engine::Node*()> make_crash_guard;
  };

  // A backup follows each edit, at most one every interval while edits keep
  // coming, and once more when the edits pause.
  static constexpr qint64 BACKUP_MIN_INTERVAL_MS = 3000;
  static constexpr int BACKUP_IDLE_MS = 1500;
  static constexpr const char* BACKUP_FILE = "undo_backup.json";
  static constexpr const char* BACKUP_PREV_FILE = "undo_backup_prev.json";

  EditorUndoManager(engine::Node* builder, Shell shell);

  // Fills the world-model part of a shell from the Studio's world model; the
  // functions see "no world model" once it is gone.
  static void bind_world_model(Shell& shell, GameMain* game_main);

  engine::Node* builder = nullptr;
  // Milliseconds since start of the last backup written.
  qint64 _last_backup_msec = -1000000;
  // The clock of the backup interval (tests replace it).
  std::function<qint64()> now_msec;
  qint64 backup_interval_ms = BACKUP_MIN_INTERVAL_MS;
  int backup_idle_ms = BACKUP_IDLE_MS;

  static int _depth_for_blocks(int blocks);
  static QString backup_path();
  static QString backup_prev_path();

  void setup_crash_guard();
  // The guard set-up found or made; null before it ran or without one.
  engine::Node* crash_guard() const { return _crash_guard; }
  void push_undo(const QString& label = QString());
  void finish_undo();
  bool undo_snapshot_now(const QString& kind, const QString& label);
  QVariantMap current_world_snapshot() const;
  // True when a backup was handed to the writer (subject to the interval).
  bool dump_world_backup(const QString& label, const QVariantMap& snapshot = {});
  // Blocks until the backups handed to the writer are on disk.
  void wait_for_backup() { _writer.wait(); }
  // An edit completed: the backup follows it (now, or when the interval or
  // the pause comes).
  void world_edited(const QString& label = QString());
  bool backup_pending() const { return _backup_pending; }
  // How many shell edit steps were closed; each is a change of the world even
  // where the world model raised no revision for it (a new block).
  qint64 edits_finished() const { return _edits_finished; }
  // The world was saved or its changes thrown away: no backup is owed and
  // the old one must not be offered again.
  void discard_world_backup();
  void exit_tree() override;
  void undo_last();
  void redo_last();
  // Hands the restored world to the views; the ids of `keep` that still
  // exist are selected again. With `played` the views hear only those ids.
  void resync_after_restore(const QStringList& keep = {}, const WorldEditIds* played = nullptr);
  // True when the backup was replaced.
  bool backup_project_file();
  int project_blocks_for_guard() const;

private:
  UndoJournal* _journal() const;
  // An open step left by a tool closes before the next step or an undo.
  void _close_dangling();
  void _play_recorded(const WorldEdit& edit, bool backwards);
  bool _can_restore() const;
  QStringList _selected_ids() const;
  BackupWorld _backup_snapshot() const;
  void _write_pending_backup();
  bool _write_backup(const QString& label, BackupWorld world);
  QString _project_file() const;
  Shell _shell;
  QPointer<engine::Node> _crash_guard;
  QString _step_label;
  QString _backup_label;
  bool _backup_pending = false;
  qint64 _edits_finished = 0;
  QTimer _idle_timer;
  QTimer _interval_timer;
  BackupWriter _writer;
};
