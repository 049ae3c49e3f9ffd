// Start-up, per-frame work, the toast and the window's focus and close.

#include "studio/editor_ui_builder.h"

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "studio/edit/edits.h"
#include "engine/core/console.h"
#include "engine/input/input_filter.h"
#include "engine/platform/os.h"
#include "engine/ui/windows.h"
#include "shell/crash_guard.h"
#include "shell/discord_presence.h"
#include "studio/actions.h"
#include "studio/editor_menu.h"
#include "studio/menu_bar_button.h"
#include "studio/online/studio_site.h"
#include "studio/panels/asset_box.h"
#include "studio/input_router.h"
#include "studio/play_launcher.h"
#include "studio/project_controller.h"
#include "shell/settings.h"
#include "studio/layout.h"
#include "studio/studio_toast.h"
#include "studio/settings_window.h"
#include "studio/tabs_and_windows.h"
#include "studio/viewport/connector.h"
#include "world/asset_loader.h"

#include <QEvent>
#include <QWidget>

using engine::print;

namespace {

// What the tabs, the console and the small windows work on.
EditorTabsAndWindows::Host tabs_host(EditorUIBuilder* b) {
  EditorTabsAndWindows::Host h;
  h.layout = [b] { return b->layout.data(); };
  h.explorer = [b] { return b->my_explorer.get(); };
  h.script_editor = [b] { return b->script_editor.get(); };
  h.world = [b] { return b->_get_game_main(); };
  h.rename_block = [b](const QString& id, const QString& name) {
    if (Connector* hub = b->_ensure_connector()) hub->rename_block(id, name);
  };
  h.refresh_scripts = [b] { b->_refresh_scripts_in_explorer(); };
  h.style_menu = [b](QMenu* menu) { b->_style_popup_menu(menu); };
  h.adopt = [b](engine::Node* node) { b->add_child(node); };
  h.make_settings = [b] {
    auto* w = new SettingsWindow();
    b->_give_settings_effects(*w);
    b->add_child(w);
    return w;
  };
  return h;
}

}  // namespace

EditorUIBuilder::EditorUIBuilder() : engine::Node(QStringLiteral("EditorUIBuilder")) {
  Edits::Undo undo;
  undo.open = [this](const QString& label) { _push_undo(label); };
  undo.close = [this] { _finish_undo(); };
  edits = std::make_unique<Edits>([this] { return _get_game_main(); }, std::move(undo));
  edits->may_edit = [this] { return !view_only.refuses(); };
  edits->paste_point = [this] { return std::optional<engine::vec3>(_paste_target()); };
  connect(edits.get(), &Edits::changed, this, &EditorUIBuilder::_on_world_edit);
  connect(edits.get(), &Edits::changed, this, &EditorUIBuilder::_explorer_follow_edit);
  _make_project_controller();
  _make_input_router();
  _make_play_launcher();
}

EditorUIBuilder::~EditorUIBuilder() = default;

void EditorUIBuilder::set_input_filter(engine::InputFilter* filter) {
  if (_input_filter) disconnect(_input_filter, nullptr, this, nullptr);
  _input_filter = filter;
  if (filter) connect(filter, &engine::InputFilter::focus_lost, this, &EditorUIBuilder::_on_window_focus_lost);
}

QString EditorUIBuilder::_active_tab() const {
  if (TabsDelegate* t = tabs_and_windows.get()) return t->current_tab();
  return QStringLiteral("view");
}

void EditorUIBuilder::ready() {
  if (_built) return;
  // Builds only as the running main scene, directly in the main window.
  engine::SceneTree* t = tree();
  QWidget* window = engine::ui::Windows::main_window();
  if (!t || !window || parent_node() != t->root() || t->current_scene() != this) return;
  _window = window;
  _built = true;
  if (!_input_filter) set_input_filter(engine::InputFilter::instance());
  _start_up();
}

