#pragma once

#include "editor_model/world_snapshot.h"
#include "studio/leave_guard.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

class EditorUndoManager;
class GameMain;
class ProjectManager;
class RecoveryPrompt;
class UnsavedChanges;
class QWidget;

// The project file's flows of the Studio: the menu save with its guards, the
// window title, what follows each load and save, the once-per-window offer of
// a newer crash backup, and the question before changed work is left. It
// holds no window: what it shows and whom it tells are handed in.
class ProjectController : public QObject {
  Q_OBJECT
public:
  // What it works on; each may be missing (null) and then nothing happens.
  struct Services {
    std::function<ProjectManager*()> store;
    std::function<GameMain*()> world;
    std::function<EditorUndoManager*()> undo;
    UnsavedChanges* unsaved = nullptr;
  };
  // What it shows and whom it tells; an unset function is skipped.
  struct Host {
    std::function<QWidget*()> window;
    std::function<void(const QString& text, int level)> log;
    std::function<void(const QString& text, bool ok)> toast;
    std::function<void(const QString& title)> set_title;
    std::function<void(const QString& path)> add_recent;
    std::function<void(const QString& name)> presence;
    // A new project (not a play return) reaches the co-editing panel.
    std::function<void()> project_changed;
    // A running script test ends before the world is read for a save.
    std::function<void()> end_test_run;
    std::function<QVariantMap()> sky;
    // Opens Save As; done(true) once the file was written.
    std::function<void(std::function<void(bool)> done)> save_as;
    std::function<void(const QString& name, const QString& path)> save_to_server;
    // Runs after the loaded world stands in the model (the root waits for the hub).
    std::function<void(bool edited_before)> after_load;
    std::function<void(const QString& focus_id, bool chunked)> refresh_world;
    std::function<void()> watch_world;
    std::function<void()> clear_selection;
    // After the events now queued; unset: at once.
    std::function<void(std::function<void()>)> later;
    // After the crash report of this start, if one shows; unset: at once.
    std::function<void(std::function<void()>)> after_crash_dialog;
    std::function<void()> quit;
    // The leave question; the system dialog when unset.
    std::function<void(const QString& text, LeaveGuard::Reply reply)> ask_leave;
  };

  ProjectController(Services services, Host host, QObject* parent = nullptr);
  ~ProjectController() override;

  // The next load is the return of a play session.
  bool _is_play_restore_pending = false;
  // The recovery offer was considered in this window (shown or not).
  bool _recovery_checked = false;
  // A play session's world comes back: no load reactions, and no crash
  // backup is offered over it.
  void expect_play_return() {
    _is_play_restore_pending = true;
    _recovery_checked = true;
  }

  void save_project_from_menu();
  // The store's document gets the world as it stands (a Save As writes that document).
  void hand_world_to_store();
  void hand_world_to_store(const QVariantList& blocks, const QVariantList& scripts);
  void update_window_title();
  void on_project_loaded(const QVariantMap& data);
  void on_project_saved();
  // Once the loaded world stands: it is the unchanged one (unless a play return kept edits).
  void settle_loaded(bool edited_before);

  void check_recovery_backup();
  // A backup's document (the file's spelling), or the world read from it.
  void restore_recovery(const QVariantMap& data);
  void restore_recovery(WorldSnapshot world);
  RecoveryPrompt* recovery_prompt() const;

  // Runs go() once the changed world may be left: at once, or after the question.
  void leave(const QString& what, std::function<void()> go);
  LeaveGuard* leave_guard();
  // The window's close: false lets it through, true holds it for the question.
  bool hold_close();
  void mark_clean();

private:
  void _log(const QString& text, int level = 0) const;
  // The recovery's undo step and refreshes around restore.
  void _recover(const std::function<void(GameMain&)>& restore);
  void _show_recovery_prompt(std::shared_ptr<const WorldSnapshot> world, const QString& backup, int count);
  void _later(std::function<void()> fn) const;
  QWidget* _window() const;

  Services _services;
  Host _host;
  QPointer<RecoveryPrompt> _recovery_prompt;
  QPointer<LeaveGuard> _leave_guard;
  bool _close_confirmed = false;
};
