// The facades: each forwards to one delegate and, while that delegate is
// missing, does nothing or gives the default beside its declaration.

#include "studio/editor_ui_builder.h"

#include "editor_model/editor_undo_manager.h"
#include "editor_model/undo_history.h"
#include "studio/edit/edits.h"
#include "studio/editor_menu.h"
#include "studio/layout.h"
#include "studio/viewport/connector.h"

#include <QPushButton>
#include <optional>

namespace {
// What a caller gets while no delegate makes its buttons.
QAbstractButton* plain_button(const QString& text) { return new QPushButton(text); }
}  // namespace

// Makes the menu delegate on the first call and keeps it; a later call reuses it but runs
// create_menus again. The result of _make_menu is used without a check, so it has to yield an
// object. The other menu facades do not make the delegate: until menu_manager is set they do
// nothing or give their default.
void EditorUIBuilder::_create_menus() {
  if (!menu_manager) menu_manager.set(_make_menu());
  menu_manager->create_menus();
}

// Never returns null: a plain button stands in both when there is no delegate and when the
// delegate itself gives null. The plain button shows only the text, since icon_name is dropped,
// and it has no parent, so the caller has to place it in a layout or give it one.
QAbstractButton* EditorUIBuilder::_create_tool_button(const QString& text, const QString& icon_name, bool toggle) {
  if (auto* d = menu_manager.get()) {
    if (QAbstractButton* b = d->create_tool_button(text, icon_name, toggle)) return b;
  }
  auto* b = plain_button(text);
  // A QPushButton is not checkable by default; without this a tool toggle made by the fallback
  // would never hold its pressed state.
  b->setCheckable(toggle);
  return b;
}

// Falls back in the same two cases as _create_tool_button, so callers may use the result without a
// null check.
QAbstractButton* EditorUIBuilder::_make_menu_button(const QString& label) {
  if (auto* d = menu_manager.get()) {
    if (QAbstractButton* b = d->make_menu_button(label)) return b;
  }
  return plain_button(label);
}

// Asks the tabs delegate, not the menu one; a null answer from it also ends in the plain button.
QAbstractButton* EditorUIBuilder::_make_tab_button(const QString& text) {
  if (auto* d = tabs_and_windows.get()) {
    if (QAbstractButton* b = d->make_tab_button(text)) return b;
  }
  return plain_button(text);
}

// ---------------------------------------------------------------- undo manager

void EditorUIBuilder::_setup_crash_guard() {
  // The undo manager is made here on demand. The facades below do not make it, so a push, backup
  // or undo asked for before this point has no effect.
  if (!undo_manager) undo_manager = _make_undo_manager();
  undo_manager->setup_crash_guard();
  // Read only after setup_crash_guard has run, so that the root keeps the guard as it stands after
  // the setup.
  _crash_guard = undo_manager->crash_guard();
}

// The label goes to the manager unchanged. Without a manager the push is dropped, not kept for
// later.
void EditorUIBuilder::_push_undo(const QString& label) {
  if (undo_manager) undo_manager->push_undo(label);
}

void EditorUIBuilder::_finish_undo() {
  if (undo_manager) undo_manager->finish_undo();
}

// False covers two cases the caller cannot tell apart: no manager is there, or the manager reports
// false.
bool EditorUIBuilder::_dump_world_backup(const QString& label) {
  return undo_manager ? undo_manager->dump_world_backup(label) : false;
}

// Without a manager the map is empty, so a caller has to be ready to find none of the keys it
// looks for.
QVariantMap EditorUIBuilder::_current_world_snapshot() {
  return undo_manager ? undo_manager->current_world_snapshot() : QVariantMap();
}

bool EditorUIBuilder::_undo_snapshot_now(const QString& kind, const QString& label) {
  return undo_manager ? undo_manager->undo_snapshot_now(kind, label) : false;
}