void EditorUIBuilder::_start_up() {
  // 0. One site for the account, the asset library and the assets a world
  //    names, settled before the first world loads its decals and sounds.
  const QString site = StudioSite::apply(engine::Os::all_args());
  AssetLoader::set_base_url(site);
  AssetBox::set_site(site);
  // 1. Connected before the world scene exists, so this controller's handlers
  //    run before the hub's for every emission.
  if (ProjectSignals* signals = ProjectSignals::get_instance()) {
    connect(signals, &ProjectSignals::project_loaded, this, &EditorUIBuilder::_on_project_loaded);
    connect(signals, &ProjectSignals::project_saved, this, &EditorUIBuilder::_on_project_saved);
  }
  // 2. Rich presence: the Studio, no project yet.
  if (DiscordPresence* presence = _presence()) {
    presence->start_studio();
    presence->set_studio(QString());
  }
  // 3. The project store, before the world scene that searches for it.
  auto* store = new ProjectManager();
  add_child(store);
  project_manager = store;
  // 4. The frame, over the whole window; it builds its regions on entering.
  auto* frame = new Layout(_window);
  add_child(frame);
  layout = frame;
  // 5. Tabs, console, dialogs and the frame counter.
  _create_tabs_and_windows();
  // 6. Menu bar and ribbon, the recent projects, the tooltip look.
  _create_menus();
  _load_recent_projects();
  _apply_tooltip_theme();
  // 7. The File, Edit and Test/Debug commands.
  _create_actions();
  // 8. The tab bar.
  _create_tabs();
  // 9. The 3D view, the world scene and its hub, the command-line project.
  _create_3d_viewport();
  // 10. The explorer side, one frame later.
  _create_explorer();
  // 11. The output console.
  _create_console();
  // 12. The crash guard, through a first undo manager.
  _setup_crash_guard();
  // 13. The delegates; the ribbon's snap and selection state reaches the hub.
  EditorUndoManager* first = undo_manager;
  undo_manager = _make_undo_manager();
  if (first && first != undo_manager) first->queue_free();
  _install_transform_bar();
  _install_viewport_interaction();
  _install_commands();
  _install_hotkeys();
  _input_router->watch_shortcut_overrides();
  _mount_studio_ui();
  _mount_team_create();
  if (connector_ref) {
    _apply_grid_snap_to_connector();
    _apply_select_mode_to_connector();
  }
  // 17. The operating system's association of project files.
  tree()->call_deferred([this] { _register_zvproj_assoc(); }, this);
  // 18. The frame counter as the settings say.
  _set_fps_counter_visible(Settings::get_fps_counter());
  // 19. The return of a play session, then the interface scale.
  tree()->call_deferred([this] { _restore_pending_world(); }, this);
  tree()->call_deferred([this] { _apply_ui_scale_to_ui(); }, this);
  // 20. A picture of the window, on request.
  _schedule_screenshot();

  _window->installEventFilter(this);
  _settle_start_world();
  set_process(true);
}

void EditorUIBuilder::_create_tabs_and_windows() {
  tabs_and_windows.set(new EditorTabsAndWindows(tabs_host(this), this));
}

