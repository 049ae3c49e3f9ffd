#pragma once

// The Studio scene's root: builds the whole editor in code when it enters the
// tree and is from then on the centre through which every Studio part reaches
// the others. Most operations are one-line facades over a delegate object
// held in a field; while that object is missing the facade does nothing and
// gives the default noted beside it. The operations it carries out itself are
// grouped by concern in the editor_ui_builder_*.cpp files.

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/math/math.h"
#include "studio/add_menu_ids.h"
#include "studio/edit/clipboard_delegate.h"
#include "studio/curve_maker_delegate.h"
#include "studio/delegate_ref.h"
#include "studio/hotkeys_delegate.h"
#include "studio/menu_delegate.h"
#include "studio/view_only_guard.h"
#include "studio/panels/properties_view.h"
#include "studio/studio_toast.h"
#include "studio/script_editor_view.h"
#include "studio/tabs_delegate.h"
#include "studio/unsaved_changes.h"
#include "studio/viewport/transform_bar_delegate.h"
#include "studio/viewport/camera_controller_delegate.h"
#include "studio/viewport/explorer_view.h"
#include "studio/viewport/viewport_interaction_delegate.h"
#include "zollua/zol_value.h"

#include <QIcon>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <memory>
#include <optional>

class AccessoryPublishing;
class Actions;
class Connector;
class DiscordPresence;
class DayCycle;
class EditorUndoManager;
class EditorMenu;
class Edits;
class GameMain;
class Layout;
class InputRouter;
class NetworkManager;
class PlayLauncher;
class ProjectController;
class ProjectManager;
class QAbstractButton;
class QEvent;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QWidget;
class SelectionKeys;
class SettingsWindow;
struct EditChange;
struct WorldEditIds;

namespace engine {
class Camera3D;
class InputFilter;
class Viewport3D;
class World3D;
}  // namespace engine

class EditorUIBuilder : public engine::Node {
  Q_OBJECT
public:
  // --- constants
  static constexpr auto ADD_SHAPES = add_menu_ids::SHAPES;
  static constexpr int AE_BASE = add_menu_ids::AE_BASE;
  static constexpr int AE_SCRIPT = add_menu_ids::AE_SCRIPT;
  static constexpr int AE_MODEL = add_menu_ids::AE_MODEL;
  // The component kinds take their own menu ids (world/component_kinds.h).
  static constexpr int AE_UNION = 220;
  static constexpr int AE_NEGATE = 221;
  static constexpr int AE_SEPARATE = 222;
  // The 3D view's context-menu ids.
  static constexpr int VCTX_COPY = 1;
  static constexpr int VCTX_PASTE = 2;
  static constexpr int VCTX_CUT = 3;
  static constexpr int VCTX_CP = 4;
  static constexpr int VCTX_RENAME = 5;
  static constexpr int VCTX_REMOVE = 6;
  static constexpr int VCTX_GROUP = 8;
  static constexpr int VCTX_ADD_MENU = 999;
  static constexpr int VCTX_ADD_BASE = 100;
  static constexpr int VCTX_SCRIPT = 200;
  static constexpr int VCTX_MODEL = 201;

  // The world scene loaded into the 3D view; its root is the hub.
  static constexpr const char* WORLD_SCENE = "scenes/studio_world";
  static constexpr double SCREENSHOT_DELAY = 1.5;
  static constexpr double TOAST_WIDTH = 560.0;

  EditorUIBuilder();
  ~EditorUIBuilder() override;

  // --- delegates and panels (each empty until made)
  QPointer<ProjectManager> project_manager;
  QPointer<Layout> layout;
  DelegateRef<TabsDelegate> tabs_and_windows;
  DelegateRef<MenuDelegate> menu_manager;
  QPointer<Actions> actions;
  QPointer<QWidget> viewport_container;
  QPointer<engine::World3D> viewport_ref;
  QPointer<engine::Camera3D> camera_ref;
  DelegateRef<CameraControllerDelegate> camera_controller;
  QPointer<engine::Node> world_instance;
  QPointer<Connector> connector_ref;
  QPointer<DayCycle> day_cycle;
  DelegateRef<ExplorerView> my_explorer;
  DelegateRef<PropertiesView> properties_panel;
  DelegateRef<ScriptEditorView> script_editor;
  QPointer<engine::Node> _crash_guard;
  QPointer<EditorUndoManager> undo_manager;
  // The one door for edits; the hub shares its selection.
  std::unique_ptr<Edits> edits;
  DelegateRef<TransformBarDelegate> transform_bar;
  DelegateRef<ClipboardDelegate> clipboard_ops;
  DelegateRef<ViewportInteractionDelegate> viewport_interaction;
  QPointer<QObject> model_ops;
  DelegateRef<HotkeysDelegate> hotkeys;
  QPointer<engine::Node> studio_ui;
  QPointer<engine::Node> team_create;
  QPointer<QWidget> asset_box;
  DelegateRef<CurveMakerDelegate> curve_maker;