// Shared path of undo_last and redo_last, so the view-only refusal and the handling of the model's
// notice are the same in both directions. With back true the undo side is peeked and played, with
// back false the redo side.
void EditorUIBuilder::_play_step(bool back) {
  // Refusal is asked first, so it is asked even when no undo manager exists. Past this line
  // undo_manager is known to be set and is used without further checks.
  if (view_only.refuses() || !undo_manager) return;
  // A recorded step names what it changed as it plays (world_played): the
  // model's own notice of it is not told again as an untold change.
  std::optional<Edits::Below> below;
  // The peek must come before the step plays, because it looks at the step that is about to be
  // played. The guard is emplaced only when that step is a recorded edit; for other steps the
  // optional stays empty and the model's notice is handled as usual. Once emplaced, it lives until
  // the function returns and so covers the whole playback.
  if (edits && (back ? UndoHistory::peek_undo_edit() : UndoHistory::peek_redo_edit())) below.emplace(*edits);
  if (back) undo_manager->undo_last();
  else undo_manager->redo_last();
}

// The undo hotkey arrives here as well, so a rule added to _play_step holds for the keyboard too.
void EditorUIBuilder::undo_last() { _play_step(true); }

void EditorUIBuilder::redo_last() { _play_step(false); }

// The Connector argument is unnamed and ignored: the manager is called without it, so passing a
// different hub, or null, changes nothing here.
void EditorUIBuilder::_resync_after_restore(Connector*) {
  if (undo_manager) undo_manager->resync_after_restore();
}

void EditorUIBuilder::_backup_project_file() {
  if (undo_manager) undo_manager->backup_project_file();
}

// Zero is also the answer without a manager, so it does not prove that the project has no blocks.
int EditorUIBuilder::_project_blocks_for_guard() {
  return undo_manager ? undo_manager->project_blocks_for_guard() : 0;
}

// ---------------------------------------------------------------- layout

void EditorUIBuilder::_close_asset_box() {
  // Only the visibility changes through this call, and the layout does it; repeating the call asks
  // for the same hidden state again.
  if (layout) layout->set_asset_box_visible(false);
}

// ---------------------------------------------------------------- the rest, one line each

void EditorUIBuilder::_apply_tooltip_theme() {
  if (auto* d = menu_manager.get()) d->apply_tooltip_theme();
}

// The default is a null QIcon, which Qt buttons and actions accept and show as no picture; isNull
// tells it apart from a loaded one.
QIcon EditorUIBuilder::_load_icon(const QString& file_name) {
  if (auto* d = menu_manager.get()) return d->load_icon(file_name);
  return QIcon();
}

// Without the menu delegate the popup is left as it was, so a menu filled through this call can
// end up with no entries.
void EditorUIBuilder::_add_menu_item(QMenu* popup, const QString& icon_name, const QString& label, int id, int accel) {
  if (auto* d = menu_manager.get()) d->add_menu_item(popup, icon_name, label, id, accel);
}

void EditorUIBuilder::_style_popup_menu(QMenu* popup) {
  if (auto* d = menu_manager.get()) d->style_popup_menu(popup);
}

void EditorUIBuilder::_load_recent_projects() {
  if (auto* d = menu_manager.get()) d->load_recent_projects();
}

void EditorUIBuilder::_save_recent_projects() {
  if (auto* d = menu_manager.get()) d->save_recent_projects();
}

void EditorUIBuilder::_add_recent_project(const QString& path) {
  if (auto* d = menu_manager.get()) d->add_recent_project(path);
}

void EditorUIBuilder::_rebuild_recent_menu() {
  if (auto* d = menu_manager.get()) d->rebuild_recent_menu();
}

void EditorUIBuilder::_on_recent_project_pressed(int id) {
  if (auto* d = menu_manager.get()) d->on_recent_project_pressed(id);
}

// Both the login state and the name go into one call that updates the account button; nothing
// about the account is stored here.
void EditorUIBuilder::_on_studio_account_changed(bool logged, const QString& username) {
  if (auto* d = menu_manager.get()) d->update_account_button(logged, username);
}

// Unlike _create_menus this does not make its delegate: tabs_and_windows has to be set beforehand,
// or no tabs appear and no error is given.
void EditorUIBuilder::_create_tabs() {
  if (auto* d = tabs_and_windows.get()) d->create_tabs();
}

void EditorUIBuilder::_show_tab(const QString& tab_name) {
  if (auto* d = tabs_and_windows.get()) d->show_tab(tab_name);
}

void EditorUIBuilder::_open_script_tab() {
  if (auto* d = tabs_and_windows.get()) d->open_script_tab();
}