EditorUndoManager* EditorUIBuilder::_make_undo_manager() {
  EditorUndoManager::Shell shell;
  shell.has_world_model = [this] { return _get_game_main() != nullptr; };
  shell.get_world_snapshot = [this] {
    GameMain* gm = _get_game_main();
    return gm ? gm->get_world_snapshot() : QVariantMap();
  };
  shell.restore_world_snapshot = [this](const QVariantMap& snapshot) {
    if (GameMain* gm = _get_game_main()) gm->restore_world_snapshot(snapshot);
  };
  shell.undo_journal = [this]() -> UndoJournal* {
    GameMain* gm = _get_game_main();
    return gm ? gm->undo_journal() : nullptr;
  };
  shell.get_backup_snapshot = [this] {
    GameMain* gm = _get_game_main();
    return gm ? gm->get_world_backup() : BackupWorld();
  };
  shell.world_project_path = [this] {
    GameMain* gm = _get_game_main();
    return gm ? gm->get_project_path() : QString();
  };
  shell.ensure_connector = [this] { return _ensure_connector() != nullptr; };
  shell.hub_block_count = [this] {
    Connector* hub = _ensure_connector();
    return hub ? int(hub->get_blocks().size()) : 0;
  };
  shell.hub_set_blocks_from_world = [this] {
    Connector* hub = _ensure_connector();
    GameMain* gm = _get_game_main();
    if (hub && gm) hub->set_blocks(gm->blocks);
  };
  // A restored world leaves no selection (nor a properties page) of the old one.
  shell.hub_clear_selection = [this] {
    if (Connector* hub = _ensure_connector()) hub->clear_selection();
  };
  shell.hub_selected_ids = [this] {
    Connector* hub = _ensure_connector();
    if (!hub) return QStringList();
    if (hub->get_multi_selection().size() > 1) return hub->get_multi_selection();
    QString id = hub->get_selected_id();
    // A picked component leaves the hub's selection empty; its page names it.
    if (id.isEmpty() && properties_panel.get()) id = properties_panel.get()->shown_entity_id();
    return id.isEmpty() ? QStringList() : QStringList{id};
  };
  shell.hub_select_ids = [this](const QStringList& ids) {
    Connector* hub = _ensure_connector();
    GameMain* gm = _get_game_main();
    if (!hub || !gm) return;
    if (ids.size() == 1 && gm->_is_entity_id(ids.first())) {
      _hide_light_gizmo();
      _select_entity(ids.first());
      // A rebuilding explorer drops picks: the row is picked once it is back.
      if (_chunked_refresh_running) _row_after_refresh = ids.first();
      return;
    }
    QStringList alive;
    for (const QString& id : ids) {
      if (gm->get_block_by_id(id)) alive << id;
    }
    if (alive.size() == 1) hub->select_block(alive.first(), false);
    else if (alive.size() > 1) hub->select_block_ids(alive);
    // The page shows the restored fields, not the undone ones.
    if (!alive.isEmpty()) _refresh_properties_for_selection();
  };
  shell.refresh_after_world_change = [this](const QString& focus_id, bool chunked) {
    _refresh_after_world_change(focus_id, chunked);
  };
  shell.world_played = [this](const WorldEditIds& played) { _on_world_played(played); };
  shell.project_manager = [this] { return project_manager.data(); };
  shell.has_unsaved_changes = [this] { return unsaved.has_changes(); };
  shell.crash_guard = _shared_crash_guard;
  shell.make_crash_guard = []() -> engine::Node* { return new CrashGuard(); };
  auto* manager = new EditorUndoManager(this, std::move(shell));
  add_child(manager);
  return manager;
}

void EditorUIBuilder::_create_actions() {
  auto* commands = new Actions(this);
  Actions::Owner owner;
  owner.save_project_from_menu = [this] { save_project_from_menu(); };
  owner.undo_last = [this] { undo_last(); };
  owner.redo_last = [this] { redo_last(); };
  owner.open_settings = [this] { _open_settings(); };
  owner.play_game = [this] { play_game(); };
  owner.open_console = [this] { _open_console(); };
  owner.quit = [this] {
    if (engine::SceneTree* t = tree()) t->quit(0);
  };
  owner.window = [this] { return _window.data(); };
  owner.prepare_save = [this] { _project->hand_world_to_store(); };
  owner.confirm_leave = [this](const QString& what, std::function<void()> go) { _project->leave(what, std::move(go)); };
  commands->init(this, project_manager, this, std::move(owner));
  actions = commands;
  const std::pair<const char*, void (Actions::*)(int)> menus[] = {{"file_btn", &Actions::on_file_menu_pressed},
                                                                  {"edit_btn", &Actions::on_edit_menu_pressed},
                                                                  {"test_btn", &Actions::on_test_menu_pressed}};
  for (const auto& [key, handler] : menus) {
    auto* button = qobject_cast<MenuBarButton*>(get_meta(QString::fromLatin1(key)).value<QObject*>());
    if (!button) continue;
    EditorMenu::connect_id_pressed(button->get_popup(), commands, [commands, handler](int id) { (commands->*handler)(id); });
  }
}

void EditorUIBuilder::_register_zvproj_assoc() {
  if (project_manager) project_manager->register_file_association();
}

void EditorUIBuilder::process(double) { _update_fps_counter(); }

void EditorUIBuilder::_show_toast(const QString& message, bool ok) {
  if (!_toast) {
    auto* toast = new StudioToast(_window ? _window.data() : engine::ui::Windows::main_window());
    add_child(toast);
    _toast = toast;
  }
  _toast->show_message(message, ok);
}

void EditorUIBuilder::_on_window_focus_lost() {
  _on_editor_focus_exited();
  if (ViewportInteractionDelegate* v = viewport_interaction.get()) {
    v->cancel_marquee();
    v->end_drag();
  }
}

bool EditorUIBuilder::eventFilter(QObject* watched, QEvent* event) {
  // Changed work is never saved or dropped unasked: the close waits for the answer.
  if (watched == _window.data() && event->type() == QEvent::Close && _project->hold_close()) {
    event->ignore();
    return true;
  }
  return false;
}
