/*
 * Lets the 3D view's mouse handling read and drive the Studio controller without knowing its type.
 * install() creates the interaction together with its host and stores it in the controller, and
 * from then on the interaction calls back through the host. Each answer goes to the controller at
 * the time of the call, with an empty, false or default value when the controller or the part
 * asked for is gone.
 */
#include "studio/studio_viewport_host.h"

#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/viewport/editor_viewport_interaction.h"

#include <QCursor>
#include <QWidget>
#include <memory>

namespace {

// The interaction with the host it answers to; both die with the controller.
class OwnedInteraction : public EditorViewportInteraction {
public:
  // The base gets a null host at first, because _host is a member and is built only after the
  // base. The body sets it, so the base constructor must not use it.
  explicit OwnedInteraction(EditorUIBuilder* b)
      : EditorViewportInteraction(nullptr, b), _host(std::make_unique<StudioViewportHost>(b)) {
    builder = _host.get();
  }

private:
  std::unique_ptr<StudioViewportHost> _host;
};

}  // namespace

void StudioViewportHost::install(EditorUIBuilder* b) {
  // One interaction per controller: a second call leaves the first in place and does not touch
  // input processing.
  if (!b || b->viewport_interaction) return;
  b->viewport_interaction.set(static_cast<EditorViewportInteraction*>(new OwnedInteraction(b)));
  // The controller routes the window's mouse input to it.
  b->set_process_input(true);
}

engine::Camera3D* StudioViewportHost::camera() const { return _builder ? _builder->camera_ref.data() : nullptr; }

Connector* StudioViewportHost::ensure_connector() { return _builder ? _builder->_ensure_connector() : nullptr; }

GameMain* StudioViewportHost::game_main() { return _builder ? _builder->_get_game_main() : nullptr; }

ExplorerView* StudioViewportHost::explorer() const { return _builder ? _builder->my_explorer.get() : nullptr; }

bool StudioViewportHost::has_layout() const { return _builder && _builder->layout; }

// has_layout() covers both the controller and its layout, so the layout can be used without
// another test. The panel itself may still be null.
QWidget* StudioViewportHost::viewport_panel() const {
  return has_layout() ? _builder->layout->viewport_panel_ref.data() : nullptr;
}

QWidget* StudioViewportHost::right_panel() const { return has_layout() ? _builder->layout->right_panel.data() : nullptr; }

QWidget* StudioViewportHost::script_view_panel() const {
  return has_layout() ? _builder->layout->script_view_panel.data() : nullptr;
}

QWidget* StudioViewportHost::curve_panel() const {
  // The cast gives null both when there is no curve maker and when the object is not a widget.
  return _builder ? qobject_cast<QWidget*>(_builder->curve_maker.object()) : nullptr;
}

QWidget* StudioViewportHost::viewport_container() const {
  return _builder ? _builder->viewport_container.data() : nullptr;
}

// Without a controller, view or camera this is a default QSizeF, whose width and height are -1, so
// isValid() tells it from a real size.
QSizeF StudioViewportHost::view_size() const {
  // The view's size follows its container; the camera is told it.
  if (!_builder || !_builder->viewport_ref || !_builder->camera_ref) return {};
  const engine::vec2 s = _builder->camera_ref->viewport_size();
  return QSizeF(s.x, s.y);
}

QPointF StudioViewportHost::mouse_window_pos() const {
  QWidget* panel = viewport_panel();
  if (!panel) return {};
  // Maps the screen position of the cursor into the top-level window that holds the panel, not
  // into the panel. Without a panel the result is (0, 0), which looks the same as the window's top
  // left corner.
  return QPointF(panel->window()->mapFromGlobal(QCursor::pos()));
}

bool StudioViewportHost::select_whole_model() const { return _builder && _builder->select_whole_model; }

QString StudioViewportHost::active_tab() const {
  // Falls back to a tab name and not to an empty string.
  return _builder ? _builder->_active_tab() : QStringLiteral("view");
}

bool StudioViewportHost::team_view_only() const { return _builder && _builder->team_view_only; }

bool StudioViewportHost::is_tool_active() { return _builder && _builder->_is_tool_active(); }

bool StudioViewportHost::grid_snap_enabled() const { return _builder && _builder->grid_snap_enabled; }

QString StudioViewportHost::snap_text() { return _builder ? _builder->_get_snap_text() : QString(); }

double StudioViewportHost::parse_snap_value(const QString& text) {
  return _builder ? _builder->_parse_snap_value(text) : 0.0;
}

void StudioViewportHost::on_entity_selected(const QString& entity_id) {
  if (_builder) _builder->_on_entity_selected(entity_id);
}

bool StudioViewportHost::handle_pick_target(const QString& block_id) {
  if (!_builder) return false;
  // Read before the handler runs, since handling the pick may clear these ids. The result tells
  // the caller whether the click was meant for a pick of a parent, primary or weld target.
  const bool pending = !_builder->_picking_parent_for.isEmpty() || !_builder->_picking_primary_for.isEmpty() ||
                       !_builder->_picking_weld_for.isEmpty();
  if (pending) _builder->_handle_pick_target(block_id);
  return pending;
}

void StudioViewportHost::hide_light_gizmo() {
  if (_builder) _builder->_hide_light_gizmo();
}

void StudioViewportHost::refresh_properties_for_selection() {
  if (_builder) _builder->_refresh_properties_for_selection();
}
