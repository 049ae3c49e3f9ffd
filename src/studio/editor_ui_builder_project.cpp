// The project file's entry points: the flows live in ProjectController; here
// the root hands it the store, the world model and the Studio's own parts.

#include "studio/editor_ui_builder.h"

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "shell/bootstrap.h"
#include "shell/discord_presence.h"
#include "studio/actions.h"
#include "studio/project_controller.h"
#include "studio/recovery_prompt.h"
#include "studio/online/studio_window_view.h"
#include "studio/team_create_view.h"
#include "studio/viewport/connector.h"

#include <QWidget>

using engine::print;


// Joins the root to ProjectController, which holds the save, load and recovery flows.
// _make_project_controller must run first, as the forwarding methods use _project untested. The
// controller calls back through Services for the store, world and undo manager, and through Host
// for the window, dialogs and other Studio parts. After a load it calls after_load, which waits
// for the world to fill and then returns to the controller with settle_loaded; a start without a
// project is settled by _settle_start_world.
void EditorUIBuilder::_studio_log(const QString& text, int level) {
  // Until the output console exists its lines still reach standard output.
  if (tabs_and_windows.get()) _console_log_level(text, level);
  else if (level == ConsoleLevel::ERROR) engine::print_error(text);
  else print(text);
}

// Looks among the root node's direct children, as the false argument turns the deep search off.
// The result is null before the tree exists or when no such node was added.
DiscordPresence* EditorUIBuilder::_presence() const {
  engine::SceneTree* t = tree();
  if (!t || !t->root()) return nullptr;
  return qobject_cast<DiscordPresence*>(t->root()->find_child(QString::fromLatin1(DiscordPresence::NODE_NAME), false));
}

void EditorUIBuilder::_set_window_title(const QString& title) {
  if (_window) _window->setWindowTitle(title);
}

// ---------------------------------------------------------------- the project flows

void EditorUIBuilder::save_project_from_menu() { _project->save_project_from_menu(); }

void EditorUIBuilder::_update_window_title_from_project() { _project->update_window_title(); }

void EditorUIBuilder::_on_project_loaded(const QVariantMap& data) { _project->on_project_loaded(data); }

void EditorUIBuilder::_on_project_saved(const QVariantMap&) { _project->on_project_saved(); }

void EditorUIBuilder::_check_recovery_backup() { _project->check_recovery_backup(); }

void EditorUIBuilder::_restore_recovery(const QVariantMap& data) { _project->restore_recovery(data); }

ProjectController* EditorUIBuilder::project_controller() const { return _project.get(); }

// Lets two frames pass before the start world is watched and declared clean, so what happens to it
// in those frames does not count as the user's edits.
engine::Task<> EditorUIBuilder::_settle_start_world() {
  co_await tree()->next_frame(this);
  co_await tree()->next_frame(this);
  _watch_world_changes();
  // A project load in the meantime settles on its own.
  if (!project_manager || project_manager->get_project_path().isEmpty()) {
    // Marked clean before the backup check, so that work restored from a backup is not wiped from
    // the count of changes afterwards.
    _project->mark_clean();
    _check_recovery_backup();
  }
}

// The flag edited_before is only carried across the wait and given back to the controller
// unchanged.
engine::Task<> EditorUIBuilder::_refresh_entities_later(bool edited_before) {
  // The hub fills the world model in its own handler of the same load, which
  // runs after this controller's.
  co_await tree()->next_frame(this);
  GameMain* gm = _get_game_main();
  // A world without entities may not be filled yet, so it gets one more frame. The wait is not
  // repeated: a project that truly has none settles after two frames.
  if (!gm || gm->get_entities().isEmpty()) co_await tree()->next_frame(this);
  _project->settle_loaded(edited_before);
}

// The lambdas read the root's members when called, so the controller can be made before the parts
// it asks for. Those parts are tested for null at each use.
void EditorUIBuilder::_make_project_controller() {
  ProjectController::Services services;
  services.store = [this] { return project_manager.data(); };
  services.world = [this] { return _get_game_main(); };
  services.undo = [this] { return undo_manager.data(); };
  // Shared by address, not copied: this is the same object in which _on_world_edit notes changes,
  // so both sides agree on what is unsaved.
  services.unsaved = &unsaved;
  ProjectController::Host host;
  host.window = [this] { return _window.data(); };
  host.log = [this](const QString& text, int level) { _studio_log(text, level); };
  host.toast = [this](const QString& text, bool ok) { _show_toast(text, ok); };
  host.set_title = [this](const QString& title) { _set_window_title(title); };
  host.add_recent = [this](const QString& path) { _add_recent_project(path); };
  host.presence = [this](const QString& name) {
    if (DiscordPresence* presence = _presence()) presence->set_studio(name);
  };
  // Team Create is reached through its interface; without it the change of project concerns nobody
  // here.
  host.project_changed = [this] {
    if (auto* team = dynamic_cast<TeamCreateView*>(team_create.data())) team->on_project_changed();
  };
  host.end_test_run = [this] {
    if (ScriptEditorView* editor = script_editor.get()) editor->end_test_run();
  };
  // An empty map stands for no hub, so the caller gets a value either way.
  host.sky = [this] {
    Connector* hub = _ensure_connector();
    return hub ? hub->collect_sky_data() : QVariantMap();
  };
  // The callback must be answered even when nothing can be saved: without actions it gets false,
  // so a flow waiting for the save learns that it did not happen. An empty callback is allowed.
  host.save_as = [this](std::function<void(bool)> done) {
    if (actions) actions->_on_save_project_as(std::move(done));
    else if (done) done(false);
  };
  host.save_to_server = [this](const QString& name, const QString& path) {
    if (auto* window = dynamic_cast<StudioWindowView*>(studio_ui.data())) window->save_project_to_server(name, path);
  };
  // Starts the wait and returns; the controller goes on while the world is still being filled, and
  // hears back through settle_loaded.
  host.after_load = [this](bool edited_before) { _refresh_entities_later(edited_before); };
  host.refresh_world = [this](const QString& focus_id, bool chunked) { _refresh_after_world_change(focus_id, chunked); };
  host.watch_world = [this] { _watch_world_changes(); };
  host.clear_selection = [this] {
    if (Connector* hub = _ensure_connector()) hub->clear_selection();
  };
  // Without a tree (a bare controller) nothing runs later.
  host.later = [this](std::function<void()> fn) {
    // The root is passed along as the owner of the deferred call, as in the other call_deferred
    // uses.
    if (engine::SceneTree* t = tree()) t->call_deferred(std::move(fn), this);
  };
  host.after_crash_dialog = [this](std::function<void()> fn) { Bootstrap::after_crash_dialog(this, std::move(fn)); };
  host.quit = [this] {
    if (engine::SceneTree* t = tree()) t->quit(0);
  };
  // Both structs are moved in, so services and host must not be used after this line.
  _project = std::make_unique<ProjectController>(std::move(services), std::move(host));
}
