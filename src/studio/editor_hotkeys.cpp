/*
 * Maps one key press to at most one command on the host behind ui. handle_key filters the event,
 * reads the selected id and the modifiers once, then dispatches through a switch. The private
 * helpers it calls for the clipboard, delete and rotate commands ask the host again what kind of
 * thing is selected, and the first kind that answers gets the command. Each helper first requires
 * has_model_ops, so without model operations the key is still taken but changes nothing.
 */
#include "studio/editor_hotkeys.h"

#include <QKeyEvent>

namespace {

// Ctrl is the Control key on every system, also where Qt names it Meta.
bool ctrl_held(const QKeyEvent* event) {
#ifdef Q_OS_MACOS
  return event->modifiers().testFlag(Qt::MetaModifier);
#else
  return event->modifiers().testFlag(Qt::ControlModifier);
#endif
}

// Asked only while Ctrl is held; handle_key then locks the WASD camera before the command itself
// runs.
bool locks_camera(int key) {
  switch (key) {
    case Qt::Key_C: case Qt::Key_V: case Qt::Key_X: case Qt::Key_D: case Qt::Key_G:
    case Qt::Key_U: case Qt::Key_R: case Qt::Key_T: case Qt::Key_Z: case Qt::Key_Y:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Returns true when the key is taken. A key listed in the switch is taken even if its condition
// fails: plain C without Ctrl returns true and copies nothing.
bool EditorHotkeys::handle_key(QKeyEvent* event) {
  if (!ui || !event) return false;
  // Holding a combination runs its command once.
  if (event->type() != QEvent::KeyPress || event->isAutoRepeat()) return false;
  const int key = event->key();
  // Stands before the hub check so that a pending pick can be cancelled without a hub. The host's
  // answer decides whether Escape counts as taken.
  if (key == Qt::Key_Escape) return ui->cancel_picks();
  if (!ui->has_hub()) return false;
  const QString selection = ui->selected_id();
  const bool ctrl = ctrl_held(event);
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  if (ctrl && locks_camera(key)) ui->lock_camera_wasd();
  // Set before the switch, so it also records keys that end in the default branch and are not
  // taken.
  _held_key = key;

  switch (key) {
    case Qt::Key_Z:
      if (ctrl) shift ? ui->redo_last() : ui->undo_last();
      return true;
    case Qt::Key_Y:
      if (ctrl) ui->redo_last();
      return true;
    case Qt::Key_C:
      if (ctrl) _copy(selection);
      return true;
    case Qt::Key_V:
      if (ctrl) _paste();
      return true;
    case Qt::Key_X:
      if (ctrl) _cut(selection);
      return true;
    case Qt::Key_D:
      if (ctrl) _duplicate(selection);
      return true;
    case Qt::Key_R:
      if (ctrl) _quarter_turn(0.0, 90.0);
      return true;
    case Qt::Key_T:
      if (ctrl) _quarter_turn(90.0, 0.0);
      return true;
    case Qt::Key_G:
      if (ctrl && !selection.isEmpty()) shift ? ui->on_group_to_folder() : ui->on_group_pressed();
      return true;
    case Qt::Key_U:
      if (ctrl && !selection.isEmpty()) ui->on_ungroup_pressed();
      return true;
    case Qt::Key_F:
      if (!ctrl && !shift) ui->focus_camera_on_selection();
      return true;
    case Qt::Key_F2:
      if (!selection.isEmpty()) ui->show_rename_dialog(selection);
      return true;
    case Qt::Key_Delete:
      if (!selection.isEmpty()) _remove(selection);
      return true;
    case Qt::Key_Backspace:
      // Taken so that nothing else acts on it.
      return true;
    default:
      return false;
  }
}

// The order decides what is copied: a selected script first, then blocks, then a model, and the
// bare selected id last. Each return ends the search, so only one host call is made.
void EditorHotkeys::_copy(const QString& selection) {
  if (!ui->has_model_ops()) return;
  const QString script = ui->selected_script_id();
  if (!script.isEmpty()) return ui->on_script_copy(script);
  const QStringList blocks = ui->selected_block_ids();
  if (!blocks.isEmpty()) return ui->copy_selection(blocks.first(), blocks);
  const QString model = ui->selected_entity_id();
  if (!model.isEmpty()) return ui->copy_model(model);
  ui->copy_selection(selection, {});
}

void EditorHotkeys::_cut(const QString& selection) {
  if (!ui->has_model_ops()) return;
  const QString script = ui->selected_script_id();
  if (!script.isEmpty()) return ui->on_script_cut(script);
  const QStringList blocks = ui->selected_block_ids();
  if (!blocks.isEmpty()) return ui->cut_selection(blocks.first(), blocks);
  const QString model = ui->selected_entity_id();
  if (!model.isEmpty()) return ui->cut_model(model);
  ui->cut_selection(selection, {});
}

void EditorHotkeys::_duplicate(const QString& selection) {
  if (!ui->has_model_ops()) return;
  const QString script = ui->selected_script_id();
  if (!script.isEmpty()) return ui->on_script_duplicate(script);
  QStringList mixed_models, mixed_blocks;
  ui->selected_mixed_targets(mixed_models, mixed_blocks);
  // Needs both kinds to be present and is tested before the single-kind branches, because each of
  // those passes on only models or only blocks.
  if (!mixed_models.isEmpty() && !mixed_blocks.isEmpty()) return ui->duplicate_mixed(mixed_models, mixed_blocks);
  const QStringList models = ui->selected_entity_ids();
  if (!models.isEmpty()) return ui->duplicate_models(models);
  const QStringList blocks = ui->selected_block_ids();
  if (!blocks.isEmpty()) return ui->duplicate_selection(blocks.first(), blocks);
  ui->duplicate_selection(selection, {});
}

void EditorHotkeys::_paste() {
  if (!ui->has_model_ops()) return;
  // The clipboards keep their content, so this order decides what comes out.
  if (ui->has_script_clipboard()) {
    // With a script selected, the paste goes to that script's parent, making the copy its sibling;
    // with none, the host gets an empty parent id.
    const QString script = ui->selected_script_id();
    return ui->on_script_paste(script.isEmpty() ? QString() : ui->script_parent_id(script));
  }
  if (ui->has_model_in_clipboard()) return ui->paste_model();
  if (ui->has_block_in_clipboard()) ui->on_block_paste();
}

void EditorHotkeys::_remove(const QString& selection) {
  if (!ui->has_model_ops()) return;
  // The explorer gets the first chance; when it reports a deletion, the model and block branches
  // must not run as well.
  if (ui->delete_from_explorer()) return;
  const QString model = ui->selected_entity_id();
  if (!model.isEmpty()) return ui->delete_model(model);
  ui->remove_selection(selection);
}

void EditorHotkeys::_quarter_turn(double deg_x, double deg_y) {
  if (!ui->has_model_ops()) return;
  const QStringList ids = ui->selection_ids(QString());
  // An empty list and a list holding one empty id both mean that there is nothing to turn.
  if (ids.isEmpty() || (ids.size() == 1 && ids.first().isEmpty())) return;
  ui->rotate_selection_by(ids, deg_x, deg_y, 0.0);
}