void EditorUIBuilder::_close_script_tab() {
  if (auto* d = tabs_and_windows.get()) d->close_script_tab();
}

void EditorUIBuilder::_create_console() {
  if (auto* d = tabs_and_windows.get()) d->create_console();
}

void EditorUIBuilder::_open_console() {
  if (auto* d = tabs_and_windows.get()) d->open_console();
}

// Text logged before the tabs delegate is set is lost, not queued. The selection commands log
// through here too.
void EditorUIBuilder::_console_log(const QString& text) {
  if (auto* d = tabs_and_windows.get()) d->console_log(text);
}

void EditorUIBuilder::_console_log_level(const QString& text, int level) {
  if (auto* d = tabs_and_windows.get()) d->console_log_level(text, level);
}

// The rename hotkey and other callers pass the same view-only check, which is made when the dialog
// is opened; _on_rename_confirmed forwards without asking again.
void EditorUIBuilder::_show_rename_dialog(const QString& block_id) {
  if (view_only.refuses()) return;
  if (auto* d = tabs_and_windows.get()) d->show_rename_dialog(block_id);
}

void EditorUIBuilder::_on_rename_confirmed() {
  if (auto* d = tabs_and_windows.get()) d->on_rename_confirmed();
}

// Scripts have their own dialog and their own confirm handler, with the same view-only check at
// the opening as for blocks.
void EditorUIBuilder::_show_script_rename_dialog(const QString& script_id) {
  if (view_only.refuses()) return;
  if (auto* d = tabs_and_windows.get()) d->show_script_rename_dialog(script_id);
}

void EditorUIBuilder::_on_script_rename_confirmed() {
  if (auto* d = tabs_and_windows.get()) d->on_script_rename_confirmed();
}

void EditorUIBuilder::_open_settings() {
  if (auto* d = tabs_and_windows.get()) d->open_settings();
}

void EditorUIBuilder::_ensure_fps_label() {
  if (auto* d = tabs_and_windows.get()) d->ensure_fps_label();
}

void EditorUIBuilder::_set_fps_counter_visible(bool enabled) {
  if (auto* d = tabs_and_windows.get()) d->set_fps_counter_visible(enabled);
}

void EditorUIBuilder::_update_fps_counter() {
  if (auto* d = tabs_and_windows.get()) d->update_fps_counter();
}

void EditorUIBuilder::_on_select_toggle() {
  if (auto* d = transform_bar.get()) d->on_select_toggle();
}

void EditorUIBuilder::_on_move_toggle() {
  if (auto* d = transform_bar.get()) d->on_move_toggle();
}

void EditorUIBuilder::_on_resize_toggle() {
  if (auto* d = transform_bar.get()) d->on_resize_toggle();
}

void EditorUIBuilder::_on_rotate_toggle() {
  if (auto* d = transform_bar.get()) d->on_rotate_toggle();
}

// Without the transform bar the answer is that no tool is active.
bool EditorUIBuilder::_is_tool_active() {
  if (auto* d = transform_bar.get()) return d->is_tool_active();
  return false;
}

void EditorUIBuilder::_on_grid_snap_toggled(bool value) {
  if (auto* d = transform_bar.get()) d->on_grid_snap_toggled(value);
}

void EditorUIBuilder::_on_snap_value_gui_input(QEvent* event) {
  if (auto* d = transform_bar.get()) d->on_snap_value_gui_input(event);
}

void EditorUIBuilder::_on_grid_snap_value_changed(const QString& new_text) {
  if (auto* d = transform_bar.get()) d->on_grid_snap_value_changed(new_text);
}

void EditorUIBuilder::_on_snap_field_submitted(const QString& text, QLineEdit* field) {
  if (auto* d = transform_bar.get()) d->on_snap_field_submitted(text, field);
}

// This default and the one in _parse_snap_value belong together: the text "50" here and the number
// 50.0 there. Change one and the other has to follow, or the field shows a step that differs from
// the one in use.
QString EditorUIBuilder::_get_snap_text() {
  if (auto* d = transform_bar.get()) return d->get_snap_text();
  return QStringLiteral("50");
}