  // --- state
  bool grid_snap_enabled = true;
  bool rot_snap_enabled = true;
  QPointer<QLineEdit> rot_snap_value;
  bool select_whole_model = true;
  bool team_view_only = false;
  QString _picking_parent_for;
  QString _picking_primary_for;
  QString _picking_weld_for;
  QString _picking_weld_field;
  // "view" or "script": the current tab of the tabs object.
  QString _active_tab() const;

  // Held keys of the window, handed in by the program (null in bare trees).
  void set_input_filter(engine::InputFilter* filter);
  // The process-wide crash guard, when the start scene installed one.
  void set_crash_guard(engine::Node* guard) { _shared_crash_guard = guard; }
  // The process-wide game-network transport (co-editing sessions use it).
  void set_network(NetworkManager* network);
  NetworkManager* network() const;

  // ============================================================ facades
  // menu object
  void _create_menus();
  // The File, Edit and Test/Debug commands behind the menu bar's popups.
  void _create_actions();
  // The menu bar and ribbon, over what they are handed of the root.
  EditorMenu* _make_menu();
  void _apply_tooltip_theme();
  QIcon _load_icon(const QString& file_name);  // no icon
  void _add_menu_item(QMenu* popup, const QString& icon_name, const QString& label, int id, int accel = 0);
  QAbstractButton* _create_tool_button(const QString& text, const QString& icon_name, bool toggle = false);  // plain
  QAbstractButton* _make_menu_button(const QString& label);  // plain
  void _style_popup_menu(QMenu* popup);
  void _load_recent_projects();
  void _save_recent_projects();
  void _add_recent_project(const QString& path);
  void _rebuild_recent_menu();
  void _on_recent_project_pressed(int id);
  void _on_studio_account_changed(bool logged, const QString& username);

  // tabs and windows
  // The tabs-and-windows object over the frame (before the tab bar and the console).
  void _create_tabs_and_windows();
  void _create_tabs();
  QAbstractButton* _make_tab_button(const QString& text);  // plain
  void _show_tab(const QString& tab_name);
  void _open_script_tab();
  void _close_script_tab();
  void _create_console();
  void _open_console();
  void _console_log(const QString& text);
  void _console_log_level(const QString& text, int level = ConsoleLevel::INFO);
  void _show_rename_dialog(const QString& block_id);
  void _on_rename_confirmed();
  void _show_script_rename_dialog(const QString& script_id);
  void _on_script_rename_confirmed();
  void _open_settings();
  void _ensure_fps_label();
  void _set_fps_counter_visible(bool enabled);
  void _update_fps_counter();

  // transform bar
  void _on_select_toggle();
  void _on_move_toggle();
  void _on_resize_toggle();
  void _on_rotate_toggle();
  bool _is_tool_active();  // false
  void _on_grid_snap_toggled(bool value);
  void _on_snap_value_gui_input(QEvent* event);
  void _on_grid_snap_value_changed(const QString& new_text);
  void _on_snap_field_submitted(const QString& text, QLineEdit* field);
  QString _get_snap_text();                    // "50"
  double _parse_snap_value(const QString& text);  // 50.0
  void _refresh_snap_field_for_units();
  void _apply_grid_snap_to_connector();
  void _on_rot_snap_toggled(bool enabled);
  double _get_rot_snap_deg();  // 15.0
  void _on_rot_snap_gui_input(QEvent* event);
  void _on_rot_snap_changed(const QString& text);
  void _on_model_select_toggle(bool value);
  void _apply_select_mode_to_connector();
  void _show_light_gizmo(const QString& entity_id, const QVariantMap& data);
  void _update_light_gizmo(const QString& entity_id, const QVariantMap& data);
  void _refresh_light_gizmo(const QString& entity_id);
  void _hide_light_gizmo();

