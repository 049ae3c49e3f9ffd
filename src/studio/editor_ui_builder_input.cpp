// Input routing of the Studio window, carried out by InputRouter over the
// root's window, view and delegates, and the two keyboard commands on the
// selection (SelectionKeys) that the hotkeys call.

#include "studio/editor_ui_builder.h"

#include "studio/edit/editor_model_ops.h"
#include "editor_model/game_main.h"
#include "studio/input_router.h"
#include "studio/selection_keys.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/editor_viewport_interaction.h"

#include <QWidget>

// The root keeps ownership; the pointer is null until _make_input_router has run.
InputRouter* EditorUIBuilder::input_router() const { return _input_router.get(); }

// The services are lambdas that read the members at the time of each event, so delegates set or
// replaced after this call are seen without making the router again.
void EditorUIBuilder::_make_input_router() {
  InputRouter::Services services;
  // Until _built is set the router gets null for the window, even if _window already exists.
  services.window = [this]() -> QWidget* { return _built ? _window.data() : nullptr; };
  services.view = [this]() -> QWidget* { return viewport_container.data(); };
  services.hotkeys = [this] { return hotkeys.get(); };
  services.interaction = [this] { return viewport_interaction.get(); };
  services.view_only = [this] { return team_view_only; };
  services.lock_camera = [this] { _lock_camera_wasd(); };
  services.release_text_focus = [] { EditorViewportInteraction::release_text_focus(); };
  _input_router = std::make_unique<InputRouter>(std::move(services));
}

bool EditorUIBuilder::_is_text_input_focused() { return _input_router->is_text_input_focused(); }

// The router is used without a check here and in _is_text_input_focused, so _make_input_router has
// to run before either is called.
void EditorUIBuilder::input(engine::InputEvent& event) { _input_router->route(event); }

void EditorUIBuilder::_rotate_selection_by(const QStringList& ids, double deg_x, double deg_y, double deg_z) {
  _selection_keys().rotate_selection_by(ids, deg_x, deg_y, deg_z);
}

void EditorUIBuilder::_focus_camera_on_selection() { _selection_keys().focus_camera_on_selection(); }

// Builds a fresh object for each command, used at once and then dropped, so no selection or world
// is kept between key presses.
SelectionKeys EditorUIBuilder::_selection_keys() {
  SelectionKeys::Services s;
  s.world = [this] { return _get_game_main(); };
  // The edit callbacks use edits without a check; it must be set before a command opens a step.
  s.open_step = [this](const QString& label) { edits->open_step(label); };
  s.close_step = [this] { edits->close_step(); };
  s.keep = [this](const QList<engine::MeshNode*>& blocks) { edits->keep_transforms(blocks); };
  s.log = [this](const QString& text) { _console_log(text); };
  s.multi_selection = [this] {
    Connector* hub = _ensure_connector();
    return hub ? hub->get_multi_selection() : QStringList();
  };
  s.selected_id = [this] {
    Connector* hub = _ensure_connector();
    return hub ? hub->get_selected_id() : QString();
  };
  // No value means that no box could be asked for, because the operations or the hub are missing;
  // otherwise the ids go to blocks_aabb.
  s.box = [this](const QStringList& ids) -> std::optional<engine::AABB> {
    auto* ops = dynamic_cast<EditorModelOps*>(model_ops.data());
    if (!ops || !_ensure_connector()) return std::nullopt;
    return ops->blocks_aabb(ids);
  };
  s.camera = [this] { return camera_controller.get(); };
  return SelectionKeys(std::move(s));
}