// The fallback does not read the text at all: without the transform bar "12" gives 50.0, just as
// "50" or an empty string does.
double EditorUIBuilder::_parse_snap_value(const QString& text) {
  if (auto* d = transform_bar.get()) return d->parse_snap_value(text);
  return 50.0;
}

void EditorUIBuilder::_refresh_snap_field_for_units() {
  if (auto* d = transform_bar.get()) d->refresh_snap_field_for_units();
}

void EditorUIBuilder::_apply_grid_snap_to_connector() {
  if (auto* d = transform_bar.get()) d->apply_grid_snap_to_connector();
}

void EditorUIBuilder::_on_rot_snap_toggled(bool enabled) {
  if (auto* d = transform_bar.get()) d->on_rot_snap_toggled(enabled);
}

// The default is in degrees, as the name says: at 15.0 a quarter turn takes six steps, 90 / 15.
double EditorUIBuilder::_get_rot_snap_deg() {
  if (auto* d = transform_bar.get()) return d->get_rot_snap_deg();
  return 15.0;
}

void EditorUIBuilder::_on_rot_snap_gui_input(QEvent* event) {
  if (auto* d = transform_bar.get()) d->on_rot_snap_gui_input(event);
}

void EditorUIBuilder::_on_rot_snap_changed(const QString& text) {
  if (auto* d = transform_bar.get()) d->on_rot_snap_changed(text);
}

void EditorUIBuilder::_on_model_select_toggle(bool value) {
  if (auto* d = transform_bar.get()) d->on_model_select_toggle(value);
}

void EditorUIBuilder::_apply_select_mode_to_connector() {
  if (auto* d = transform_bar.get()) d->apply_select_mode_to_connector();
}

void EditorUIBuilder::_show_light_gizmo(const QString& entity_id, const QVariantMap& data) {
  if (auto* d = transform_bar.get()) d->show_light_gizmo(entity_id, data);
}

void EditorUIBuilder::_update_light_gizmo(const QString& entity_id, const QVariantMap& data) {
  if (auto* d = transform_bar.get()) d->update_light_gizmo(entity_id, data);
}

void EditorUIBuilder::_refresh_light_gizmo(const QString& entity_id) {
  if (auto* d = transform_bar.get()) d->refresh_light_gizmo(entity_id);
}

void EditorUIBuilder::_hide_light_gizmo() {
  if (auto* d = transform_bar.get()) d->hide_light_gizmo();
}

// Copying is let through in the view-only state, as are _copy_model and _copy_selection; the cut,
// paste, duplicate and remove calls ask view_only first.
void EditorUIBuilder::_on_block_copy(const QString& block_id) {
  if (auto* d = clipboard_ops.get()) d->on_block_copy(block_id);
}

void EditorUIBuilder::_on_block_cut(const QString& block_id) {
  // The check stands before the whole cut, so a refused cut does not reach the clipboard delegate
  // at all and leaves the earlier clipboard content in place.
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->on_block_cut(block_id);
}

// The block paste hotkey calls this method as well, so the check below covers the keyboard and
// needs no copy in the hotkey code.
void EditorUIBuilder::_on_block_paste() {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->on_block_paste();
}

// The fallback is the world origin, with all three components zero; it is a real position, so a
// caller cannot read it as a failure.
engine::vec3 EditorUIBuilder::_paste_target() {
  if (auto* d = clipboard_ops.get()) return d->paste_target();
  return engine::vec3(0.0f);
}

void EditorUIBuilder::_on_block_duplicate(const QString& block_id, bool at_original) {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->on_block_duplicate(block_id, at_original);
}

void EditorUIBuilder::_on_block_remove(const QString& block_id) {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->on_block_remove(block_id);
}

// Bound to the group hotkey too; _on_group_to_folder and _on_ungroup_pressed are bound in the same
// way, each with its own check.
void EditorUIBuilder::_on_group_pressed() {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->on_group_pressed();
}

void EditorUIBuilder::_on_group_menu_pressed(int id) {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->on_group_menu_pressed(id);
}

void EditorUIBuilder::_on_group_to_folder() {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->on_group_to_folder();
}

void EditorUIBuilder::_on_ungroup_pressed() {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->on_ungroup_pressed();
}

