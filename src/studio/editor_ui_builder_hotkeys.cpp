// The editor hotkeys: the root's commands and views they are handed.

#include "studio/editor_ui_builder.h"

#include "studio/edit/editor_model_ops.h"
#include "studio/editor_hotkeys.h"
#include "studio/studio_hotkeys_host.h"
#include "studio/viewport/connector.h"

// Hands the hotkey host a set of callbacks into the root, so it needs no direct access to the
// root's members. The callbacks capture this, so the host must not outlive the root.
void EditorUIBuilder::_install_hotkeys() {
  // A second call keeps the existing host and its state of held keys.
  if (hotkeys) return;
  StudioHotkeysHost::Services s;
  s.cancel_picks = [this] { _cancel_picks(); };
  s.lock_camera_wasd = [this] { _lock_camera_wasd(); };
  s.undo_last = [this] { undo_last(); };
  s.redo_last = [this] { redo_last(); };
  s.script_copy = [this](const QString& id) { _on_script_copy(id); };
  s.script_cut = [this](const QString& id) { _on_script_cut(id); };
  s.script_duplicate = [this](const QString& id) { _on_script_duplicate(id); };
  s.script_paste = [this](const QString& parent_id) { _on_script_paste(parent_id); };
  s.block_paste = [this] { _on_block_paste(); };
  s.group_to_folder = [this] { _on_group_to_folder(); };
  s.group = [this] { _on_group_pressed(); };
  s.ungroup = [this] { _on_ungroup_pressed(); };
  s.focus_camera_on_selection = [this] { _focus_camera_on_selection(); };
  s.rename = [this](const QString& id) { _show_rename_dialog(id); };
  s.delete_from_explorer = [this] { return _delete_from_explorer(); };
  s.rotate_selection_by = [this](const QStringList& ids, double x, double y, double z) {
    _rotate_selection_by(ids, x, y, z);
  };
  // Hub, explorer, world and ops are looked up on each call, not captured now, so a tree rebuilt
  // later is found by the hotkeys.
  s.hub = [this] { return _ensure_connector(); };
  s.explorer = [this] { return my_explorer.get(); };
  // The root's own game main goes first; the hub's is the fallback, and null is a possible answer.
  s.world = [this]() -> GameMain* {
    if (GameMain* gm = _get_game_main()) return gm;
    Connector* hub = _ensure_connector();
    return hub ? hub->get_game_main() : nullptr;
  };
  // Gives null when model_ops is empty or holds another type.
  s.ops = [this] { return dynamic_cast<EditorModelOps*>(model_ops.data()); };
  hotkeys.set(StudioHotkeysHost::make(std::move(s), this));
  set_process_input(true);
}
