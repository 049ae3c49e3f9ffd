// Unsaved work: what counts as changed, the question before the world is
// left, and the crash backup that follows each edit.

#include "studio/editor_ui_builder.h"

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "shell/crash_guard.h"
#include "studio/actions.h"
#include "studio/edit/edits.h"
#include "studio/leave_guard.h"

#include <QWidget>

LeaveGuard* EditorUIBuilder::leave_guard() {
  if (_leave_guard) return _leave_guard;
  LeaveGuard::Hooks hooks;
  hooks.has_changes = [this] { return unsaved.has_changes(); };
  hooks.has_file = [this] { return project_manager && !project_manager->get_project_path().isEmpty(); };
  hooks.save = [this] { save_project_from_menu(); };
  hooks.save_as = [this](std::function<void(bool)> done) {
    if (!actions) {
      done(false);
      return;
    }
    actions->_on_save_project_as(std::move(done));
  };
  hooks.discard = [this] {
    if (undo_manager) undo_manager->discard_world_backup();
  };
  _leave_guard = new LeaveGuard(std::move(hooks), _window ? _window.data() : nullptr, this);
  return _leave_guard;
}

void EditorUIBuilder::_leave_world(const QString& what, std::function<void()> go) {
  leave_guard()->leave(what, std::move(go));
}

bool EditorUIBuilder::_hold_close() {
  if (_close_confirmed || !unsaved.has_changes()) return false;
  // The crash guard heard the close first; it is not an exit yet.
  CrashGuard::withdraw_exit();
  _leave_world(QStringLiteral("closing the Studio"), [this] {
    _close_confirmed = true;
    CrashGuard::expect_exit(QStringLiteral("window close"));
    if (engine::SceneTree* t = tree()) t->quit(0);
  });
  return true;
}

void EditorUIBuilder::_mark_world_clean() { unsaved.mark_clean(); }

void EditorUIBuilder::_on_world_edit() {
  unsaved.note_change();
  if (undo_manager && unsaved.has_changes()) undo_manager->world_edited();
}

void EditorUIBuilder::_watch_world_changes() {
  unsaved.set_steps([this]() -> qint64 { return undo_manager ? undo_manager->edits_finished() : 0; });
  GameMain* gm = _get_game_main();
  if (!edits || !gm || gm == _watched_world) return;
  _watched_world = gm;
  // What changes below the door reaches its listeners too.
  edits->watch(gm);
}