void EditorUIBuilder::_copy_model(const QString& entity_id) {
  if (auto* d = clipboard_ops.get()) d->copy_model(entity_id);
}

void EditorUIBuilder::_paste_model() {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->paste_model();
}

void EditorUIBuilder::_cut_model(const QString& entity_id) {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->cut_model(entity_id);
}

void EditorUIBuilder::_delete_model(const QString& entity_id) {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->delete_model(entity_id);
}

// Blocks and models are asked about separately: false here says nothing about a copied block,
// which _has_block_in_clipboard answers.
bool EditorUIBuilder::_has_model_in_clipboard() {
  if (auto* d = clipboard_ops.get()) return d->has_model_in_clipboard();
  return false;
}

bool EditorUIBuilder::_has_block_in_clipboard() {
  if (auto* d = clipboard_ops.get()) return d->has_block_in_clipboard();
  return false;
}

QString EditorUIBuilder::_selected_entity_id() {
  if (auto* d = clipboard_ops.get()) return d->selected_entity_id();
  return QString();
}

// Without the delegate the selection is taken to be the primary block alone: "b7" gives a list of
// just "b7". An empty primary_id still gives a list of one empty string, so testing the list for
// emptiness does not catch it.
QStringList EditorUIBuilder::_selection_ids(const QString& primary_id) {
  if (auto* d = clipboard_ops.get()) return d->selection_ids(primary_id);
  return QStringList{primary_id};
}

void EditorUIBuilder::_copy_selection(const QString& primary_id) {
  if (auto* d = clipboard_ops.get()) d->copy_selection(primary_id);
}

void EditorUIBuilder::_cut_selection(const QString& primary_id) {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->cut_selection(primary_id);
}

void EditorUIBuilder::_duplicate_selection(const QString& primary_id) {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->duplicate_selection(primary_id);
}

// The ids are ignored in the fallback: every duplicate moves by one unit on the first and third
// axes, so a block at (4, 2, 6) goes to (5, 2, 7) and does not lie exactly on its original.
engine::vec3 EditorUIBuilder::_duplicate_offset(const QStringList& ids) {
  if (auto* d = clipboard_ops.get()) return d->duplicate_offset(ids);
  return engine::vec3(1.0f, 0.0f, 1.0f);
}

void EditorUIBuilder::_remove_selection(const QString& primary_id) {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->remove_selection(primary_id);
}

void EditorUIBuilder::_start_parent_pick(const QString& target_id) {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->start_parent_pick(target_id);
}

// The view-only check is made when the pick starts; _finish_primary_pick forwards the picked id
// without asking again.
void EditorUIBuilder::_start_primary_pick(const QString& entity_id) {
  if (view_only.refuses()) return;
  if (auto* d = clipboard_ops.get()) d->start_primary_pick(entity_id);
}

void EditorUIBuilder::_finish_primary_pick(const QString& picked_id) {
  if (auto* d = clipboard_ops.get()) d->finish_primary_pick(picked_id);
}

// No view-only check here: a pick already under way can still be dropped after the session has
// become view-only.
void EditorUIBuilder::_cancel_picks() {
  if (auto* d = clipboard_ops.get()) d->cancel_picks();
}

bool EditorUIBuilder::_is_over_viewport() {
  if (auto* d = viewport_interaction.get()) return d->is_over_viewport();
  return false;
}

bool EditorUIBuilder::_node_has_block_id(engine::Node* node) {
  if (auto* d = viewport_interaction.get()) return d->node_has_block_id(node);
  return false;
}

// Null means either that there is no delegate or that the delegate gives no block, so callers have
// to test the result before using the node.
engine::Node* EditorUIBuilder::_find_block_in_parent_chain(engine::Node* node) {
  if (auto* d = viewport_interaction.get()) return d->find_block_in_parent_chain(node);
  return nullptr;
}

QString EditorUIBuilder::_block_id_from_node(engine::Node* node) {
  if (auto* d = viewport_interaction.get()) return d->block_id_from_node(node);
  return QString();
}

void EditorUIBuilder::_handle_viewport_press(QMouseEvent* event) {
  if (auto* d = viewport_interaction.get()) d->handle_viewport_press(event);
}

void EditorUIBuilder::_handle_viewport_release(QMouseEvent* event) {
  if (auto* d = viewport_interaction.get()) d->handle_viewport_release(event);
}