  // undo manager
  void _setup_crash_guard();  // makes a manager first when missing
  void _push_undo(const QString& label = QString());
  void _finish_undo();
  bool _dump_world_backup(const QString& label);  // false
  QVariantMap _current_world_snapshot();           // {}
  bool _undo_snapshot_now(const QString& kind, const QString& label);  // false
  void undo_last();
  void redo_last();
  // An undo (back) or redo, with the door told once of what it plays.
  void _play_step(bool back);
  void _resync_after_restore(Connector* conn);
  void _backup_project_file();
  int _project_blocks_for_guard();  // 0

  // clipboard and picks
  void _on_block_copy(const QString& block_id);
  void _on_block_cut(const QString& block_id);
  void _on_block_paste();
  engine::vec3 _paste_target();  // (0, 0, 0)
  void _on_block_duplicate(const QString& block_id, bool at_original);
  void _on_block_remove(const QString& block_id);
  void _on_group_pressed();
  void _on_group_menu_pressed(int id);
  void _on_group_to_folder();
  void _on_ungroup_pressed();
  void _copy_model(const QString& entity_id);
  void _paste_model();
  void _cut_model(const QString& entity_id);
  void _delete_model(const QString& entity_id);
  bool _has_model_in_clipboard();  // false
  bool _has_block_in_clipboard();  // false
  QString _selected_entity_id();   // ""
  QStringList _selection_ids(const QString& primary_id);  // [primary_id]
  void _copy_selection(const QString& primary_id);
  void _cut_selection(const QString& primary_id);
  void _duplicate_selection(const QString& primary_id);
  engine::vec3 _duplicate_offset(const QStringList& ids);  // (1, 0, 1)
  void _remove_selection(const QString& primary_id);
  void _start_parent_pick(const QString& target_id);
  void _start_primary_pick(const QString& entity_id);
  void _start_weld_pick(const QString& entity_id, const QString& field);
  void _finish_weld_pick(const QString& picked_id);
  void _finish_primary_pick(const QString& picked_id);
  void _finish_parent_pick(const QString& picked_id);
  void _cancel_picks();

  // viewport interaction
  bool _is_over_viewport();  // false
  bool _node_has_block_id(engine::Node* node);  // false
  engine::Node* _find_block_in_parent_chain(engine::Node* node);  // none
  QString _block_id_from_node(engine::Node* node);  // ""
  void _handle_viewport_press(QMouseEvent* event);
  void _handle_viewport_release(QMouseEvent* event);
  void _focus_explorer_on_block(engine::Node* collider);
  QVariantMap _viewport_ray_hit(const QPointF& window_pos);  // {}
  QPointF _viewport_mouse_pos(const QPointF& window_pos);    // unchanged
  QPointF _window_from_viewport(const QPointF& viewport_pos);  // unchanged
  void _toggle_block_in_multi(engine::Node* collider);
  void _toggle_select_block(engine::Node* collider);
  void _begin_marquee(const QPointF& window_pos);
  void _update_marquee(QMouseEvent* event);
  bool _is_marquee_active();  // false
  void _finish_marquee();
  void _start_potential_drag(engine::Node* collider, const engine::vec3& hit_pos, const QPointF& window_pos);
  void _update_drag(QMouseEvent* event);
  void _end_drag();
  void _sync_dragged_positions();
  QVariantList _drag_excluded_rids();  // []
  void _show_viewport_context_menu(QMouseEvent* event);
  void _on_viewport_menu_pressed(int id);

  // hotkeys, layout, curve maker, camera controller
  void _on_editor_focus_exited();
  void _close_asset_box();
  void _close_curve_maker();
  void _lock_camera_wasd();

  // ============================================================ own operations
  // world loading and the hub (editor_ui_builder_world.cpp)
  Connector* _ensure_connector();
  GameMain* _get_game_main();
  Connector* _find_connector();
  // The world scene's hub: it shares the door; its day cycle starts.
  void _use_hub(Connector* hub);
  // The delegates, each made once with what it is handed of the root.
  void _install_transform_bar();
  void _install_viewport_interaction();
  void _install_commands();
  void _install_hotkeys();
  void _mount_studio_ui();
  void _mount_team_create();
  void update_explorer(const ExplorerView::BlockList& blocks);
  void _register_zvproj_assoc();
  // The first command-line argument naming a project file is opened.
  void _load_project_from_args();

