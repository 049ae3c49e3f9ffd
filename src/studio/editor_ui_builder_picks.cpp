// Component picks: the next chosen object answers the pending pick.

#include "studio/editor_ui_builder.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"

using engine::print;

// Gives the next chosen object to whichever pick is pending, as marked by a non-empty
// _picking_..._for id. Weld is tried first, then parent, then primary, and one choice answers one
// pick; true tells the caller that the click was used up and is no ordinary selection. Weld and
// parent picks are passed to clipboard_ops when it exists, and the weld pick has a path of its own
// here for when it does not.
bool EditorUIBuilder::_handle_pick_target(const QString& picked_id) {
  if (!_picking_weld_for.isEmpty()) {
    _finish_weld_pick(picked_id);
    return true;
  }
  if (!_picking_parent_for.isEmpty()) {
    _finish_parent_pick(picked_id);
    return true;
  }
  if (!_picking_primary_for.isEmpty()) {
    _finish_primary_pick(picked_id);
    return true;
  }
  return false;
}

void EditorUIBuilder::_start_weld_pick(const QString& entity_id, const QString& field) {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) {
    d->start_weld_pick(entity_id, field);
    return;
  }
  // Without the clipboard commands the controller keeps the weld pick itself.
  _picking_parent_for.clear();
  // The other picks are dropped so that one is pending at a time; an old parent or primary pick
  // would otherwise take a later click.
  _picking_primary_for.clear();
  _picking_weld_for = entity_id;
  _picking_weld_field = field;
  print(QStringLiteral("👆 Click a block to set Weld %1 (Esc — cancel)").arg(field));
}

void EditorUIBuilder::_finish_weld_pick(const QString& picked_id) {
  if (auto* d = clipboard_ops.get()) {
    d->finish_weld_pick(picked_id);
    return;
  }
  if (_picking_weld_for.isEmpty()) return;
  GameMain* gm = _get_game_main();
  // An entity with no members has nothing to weld to. The pick stays pending after the warning, so
  // the next click can still answer it.
  if (gm && gm->_is_entity_id(picked_id) && gm->get_entity_member_ids(picked_id).isEmpty()) {
    print(QStringLiteral("⚠️ Weld: choose a block or a model that contains blocks"));
    return;
  }
  // Copied before the fields are cleared, as the update below still needs both. Clearing first
  // means the pick is over before the change is applied.
  const QString weld = _picking_weld_for, field = _picking_weld_field;
  _picking_weld_for.clear();
  _picking_weld_field.clear();
  // The undo step is opened before the change and closed by _finish_undo after it, whichever way
  // the change is made.
  _push_undo(QStringLiteral("weld"));
  // The panel applies the pick when it exists; the world model is written directly only without
  // one.
  if (PropertiesView* panel = properties_panel.get()) panel->apply_weld_pick(field, picked_id);
  else if (gm) gm->update_weld_property(weld, field, picked_id);
  _finish_undo();
}

void EditorUIBuilder::_finish_parent_pick(const QString& picked_id) {
  if (auto* d = clipboard_ops.get()) d->finish_parent_pick(picked_id);
  // The page shows the new parent (or the old one, unchanged) a frame later.
  if (engine::SceneTree* t = tree()) {
    t->call_deferred([this] { _refresh_properties_panel(); }, this);
  }
}