void EditorUIBuilder::_focus_explorer_on_block(engine::Node* collider) {
  if (auto* d = viewport_interaction.get()) d->focus_explorer_on_block(collider);
}

// An empty map is what a caller gets without the delegate, so it should test for the keys it needs
// before reading a hit from it.
QVariantMap EditorUIBuilder::_viewport_ray_hit(const QPointF& window_pos) {
  if (auto* d = viewport_interaction.get()) return d->viewport_ray_hit(window_pos);
  return QVariantMap();
}

// The fallback returns the point unchanged, and _window_from_viewport does the same. Keep the two
// defaults in step: (120, 80) sent through both comes back as (120, 80).
QPointF EditorUIBuilder::_viewport_mouse_pos(const QPointF& window_pos) {
  if (auto* d = viewport_interaction.get()) return d->viewport_mouse_pos(window_pos);
  return window_pos;
}

QPointF EditorUIBuilder::_window_from_viewport(const QPointF& viewport_pos) {
  if (auto* d = viewport_interaction.get()) return d->window_from_viewport(viewport_pos);
  return viewport_pos;
}

void EditorUIBuilder::_toggle_block_in_multi(engine::Node* collider) {
  if (auto* d = viewport_interaction.get()) d->toggle_block_in_multi(collider);
}

void EditorUIBuilder::_toggle_select_block(engine::Node* collider) {
  if (auto* d = viewport_interaction.get()) d->toggle_select_block(collider);
}

void EditorUIBuilder::_begin_marquee(const QPointF& window_pos) {
  if (auto* d = viewport_interaction.get()) d->begin_marquee(window_pos);
}

void EditorUIBuilder::_update_marquee(QMouseEvent* event) {
  if (auto* d = viewport_interaction.get()) d->update_marquee(event);
}

bool EditorUIBuilder::_is_marquee_active() {
  if (auto* d = viewport_interaction.get()) return d->is_marquee_active();
  return false;
}

void EditorUIBuilder::_finish_marquee() {
  if (auto* d = viewport_interaction.get()) d->finish_marquee();
}

void EditorUIBuilder::_start_potential_drag(engine::Node* collider, const engine::vec3& hit_pos, const QPointF& window_pos) {
  if (auto* d = viewport_interaction.get()) d->start_potential_drag(collider, hit_pos, window_pos);
}

void EditorUIBuilder::_update_drag(QMouseEvent* event) {
  if (auto* d = viewport_interaction.get()) d->update_drag(event);
}

void EditorUIBuilder::_end_drag() {
  if (auto* d = viewport_interaction.get()) d->end_drag();
}

void EditorUIBuilder::_sync_dragged_positions() {
  if (auto* d = viewport_interaction.get()) d->sync_dragged_positions();
}

// An empty list excludes nothing, which is the right default while no delegate can be dragging
// blocks.
QVariantList EditorUIBuilder::_drag_excluded_rids() {
  if (auto* d = viewport_interaction.get()) return d->drag_excluded_rids();
  return QVariantList();
}

void EditorUIBuilder::_show_viewport_context_menu(QMouseEvent* event) {
  if (auto* d = viewport_interaction.get()) d->show_viewport_context_menu(event);
}

void EditorUIBuilder::_on_viewport_menu_pressed(int id) {
  if (auto* d = viewport_interaction.get()) d->on_viewport_menu_pressed(id);
}

void EditorUIBuilder::_on_editor_focus_exited() {
  // Once the window has lost the focus, the release of a key still held goes elsewhere. Clearing
  // the held keys here keeps such a key from counting as pressed when the focus returns.
  if (auto* d = hotkeys.get()) d->clear_held();
}

// Only the panel is closed; the curve_maker delegate stays set, and a call while it is missing
// does nothing.
void EditorUIBuilder::_close_curve_maker() {
  if (auto* d = curve_maker.get()) d->close_panel();
}

// The hotkeys and the input router both reach the camera lock through this method without passing
// a value, so the 0.45 is the same for both and is changed in this one place.
void EditorUIBuilder::_lock_camera_wasd() {
  if (auto* d = camera_controller.get()) d->lock_wasd(0.45);
}