  // blocks (editor_ui_builder_blocks.cpp)
  void _add_block(const QString& shape_name, const QString& parent_id = QString());
  void _on_add_cube_pressed();
  void _on_add_shape_selected(int id);
  void _on_block_add_from_explorer(const QString& shape_name, const QString& parent_id = QString());

  // properties page (editor_ui_builder_properties.cpp)
  void _refresh_properties_for_selection();

  // settings hooks (editor_ui_builder_settings_hooks.cpp)
  void apply_ui_theme();
  void _apply_ui_scale_to_ui();
  void _apply_shadows_enabled(bool enabled);
  void _set_day_cycle_enabled(bool enabled);
  void _set_day_length(double seconds);
  void _setup_day_cycle();
  // Hands the settings window what its changes do to this Studio.
  void _give_settings_effects(SettingsWindow& window);

  // toast (editor_ui_builder.cpp; the panel is StudioToast)
  void _show_toast(const QString& message, bool ok = true);
  StudioToast* toast() const { return _toast.data(); }

  // play (editor_ui_builder_play.cpp)
  void play_game();
  // The Client for Play: the built one beside the Studio, else the installed names; "" when none.
  QString _find_client_binary();
  void _restore_pending_world();
  engine::Task<> _refresh_explorer_after_restore_later();
  void _refresh_explorer_after_restore();

  // project file (editor_ui_builder_project.cpp)
  void save_project_from_menu();
  void _on_project_loaded(const QVariantMap& data);
  void _on_project_saved(const QVariantMap& data);
  void _update_window_title_from_project();
  // Once per window: offers a crash backup newer than the project file.
  void _check_recovery_backup();
  void _restore_recovery(const QVariantMap& data);
  engine::Task<> _refresh_entities_later(bool edited_before = false);
  // Two frames after start-up: the world the Studio opened with is the unchanged one.
  engine::Task<> _settle_start_world();
  // The project file's flows (save, load, recovery, leaving), made with the root.
  ProjectController* project_controller() const;

  // publishing and account menus (editor_ui_builder_publishing.cpp)
  QVariantMap collect_project_data();
  // After the next drawn frame: the 3D view as PNG at path, its longer side at most 1000 px.
  engine::Task<> capture_studio_cover(QString path);
  bool is_team_guest();
  void set_team_view_only(bool value);
  // Refuses, and says so once, while a co-editing guest may only look: every
  // command that would change the world asks it first.
  ViewOnlyGuard view_only;
  void _on_cosmetics_menu_about_to_popup(QMenu* popup);
  void _on_cosmetics_menu_pressed(int id);
  void show_publish_accessory_dialog();
  void _on_publish_accessory_confirmed();
  // The mannequin switch and the accessory form, made on first use.
  AccessoryPublishing* _accessory_publishing();
  void _on_studio_menu_pressed(int id);
  void open_studio();
  void _on_team_menu_pressed(int id);

