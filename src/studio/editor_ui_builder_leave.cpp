// Unsaved work: what counts as changed and the crash backup that follows each
// edit; the question before the world is left is ProjectController's.

#include "studio/editor_ui_builder.h"

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "studio/edit/edits.h"
#include "studio/project_controller.h"

#include <QWidget>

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