  // explorer wiring and object commands (editor_ui_builder_explorer*.cpp)
  // The search field, the tree and the properties panel, one frame later.
  engine::Task<> _create_explorer();
  void _on_chunked_refresh_done(const QString& focus_id, GameMain* gm);
  void _refresh_properties_panel();
  void _on_entity_remove(const QString& entity_id);
  void _on_script_delete(const QString& script_id);
  void _on_object_save_json(const QString& object_id);
  void _on_entity_export_zvmodel(const QString& entity_id);
  // The window the save questions sit over: the Studio's, else the main window.
  QWidget* _dialog_window() const;
  // The last selected entity that is not a component: a new component's parent.
  QString _last_selected_entity_id;
  void _refresh_after_world_change(const QString& focus_id = QString(), bool chunked = false);
  // An undo or redo played: the door tells its listeners what it changed.
  void _on_world_played(const WorldEditIds& played);
  // The explorer follows what the door announces, row by row where it can.
  void _explorer_follow_edit(const EditChange& change);
  void _refresh_entities_in_explorer();
  void _refresh_scripts_in_explorer();
  void _update_explorer_blocks();
  void _on_block_selected(const QString& block_id);
  // Opens the script in the script editor and shows the Script tab.
  void _on_script_selected(const QString& script_id);
  void _on_entity_selected(const QString& entity_id);
  // Selects the entity and shows its page; never ends a pick.
  void _select_entity(const QString& entity_id);
  void _on_multi_selected(const QStringList& raw_ids);
  void _on_lighting_selected();
  // Drops in the explorer: one undo step "reparent".
  void _on_reparent(const QStringList& ids, const QString& parent_id);
  void _on_block_rename_inline(const QString& block_id, const QString& new_name);
  void _on_script_rename_inline(const QString& script_id, const QString& new_name);
  QString _selected_target_for_light();
  QStringList _selected_group_block_ids();
  void _on_entity_rename_inline(const QString& entity_id, const QString& new_name);
  void _on_entity_add(const QString& entity_type);
  void _on_component_add(const QString& entity_type, const QString& parent_id);
  void _on_entity_duplicate(const QString& entity_id);
  void _on_entity_ungroup(const QString& entity_id);
  void _on_script_new(const QString& parent_id);
  void _on_script_copy(const QString& script_id);
  void _on_script_cut(const QString& script_id);
  void _on_script_paste(const QString& parent_id);
  void _on_script_duplicate(const QString& script_id);
  // Deletes the tree's selected rows in one undo step; false when none was selected.
  bool _delete_from_explorer();
  void _on_add_element_selected(int id);
  void _sculpt_union();
  void _sculpt_negate();
  void _sculpt_separate();
  void _open_asset_box();
  void _open_curve_maker();
  CurveMakerDelegate* _ensure_curve_maker();
  ZolValue _get_block_for_script(const QString& parent_id);
  ZolValue _get_selected_block_target();

  // input routing (editor_ui_builder_input.cpp)
  void _rotate_selection_by(const QStringList& ids, double deg_x, double deg_y, double deg_z);
  void _focus_camera_on_selection();
  // A multi-line editor, or a single-line field outside a spin box.
  bool _is_text_input_focused();
  // The routing itself (keys, clicks, the right-drag test), made with the root.
  InputRouter* input_router() const;

  // component picks (editor_ui_builder_picks.cpp)
  // True when a pick was pending and took the id.
  bool _handle_pick_target(const QString& picked_id);

  // screenshot and window (editor_ui_builder.cpp, editor_ui_builder_screenshot.cpp)
  void _take_screenshot(const QString& path);
  void _on_window_focus_lost();

  // unsaved work (editor_ui_builder_leave.cpp)
  // Edits since the last load or save of the world.
  UnsavedChanges unsaved;
  void _watch_world_changes();
  // Every change the edits door tells: unsaved work and its crash backup.
  void _on_world_edit();

  // Whether start-up ran (the scene stood directly in the main window).
  bool is_built() const { return _built; }

  void ready() override;
  void process(double delta) override;
  void input(engine::InputEvent& event) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<NetworkManager> _network;
  void _start_up();
  void _create_3d_viewport();
  void _load_world(engine::World3D* viewport, engine::Camera3D* camera);
  void _create_default_world(engine::World3D* viewport);
  EditorUndoManager* _make_undo_manager();
  // A line for the person: the output console, or standard output before it exists.
  void _studio_log(const QString& text, int level = ConsoleLevel::INFO);
  DiscordPresence* _presence() const;
  void _set_window_title(const QString& title);
  void _schedule_screenshot();
  void _make_project_controller();
  void _make_input_router();
  void _make_play_launcher();
  SelectionKeys _selection_keys();

  QPointer<StudioToast> _toast;
  QPointer<engine::InputFilter> _input_filter;
  QPointer<engine::Node> _shared_crash_guard;
  QPointer<QWidget> _window;
  std::unique_ptr<ProjectController> _project;
  std::unique_ptr<InputRouter> _input_router;
  std::unique_ptr<PlayLauncher> _play;
  QPointer<GameMain> _watched_world;
  QPointer<AccessoryPublishing> _accessory;
  bool _built = false;
  // A chunked explorer rebuild running, and the latest one asked meanwhile.
  bool _chunked_refresh_running = false;
  std::optional<QString> _chunked_refresh_queued;
  // An entity whose explorer row is picked once the running rebuild ends.
  QString _row_after_refresh;
};
